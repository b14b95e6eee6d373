/*
 * Sends synthetic touches to on-screen controls and checks what game code would read from the
 * static Input class. Each control test builds a Hud, places one control on its canvas, sets it up
 * and runs a frame before asking for the control's centre. Touches are aimed relative to that
 * centre and handed straight to the GUI, and later frames carry them through the control into
 * Input. Input is shared by the whole process, so the Hud resets it on both construction and
 * destruction.
 */
#include <gtest/gtest.h>

#include "engine/World.h"
#include "gui/GuiSystem.h"
#include "gui/Widgets.h"
#include "input/ControlNames.h"
#include "input/Input.h"
#include "input/InputSystem.h"
#include "input/OnScreenButton.h"
#include "input/SteeringWheel.h"
#include "input/TouchPad.h"

namespace input {
namespace {

// A world running the GUI and input systems in the game's order, on a 1920x1080 window.
struct Hud {
  engine::World world;
  gui::GuiSystem gui;
  InputSystem inputSystem;
  engine::GameObject* canvas = nullptr;

  Hud() {
    Input::Reset();
    // The systems are registered by address, so a Hud has to stay where it was built while its
    // world runs frames.
    world.AddSystem(&gui);
    world.AddSystem(&inputSystem);
    gui.SetScreenSize({1920.f, 1080.f});
    canvas = &gui::CreateCanvas("HUD");
    Frame();
  }
  ~Hud() { Input::Reset(); }
  void Frame(float dt = 1.f / 60.f) { world.Frame(dt); }
  // Positions are window pixels with y growing downwards, so a negative y offset means up. The
  // default finger id ties Began, Moved and Ended into one gesture.
  void Touch(platform::TouchEvent::Phase phase, glm::vec2 p, std::int64_t finger = 1) {
    gui.HandleEvent(platform::TouchEvent{phase, finger, p.x, p.y});
  }
  // The image supplies the RectTransform that Centre reads later, and the control is added to that
  // same object, which owns it.
  template <class T>
  T& Control(const std::string& name, glm::vec2 anchor, glm::vec2 size) {
    gui::Image& img = gui::CreateImage(name, *canvas, "", anchor, {0.f, 0.f}, size);
    return img.GetGameObject().AddComponent<T>();
  }
  glm::vec2 Centre(engine::Component& c) {
    return c.GetGameObject().GetComponent<gui::RectTransform>()->ScreenCenter();
  }
};

using P = platform::TouchEvent::Phase;

TEST(OnScreenButton, FingerHoldGivesOneDownFrameThenHeldThenUp) {
  Hud hud;
  auto& siren = hud.Control<OnScreenButton>("SirineButton", {0.5f, 0.f}, {120.f, 120.f});
  siren.buttonName = controls::kSirine;
  hud.Frame();
  const glm::vec2 c = hud.Centre(siren);
  hud.Touch(P::Began, c);
  hud.Frame();
  EXPECT_TRUE(Input::GetButtonDown(controls::kSirine));
  EXPECT_TRUE(Input::GetButton(controls::kSirine));
  hud.Frame();
  EXPECT_FALSE(Input::GetButtonDown(controls::kSirine));
  EXPECT_TRUE(Input::GetButton(controls::kSirine));
  hud.Touch(P::Ended, c);
  hud.Frame();
  EXPECT_TRUE(Input::GetButtonUp(controls::kSirine));
  EXPECT_FALSE(Input::GetButton(controls::kSirine));
}

TEST(OnScreenButton, TapByNameProducesExactlyOneDownFrame) {
  Hud hud;
  auto& camera = hud.Control<OnScreenButton>("CameraButton", {1.f, 0.f}, {120.f, 120.f});
  camera.buttonName = controls::kCamera;
  hud.Frame();
  // The tap finds the control by its object name, not by buttonName, and needs no screen position.
  ASSERT_TRUE(gui::TapButton("CameraButton"));
  int downs = 0;
  for (int i = 0; i < 4; ++i) {
    hud.Frame();
    // The bool adds 0 or 1. Four frames leave room for press and release, so a repeated down would
    // raise the sum above 1.
    downs += Input::GetButtonDown(controls::kCamera);
  }
  EXPECT_EQ(downs, 1);
  EXPECT_FALSE(Input::GetButton(controls::kCamera));
}

TEST(OnScreenButton, PedalHoldsItsAxisAndLetsGoWhenHidden) {
  Hud hud;
  auto& gas = hud.Control<OnScreenButton>("GasPedal", {1.f, 1.f}, {200.f, 300.f});
  gas.axisName = controls::kGas;
  hud.Frame();
  hud.Touch(P::Began, hud.Centre(gas));
  hud.Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis(controls::kGas), 1.f);
  // No Ended event is sent, so hiding alone has to release the axis, or the pedal would stay
  // pressed.
  gas.GetGameObject().SetActive(false);  // hidden under the finger
  hud.Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis(controls::kGas), 0.f);
}

TEST(SteeringWheel, MaximumAngleFollowsSensitivity) {
  // The expected values lie on a line, 1440 - 10.8 * sensitivity, so 50 gives 1440 - 540 = 900.
  // Without clamping, 250 would give -1260.
  EXPECT_FLOAT_EQ(SteeringWheel::MaximumAngleForSensitivity(100.f), 360.f);
  EXPECT_FLOAT_EQ(SteeringWheel::MaximumAngleForSensitivity(50.f), 900.f);
  EXPECT_FLOAT_EQ(SteeringWheel::MaximumAngleForSensitivity(0.f), 1440.f);
  EXPECT_FLOAT_EQ(SteeringWheel::MaximumAngleForSensitivity(250.f), 360.f);  // out-of-range setting
}

TEST(SteeringWheel, TurningByFingerSteersAndTheSpringReturnsToCentre) {
  Hud hud;
  auto& wheel = hud.Control<SteeringWheel>("SteerWheel", {0.f, 1.f}, {400.f, 400.f});
  wheel.GetGameObject().GetComponent<gui::RectTransform>()->pivot = {0.5f, 0.5f};
  wheel.SetMaximumAngle(360.f);
  wheel.returnSpeed = 720.f;
  hud.Frame();
  const glm::vec2 c = hud.Centre(wheel);
  // Finger from the top of the wheel a quarter turn clockwise to its right side.
  hud.Touch(P::Began, c + glm::vec2(0.f, -150.f));
  // The quarter turn is made in two 45 degree moves; (106, -106) is still about 150 pixels from
  // the centre.
  hud.Touch(P::Moved, c + glm::vec2(106.f, -106.f));
  hud.Touch(P::Moved, c + glm::vec2(150.f, 0.f));
  hud.Frame();
  EXPECT_NEAR(wheel.Angle(), 90.f, 0.5f);
  hud.Frame();
  // The axis is checked one frame after the angle. Its value is the angle over the maximum: 90 /
  // 360 = 0.25.
  EXPECT_NEAR(Input::GetAxis(controls::kHorizontal), 0.25f, 0.01f);
  // Holding still keeps the angle (no spring while held).
  hud.Frame(0.5f);
  // With the spring running, half a second at 720 degrees per second would have brought the wheel
  // back to 0.
  EXPECT_NEAR(wheel.Angle(), 90.f, 0.5f);
  // Keep turning: two more full turns are clamped at the maximum.
  for (int k = 0; k < 8; ++k) {
    // The finger starts on the right side, and k = 0 puts it at the bottom. Eight quarter turns
    // add 720 degrees to the 90 already there, far past the limit of 360.
    const float a = (k + 1) * 90.f * 3.14159265f / 180.f;
    hud.Touch(P::Moved, c + 150.f * glm::vec2(std::cos(a), std::sin(a)));
  }
  hud.Frame();
  EXPECT_FLOAT_EQ(wheel.Angle(), 360.f);
  EXPECT_FLOAT_EQ(wheel.Value(), 1.f);
  // Let go: back to the centre at 720 degrees per second, not past it.
  hud.Touch(P::Ended, c + glm::vec2(150.f, 0.f));
  // A quarter second at 720 degrees per second takes off 180, leaving 180. The next one reaches 0,
  // and the third would show an overshoot.
  hud.Frame(0.25f);
  EXPECT_NEAR(wheel.Angle(), 180.f, 0.5f);
  hud.Frame(0.25f);
  hud.Frame(0.25f);
  EXPECT_FLOAT_EQ(wheel.Angle(), 0.f);
  hud.Frame();
  EXPECT_FLOAT_EQ(Input::GetAxis(controls::kHorizontal), 0.f);
  // Counter-clockwise steers left.
  hud.Touch(P::Began, c + glm::vec2(0.f, -150.f));
  hud.Touch(P::Moved, c + glm::vec2(-150.f, 0.f));
  hud.Frame();
  EXPECT_NEAR(wheel.Value(), -0.25f, 0.01f);
}

TEST(TouchPad, DragDeltaLastsOneFrame) {
  Hud hud;
  auto& pad = hud.Control<TouchPad>("LookPad", {0.5f, 0.5f}, {800.f, 600.f});
  pad.sensitivity = 1.f;
  hud.Frame();
  const glm::vec2 c = hud.Centre(pad);
  hud.Touch(P::Began, c);
  hud.Touch(P::Moved, c + glm::vec2(30.f, 0.f));
  hud.Touch(P::Moved, c + glm::vec2(50.f, -10.f));
  hud.Frame();
  EXPECT_TRUE(pad.IsDragging());
  // Both moves fall in one frame and add up: 30 and then 20 more make 50. Dragging up by 10 pixels
  // gives a positive y.
  EXPECT_FLOAT_EQ(Input::GetAxis(controls::kTouchX), 50.f);
  EXPECT_FLOAT_EQ(Input::GetAxis(controls::kTouchY), 10.f);
  hud.Frame();
  // The finger is still down but has not moved since the last frame, so the delta is zero.
  EXPECT_FLOAT_EQ(Input::GetAxis(controls::kTouchX), 0.f);
  hud.Touch(P::Ended, c);
  hud.Frame();
  EXPECT_FALSE(pad.IsDragging());
}

TEST(Joystick, KnobOffsetGivesAxesAndRecentres) {
  Hud hud;
  auto& stick = hud.Control<Joystick>("Stick", {0.5f, 0.5f}, {300.f, 300.f});
  stick.radius = 100.f;
  hud.Frame();
  const glm::vec2 c = hud.Centre(stick);
  // Landing off centre shows where the offset is measured from: counted from this point, the next
  // move would also give a leftward x.
  hud.Touch(P::Began, c + glm::vec2(50.f, 0.f));
  hud.Touch(P::Moved, c + glm::vec2(0.f, -140.f));  // beyond the radius, straight up
  hud.Frame();
  // 140 pixels are cut to the radius of 100 and divided by it, which gives a length of 1.
  EXPECT_NEAR(stick.Value().x, 0.f, 1e-5f);
  EXPECT_NEAR(stick.Value().y, 1.f, 1e-5f);
  EXPECT_NEAR(Input::GetAxis(controls::kVertical), 1.f, 1e-5f);
  hud.Touch(P::Ended, c);
  hud.Frame();
  hud.Frame();
  EXPECT_EQ(Input::GetAxis(controls::kVertical), 0.f);
}

}  // namespace
}  // namespace input
