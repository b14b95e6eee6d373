/*
 * Drives the GUI side of app::Layers through the hooks it fills in ScriptHooks, with no window or
 * script file. One test taps a button by its object name and reads a HUD text back from the
 * collected state; the other opens and closes a pay panel while the autopilot is on and counts the
 * clicks. Both advance the world by hand, since the autopilot acts during frames.
 */
#include "app/Layers.h"

#include <gtest/gtest.h>

#include "app/GameStateDump.h"
#include "drive/GameManager.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "gui/Button.h"
#include "gui/Widgets.h"
#include "platform/Preferences.h"

namespace {

TEST(LayersGui, TapStepClicksButtonsByObjectNameAndHudTextsAreDumped) {
  engine::World world;
  app::ScriptHooks hooks;
  app::Layers layers(world, hooks, 1280, 720);
  ASSERT_TRUE(hooks.tap);

  engine::GameObject& canvas = gui::CreateCanvas("HUD");
  gui::Button& play = gui::CreateButton("Play Button", canvas, "", {0.5f, 0.5f}, {0.f, 0.f}, {200.f, 80.f});
  int clicks = 0;
  play.onClick.AddListener([&] { ++clicks; });
  gui::CreateText("Speed", canvas, "0 km/h", 24.f, {0.5f, 1.f}, {0.f, -40.f}, {300.f, 40.f});
  world.Frame(1.f / 60.f);

  EXPECT_TRUE(hooks.tap("Play Button").IsOk());
  EXPECT_EQ(clicks, 1);
  // A failed tap has to name the object it looked for, so a script's author can see which step
  // missed.
  auto missing = hooks.tap("Nothing");
  ASSERT_FALSE(missing.IsOk());
  EXPECT_NE(missing.Message().find("Nothing"), std::string::npos) << missing.Message();

  platform::Preferences prefs;
  nlohmann::json state = app::CollectState(world, prefs);
  EXPECT_EQ(state["hud"]["Speed"], "0 km/h") << state.dump();
}

}  // namespace

// With `autopilot on pay` a toll or gas panel's pay button is tapped when its panel opens, once
// per opening; without pay, or while no panel shows, nothing is tapped.
TEST(LayersGui, TheAutopilotPaysOncePerPanelOpening) {
  engine::World world;
  app::ScriptHooks hooks;
  app::Layers layers(world, hooks, 1280, 720);
  engine::GameObject& car = world.CreateObject("Car");
  // The autopilot hook gets its car from this component's carPlayerTrans.
  world.CreateObject("GameManager").AddComponent<drive::GameManager>().carPlayerTrans =
      engine::Ref<engine::GameObject>(car);

  engine::GameObject& canvas = gui::CreateCanvas("HUD");
  engine::GameObject& panel = world.CreateObject("TolPanel", &canvas.GetTransform());
  gui::Button& payButton = gui::CreateButton("TolPayButton", panel, "PAY", {0.5f, 0.5f}, {0.f, 0.f}, {250.f, 96.f});
  int paid = 0;
  payButton.onClick.AddListener([&] { ++paid; });
  // The panel starts closed, so opening it later is a change the autopilot can meet while already
  // on.
  panel.SetActive(false);
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) world.Frame(1.f / 60.f);
  };

  ASSERT_TRUE(hooks.autopilot(true, true).IsOk());
  frames(3);
  EXPECT_EQ(paid, 0) << "no panel open";
  panel.SetActive(true);
  frames(5);
  EXPECT_EQ(paid, 1) << "tapped once while it stays open";
  panel.SetActive(false);
  // These frames run with the panel closed, so the next activation counts as a new opening.
  frames(2);
  panel.SetActive(true);
  frames(2);
  EXPECT_EQ(paid, 2) << "tapped again at the next opening";

  // Closed again before pay is switched off: the following opening would earn a tap if pay were
  // still on, which makes the unchanged count of 2 meaningful.
  panel.SetActive(false);
  ASSERT_TRUE(hooks.autopilot(true, false).IsOk());
  frames(2);
  panel.SetActive(true);
  frames(3);
  EXPECT_EQ(paid, 2) << "without pay the player taps";
}
