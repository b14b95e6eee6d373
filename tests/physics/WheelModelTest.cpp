#include "physics/WheelModel.h"

#include <cmath>

#include <gtest/gtest.h>

namespace physics {
namespace {

constexpr float kDt = 0.02f;     // s, the engine's fixed step
constexpr float kShare = 375.f;  // kg, a quarter of a 1500 kg car
constexpr float kLoad = 3680.f;  // N, its weight

// A quarter car on flat ground: one wheel pushing its share of the body.
struct QuarterCar {
  WheelSettings settings;
  float v = 0.f;   // m/s forwards
  float vy = 0.f;  // m/s sideways
  float w = 0.f;   // rad/s
  TyreResult last;

  void Step(const WheelInputs& in, float mass = kShare, float load = kLoad) {
    WheelContact c;
    c.load = load;
    c.forwardVelocity = v;
    c.sidewaysVelocity = vy;
    c.forwardMass = mass;
    c.sidewaysMass = mass;
    last = StepGroundedWheel(settings, in, c, kDt, w);
    v += kDt * last.forwardForce / mass;
    vy += kDt * last.sidewaysForce / mass;
  }
};

TEST(WheelModel, FreeRollingWheelKeepsRollingWithOnlyRollingResistance) {
  QuarterCar car;
  car.v = 20.f;
  car.w = car.v / car.settings.radius;
  car.Step({});
  EXPECT_NEAR(car.w * car.settings.radius, 20.f, 0.05f);
  EXPECT_LT(car.last.forwardForce, 0.f);
  EXPECT_GT(car.last.forwardForce, -2.f * car.settings.rollingResistance * kLoad);
  EXPECT_NEAR(car.last.forwardSlip, 0.f, 0.01f);
}

TEST(WheelModel, LockedWheelSlidesAtTheAsymptoteGrip) {
  QuarterCar car;
  car.v = 20.f;
  car.w = car.v / car.settings.radius;
  car.Step({0.f, 1e6f});
  EXPECT_FLOAT_EQ(car.w, 0.f);
  EXPECT_NEAR(car.last.forwardSlip, -1.f, 1e-4f);
  const float sliding = car.settings.forwardFriction.asymptoteValue * kLoad;
  EXPECT_NEAR(car.last.forwardForce, -sliding, 0.05f * sliding);
}

TEST(WheelModel, LaunchForceNeverExceedsPeakGrip) {
  QuarterCar car;
  const float peak = car.settings.forwardFriction.extremumValue * kLoad;
  for (int i = 0; i < 50; ++i) {
    car.Step({4000.f, 0.f});
    ASSERT_LE(car.last.forwardForce, peak * 1.001f) << "step " << i;
    ASSERT_TRUE(std::isfinite(car.w));
  }
  EXPECT_GT(car.v, 5.f);                          // it does go
  EXPECT_GT(car.w * car.settings.radius, car.v);  // with that much torque the wheel spins
}

// Braking to a stop from several speeds and torques: speed falls steadily, reaches zero and stays
// there; it never turns negative (no chatter at standstill at 50 Hz).
TEST(WheelModel, BrakingStopsWithoutReversingOrChatter) {
  struct Case {
    float speed;  // m/s
    float brake;  // N m
    float mass;   // kg share
    float load;   // N
  };
  const Case cases[] = {
      {30.f, 1500.f, kShare, kLoad},    // car, firm braking
      {30.f, 1e6f, kShare, kLoad},      // car, locked
      {5.f, 300.f, kShare, kLoad},      // car, gentle at low speed
      {20.f, 8000.f, 2000.f, 19600.f},  // bus wheel
      {0.3f, 1e6f, kShare, kLoad},      // creeping, locked
  };
  for (const Case& c : cases) {
    QuarterCar car;
    car.v = c.speed;
    car.w = c.speed / car.settings.radius;
    float last = c.speed;
    int stoppedAt = -1;
    for (int i = 0; i < 1000; ++i) {
      car.Step({0.f, c.brake}, c.mass, c.load);
      ASSERT_GE(car.v, -1e-3f) << "speed " << c.speed << " brake " << c.brake << " step " << i;
      ASSERT_LE(car.v, last + 1e-4f) << "speed " << c.speed << " brake " << c.brake << " step " << i;
      last = car.v;
      if (stoppedAt < 0 && car.v < 1e-3f) stoppedAt = i;
    }
    EXPECT_GE(stoppedAt, 0) << "speed " << c.speed;
    EXPECT_NEAR(car.v, 0.f, 1e-3f);
    EXPECT_NEAR(car.w, 0.f, 1e-2f);
  }
}

TEST(WheelModel, SidewaysSlideDecaysWithoutChangingSide) {
  for (float forward : {0.f, 2.f, 25.f}) {
    QuarterCar car;
    car.v = forward;
    car.w = forward / car.settings.radius;
    car.vy = 3.f;
    for (int i = 0; i < 300; ++i) {
      car.Step({});
      ASSERT_GE(car.vy, -1e-4f) << "forward " << forward << " step " << i;
    }
    EXPECT_NEAR(car.vy, 0.f, 1e-2f) << "forward " << forward;
  }
}

TEST(WheelModel, SidewaysSlipIsSpeedOverGroundSpeed) {
  QuarterCar car;
  car.v = 10.f;
  car.w = 10.f / car.settings.radius;
  car.vy = 1.f;
  car.Step({});
  EXPECT_NEAR(car.last.sidewaysSlip, 0.1f, 1e-5f);
  EXPECT_LT(car.last.sidewaysForce, 0.f);  // pushes back against the slide
}

TEST(WheelModel, AirborneWheelSpinsUpAndBrakesToRest) {
  WheelSettings s;
  float w = 0.f;
  StepAirborneWheel(s, {200.f, 0.f}, kDt, w);
  EXPECT_GT(w, 0.f);
  for (int i = 0; i < 100; ++i) StepAirborneWheel(s, {0.f, 500.f}, kDt, w);
  EXPECT_FLOAT_EQ(w, 0.f);
}

TEST(WheelModel, SuspensionForceIsSpringPlusDamperNeverPulling) {
  WheelSettings s;
  s.spring = 30000.f;
  s.damper = 3000.f;
  EXPECT_FLOAT_EQ(SuspensionForce(s, 0.1f, 0.f), 3000.f);
  EXPECT_FLOAT_EQ(SuspensionForce(s, 0.1f, 0.5f), 4500.f);
  EXPECT_FLOAT_EQ(SuspensionForce(s, 0.01f, -1.f), 0.f);
  s.maxSuspensionForce = 2000.f;
  EXPECT_FLOAT_EQ(SuspensionForce(s, 0.1f, 0.f), 2000.f);
  s.maxSuspensionForce = 0.f;
  // 100 kg compressing at 1 m/s is stopped in a 0.02 s step by 5000 N: the damper gives no more.
  s.damper = 1e6f;
  EXPECT_FLOAT_EQ(SuspensionForce(s, 0.1f, 1.f, 100.f, 0.02f), 3000.f + 5000.f);
}

}  // namespace
}  // namespace physics
