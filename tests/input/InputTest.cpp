/*
 * Checks how platform events and scripted sources become button, axis, key and touch state for
 * each frame. Tests send events or source changes, call BeginFrame, then read, because readers see
 * the state as the latest BeginFrame left it. Several sources may hold one button or feed one
 * axis, and the state combines them. The static facade keeps shared state, so its test resets it
 * before and after.
 */
#include "input/Input.h"

#include <cmath>

#include <gtest/gtest.h>

#include "input/ControlNames.h"

namespace input {
namespace {

platform::Event Key(const char* k, bool down, bool repeat = false) { return platform::KeyEvent{k, down, repeat}; }
platform::Event PadAxis(const char* a, float v, int pad = 0) { return platform::GamepadAxisEvent{pad, a, v}; }
platform::Event PadButton(const char* b, bool down, int pad = 0) { return platform::GamepadButtonEvent{pad, b, down}; }

struct Frame {
  bool held, down, up;
};

// Runs one frame and reports what a reader of `name` sees in it.
Frame Step(InputState& in, std::string_view name) {
  // Must come before the reads: it turns what arrived since the last frame into the held state and
  // edges read below.
  in.BeginFrame(1.f / 60.f);
  return {in.GetButton(name), in.GetButtonDown(name), in.GetButtonUp(name)};
}

TEST(Input, KeyDrivesItsBoundButtonWithOneDownAndOneUpFrame) {
  InputState in;
  // No table has been set, so the default bindings apply, and they tie Q to this button.
  in.HandleEvent(Key("Q", true));
  Frame f = Step(in, controls::kSirine);
  EXPECT_TRUE(f.held && f.down && !f.up);
  in.HandleEvent(Key("Q", true, true));  // auto-repeat is not a new press
  f = Step(in, controls::kSirine);
  EXPECT_TRUE(f.held && !f.down && !f.up);
  in.HandleEvent(Key("Q", false));
  f = Step(in, controls::kSirine);
  EXPECT_TRUE(!f.held && !f.down && f.up);
  f = Step(in, controls::kSirine);
  EXPECT_TRUE(!f.held && !f.down && !f.up);
  EXPECT_FALSE(in.GetButton("NoSuchButton"));
}

TEST(Input, PressAndReleaseBetweenFramesGivesExactlyOneDownFrame) {
  InputState in;
  // Both changes arrive before any frame. Looking only at the final state would lose the press, so
  // the release is put off by a frame: the first frame shows down and held, the second shows up.
  in.SetButtonSource(controls::kSirine, Input::kScriptSource, true);
  in.SetButtonSource(controls::kSirine, Input::kScriptSource, false);
  int downs = 0, ups = 0;
  std::vector<bool> held;
  for (int i = 0; i < 5; ++i) {
    const Frame f = Step(in, controls::kSirine);
    // A bool adds 0 or 1, so these totals count the frames that saw an edge.
    downs += f.down;
    ups += f.up;
    held.push_back(f.held);
  }
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(held, (std::vector<bool>{true, false, false, false, false}));
}

TEST(Input, PressHeldOverFramesIsDownOnlyOnce) {
  InputState in;
  in.SetButtonSource("FR", Input::kScriptSource, true);
  int downs = 0;
  for (int i = 0; i < 10; ++i) downs += Step(in, "FR").down;
  EXPECT_EQ(downs, 1);
  EXPECT_TRUE(in.GetButton("FR"));
}

TEST(Input, ButtonStaysHeldWhileAnySourceHoldsIt) {
  InputState in;
  // The button's own source id keeps it apart from the H key, so each can let go without ending
  // the other's hold.
  const SourceId screen = in.NewSourceId();
  in.SetButtonSource(controls::kClaxon, screen, true);
  in.HandleEvent(Key("H", true));
  EXPECT_TRUE(Step(in, controls::kClaxon).down);
  in.SetButtonSource(controls::kClaxon, screen, false);
  Frame f = Step(in, controls::kClaxon);
  // The key still holds the button, so there is no up edge; that comes only when the last holder
  // lets go.
  EXPECT_TRUE(f.held && !f.up);
  in.HandleEvent(Key("H", false));
  EXPECT_TRUE(Step(in, controls::kClaxon).up);
  // A source that goes away (an on-screen button destroyed mid-press) lets go.
  in.SetButtonSource(controls::kClaxon, screen, true);
  Step(in, controls::kClaxon);
  // Only the id is needed, so an owner that is going away need not name the buttons it still
  // holds.
  in.ReleaseSource(screen);
  EXPECT_TRUE(Step(in, controls::kClaxon).up);
}

TEST(Input, MashingFasterThanFramesKeepsStateConsistent) {
  InputState in;
  // Fourteen changes pile up before the first frame, followed by a press that lasts. Only the
  // state after the eighth frame is checked, so the number of presses shown on the way is left
  // open.
  for (int i = 0; i < 7; ++i) {
    in.SetButtonSource("Light", 5, true);
    in.SetButtonSource("Light", 5, false);
  }
  in.SetButtonSource("Light", 5, true);  // finally held
  bool lastHeld = false;
  for (int i = 0; i < 8; ++i) lastHeld = Step(in, "Light").held;
  EXPECT_TRUE(lastHeld);
}

struct AxisCase {
  const char* name;
  std::vector<platform::Event> events;
  const char* axis;
  float expected;
};

TEST(Input, GamepadAxesAndKeysFeedAxes) {
  // Stick and trigger values past the 0.15 dead zone are rescaled so that full travel still gives
  // 1. A stick at -0.575 gives -(0.575 - 0.15) / 0.85 = -0.5, and a trigger at 0.6 gives about
  // 0.53.
  const AxisCase cases[] = {
      {"stick right", {PadAxis("LeftX", 1.f)}, "Horizontal", 1.f},
      {"stick in dead zone", {PadAxis("LeftX", 0.1f)}, "Horizontal", 0.f},
      {"stick half past dead zone", {PadAxis("LeftX", -0.575f)}, "Horizontal", -0.5f},
      {"stick up is positive vertical", {PadAxis("LeftY", -1.f)}, "Vertical", 1.f},
      {"right trigger is gas", {PadAxis("RT", 0.6f)}, "Gas", (0.6f - 0.15f) / 0.85f},
      {"left trigger is brake", {PadAxis("LT", 1.f)}, "Brake", 1.f},
      {"space is handbrake", {Key("Space", true)}, "HandBrake", 1.f},
      {"pad A is handbrake", {PadButton("A", true)}, "HandBrake", 1.f},
      {"W is gas", {Key("W", true)}, "Gas", 1.f},
      {"W is vertical forward", {Key("Up", true)}, "Vertical", 1.f},
      {"S is vertical back", {Key("S", true)}, "Vertical", -1.f},
      {"both arrows cancel", {Key("Left", true), Key("Right", true)}, "Acceleration X", 0.f},
      {"larger of stick and key wins", {PadAxis("LeftY", -0.5f), Key("Down", true)}, "Vertical", -1.f},
      {"bad value ignored", {PadAxis("LeftX", std::nanf(""))}, "Horizontal", 0.f},
      {"unbound axis", {PadAxis("RightY", 1.f)}, "NoSuchAxis", 0.f},
  };
  for (const auto& c : cases) {
    // A new state for each row keeps held keys and stick values from leaking into the next.
    InputState in;
    for (const auto& e : c.events) in.HandleEvent(e);
    in.BeginFrame(1.f);  // long enough for smoothed key axes to settle
    EXPECT_NEAR(in.GetAxis(c.axis), c.expected, 1e-4f) << c.name;
  }
}

TEST(Input, KeySteeringRampsWithSensitivityAndGravity) {
  InputState in;
  in.HandleEvent(Key("Right", true));
  // A key moves the axis towards its target by sensitivity times frame time: 3 * 0.1 = 0.3 in the
  // first frame and 0.6 after the second.
  in.BeginFrame(0.1f);
  EXPECT_NEAR(in.GetAxis("Horizontal"), 0.3f, 1e-4f);  // 3 units per second
  in.BeginFrame(0.1f);
  EXPECT_NEAR(in.GetAxis("Horizontal"), 0.6f, 1e-4f);
  in.HandleEvent(Key("Right", false));
  in.HandleEvent(Key("Left", true));
  in.BeginFrame(0.1f);  // reversing snaps through zero first
  // Without the snap to zero the axis would go from 0.6 to 0.3 and still steer right.
  EXPECT_NEAR(in.GetAxis("Horizontal"), -0.3f, 1e-4f);
  in.HandleEvent(Key("Left", false));
  // One second is more than enough to return to rest, and the axis must stop at exactly 0 without
  // overshooting.
  in.BeginFrame(1.f);
  EXPECT_EQ(in.GetAxis("Horizontal"), 0.f);
}

TEST(Input, AxisReadsAreStableWithinAFrame) {
  InputState in;
  in.SetAxisSource("Gas", Input::kScriptSource, 0.7f);
  EXPECT_EQ(in.GetAxis("Gas"), 0.f);  // not before the frame starts
  in.BeginFrame(0.016f);
  EXPECT_FLOAT_EQ(in.GetAxis("Gas"), 0.7f);
  in.SetAxisSource("Gas", Input::kScriptSource, 0.f);
  EXPECT_FLOAT_EQ(in.GetAxis("Gas"), 0.7f);  // FixedUpdate later in the frame sees the same
  in.BeginFrame(0.016f);
  EXPECT_EQ(in.GetAxis("Gas"), 0.f);
}

TEST(Input, TouchPadDeltasLastOneFrame) {
  InputState in;
  // Deltas from one frame add up, 3 + 2 = 5, where a second SetAxisSource would replace the first
  // value. The sum is spent after one frame, so a pad that stops moving needs no reset call.
  in.AddAxisDelta(controls::kTouchX, 3.f);
  in.AddAxisDelta(controls::kTouchX, 2.f);
  in.BeginFrame(0.016f);
  EXPECT_FLOAT_EQ(in.GetAxis(controls::kTouchX), 5.f);
  in.BeginFrame(0.016f);
  EXPECT_EQ(in.GetAxis(controls::kTouchX), 0.f);
}

TEST(Input, TiltIsEmulatedByTheTiltAxis) {
  InputState in;
  in.SetAxisSource(controls::kTiltX, Input::kScriptSource, 1.4f);
  in.BeginFrame(0.016f);
  EXPECT_FLOAT_EQ(in.Acceleration().x, 1.4f);  // not clamped: the reader clamps
  // Clearing the script source leaves the stick alone in charge, which shows that LeftX feeds the
  // tilt axis too.
  in.SetAxisSource(controls::kTiltX, Input::kScriptSource, 0.f);
  in.HandleEvent(PadAxis("LeftX", -1.f));
  in.BeginFrame(0.016f);
  EXPECT_FLOAT_EQ(in.Acceleration().x, -1.f);
}

TEST(Input, TheDevicesTiltDrivesTheTiltAxisOnly) {
  InputState in;
  in.HandleEvent(platform::TiltEvent{0.35f});
  in.BeginFrame(0.016f);
  EXPECT_FLOAT_EQ(in.Acceleration().x, 0.35f);
  EXPECT_EQ(in.GetAxis(controls::kHorizontal), 0.f);  // the wheel and arrows steer; tilt only in its layout
  in.HandleEvent(platform::TiltEvent{-0.2f});          // the latest reading replaces the last
  in.HandleEvent(platform::TiltEvent{std::nanf("")});  // a broken reading is dropped
  in.BeginFrame(0.016f);
  // NaN compares unequal to everything, so this would fail if the broken reading had replaced the
  // -0.2 before it.
  EXPECT_FLOAT_EQ(in.Acceleration().x, -0.2f);
  in.HandleEvent(platform::TiltEvent{0.f});  // held level again: the axis rests
  in.BeginFrame(0.016f);
  EXPECT_EQ(in.Acceleration().x, 0.f);
}

TEST(Input, FocusLossAndDisconnectReleaseEverything) {
  InputState in;
  in.HandleEvent(Key("H", true));
  // The pad's X holds the siren, while H holds the claxon from the keyboard, so both devices have
  // something to release.
  in.HandleEvent(PadButton("X", true));
  in.HandleEvent(PadAxis("RT", 1.f));
  Step(in, controls::kClaxon);
  EXPECT_TRUE(in.GetButton(controls::kSirine));
  in.HandleEvent(platform::WindowEvent{platform::WindowEvent::Kind::FocusLost, 0, 0});
  in.HandleEvent(platform::GamepadConnectionEvent{0, false, "pad"});
  // Focus loss and disconnect both arrive before this frame, so the checks below cover their joint
  // effect: no key, pad button or trigger stays active.
  Frame f = Step(in, controls::kClaxon);
  EXPECT_TRUE(f.up && !f.held);
  EXPECT_FALSE(in.GetButton(controls::kSirine));
  EXPECT_EQ(in.GetAxis(controls::kGas), 0.f);
  EXPECT_FALSE(in.GetKey("H"));
}

TEST(Input, RawKeysHaveEdgesToo) {
  InputState in;
  // Raw keys follow the same rule as bound buttons: a press and release between frames still give
  // a down frame and then an up frame.
  in.HandleEvent(Key("Return", true));
  in.HandleEvent(Key("Return", false));
  in.BeginFrame(0.016f);
  EXPECT_TRUE(in.GetKeyDown(controls::kResetVehicleKey));
  in.BeginFrame(0.016f);
  EXPECT_TRUE(in.GetKeyUp(controls::kResetVehicleKey));
  EXPECT_FALSE(in.GetKeyDown(controls::kResetVehicleKey));
}

TEST(Input, TouchesAreSnapshottedPerFrame) {
  InputState in;
  using P = platform::TouchEvent::Phase;
  in.HandleEvent(platform::TouchEvent{P::Began, 7, 10.f, 20.f});
  in.HandleEvent(platform::TouchEvent{P::Began, 8, 30.f, 40.f});
  in.BeginFrame(0.016f);
  // The list keeps the order in which the fingers landed, so index 0 is finger 7 and index 1 is
  // finger 8 until one is dropped.
  ASSERT_EQ(in.Touches().size(), 2u);
  EXPECT_EQ(in.Touches()[0].phase, Touch::Phase::Began);
  in.HandleEvent(platform::TouchEvent{P::Moved, 7, 15.f, 20.f});
  in.HandleEvent(platform::TouchEvent{P::Ended, 8, 30.f, 40.f});
  in.BeginFrame(0.016f);
  ASSERT_EQ(in.Touches().size(), 2u);
  EXPECT_EQ(in.Touches()[0].position, glm::vec2(15.f, 20.f));
  EXPECT_EQ(in.Touches()[0].phase, Touch::Phase::Moved);
  EXPECT_EQ(in.Touches()[1].phase, Touch::Phase::Ended);  // seen for the frame it lifted
  // No event arrives for finger 7 before this frame, so its phase falls from Moved to Stationary,
  // and the lifted finger 8 leaves the list.
  in.BeginFrame(0.016f);
  ASSERT_EQ(in.Touches().size(), 1u);
  EXPECT_EQ(in.Touches()[0].phase, Touch::Phase::Stationary);
}

TEST(Input, WheelBecomesATwoFingerPinch) {
  InputState in;
  // One wheel step at x = 500 stands in for two fingers over two frames. Their gap grows while
  // their midpoint stays at 500, and the third frame has no touches left.
  in.HandleEvent(platform::WheelEvent{1.f, 500.f, 300.f});
  in.BeginFrame(0.016f);
  ASSERT_EQ(in.Touches().size(), 2u);
  const float d0 = in.Touches()[1].position.x - in.Touches()[0].position.x;
  in.BeginFrame(0.016f);
  ASSERT_EQ(in.Touches().size(), 2u);
  const float d1 = in.Touches()[1].position.x - in.Touches()[0].position.x;
  EXPECT_GT(d1, d0);  // wheel away from the user spreads the fingers
  EXPECT_FLOAT_EQ((in.Touches()[0].position.x + in.Touches()[1].position.x) / 2.f, 500.f);
  in.BeginFrame(0.016f);
  EXPECT_TRUE(in.Touches().empty());
}

TEST(Input, StaticFacadeServesTheScriptSteps) {
  // The facade's state outlives a single test in the same process, so leftovers from elsewhere
  // must go first, and the call at the end clears what this test sets.
  Input::Reset();
  Input::SetButtonFromScript(controls::kCamera, true);
  Input::SetButtonFromScript(controls::kCamera, false);
  Input::BeginFrame();
  EXPECT_TRUE(Input::GetButtonDown(controls::kCamera));
  Input::SetAxisFromScript(controls::kHorizontal, -0.25f);
  // The camera's delayed release falls in this frame, so the down edge is gone while the new axis
  // value comes in.
  Input::BeginFrame();
  EXPECT_FALSE(Input::GetButtonDown(controls::kCamera));
  EXPECT_FLOAT_EQ(Input::GetAxis(controls::kHorizontal), -0.25f);
  EXPECT_EQ(Input::GetTouch(3).fingerId, 0);  // out of range is an empty touch
  Input::Reset();
}

}  // namespace
}  // namespace input

namespace input {
namespace {

TEST(Input, GamepadChordUsesTheSecondLayerWhileTheModifierIsHeld) {
  InputState s;
  // This table takes the place of the defaults, so only these three bindings are in play: plain X,
  // X with LB held, and plain B.
  Bindings b;
  b.buttons["Sirine"].gamepadButtons = {"X"};
  b.buttons["Claxon1"].gamepadButtons = {"LB+X"};
  b.buttons["Horn"].gamepadButtons = {"B"};
  s.SetBindings(b);
  // Each change gets a frame of its own, so every press and release is seen as a separate edge.
  auto pad = [&](const char* button, bool down) {
    s.HandleEvent(platform::GamepadButtonEvent{0, button, down});
    s.BeginFrame(1.f / 60.f);
  };
  pad("X", true);
  EXPECT_TRUE(s.GetButtonDown("Sirine"));
  EXPECT_FALSE(s.GetButton("Claxon1"));
  pad("X", false);
  EXPECT_FALSE(s.GetButton("Sirine"));

  pad("LB", true);
  EXPECT_FALSE(s.GetButton("Sirine"));
  pad("X", true);
  EXPECT_TRUE(s.GetButtonDown("Claxon1"));
  // The chord claims X while LB is held, so the plain binding of the same button must stay silent.
  EXPECT_FALSE(s.GetButton("Sirine"));
  pad("B", true);  // a button without a chord still works with the modifier held
  EXPECT_TRUE(s.GetButton("Horn"));
  // Letting go of X ends the chord even though LB is still down.
  pad("X", false);
  EXPECT_FALSE(s.GetButton("Claxon1"));
  pad("LB", false);
  // X was released before LB, so this is a fresh press without the modifier and goes back to the
  // plain binding.
  pad("X", true);
  EXPECT_TRUE(s.GetButtonDown("Sirine"));
  EXPECT_FALSE(s.GetButton("Claxon1"));
}

}  // namespace
}  // namespace input
