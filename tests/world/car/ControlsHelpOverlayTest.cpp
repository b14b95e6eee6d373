/*
 * Checks the controls help: the lines built from a bindings table and the panel that shows them.
 * Two tests call HelpLines directly, one with the game's default table and one with a small parsed
 * table whose output is known exactly. The last runs the overlay in a world and opens and closes
 * it through key events and a scripted button. Input state is static, so that test resets it at
 * both ends.
 */
#include <string>

#include <gtest/gtest.h>

#include "engine/World.h"
#include "input/Bindings.h"
#include "input/ControlNames.h"
#include "input/Input.h"
#include "world/car/ControlsHelpOverlay.h"

namespace {

namespace c = input::controls;

// Every on-screen control of a drive can be worked from the keyboard and from a gamepad with the
// game's own bindings table.
TEST(ControlsHelp, EveryOnScreenControlHasAKeyAndAGamepadBinding) {
  const auto lines = world::HelpLines(input::Bindings::Defaults());
  const std::string_view controls[] = {c::kGas,     c::kBrake,  c::kHorizontal, c::kHandBrake, c::kForwardReverse,
                                       c::kStarter, c::kSirine, c::kClaxon,     c::kClaxon1,   c::kClaxon2,
                                       c::kClaxon3, c::kLight,  c::kSeinLeft,   c::kSeinRight, c::kHazard,
                                       c::kWiper,   c::kSpion,  c::kCamera,     c::kReset,     c::kShowHideUI,
                                       c::kTouchX,  "Help"};
  for (std::string_view name : controls) {
    // Without this flag a control absent from the lines would pass, because the checks inside the
    // loop would not run for it.
    bool listed = false;
    for (const auto& line : lines) {
      if (line.control != name) continue;
      listed = true;
      EXPECT_FALSE(line.keys.empty()) << name;
      EXPECT_FALSE(line.gamepad.empty()) << name;
    }
    EXPECT_TRUE(listed) << name;
  }
}

TEST(ControlsHelp, LinesShowChordsAndAxisSides) {
  input::Bindings b;
  std::string error;
  ASSERT_TRUE(input::Bindings::Parse(
      R"({"buttons": {"Wiper": {"keys": ["I"], "gamepad": ["LB+DpadUp"]}},
          "axes": {"Horizontal": {"negative": ["Left", "A"], "positive": ["Right", "D"], "gamepadAxis": "LeftX"},
                   "HandBrake": {"positive": ["Space"], "positiveGamepad": ["A"]}}})",
      "test", b, error))
      << error;
  // Alternative keys are joined by commas, the negative and positive sides of an axis by a slash,
  // and a chord gets spaces around its plus. HandBrake has only a positive side, so no slash
  // appears.
  for (const auto& line : world::HelpLines(b)) {
    if (line.control == "Wiper") {
      EXPECT_EQ(line.keys, "I");
      EXPECT_EQ(line.gamepad, "LB + DpadUp");
    } else if (line.control == "Horizontal") {
      EXPECT_EQ(line.keys, "Left, A / Right, D");
      EXPECT_EQ(line.gamepad, "LeftX");
    } else if (line.control == "HandBrake") {
      EXPECT_EQ(line.keys, "Space");
      EXPECT_EQ(line.gamepad, "A");
    } else {
      EXPECT_TRUE(line.keys.empty() && line.gamepad.empty()) << line.control;  // unbound here
    }
  }
}

TEST(ControlsHelp, F1AndTheHelpControlOpenAndCloseThePanel) {
  input::Input::Reset();
  input::Input::SetBindings(input::Bindings::Defaults());
  engine::World world;
  auto& help = world.CreateObject("Help").AddComponent<world::ControlsHelpOverlay>();
  // The input snapshot comes first, so that the world frame sees the events queued just before it.
  auto frame = [&] {
    input::Input::BeginFrame(1.f / 60.f);
    world.Frame(1.f / 60.f);
  };
  // The release gets a frame of its own, so the next tap starts from a key that is up.
  auto tapF1 = [&] {
    input::Input::HandleEvent(platform::KeyEvent{"F1", true, false});
    frame();
    input::Input::HandleEvent(platform::KeyEvent{"F1", false, false});
    frame();
  };
  frame();
  EXPECT_FALSE(help.IsShown());
  tapF1();
  EXPECT_TRUE(help.IsShown());
  // A listing line is the label, then the keys, then the gamepad binding after the bar.
  EXPECT_NE(help.Listing().find("Strobe light bar:  Q  |  X"), std::string::npos) << help.Listing();
  EXPECT_NE(help.Listing().find("Wipers:  I  |  LB + DpadUp"), std::string::npos);
  tapF1();
  EXPECT_FALSE(help.IsShown());
  // Opened again so that the scripted press below has a panel to close.
  tapF1();
  EXPECT_TRUE(help.IsShown());
  input::Input::SetButtonFromScript("Help", true);  // the same control from a script or a gamepad
  frame();
  input::Input::SetButtonFromScript("Help", false);
  frame();
  EXPECT_FALSE(help.IsShown());
  input::Input::Reset();
}

}  // namespace
