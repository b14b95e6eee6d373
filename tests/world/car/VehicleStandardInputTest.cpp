/*
 * Drives the component that turns pedals, steering, gear button and handbrake into the car's
 * inputs. A CarRig supplies the component, a HUD that logs its calls and a vehicle that keeps the
 * last inputs written to it and counts writes and resets. A test sets options and preferences,
 * calls Wake, sets the axes, runs frames and then reads the vehicle and HUD. The starter flag is
 * static in CarDrive and must be switched on before throttle or steering get through, so the tests
 * that expect either do so first.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "input/ControlNames.h"
#include "world/car/CarRig.h"

namespace equip_test {
namespace {

namespace c = input::controls;
namespace light = world::hudcontrol;

// The pedal and gear table, through the real component: pedals pressed on the HUD, the car's
// speed from the stand-in, the inputs the stand-in receives.
struct PedalCase {
  // Becomes part of the gtest test name, so it must be unique within the table and hold only
  // letters, digits and underscores.
  const char* name;
  bool continuous;
  bool reverse;
  float speed;  // m/s
  // Raw pedal positions, which may lie outside 0 to 1 to test the clamping.
  float gas, brake;
  // A negative throttle drives the car backwards.
  float throttle, brakeOut;
};

class PedalTable : public ::testing::TestWithParam<PedalCase> {};

TEST_P(PedalTable, WritesThrottleAndBrake) {
  const PedalCase& k = GetParam();
  CarRig rig(false);
  rig.controls->continuousForwardAndReverse = k.continuous;
  rig.Wake();
  // Without the starter the component would hold the throttle at 0 and the driving cases could not
  // pass.
  world::CarDrive::SetCarStarting(true);
  // The gear is changed while the car stands with both pedals up, before the case's speed and
  // pedals are set.
  if (k.reverse) rig.Press(c::kForwardReverse);
  rig.vehicle->speed = k.speed;
  rig.Axis(c::kGas, k.gas);
  rig.Axis(c::kBrake, k.brake);
  rig.Frame();
  EXPECT_FLOAT_EQ(rig.vehicle->last.throttle, k.throttle);
  EXPECT_FLOAT_EQ(rig.vehicle->last.brake, k.brakeOut);
  // Same answer from the rule on its own, given the pedals as the component clamps them.
  const world::PedalOutput p = world::PedalsToControls(std::clamp(k.gas, 0.f, 1.f), std::clamp(k.brake, 0.f, 1.f),
                                                       k.speed, k.reverse, k.continuous);
  EXPECT_FLOAT_EQ(p.throttle, k.throttle);
  EXPECT_FLOAT_EQ(p.brake, k.brakeOut);
}

// In the continuous layout the speed picks what a pedal means. Standing, a brake of 0.5 becomes
// throttle -0.5 and wins over the gas; at 20 m/s the same pedal brakes; rolling back at -1 m/s,
// the gas brakes. Pedals at 0.1 do nothing at 0 m/s, yet a gas of 0.05 already drives at 0.11 m/s,
// so light pedals are ignored only near standstill. The reverse flag matters only in the other
// layout.
INSTANTIATE_TEST_SUITE_P(
    VehicleStandardInput, PedalTable,
    ::testing::Values(PedalCase{"NotContinuousForward", false, false, 0.f, 0.7f, 0.2f, 0.7f, 0.2f},
                      PedalCase{"NotContinuousReverseGasDrivesBack", false, true, 0.f, 1.f, 0.f, -1.f, 0.f},
                      PedalCase{"NotContinuousBrakeBrakes", false, false, 0.f, 0.f, 0.6f, 0.f, 0.6f},
                      PedalCase{"MovingForwardBrakeBrakes", true, false, 20.f, 0.f, 0.5f, 0.f, 0.5f},
                      PedalCase{"MovingForwardBothPedals", true, false, 5.f, 0.4f, 0.3f, 0.4f, 0.3f},
                      PedalCase{"StandingBrakeDrivesBack", true, false, 0.f, 0.f, 0.5f, -0.5f, 0.f},
                      PedalCase{"StandingBrakeWinsOverGas", true, false, 0.f, 0.8f, 0.5f, -0.5f, 0.f},
                      PedalCase{"RollingBackGasBrakes", true, false, -1.f, 0.6f, 0.f, 0.f, 0.6f},
                      PedalCase{"StandingGasDrives", true, false, 0.05f, 0.6f, 0.f, 0.6f, 0.f},
                      PedalCase{"JustAboveStandGasDrives", true, false, 0.11f, 0.05f, 0.f, 0.05f, 0.f},
                      PedalCase{"StandingLightPedalsNothing", true, false, 0.f, 0.1f, 0.1f, 0.f, 0.f},
                      PedalCase{"ContinuousReverseFlagChangesNothing", true, true, 0.f, 0.6f, 0.f, 0.6f, 0.f},
                      PedalCase{"PedalsClampedToOne", true, false, 10.f, 1.7f, -0.3f, 1.f, 0.f}),
    [](const ::testing::TestParamInfo<PedalCase>& info) { return std::string(info.param.name); });

TEST(VehicleStandardInput, EngineOffLightsPedalsButOnlyBrakes) {
  CarRig rig(false);
  rig.Wake();
  rig.Axis(c::kGas, 1.f);
  rig.Axis(c::kBrake, 0.4f);
  rig.Axis(c::kHorizontal, 0.8f);
  rig.Axis(c::kHandBrake, 0.5f);
  rig.Frames(5);
  // One write per frame shows that the inputs are still sent with the engine off, so brake and
  // handbrake keep reaching the car.
  EXPECT_EQ(rig.vehicle->writes, 5);
  EXPECT_FLOAT_EQ(rig.vehicle->last.throttle, 0.f);
  EXPECT_FLOAT_EQ(rig.vehicle->last.steer, 0.f);
  EXPECT_FLOAT_EQ(rig.vehicle->last.brake, 0.4f) << "standing, the brake pedal holds instead of reversing";
  EXPECT_FLOAT_EQ(rig.vehicle->last.handbrake, 0.5f);
  // `back()` on an empty list is undefined, so the list is checked first.
  ASSERT_FALSE(rig.hud.Calls(light::kGas).empty());
  EXPECT_TRUE(rig.hud.Calls(light::kGas).back());
  EXPECT_TRUE(rig.hud.Calls(light::kBrake).back());
  EXPECT_TRUE(rig.controls->isAccelerating);
  // Brake before gas on every step.
  ASSERT_GE(rig.hud.calls.size(), 2u);
  EXPECT_EQ(rig.hud.calls[0].first, "brake");
  EXPECT_EQ(rig.hud.calls[1].first, "gas");
}

TEST(VehicleStandardInput, EmptyTankHoldsTheCarAndAsksForTheWarningEveryStep) {
  CarRig rig(false);
  rig.Wake();
  world::CarDrive::SetCarStarting(true);
  rig.data->SetFuel(0.f);
  rig.Axis(c::kGas, 1.f);
  rig.Axis(c::kHorizontal, -0.7f);
  rig.Frames(4);
  EXPECT_EQ(rig.vehicle->writes, 4);
  // The warning is asked for again on each step with an empty tank, not just once when it runs
  // dry.
  EXPECT_EQ(rig.hud.warnings, 4);
  EXPECT_FLOAT_EQ(rig.vehicle->last.steer, 0.f);
  EXPECT_FLOAT_EQ(rig.vehicle->last.throttle, 0.f);
  EXPECT_FLOAT_EQ(rig.vehicle->last.brake, 0.f);
  // The handbrake axis was never touched; the empty tank alone pulls it fully on.
  EXPECT_FLOAT_EQ(rig.vehicle->last.handbrake, 1.f);
  rig.data->SetFuel(5.f);
  // Gas and steering are still held from before, so after refuelling they take effect on the next
  // step without a new press.
  rig.Frame();
  EXPECT_EQ(rig.hud.warnings, 4);
  EXPECT_FLOAT_EQ(rig.vehicle->last.throttle, 1.f);
  EXPECT_FLOAT_EQ(rig.vehicle->last.steer, -0.7f);
}

// The starter switched off (or the tank running dry) while the gas is held and the wheel turned:
// throttle and steering drop to 0 on the next step, whatever the speed and layout, and the
// brake pedal and the handbrake keep working.
struct EngineStopCase {
  const char* name;
  bool emptyTank;  // false: the engine is switched off
  bool separatePedals;
  float speed;  // m/s
  float brakePedal;
  // With the engine switched off the lever's 0.3 comes through unchanged; with an empty tank the
  // output is 1 whatever the lever says.
  float handbrakeOut;
};

class EngineStopTable : public ::testing::TestWithParam<EngineStopCase> {};

TEST_P(EngineStopTable, CutsThrottleAndSteeringButKeepsTheBrakes) {
  const EngineStopCase& k = GetParam();
  CarRig rig(false);
  if (!k.separatePedals) rig.controls->throttleAndBrakeInput = world::ThrottleAndBrakeInput::SingleAxis;
  rig.Wake();
  world::CarDrive::SetCarStarting(true);
  rig.vehicle->speed = k.speed;
  rig.Axis(c::kHorizontal, -0.6f);
  // Gas and the combined axis are both set, so the same steps serve either pedal layout.
  rig.Axis(c::kGas, 1.f);
  rig.Axis(c::kVertical, 1.f);
  rig.Frame();
  // Asserted rather than expected: unless the car was really driving and steering before the stop,
  // the zeros below would prove nothing.
  ASSERT_FLOAT_EQ(rig.vehicle->last.throttle, 1.f);
  ASSERT_FLOAT_EQ(rig.vehicle->last.steer, -0.6f);

  if (k.emptyTank) {
    rig.data->SetFuel(0.f);
  } else {
    world::CarDrive::SetCarStarting(false);
  }
  rig.Frame();
  EXPECT_FLOAT_EQ(rig.vehicle->last.throttle, 0.f);
  EXPECT_FLOAT_EQ(rig.vehicle->last.steer, 0.f);
  EXPECT_FLOAT_EQ(rig.vehicle->last.brake, 0.f);

  // Off the gas, onto the brake (the combined axis pulled back) and the handbrake.
  rig.Axis(c::kGas, 0.f);
  rig.Axis(c::kBrake, k.brakePedal);
  // The combined axis brakes when negative, so it is given the pedal value with its sign turned.
  rig.Axis(c::kVertical, -k.brakePedal);
  rig.Axis(c::kHandBrake, 0.3f);
  rig.Frame();
  EXPECT_FLOAT_EQ(rig.vehicle->last.throttle, 0.f);
  EXPECT_FLOAT_EQ(rig.vehicle->last.steer, 0.f);
  // This also holds at 0 m/s, where a running engine in the continuous layout would turn the pedal
  // into reverse throttle.
  EXPECT_FLOAT_EQ(rig.vehicle->last.brake, k.brakePedal);
  EXPECT_FLOAT_EQ(rig.vehicle->last.handbrake, k.handbrakeOut);
  // Two frames have run since the tank was emptied, one warning for each. Switching the starter
  // off asks for none.
  EXPECT_EQ(rig.hud.warnings, k.emptyTank ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(VehicleStandardInput, EngineStopTable,
                         ::testing::Values(EngineStopCase{"StarterOffWhileDriving", false, true, 15.f, 0.7f, 0.3f},
                                           EngineStopCase{"StarterOffStanding", false, true, 0.f, 0.5f, 0.3f},
                                           EngineStopCase{"StarterOffSingleAxis", false, false, 8.f, 0.6f, 0.3f},
                                           EngineStopCase{"TankEmptyWhileDriving", true, true, 15.f, 0.7f, 1.f},
                                           EngineStopCase{"TankEmptyStanding", true, true, 0.f, 0.5f, 1.f}),
                         [](const ::testing::TestParamInfo<EngineStopCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(VehicleStandardInput, ReverseGearTogglesHudAndBeepsWhileGasIsPressed) {
  CarRig rig(false);
  rig.controls->continuousForwardAndReverse = false;
  rig.Wake();
  world::CarDrive::SetCarStarting(true);
  rig.Press(c::kForwardReverse);
  EXPECT_TRUE(rig.controls->IsReverse());
  // The log must hold exactly one entry: the gear light is told when the gear changes, not on
  // every frame.
  EXPECT_EQ(rig.hud.Calls(light::kGear), std::vector<bool>{true});
  engine::AudioSource& beep = rig.Sound(world::carpart::kReverseSound);
  // Reverse is engaged but the gas is up, so the beep has to stay silent; it needs both.
  rig.Frame();
  EXPECT_FALSE(beep.IsPlaying());
  rig.Axis(c::kGas, 1.f);
  rig.Frame();
  EXPECT_TRUE(beep.IsPlaying());
  // In this layout the gear decides the direction, so full gas in reverse comes out as -1.
  EXPECT_FLOAT_EQ(rig.vehicle->last.throttle, -1.f);
  rig.Axis(c::kGas, 0.f);
  rig.Frame();
  EXPECT_FALSE(beep.IsPlaying());
  rig.Press(c::kForwardReverse);
  EXPECT_FALSE(rig.controls->IsReverse());
  EXPECT_EQ(rig.hud.Calls(light::kGear), (std::vector<bool>{true, false}));
  rig.Axis(c::kGas, 1.f);
  rig.Frame();
  EXPECT_FALSE(beep.IsPlaying());
  EXPECT_FLOAT_EQ(rig.vehicle->last.throttle, 1.f);
}

// The starter stays off here, so the flag follows the pedals alone and not what the car does with
// them.
TEST(VehicleStandardInput, BrakeAloneCountsAsAccelerating) {
  CarRig rig(false);
  rig.Wake();
  rig.Axis(c::kBrake, 0.3f);
  rig.Frame();
  EXPECT_TRUE(rig.controls->isAccelerating);
  rig.Axis(c::kBrake, 0.f);
  rig.Frame();
  EXPECT_FALSE(rig.controls->isAccelerating);
}

TEST(VehicleStandardInput, SingleAxisSplitsTheAxisWithoutHudOrFlag) {
  CarRig rig(false);
  rig.controls->throttleAndBrakeInput = world::ThrottleAndBrakeInput::SingleAxis;
  rig.Wake();
  world::CarDrive::SetCarStarting(true);
  // Moving forward at 10 m/s, the pulled-back half of the axis brakes in either gear layout. The
  // axis value -0.6 splits into forward 0 and reverse 0.6.
  rig.vehicle->speed = 10.f;
  rig.Axis(c::kVertical, -0.6f);
  rig.Frame();
  EXPECT_FLOAT_EQ(rig.controls->ForwardInput(), 0.f);
  EXPECT_FLOAT_EQ(rig.controls->ReverseInput(), 0.6f);
  EXPECT_FLOAT_EQ(rig.vehicle->last.brake, 0.6f);
  EXPECT_TRUE(rig.hud.calls.empty());
  EXPECT_FALSE(rig.controls->isAccelerating);
}

struct SteerCase {
  int mode;
  float axis, tilt;
  float steer;
};

TEST(VehicleStandardInput, SteeringModes) {
  // Modes 0 and 1 take the horizontal axis and ignore the tilt; mode 2 does the opposite and
  // clamps to -1 to 1, so 1.4 gives 1 and -2 gives -1.
  const SteerCase cases[] = {
      {0, 0.5f, 0.9f, 0.5f},    // on-screen layout
      {1, -0.8f, 0.9f, -0.8f},  // the other on-screen layout
      {2, 0.5f, 0.3f, 0.3f},    // tilt
      {2, 0.f, 1.4f, 1.f},      // tilt past 1 g is clamped
      {2, 0.f, -2.f, -1.f},
  };
  for (const SteerCase& k : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << k.mode << " tilt " << k.tilt);
    CarRig rig(false);
    // Set before Wake, because the component has taken its mode from this preference by the time
    // Wake returns.
    rig.prefs.SetInt("SteerMode", k.mode);
    rig.Wake();
    EXPECT_EQ(rig.controls->SteerMode(), k.mode);
    world::CarDrive::SetCarStarting(true);
    rig.Axis(c::kHorizontal, k.axis);
    rig.Axis(c::kTiltX, k.tilt);
    rig.Frame();
    EXPECT_FLOAT_EQ(rig.vehicle->last.steer, k.steer);
  }
}

TEST(VehicleStandardInput, UnknownSteerModeKeepsTheLastValue) {
  CarRig rig(false);
  rig.Wake();
  world::CarDrive::SetCarStarting(true);
  rig.Axis(c::kHorizontal, 0.4f);
  rig.Frame();
  // No steering source belongs to mode 7, so the 0.4 from the frame before stays although the axis
  // has moved to -1.
  rig.controls->SetSteerMode(7);
  rig.Axis(c::kHorizontal, -1.f);
  rig.Frame();
  EXPECT_FLOAT_EQ(rig.vehicle->last.steer, 0.4f);
}

TEST(VehicleStandardInput, HandbrakeClampedAndResetKeyResetsOnNextStep) {
  CarRig rig(false);
  rig.Wake();
  world::CarDrive::SetCarStarting(true);
  rig.Axis(c::kHandBrake, 3.f);
  input::Input::HandleEvent(platform::KeyEvent{"Return", true, false});
  rig.Frame();  // the frame's physics step runs before the key is seen
  EXPECT_FLOAT_EQ(rig.vehicle->last.handbrake, 1.f);
  // The key press only sets a pending flag; the reset itself is left to the next physics step,
  // hence the count is still 0.
  EXPECT_TRUE(rig.controls->IsResetPending());
  EXPECT_EQ(rig.vehicle->resets, 0);
  input::Input::HandleEvent(platform::KeyEvent{"Return", false, false});
  rig.Frame();
  EXPECT_EQ(rig.vehicle->resets, 1);
  EXPECT_FALSE(rig.controls->IsResetPending());
  // The flag is cleared by the reset, so one key press gives exactly one reset however many frames
  // follow.
  rig.Frames(3);
  EXPECT_EQ(rig.vehicle->resets, 1);
}

TEST(VehicleStandardInput, WithoutTargetDoesNothing) {
  CarRig rig(false);
  // With no vehicle to drive, the component ignores the pedals and even the gear button, so
  // neither the HUD nor the reverse state changes.
  rig.controls->target = nullptr;
  rig.Wake();
  rig.Axis(c::kGas, 1.f);
  rig.Press(c::kForwardReverse);
  rig.Frames(2);
  EXPECT_TRUE(rig.hud.calls.empty());
  EXPECT_FALSE(rig.controls->IsReverse());
}

}  // namespace
}  // namespace equip_test
