/*
 * Drives a Powertrain by itself, without a car or physics world, by feeding it made-up wheel and
 * road speeds at a fixed step. Most tests pick a spin that puts the engine at a chosen rpm in a
 * chosen gear, hold that input for a while and check the last output. The Powertrain keeps its
 * gear and engine state between steps, so the order and length of the holds matter.
 */
#include "vehicle/Powertrain.h"

#include <gtest/gtest.h>

namespace vehicle {
namespace {

constexpr float kDt = 0.02f;
// Converts rad/s to rpm, about 9.55 rpm for each rad/s.
constexpr float kRpmPerRadS = 60.f / 6.28318531f;

const VehicleTuning& Car() { return *BuiltInTuning("MZ6"); }

// Road spin (rad/s at the wheel) at which the engine turns `rpm` in `gear`.
float SpinFor(const Powertrain& p, int gear, float rpm) { return rpm / (p.OverallRatio(gear) * kRpmPerRadS); }

// Returns only the last step's output; p carries its state into the next call.
PowertrainOutput Hold(Powertrain& p, PowertrainInput in, float seconds) {
  PowertrainOutput out;
  for (float t = 0.f; t < seconds; t += kDt) out = p.Step(in, kDt);
  return out;
}

TEST(Powertrain, IdleWithTheThrottleClosedGivesNoDrive) {
  Powertrain p(Car());
  const PowertrainOutput out = Hold(p, {}, 2.f);
  EXPECT_FLOAT_EQ(out.wheelTorque, 0.f);
  EXPECT_NEAR(out.engineRpm, Car().engine.idleRpm, 1.f);
  EXPECT_EQ(out.gear, 1);
}

TEST(Powertrain, FullThrottleAtAStandstillRevsToStallAndPulls) {
  Powertrain p(Car());
  PowertrainInput in;
  in.throttle = 1.f;
  const PowertrainOutput out = Hold(p, in, 2.f);
  EXPECT_NEAR(out.engineRpm, Car().engine.stallRpm, 50.f);
  const float direct = Car().TorqueAt(out.engineRpm) * p.OverallRatio(1) * Car().gearbox.efficiency;
  EXPECT_GT(out.wheelTorque, 1.5f * direct);  // the converter multiplies while it slips
  EXPECT_FLOAT_EQ(out.load, 1.f);
}

TEST(Powertrain, ShiftsUpByRoadSpeedNotByWheelSpin) {
  const float up = Car().gearbox.shiftUpRpm;
  Powertrain p(Car());
  PowertrainInput in;
  in.throttle = 1.f;
  in.wheelSpeed = SpinFor(p, 1, up + 500.f);  // spinning wheels ...
  in.roadSpin = SpinFor(p, 1, 3000.f);        // ... on a slow car
  EXPECT_EQ(Hold(p, in, 2.f).gear, 1);
  in.roadSpin = in.wheelSpeed;
  // Short enough to end while the shift is still under way; a longer hold would miss the cut in
  // drive.
  PowertrainOutput out = Hold(p, in, 0.1f);
  EXPECT_EQ(out.gear, 2);
  EXPECT_TRUE(out.shifting);
  EXPECT_FLOAT_EQ(out.wheelTorque, 0.f);  // the gear change cuts the drive for a moment
  EXPECT_FLOAT_EQ(out.load, 0.f);
}

TEST(Powertrain, ShiftsDownAsTheCarSlows) {
  Powertrain p(Car());
  PowertrainInput in;
  in.throttle = 1.f;
  // Each pass sets the spin 100 rpm above the shift-up point of the current gear, and the 1 s hold
  // leaves time for one shift.
  for (int gear = 1; gear < 4; ++gear) {  // up to fourth
    in.wheelSpeed = in.roadSpin = SpinFor(p, gear, Car().gearbox.shiftUpRpm + 100.f);
    Hold(p, in, 1.f);
  }
  ASSERT_EQ(p.Gear(), 4);
  in.throttle = 0.f;
  in.wheelSpeed = in.roadSpin = 2.f;
  EXPECT_EQ(Hold(p, in, 6.f).gear, 1);
}

TEST(Powertrain, ClosedThrottleAtSpeedBrakesWithTheEngine) {
  Powertrain p(Car());
  PowertrainInput in;
  in.wheelSpeed = in.roadSpin = SpinFor(p, 1, 5000.f);
  const PowertrainOutput out = Hold(p, in, 0.3f);
  EXPECT_LT(out.wheelTorque, 0.f);
}

TEST(Powertrain, FuelIsCutAtTheLimiter) {
  Powertrain p(Car());
  PowertrainInput in;
  in.throttle = 1.f;
  // Wheel spin for sixth gear, so the lower gears would turn the engine faster still and the box
  // has to climb through them all.
  in.wheelSpeed = SpinFor(p, 6, Car().engine.limiterRpm + 200.f);
  in.roadSpin = in.wheelSpeed;
  PowertrainOutput out;
  for (int i = 0; i < 400; ++i) out = p.Step(in, kDt);  // reaches sixth and stays there
  ASSERT_EQ(out.gear, 6);
  EXPECT_FLOAT_EQ(out.wheelTorque, 0.f);
  EXPECT_FLOAT_EQ(out.engineRpm, Car().engine.limiterRpm);
}

TEST(Powertrain, ReverseDrivesBackwardsUpToItsLimit) {
  Powertrain p(Car());
  PowertrainInput in;
  in.throttle = 1.f;
  in.reverse = true;
  PowertrainOutput out = Hold(p, in, 1.f);
  EXPECT_EQ(out.gear, -1);
  EXPECT_LT(out.wheelTorque, 0.f);
  // Backwards speed is negative, so this is 0.5 beyond the limit.
  in.speed = -(Car().gearbox.reverseTopSpeed + 0.5f);
  out = Hold(p, in, 0.1f);
  EXPECT_FLOAT_EQ(out.wheelTorque, 0.f);
  in.reverse = false;
  in.speed = 0.f;
  EXPECT_EQ(Hold(p, in, 1.f).gear, 1);
}

}  // namespace
}  // namespace vehicle
