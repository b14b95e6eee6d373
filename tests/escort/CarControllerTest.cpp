// The AI car controller: the speed limit by distance, the drive torque rules, the brakes, gears
// and revs, the settings it refuses, and the wheel-spin effects, on box cars in small scenes.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AICarRig.h"
#include "engine/Diagnostics.h"

namespace escort {
namespace {

using testing::AICar;
using testing::AICarOptions;
using testing::EscortRig;
using testing::kStep;

TEST(CarController, SpeedLimitByDistance) {
  struct Row {
    float d, reference, limit;  // m, km/h, km/h
  };
  // Spacing 10 .. 30 m, top speed 150 km/h.
  const Row rows[] = {
      {40.f, 60.f, 280.f},  // 210 * 4/3: a car left behind runs faster to catch up
      {20.f, 60.f, 140.f},  // 210 * 2/3
      {15.f, 60.f, 90.f},   // half the max distance is the middle row: 180 * 0.5
      {12.f, 60.f, 72.f},   // (150 + 30) * 0.4
      {8.f, 60.f, 16.f},    // 60 * 8/30
      {10.f, 60.f, 20.f},   // the min distance itself is the close row
      {5.f, 0.f, 0.f},      // a standing reference holds a close car at rest
  };
  for (const Row& r : rows)
    EXPECT_NEAR(CarController::SpeedLimit(r.d, 10.f, 30.f, 150.f, r.reference), r.limit, 1e-3f) << r.d;
}

// An AI car following a plain marker, so the test sets the reference speed and torque.
struct MarkerRig {
  EscortRig rig;
  AICar car;
  engine::GameObject* marker = nullptr;

  explicit MarkerRig(const AICarOptions& o = {}) {
    car = rig.Car("Car", o);
    marker = &rig.world.CreateObject("Marker");
    PlaceMarker(20.f);
    car.driver->lateralAvoidDistance = 0.f;
    car.driver->accelAvoidAmount = 0.f;
    car.driver->freeDriveSpeed = 60.f;
    car.driver->freeDriveTorque = 800.f;
    rig.Run(0.5f);
    car.driver->FollowTarget(*marker);
  }
  void PlaceMarker(float ahead) { marker->GetTransform().SetPosition(car.Position() + glm::vec3(0.f, 0.f, ahead)); }
  float Kmh() const { return glm::length(car.body->Velocity()) * 3.6f; }
};

TEST(CarController, CapsTheVelocityAtTheLimit) {
  MarkerRig m;
  m.PlaceMarker(8.f);  // close row: 60 * 8/30 = 16 km/h
  m.car.body->SetVelocity({0.f, 0.f, 30.f});
  m.rig.world.Frame(kStep);
  // The step moved the car on before the controller measured the distance.
  const float d = m.car.driver->CurrDistance();
  ASSERT_LT(d, 8.f);
  EXPECT_NEAR(m.car.controller->SpeedLimitKmh(), 60.f * d / 30.f, 1e-3f);
  EXPECT_NEAR(m.Kmh(), 60.f * d / 30.f, 0.01f);
  EXPECT_GT(m.car.controller->SpeedKmh(), 90.f);  // what it had before the cap

  m.car.driver->freeDriveSpeed = 0.f;  // the reference stands: held at rest
  m.rig.Run(1.f);
  EXPECT_LT(m.Kmh(), 0.5f);
}

TEST(CarController, DriveTorqueByDistanceAndReference) {
  struct Row {
    float ahead;      // m, first the marker stands 20 m ahead, then here
    float reference;  // km/h
    float torque;     // N m on every wheel after the step
  };
  const Row rows[] = {
      {20.f, 60.f, 800.f},  // beyond the min distance: the reference's torque
      {8.f, 10.f, 0.f},     // close, reference at a crawl: no drive
      {8.f, 15.f, 0.f},     // 15 km/h still counts as a crawl
      {8.f, 60.f, 800.f},   // close but the reference moves: the torque stays as it was
  };
  for (const Row& r : rows) {
    MarkerRig m;
    m.rig.world.Frame(kStep);
    ASSERT_FLOAT_EQ(m.car.controller->DriveTorque(0), 800.f);
    m.PlaceMarker(r.ahead);
    m.car.driver->freeDriveSpeed = r.reference;
    m.car.driver->freeDriveTorque = 2000.f;  // a new torque is taken only at or beyond the min distance
    m.rig.world.Frame(kStep);
    const float expected = r.ahead >= 10.f ? 2000.f : r.torque;
    for (int i = 0; i < CarController::kWheelCount; ++i)
      EXPECT_FLOAT_EQ(m.car.controller->DriveTorque(i), expected)
          << r.ahead << " m, " << r.reference << " km/h, wheel " << i;
  }
}

TEST(CarController, DriveTypeSelectsTheDrivenWheels) {
  struct Row {
    CarDriveType type;
    bool driven[4];
  };
  const Row rows[] = {
      {CarDriveType::FrontWheelDrive, {true, true, false, false}},
      {CarDriveType::RearWheelDrive, {false, false, true, true}},
      {CarDriveType::FourWheelDrive, {true, true, true, true}},
  };
  for (const Row& r : rows) {
    AICarOptions o;
    o.driveType = r.type;
    MarkerRig m(o);
    m.rig.Run(0.2f);
    for (int i = 0; i < CarController::kWheelCount; ++i) {
      EXPECT_FLOAT_EQ(m.car.controller->DriveTorque(i), r.driven[i] ? 800.f : 0.f) << int(r.type) << ", wheel " << i;
      if (!r.driven[i]) {
        EXPECT_FLOAT_EQ(m.car.Wheel(i)->motorTorque, 0.f);
      }
    }
  }
  // And the car drives off.
  MarkerRig m;
  m.rig.Run(2.f);
  EXPECT_GT(m.car.controller->VelocitySpeed(), 2.f);
}

// Closer than the min distance behind a car that stands (held up at a corner), a follower whose
// reference (the police car further up) still drives does not creep on into it: the limit is a
// fraction of the slower of the two.
TEST(CarController, TooCloseBehindAStandingCarTheFollowerHoldsBack) {
  EscortRig rig;
  AICarOptions front;
  front.at = {0.f, 0.05f, 14.f};  // beyond the min distance: the follower takes the drive torque
  AICar ahead = rig.Car("Front", front);
  engine::GameObject& marker = rig.world.CreateObject("Marker");
  marker.GetTransform().SetPosition(ahead.Position() + glm::vec3(0.f, 0.f, 1.f));
  ahead.driver->freeDriveSpeed = 0.f;  // it stands
  AICar back = rig.Car("Back", {});
  back.driver->lateralAvoidDistance = 0.f;
  back.driver->accelAvoidAmount = 0.f;
  back.driver->freeDriveSpeed = 60.f;  // the reference drives on
  back.driver->freeDriveTorque = 800.f;
  rig.Run(0.3f);
  ahead.driver->FollowTarget(marker);
  back.driver->FollowTarget(*ahead.root);
  rig.Run(6.f);
  EXPECT_LT(glm::length(back.body->Velocity()) * 3.6f, 2.f);
  EXPECT_GT(glm::distance(back.Position(), ahead.Position()), 6.f);
}

TEST(CarController, FootbrakeNeverBrakesAndTheHandbrakeIsFinite) {
  MarkerRig m;
  m.PlaceMarker(5.f);  // the close band: the driver hands brake value 1
  m.rig.Run(0.5f);
  EXPECT_FLOAT_EQ(m.car.driver->BrakeValue(), 1.f);
  EXPECT_FLOAT_EQ(m.car.controller->BrakeInput(), 0.f);
  for (int i = 0; i < CarController::kWheelCount; ++i) EXPECT_EQ(m.car.Wheel(i)->brakeTorque, 0.f) << i;

  m.car.controller->Move(0.f, 1.f, -1.f, 1.f);
  EXPECT_FLOAT_EQ(m.car.controller->BrakeInput(), 1.f);  // a negative footbrake is read as braking
  for (int i = 0; i < CarController::kWheelCount; ++i) {
    EXPECT_TRUE(std::isfinite(m.car.Wheel(i)->brakeTorque)) << i;
    EXPECT_FLOAT_EQ(m.car.Wheel(i)->brakeTorque, m.car.controller->brakeTorque) << i;
  }
  m.car.controller->Move(0.f, 1.f, 0.f, 0.f);
  for (int i = 0; i < CarController::kWheelCount; ++i) EXPECT_EQ(m.car.Wheel(i)->brakeTorque, 0.f) << i;
}

TEST(CarController, GearsFollowTheReferenceSpeed) {
  struct Row {
    float reference;  // km/h, top speed 150, five gears
    int gear;
  };
  const Row rows[] = {{0.f, 0}, {40.f, 1}, {75.f, 2}, {142.f, 4}, {300.f, 4}};
  for (const Row& r : rows) {
    MarkerRig m;
    m.car.driver->freeDriveSpeed = r.reference;
    m.rig.Run(0.5f);
    EXPECT_EQ(m.car.controller->CurrentGear(), r.gear) << r.reference;
    EXPECT_GE(m.car.controller->Revs(), 0.f) << r.reference;
    EXPECT_LE(m.car.controller->Revs(), 1.f + 1e-4f) << r.reference;
  }
  // Within a gear the revs climb with the speed.
  MarkerRig slow, fast;
  slow.car.driver->freeDriveSpeed = 32.f;
  fast.car.driver->freeDriveSpeed = 58.f;
  slow.rig.Run(2.f);
  fast.rig.Run(2.f);
  ASSERT_EQ(slow.car.controller->CurrentGear(), fast.car.controller->CurrentGear());
  EXPECT_LT(slow.car.controller->Revs(), fast.car.controller->Revs());
}

TEST(CarController, RefusesSettingsThatDivideByZero) {
  struct Row {
    const char* field;
    void (*spoil)(AICar&);
  };
  const Row rows[] = {
      {"topSpeed", [](AICar& c) { c.controller->topSpeed = 0.f; }},
      {"gearCount", [](AICar& c) { c.controller->gearCount = 0; }},
      {"maxDistance", [](AICar& c) { c.driver->maxDistance = 0.f; }},
      {"minDistance", [](AICar& c) { c.driver->minDistance = 40.f; }},
      {"minDistance", [](AICar& c) { c.driver->minDistance = -1.f; }},
      {"wheel collider 2", [](AICar& c) { c.controller->wheelColliders[2].Reset(); }},
  };
  for (const Row& r : rows) {
    std::vector<std::string> lines;
    engine::SetDiagnosticSink([&](std::string_view s) { lines.emplace_back(s); });
    EscortRig rig;
    AICar car = rig.Car("Spoilt", {});
    r.spoil(car);
    engine::GameObject& marker = rig.world.CreateObject("Marker");
    marker.GetTransform().SetPosition(car.Position() + glm::vec3(0.f, 0.f, 20.f));
    car.driver->FollowTarget(marker);
    rig.Run(1.f);
    engine::SetDiagnosticSink(nullptr);
    EXPECT_FALSE(car.controller->IsUsable()) << r.field;
    ASSERT_EQ(lines.size(), 1u) << r.field;
    EXPECT_NE(lines[0].find(r.field), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Spoilt"), std::string::npos) << lines[0];
    for (int i = 0; i < CarController::kWheelCount; ++i)
      if (engine::WheelCollider* w = car.Wheel(i)) {
        EXPECT_EQ(w->motorTorque, 0.f) << r.field;
      }
    EXPECT_LT(glm::length(car.body->Velocity()), 0.2f) << r.field;
  }
  // The defaults pass.
  EscortRig rig;
  AICar car = rig.Car("Fine", {});
  EXPECT_EQ(car.controller->CheckSettings(), "");
}

TEST(CarController, SpinningWheelsSmokeAndOneSquealPlays) {
  MarkerRig m;
  m.car.controller->tractionControl = 0.f;
  m.car.driver->freeDriveTorque = 6000.f;  // far past what the tyres hold
  m.rig.Run(0.3f);
  int smoking = 0, playing = 0;
  for (int i = 0; i < CarController::kWheelCount; ++i) {
    smoking += m.car.Effects(i)->IsSkidding() ? 1 : 0;
    playing += m.car.Effects(i)->IsPlayingAudio() ? 1 : 0;
  }
  EXPECT_EQ(smoking, 4);
  EXPECT_EQ(playing, 1);

  // Drive taken away: the tyres grip again, the squeal stops and the trails end.
  m.car.driver->freeDriveTorque = 0.f;
  m.rig.Run(2.f);
  for (int i = 0; i < CarController::kWheelCount; ++i) {
    EXPECT_FALSE(m.car.Effects(i)->IsSkidding()) << i;
    EXPECT_FALSE(m.car.Effects(i)->IsPlayingAudio()) << i;
  }
}

TEST(CarController, TractionControlCutsTheDriveOfASpinningWheel) {
  MarkerRig with, without;
  without.car.controller->tractionControl = 0.f;
  for (MarkerRig* m : {&with, &without}) m->car.driver->freeDriveTorque = 6000.f;
  with.rig.Run(1.f);
  without.rig.Run(1.f);
  EXPECT_LT(with.car.Wheel(2)->motorTorque, 6000.f);
  EXPECT_FLOAT_EQ(without.car.Wheel(2)->motorTorque, 6000.f);
  engine::WheelHit a, b;
  ASSERT_TRUE(with.car.Wheel(2)->GetGroundHit(a));
  ASSERT_TRUE(without.car.Wheel(2)->GetGroundHit(b));
  EXPECT_LT(a.forwardSlip, b.forwardSlip);
}

// The steer assistance turns the velocity with part of the body's yaw change, only while every
// wheel is on the ground.
TEST(CarController, SteerAssistanceNeedsAllFourWheelsOnTheGround) {
  for (bool oneWheelUp : {false, true}) {
    MarkerRig m;
    m.rig.world.Frame(kStep);
    const float yaw = m.car.root->GetTransform().EulerAngles().y;
    if (oneWheelUp) m.car.Wheel(1)->SetEnabled(false);
    m.rig.world.Frame(kStep);
    ASSERT_EQ(m.car.Wheel(1)->IsGrounded(), !oneWheelUp);
    // Between steps the body turns by 5 degrees while it runs straight on along +z.
    m.car.root->GetTransform().SetEulerAngles({0.f, yaw + 5.f, 0.f});
    m.car.body->SetVelocity({0.f, 0.f, 10.f});
    m.car.controller->Move(0.f, 0.f, 0.f, 0.f);
    const glm::vec3 v = m.car.body->Velocity();
    const float turned = glm::degrees(std::atan2(v.x, v.z));
    if (oneWheelUp) {
      EXPECT_NEAR(turned, 0.f, 1e-3f);
    } else {
      EXPECT_NEAR(turned, 5.f * m.car.controller->steerHelper, 0.05f);
    }
    EXPECT_NEAR(glm::length(v), 10.f, 0.01f);
  }
}

}  // namespace
}  // namespace escort
