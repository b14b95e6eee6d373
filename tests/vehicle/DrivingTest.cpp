// The vehicle controller on flat ground, headless at the engine's fixed step: the figures a
// driver feels (acceleration, top speed, braking, cornering, handbrake slides, no creep).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <gtest/gtest.h>

#include "DrivingRig.h"
#include "engine/System.h"
#include "engine/physics/WheelCollider.h"

namespace vehicle {
namespace {

using testing::DrivingRig;
using testing::kStep;

// These cars go through the performance tests below. BuiltInTuning is dereferenced without a check
// there, so each name has to be one it knows.
const char* const kPoliceCars[] = {"MZ6", "MST", "EVX"};

// Full throttle from rest; the time to 100 km/h and the gears it went through up to 160 km/h.
struct Sprint {
  // Holds RunUntil's result, so -1 also means that 100 km/h was not reached in time; the 8 s lower
  // bound then fails.
  float seconds = -1.f;
  std::vector<int> gears;
};

// Expects a car at rest and leaves the throttle fully open. A gear is stored only when it differs
// from the last one stored, so 1, 1, 2, 2, 3 becomes {1, 2, 3}, and a shift down would show as a
// smaller number after a larger one.
Sprint SprintTo100(DrivingRig& rig) {
  Sprint s;
  rig.Pedals(0.f, 1.f);
  auto track = [&] {
    if (s.gears.empty() || s.gears.back() != rig.car->Gear()) s.gears.push_back(rig.car->Gear());
  };
  s.seconds = rig.RunUntil(30.f, [&] {
    track();
    return rig.Kmh() >= 100.f;
  });
  // The result is dropped on purpose: a car that cannot reach 160 km/h just runs out its 30 s and
  // keeps the gears seen so far.
  rig.RunUntil(30.f, [&] {  // and on to 160 km/h, for the gears
    track();
    return rig.Kmh() >= 160.f;
  });
  return s;
}

// Throttle and brake that hold a speed (km/h), for the cornering tests: a small PI controller,
// like a driver's foot.
struct Cruise {
  // Kept between calls, so one Cruise used for several phases goes on with the pedal position it
  // has already found.
  float integral = 0.f;
  void operator()(DrivingRig& rig, float steer, float kmh, float seconds) {
    // Rounds to whole steps and runs at least one. A call with kStep gives 0.02 / 0.02 + 0.5 =
    // 1.5, cut to one frame.
    const int steps = std::max(1, static_cast<int>(seconds / kStep + 0.5f));
    for (int i = 0; i < steps; ++i) {
      const float error = kmh - rig.Kmh();
      // The clamp limits the integral's share of the pedal to 0.1 * 20 = 2. On a run from rest to
      // 130 km/h the error adds about 2.6 a step, so the limit is reached in about eight steps;
      // unbounded, the sum would keep the throttle open long after the target was passed.
      integral = std::clamp(integral + error * kStep, -20.f, 20.f);
      const float u = 0.2f * error + 0.1f * integral;
      // The sign of u picks the pedal, so throttle and brake are not pressed together. At 2 km/h
      // too fast with an empty integral, u is about -0.4: throttle 0, brake 0.4.
      rig.Pedals(steer, std::clamp(u, 0.f, 1.f), std::clamp(-u, 0.f, 1.f));
      rig.world.Frame(kStep);
    }
  }
};

// Least-squares circle through points in the ground plane: centre (x, z) and radius.
glm::vec3 FitCircle(const std::vector<glm::vec3>& points) {
  // x^2 + z^2 + D x + E z + F = 0, linear in D, E, F.
  double m[3][4] = {};
  // Sums the normal equations into a 3 x 4 matrix, the right-hand side in the last column. The
  // points must not all lie on one line, or the system has no single solution.
  for (const glm::vec3& p : points) {
    const double row[3] = {p.x, p.z, 1.0};
    const double rhs = -(double(p.x) * p.x + double(p.z) * p.z);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) m[i][j] += row[i] * row[j];
      m[i][3] += row[i] * rhs;
    }
  }
  // There is no row exchange, so each diagonal element must be non-zero when its turn comes.
  for (int i = 0; i < 3; ++i)  // Gauss-Jordan, the matrix is well conditioned for a lap
    for (int k = 0; k < 3; ++k) {
      if (k == i) continue;
      // Taken before the inner loop, which overwrites m[k][i] with zero on its way along the row.
      const double f = m[k][i] / m[i][i];
      for (int j = 0; j < 4; ++j) m[k][j] -= f * m[i][j];
    }
  const double d = m[0][3] / m[0][0], e = m[1][3] / m[1][1], f = m[2][3] / m[2][2];
  // Completing the square gives the centre (-D/2, -E/2) and radius sqrt(cx^2 + cz^2 - F). For D =
  // -20, E = F = 0 that is centre (10, 0) and radius 10. The radius travels in the y of the
  // result.
  const double cx = -d / 2, cz = -e / 2;
  return {float(cx), float(std::sqrt(cx * cx + cz * cz - f)), float(cz)};
}

TEST(Driving, PoliceCarsReach100InAPlausibleTimeThroughRisingGears) {
  for (const char* name : kPoliceCars) {
    // Forward is +z and the ground ends at z = 6000, so starting at -5000 leaves 11 km of road
    // ahead.
    DrivingRig rig(*BuiltInTuning(name), {0.f, 0.05f, -5000.f});
    rig.Run(1.f);
    const Sprint s = SprintTo100(rig);
    std::printf("[ figure ] %s 0-100 km/h: %.2f s, gears", name, s.seconds);
    for (int g : s.gears) std::printf(" %d", g);
    std::printf("\n");
    ::testing::Test::RecordProperty(std::string(name) + "_0_100_s", std::to_string(s.seconds));
    EXPECT_GE(s.seconds, 8.f) << name;
    EXPECT_LE(s.seconds, 14.f) << name;
    // Has to be an ASSERT, because front() below is undefined on an empty list.
    ASSERT_GE(s.gears.size(), 3u) << name;
    EXPECT_TRUE(std::is_sorted(s.gears.begin(), s.gears.end())) << name << ": the gears only go up";
    EXPECT_EQ(s.gears.front(), 1) << name;
  }
}

TEST(Driving, PoliceCarsLevelOffAtAPlausibleTopSpeed) {
  for (const char* name : kPoliceCars) {
    DrivingRig rig(*BuiltInTuning(name), {0.f, 0.05f, -5000.f});
    rig.Run(1.f);
    rig.Pedals(0.f, 1.f);
    // The whole run takes 75 s after settling; even at 260 km/h (72 m/s) that is about 5.4 km,
    // well short of the ground's edge.
    rig.Run(70.f);
    const float before = rig.Kmh();
    rig.Run(5.f);
    const float top = rig.Kmh();
    std::printf("[ figure ] %s top speed: %.1f km/h\n", name, top);
    EXPECT_GT(top, 170.f) << name;
    EXPECT_LT(top, 260.f) << name;
    // Compares speeds 5 s apart: a gain of 2 km/h or more means the car had not levelled off, and
    // the top speed above would be only a passing value.
    EXPECT_LT(top - before, 2.f) << name << ": still gaining speed";
    EXPECT_LT(std::fabs(rig.Position().x), 2.f) << name << ": drifted off the straight line";
  }
}

TEST(Driving, BrakingFrom100StopsWithinAPlausibleDistance) {
  for (const char* name : kPoliceCars) {
    DrivingRig rig(*BuiltInTuning(name), {0.f, 0.05f, -5000.f});
    rig.Run(1.f);
    rig.Pedals(0.f, 1.f);
    // RunUntil returns a negative number on a timeout, so this stops the test before braking is
    // measured from the wrong speed.
    ASSERT_GT(rig.RunUntil(30.f, [&] { return rig.Kmh() >= 100.f; }), 0.f);
    const glm::vec3 start = rig.Position();
    rig.Pedals(0.f, 0.f, 1.f);
    const float seconds = rig.RunUntil(15.f, [&] { return rig.car->Speed() <= 0.05f; });
    const glm::vec3 stop = rig.Position();
    const float distance = glm::length(stop - start);
    std::printf("[ figure ] %s 100-0 km/h: %.1f m in %.2f s\n", name, distance, seconds);
    // From 27.8 m/s, 35 m means a mean deceleration of about 11 m/s^2 and 60 m about 6.4 m/s^2.
    EXPECT_GE(distance, 35.f) << name;
    EXPECT_LE(distance, 60.f) << name;
    EXPECT_LT(std::fabs(stop.x - start.x), 1.f) << name << ": pulled to one side";
    rig.Run(2.f);
    EXPECT_LT(std::fabs(rig.car->Speed()), 0.05f) << name << ": it stays stopped";
  }
}

TEST(Driving, FullLockAt30StaysOnAStableCircle) {
  for (const char* name : kPoliceCars) {
    DrivingRig rig(*BuiltInTuning(name));
    Cruise cruise;
    rig.Run(1.f);
    cruise(rig, 0.f, 30.f, 6.f);
    cruise(rig, 1.f, 30.f, 8.f);  // settle into the turn
    // Over the next laps the car stays the same distance from the circle's centre.
    std::vector<glm::vec3> path;
    // One step per call, so that every position is recorded. The 20 s at 30 km/h cover about 167
    // m, more than a full lap even at the largest radius allowed, 25 m (157 m).
    for (int i = 0; i < 20 * 50; ++i) {
      cruise(rig, 1.f, 30.f, kStep);
      path.push_back(rig.Position());
    }
    const glm::vec3 fit = FitCircle(path);
    const glm::vec3 centre(fit.x, 0.f, fit.z);
    float lo = 1e9f, hi = 0.f;
    for (const glm::vec3& p : path) {
      // Height is left out, so movement on the suspension does not count as a change of radius.
      const float r = glm::length(glm::vec2(p.x - centre.x, p.z - centre.z));
      lo = std::min(lo, r);
      hi = std::max(hi, r);
    }
    const float radius = fit.y;
    std::printf("[ figure ] %s full lock at 30 km/h: radius %.1f m (%.1f..%.1f)\n", name, radius, lo, hi);
    EXPECT_GT(radius, 4.f) << name;
    EXPECT_LT(radius, 25.f) << name;
    // A car that spirals in or out can still give a plausible mean radius; the spread between
    // nearest and farthest point exposes it.
    EXPECT_LT(hi - lo, 0.1f * radius) << name;
    EXPECT_NEAR(rig.Kmh(), 30.f, 3.f) << name;
    // An up vector with y = 0.97 is a tilt of about 14 degrees.
    EXPECT_GT(rig.car->GetTransform().Up().y, 0.97f) << name << ": leaning over";
    EXPECT_GT(centre.x, 0.f) << name << ": full right lock circles to the right";
  }
}

TEST(Driving, HandbrakeAtSpeedMakesTheRearSlide) {
  for (const char* name : kPoliceCars) {
    auto rearSlip = [](DrivingRig& rig) {
      return std::max(std::fabs(rig.car->SidewaysSlip(2)), std::fabs(rig.car->SidewaysSlip(3)));
    };
    // Builds a new car for each run, so the two peaks differ only by the handbrake.
    auto run = [&](float handbrake) {
      DrivingRig rig(*BuiltInTuning(name));
      rig.Run(1.f);
      Cruise{}(rig, 0.f, 70.f, 12.f);
      float peak = 0.f;
      for (int i = 0; i < 75; ++i) {  // 1.5 s
        // Replaces the pedals Cruise left behind: the throttle is closed in both runs, and no
        // engine drive is asked for that could blur the comparison.
        rig.Pedals(0.35f, 0.f, 0.f, handbrake);
        rig.world.Frame(kStep);
        peak = std::max(peak, rearSlip(rig));
      }
      return peak;
    };
    const float gripping = run(0.f);
    const float sliding = run(1.f);
    std::printf("[ figure ] %s rear sideways slip in a turn at 70 km/h: %.3f, with handbrake %.3f\n", name, gripping,
                sliding);
    // Both bounds are needed. With a gripping slip of 0.05 the ratio alone would accept 0.1; with
    // 0.15 the ratio is the stricter one and asks for 0.3.
    EXPECT_GT(sliding, 0.2f) << name;
    EXPECT_GT(sliding, 2.f * gripping) << name;
  }
}

TEST(Driving, ACarLeftAloneAtIdleDoesNotCreep) {
  for (const char* name : {"MZ6", "MST", "EVX", "Sedan", "SUV", "Bus"}) {
    DrivingRig rig(*BuiltInTuning(name));
    // Pedals is not called in this test, so the inputs keep their defaults. The 3 s let the car
    // settle before its place is noted.
    rig.Run(3.f);
    const glm::vec3 start = rig.Position();
    rig.Run(10.f);
    EXPECT_LT(glm::length(rig.Position() - start), 0.02f) << name;
    EXPECT_NEAR(rig.car->EngineRpm(), BuiltInTuning(name)->engine.idleRpm, 1.f) << name;
    EXPECT_LT(glm::length(rig.car->Body()->Velocity()), 0.01f) << name;
  }
}

TEST(Driving, ReverseReachesOnlyALimitedSpeed) {
  for (const char* name : kPoliceCars) {
    DrivingRig rig(*BuiltInTuning(name));
    rig.Run(1.f);
    rig.Pedals(0.f, -1.f);
    rig.Run(12.f);
    const float limit = BuiltInTuning(name)->gearbox.reverseTopSpeed;
    EXPECT_EQ(rig.car->Gear(), -1) << name;
    // Speed is negative backwards and in m/s, like the limit. With a limit of 10, the speed must
    // end between -11 and -6.
    EXPECT_LT(rig.car->Speed(), -0.6f * limit) << name << ": it does go backwards";
    EXPECT_GT(rig.car->Speed(), -(limit + 1.f)) << name;
    EXPECT_LT(rig.Position().z, -20.f) << name;
  }
}

TEST(Driving, ThrottleAgainstTheMotionBrakesBeforeReversing) {
  DrivingRig rig(*BuiltInTuning("MZ6"));
  rig.Run(1.f);
  rig.Pedals(0.f, 1.f);
  rig.Run(5.f);
  // Above 10 m/s the car cannot come to rest in the half second of braking below, so the gear
  // check really sees it rolling forwards.
  ASSERT_GT(rig.car->Speed(), 10.f);
  const float before = rig.car->Speed();
  rig.Pedals(0.f, -1.f);
  rig.Run(0.5f);
  EXPECT_GT(rig.car->Gear(), 0) << "no reverse while still rolling forwards";
  EXPECT_LT(rig.car->Speed(), before - 3.f) << "the pedal brakes";
  rig.Run(8.f);
  EXPECT_EQ(rig.car->Gear(), -1);
  EXPECT_LT(rig.car->Speed(), 0.f);
}

TEST(Driving, SteeringNarrowsWithSpeed) {
  DrivingRig rig(*BuiltInTuning("MZ6"));
  rig.Run(1.f);
  rig.Pedals(1.f, 0.f);
  rig.Run(1.f);
  EXPECT_NEAR(rig.car->SteerAngle(), rig.car->MaxSteerAngle(), 0.01f);
  Cruise cruise;
  cruise(rig, 0.f, 130.f, 20.f);
  // Only half a second of lock, so the angle is read while the car is still near 130 km/h.
  cruise(rig, 1.f, 130.f, 0.5f);
  EXPECT_LT(rig.car->SteerAngle(), 0.5f * rig.car->MaxSteerAngle());
  EXPECT_GT(rig.car->SteerAngle(), 0.f);
}

TEST(Driving, ResetPutsAnOverturnedCarBackOnItsWheels) {
  DrivingRig rig(*BuiltInTuning("EVX"));
  rig.Run(1.f);
  engine::Transform& t = rig.car->GetTransform();
  // The right-hand rotation applies first: a roll of 170 degrees, then a heading of 30. Up().y
  // starts near -0.98, and the car drops from 2 m.
  t.SetPositionAndRotation({3.f, 2.f, 4.f}, glm::angleAxis(glm::radians(30.f), glm::vec3(0, 1, 0)) *
                                                glm::angleAxis(glm::radians(170.f), glm::vec3(0, 0, 1)));
  rig.Run(3.f);
  // Without this a car that had righted itself would pass the checks below with no help from
  // ResetVehicle.
  ASSERT_LT(t.Up().y, -0.5f) << "it lies on its roof";
  rig.car->ResetVehicle();
  rig.Run(2.f);
  EXPECT_GT(t.Up().y, 0.99f);
  EXPECT_LT(glm::length(glm::vec2(t.Position().x - 3.f, t.Position().z - 4.f)), 2.f) << "it stays at its place";
  for (int i = 0; i < rig.car->WheelCount(); ++i) EXPECT_TRUE(rig.car->IsGrounded(i)) << i;
}

TEST(Driving, ConvoyVehiclesGetGoing) {
  struct Case {
    const char* name;
    float kmh;      // speed to reach
    float seconds;  // within this time
  };
  for (const Case& c : {Case{"Sedan", 100.f, 16.f}, Case{"SUV", 100.f, 18.f}, Case{"Bus", 80.f, 30.f}}) {
    DrivingRig rig(*BuiltInTuning(c.name), {0.f, 0.05f, -5000.f});
    rig.Run(1.f);
    rig.Pedals(0.f, 1.f);
    // The case's time limit is the timeout, so t > 0 alone proves that the speed was reached in
    // time.
    const float t = rig.RunUntil(c.seconds, [&] { return rig.Kmh() >= c.kmh; });
    std::printf("[ figure ] %s 0-%.0f km/h: %.2f s\n", c.name, c.kmh, t);
    EXPECT_GT(t, 0.f) << c.name;
    EXPECT_LT(std::fabs(rig.Position().x), 1.f) << c.name;
  }
}

// Driving straight at about 80 km/h with 60 Hz frames: the car is drawn moving by the same amount
// every frame (its speed changes it by a millimetre at most), where drawing the last step's pose
// moves it a whole step or not at all.
TEST(Driving, ACarAt80IsDrawnMovingEvenlyAt60Hz) {
  // Samples the transform during Render, so it sees the pose shown in that frame.
  struct DrawnCar final : engine::ISystem {
    const engine::Transform* car = nullptr;
    std::vector<glm::vec3> drawn;
    void Render() override { drawn.push_back(car->Position()); }
  };
  for (bool interpolate : {true, false}) {
    SCOPED_TRACE(interpolate ? "interpolated" : "last step");
    DrivingRig rig(*BuiltInTuning("MZ6"), {0.f, 0.05f, -5000.f});
    DrawnCar probe;
    probe.car = &rig.car->GetTransform();
    rig.world.AddSystem(&probe);
    rig.car->Body()->SetInterpolates(interpolate);
    rig.Pedals(0.f, 1.f);
    ASSERT_GT(rig.RunUntil(30.f, [&] { return rig.Kmh() >= 80.f; }), 0.f);
    rig.Pedals(0.f, 0.3f);
    // Drops the frames of the run-up, which were 0.02 s long; only 60 Hz frames may be measured.
    probe.drawn.clear();
    for (int i = 0; i < 120; ++i) rig.world.Frame(1.f / 60.f);
    rig.world.RemoveSystem(&probe);
    float shortest = 1e9f, change = 0.f;
    // Starts at 2 because a change of step needs three positions.
    for (std::size_t i = 2; i < probe.drawn.size(); ++i) {
      const float step = glm::length(probe.drawn[i] - probe.drawn[i - 1]);
      shortest = std::min(shortest, step);
      change = std::max(change, std::fabs(step - glm::length(probe.drawn[i - 1] - probe.drawn[i - 2])));
    }
    EXPECT_GT(rig.Kmh(), 78.f);
    if (interpolate) {
      // At 78 km/h a 60 Hz frame covers 0.361 m, just above this bound.
      EXPECT_GT(shortest, 0.35f);
      EXPECT_LT(change, 0.01f);
    } else {
      // The 120 frames hold only about 100 physics steps, so some frames show no movement and
      // their neighbours a whole step of 0.44 m.
      EXPECT_LT(shortest, 0.01f);
      EXPECT_GT(change, 0.4f);
    }
  }
}

}  // namespace
}  // namespace vehicle
