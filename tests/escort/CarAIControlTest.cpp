// The AI driver: its rules as tables (steering gain, steering, accelerator, spacing bands,
// caution), then in small scenes: the standing and the reversing player, activation by the right
// collider only, a lost target, and one car following a driven target along a straight and a curve.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "AICarRig.h"
#include "drive/GameManager.h"

namespace escort {
namespace {

using testing::AICar;
using testing::AICarOptions;
using testing::EscortRig;
using testing::kStep;

TEST(CarAIControl, SteerSensitivityFollowsTheTargetSpeed) {
  struct Row {
    float speed;  // m/s, signed
    float gain;
  };
  const Row rows[] = {
      {0.f, 0.04f},                                           // standing: 1 / 0 would be +inf, clamped
      {0.05f, 0.04f},                                         // standstill jitter either way keeps the standing gain
      {-0.05f, 0.04f},    {5.f, 0.04f},                       // 1 / 18 clamped
      {10.f, 1.f / 36.f}, {20.f, 1.f / 72.f}, {30.f, 0.01f},  // 1 / 108 clamped
      {-3.f, 0.01f},                                          // reversing
  };
  for (const Row& r : rows) EXPECT_NEAR(CarAIControl::SteerSensitivityFor(r.speed), r.gain, 1e-6f) << r.speed;
}

TEST(CarAIControl, SteersTowardThePointInItsOwnFrame) {
  struct Row {
    float x, z, sensitivity, steer;
  };
  const float tan10 = std::tan(10.f / CarAIControl::kRadToDeg);
  const Row rows[] = {
      {0.f, 20.f, 0.04f, 0.f},              // straight ahead
      {20.f * tan10, 20.f, 0.04f, 0.4f},    // 10 degrees right
      {-20.f * tan10, 20.f, 0.04f, -0.4f},  // 10 degrees left
      {10.f, 10.f, 0.04f, 1.f},             // 45 degrees: 1.8, full lock
      {10.f, 10.f, 0.01f, 0.45f},           // the same point at the reversing gain
      {0.5f, -20.f, 0.04f, 1.f},            // behind and to the right: full right
      {-0.5f, -20.f, 0.04f, -1.f},          // behind and to the left: full left
  };
  for (const Row& r : rows)
    EXPECT_NEAR(CarAIControl::SteerFor(r.x, r.z, r.sensitivity), r.steer, 1e-4f) << r.x << ", " << r.z;
}

TEST(CarAIControl, AcceleratorUsesTheBrakeGainBelowTheReferenceSpeed) {
  EscortRig rig;
  CarAIControl& d = *rig.Car("Car").driver;
  struct Row {
    float wanted, reference;  // km/h
    float amount, noise;
    float accel;
  };
  const Row rows[] = {
      {100.f, 60.f, 0.f, 0.f, 1.f},                                    // 0.04 * 40 = 1.6, clamped
      {70.f, 60.f, 0.f, 0.f, 0.4f},                                    // 0.04 * 10
      {70.f, 60.f, 0.1f, 0.f, 0.36f},                                  // the wander takes up to a tenth
      {70.f, 60.f, 0.1f, 1.f, 0.4f},  {59.5f, 60.f, 0.f, 0.f, -0.5f},  // below: gain 1
      {50.f, 60.f, 0.f, 0.f, -1.f},   {10.f, 0.f, 0.f, 0.f, 0.4f},  // a standing reference: any wanted speed drives on
  };
  for (const Row& r : rows) {
    d.accelAvoidAmount = r.amount;
    EXPECT_NEAR(d.AccelFor(r.wanted, r.reference, r.noise), r.accel, 1e-5f) << r.wanted << " vs " << r.reference;
  }
}

TEST(CarAIControl, DampedSteeringAnswersTheBearingsRateOfChange) {
  struct Row {
    float bearing;  // degrees, right positive
    float rate;     // degrees/s
    float damping;  // s
    float steer;
  };
  const Row rows[] = {
      {10.f, 0.f, 0.3f, 0.2f},     // steady: as the plain steering
      {10.f, -20.f, 0.3f, 0.08f},  // swinging toward the point: eased off
      {10.f, -50.f, 0.3f, -0.1f},  // swinging fast: counter-steers before it overshoots
      {10.f, 20.f, 0.3f, 0.32f},   // drifting away: more
      {10.f, -50.f, 0.f, 0.2f},    // undamped
      {40.f, 100.f, 0.3f, 1.f},    // clamped
      {-40.f, -100.f, 0.3f, -1.f},
  };
  for (const Row& r : rows)
    EXPECT_NEAR(CarAIControl::DampedSteerFor(r.bearing, r.rate, r.damping, 0.02f), r.steer, 1e-5f)
        << r.bearing << " " << r.rate << " " << r.damping;
  // Undamped it is the plain steering.
  EXPECT_NEAR(CarAIControl::DampedSteerFor(std::atan2(3.f, 10.f) * CarAIControl::kRadToDeg, 7.f, 0.f, 0.03f),
              CarAIControl::SteerFor(3.f, 10.f, 0.03f), 1e-6f);
}

TEST(CarAIControl, SpacingBandsByDistance) {
  struct Row {
    float d, brake, slowdown;
  };
  const Row rows[] = {
      {40.f, 0.f, 1.f},                       // beyond the max distance 30
      {30.f, 0.5f, 0.5f},                     // the max distance itself is inside the band
      {12.f, 0.5f, 0.5f}, {10.f, 1.f, 0.1f},  // the min distance 10 is the close band
      {8.f, 1.f, 0.1f},   {0.f, 1.f, 0.1f},
  };
  for (const Row& r : rows) {
    const CarAIControl::SpacingBand band = CarAIControl::BandFor(r.d, 10.f, 30.f);
    EXPECT_FLOAT_EQ(band.brakeValue, r.brake) << r.d;
    EXPECT_FLOAT_EQ(band.slowdown, r.slowdown) << r.d;
  }
}

TEST(CarAIControl, CautionByConditionDistanceAngleAndSpin) {
  EscortRig rig;
  CarAIControl& d = *rig.Car("Car").driver;
  struct Row {
    BrakeCondition condition;
    float spin, distance, angle;
    float caution;
  };
  const Row rows[] = {
      {BrakeCondition::TargetDistance, 0.f, 50.f, 0.f, 0.5f},
      {BrakeCondition::TargetDistance, 0.f, 150.f, 0.f, 0.f},
      {BrakeCondition::TargetDistance, 0.f, 0.f, 0.f, 1.f},
      {BrakeCondition::TargetDistance, 40.f, 80.f, 0.f, 0.8f},  // the spin outweighs the distance
      {BrakeCondition::TargetDistance, 0.f, 80.f, 45.f, 0.2f},  // the heading does not count here
      {BrakeCondition::TargetDirectionDifference, 0.f, 5.f, 25.f, 0.5f},
      {BrakeCondition::TargetDirectionDifference, 30.f, 5.f, 10.f, 0.6f},
      {BrakeCondition::TargetDirectionDifference, 0.f, 5.f, 90.f, 1.f},
      {BrakeCondition::NeverBrake, 80.f, 0.f, 90.f, 0.f},
  };
  for (const Row& r : rows) {
    d.brakeCondition = r.condition;
    EXPECT_NEAR(d.CautionFor(r.spin, r.distance, r.angle), r.caution, 1e-5f)
        << int(r.condition) << ": spin " << r.spin << ", d " << r.distance << ", angle " << r.angle;
  }
  EXPECT_NEAR(d.WantedSpeedFor(150.f, 0.5f), 150.f * 0.525f, 1e-4f);
  EXPECT_NEAR(d.WantedSpeedFor(150.f, 0.f), 150.f, 1e-4f);
  EXPECT_NEAR(d.WantedSpeedFor(150.f, 1.f), 7.5f, 1e-4f);
}

// A driver set to follow a car at rest 50 m ahead, without the wander.
struct Standoff {
  EscortRig rig;
  vehicle::VehicleController* player = nullptr;
  AICar car;

  explicit Standoff(float playerZ = 50.f) {
    player = &rig.PlayerCar({0.f, 0.05f, playerZ});
    AICarOptions o;
    o.minDistance = 10.f;
    o.maxDistance = 30.f;
    car = rig.Car("Escort", o);
    car.driver->lateralAvoidDistance = 0.f;
    car.driver->accelAvoidAmount = 0.f;
    rig.Run(1.f);  // everything settles on its springs; the driver is still idle
  }
};

TEST(CarAIControl, StandingPlayerFiftyMetresAhead) {
  Standoff s;
  EXPECT_FALSE(s.car.driver->IsEscort());
  EXPECT_EQ(s.car.driver->Target(), nullptr);
  s.car.driver->FollowTarget(s.player->GetGameObject());
  s.rig.world.Frame(kStep);
  const CarAIControl& d = *s.car.driver;
  ASSERT_TRUE(d.IsEscort());
  EXPECT_NEAR(d.CurrDistance(), 50.f, 0.2f);
  EXPECT_FLOAT_EQ(d.SteerSensitivity(), 0.04f);
  EXPECT_FLOAT_EQ(d.BrakeValue(), 0.f);
  EXPECT_FLOAT_EQ(d.AvoidOtherCarSlowdown(), 1.f);
  EXPECT_NEAR(d.Caution(), 0.5f, 0.01f);
  EXPECT_NEAR(d.WantedSpeed(), 150.f * 0.525f, 1.f);
  // The player stands, so the reference is 0 and any wanted speed gives full accelerator.
  EXPECT_NEAR(s.car.controller->CurrentSpeed(), 0.f, 0.5f);
  EXPECT_FLOAT_EQ(d.AccelInput(), 1.f);
  EXPECT_NEAR(d.SteerInput(), 0.f, 0.01f);
}

TEST(CarAIControl, ReversingPlayerDropsTheSteeringGain) {
  Standoff s(-30.f);
  s.player->throttleInput = -1.f;
  s.rig.Run(3.f);
  ASSERT_LT(s.player->Speed(), -2.f);
  s.car.driver->FollowTarget(s.player->GetGameObject());
  s.rig.world.Frame(kStep);
  EXPECT_FLOAT_EQ(s.car.driver->SteerSensitivity(), 0.01f);
  // The reference speed is the player's speed without its sign.
  EXPECT_NEAR(s.car.controller->CurrentSpeed(), -s.player->Speed() * 3.6f, 0.5f);
}

TEST(CarAIControl, NoStepWithoutATarget) {
  EscortRig rig;
  AICarOptions o;
  o.isAIdriving = true;  // driving, but nothing to follow
  AICar car = rig.Car("Car", o);
  rig.Run(0.5f);
  for (int i = 0; i < CarController::kWheelCount; ++i) EXPECT_EQ(car.Wheel(i)->motorTorque, 0.f) << i;
  EXPECT_EQ(car.driver->CurrDistance(), 0.f);
  EXPECT_EQ(car.controller->SpeedLimitKmh(), 0.f);  // the controller never ran
}

engine::Collider& ColliderOf(engine::GameObject& go) { return *go.GetComponent<engine::Collider>(); }

// Who may activate a driver: each row hands one collider to the trigger hook of an idle driver.
TEST(CarAIControl, ActivationAcceptsOnlyTheCarItIsToFollow) {
  EscortRig rig;
  vehicle::VehicleController& player = rig.PlayerCar({0.f, 0.05f, 40.f});
  engine::GameObject& playerCollider = *rig.world.Find("PlayerCollider");
  AICarOptions lead;
  lead.at = {10.f, 0.f, 20.f};
  AICar convoy = rig.Car("Convoy Lead", lead);
  // A tagged collider two levels below an AI car: tagged like the player's, but not the player.
  engine::GameObject& decoyHolder = rig.world.CreateObject("Decoy", &convoy.root->GetTransform());
  engine::GameObject& decoy = rig.world.CreateObject("DecoyCollider", &decoyHolder.GetTransform());
  decoy.SetTag(std::string(vehicle::kPlayerTag));
  decoy.AddComponent<engine::BoxCollider>();
  // The player's collider with another tag.
  engine::GameObject& untagged =
      rig.world.CreateObject("Untagged", &playerCollider.GetTransform().Parent()->GetGameObject().GetTransform());
  untagged.AddComponent<engine::BoxCollider>().SetIsTrigger(true);

  struct Row {
    const char* what;
    bool followAI;
    engine::GameObject* collider;
    engine::GameObject* expected;  // null: ignored
  };
  const Row rows[] = {
      {"the player's car", false, &playerCollider, &player.GetGameObject()},
      {"the player's car, untagged collider", false, &untagged, nullptr},
      {"a convoy vehicle's tagged collider", false, convoy.taggedCollider, nullptr},
      {"a tagged collider two levels below an AI car", false, &decoy, nullptr},
      {"follow-AI: the car in front", true, convoy.taggedCollider, convoy.root},
      {"follow-AI: the player's collider", true, &playerCollider, nullptr},
  };
  int index = 0;
  for (const Row& r : rows) {
    AICarOptions o;
    o.at = {-10.f - 6.f * float(index++), 0.f, 0.f};
    o.isFollowAI = r.followAI;
    AICar car = rig.Car(std::string("Follower ") + r.what, o);
    car.driver->OnTriggerEnter(ColliderOf(*r.collider));
    EXPECT_EQ(car.driver->IsEscort(), r.expected != nullptr) << r.what;
    EXPECT_EQ(car.driver->Target(), r.expected) << r.what;
    // Its own tagged collider never activates it.
    car.driver->OnTriggerEnter(ColliderOf(*car.taggedCollider));
    EXPECT_EQ(car.driver->Target(), r.expected) << r.what;
  }
}

TEST(CarAIControl, ActivationHappensOnceAndTakesTheReferenceCar) {
  EscortRig rig;
  vehicle::VehicleController& player = rig.PlayerCar({0.f, 0.05f, 0.f});
  AICarOptions o;
  o.at = {0.f, 0.f, -12.f};
  o.triggerSize = {4.f, 3.f, 30.f};  // reaches the player's car
  AICar first = rig.Car("Convoy 1", o);
  o.at = {0.f, 0.f, -20.f};
  o.isFollowAI = true;
  o.triggerSize = {4.f, 3.f, 14.f};  // reaches the first one's tagged collider
  AICar second = rig.Car("Convoy 2", o);
  rig.Run(0.2f);  // the physics step delivers the trigger
  ASSERT_TRUE(first.driver->IsEscort());
  EXPECT_EQ(first.driver->Target(), &player.GetGameObject());
  EXPECT_EQ(first.driver->CarAIController(), &player);
  ASSERT_TRUE(second.driver->IsEscort());
  EXPECT_EQ(second.driver->Target(), first.root);
  // Without a drive scene the second takes the player's car through the first.
  EXPECT_EQ(second.driver->CarAIController(), nullptr);
  EXPECT_EQ(second.driver->ReferenceSpeed(), first.driver->ReferenceSpeed());

  // A later touch by another car changes nothing.
  vehicle::VehicleController& other = rig.PlayerCar({30.f, 0.05f, 0.f});
  first.driver->OnTriggerEnter(*other.GetGameObject()
                                    .GetTransform()
                                    .GetChild(other.GetGameObject().GetTransform().ChildCount() - 1)
                                    ->GetChild(0)
                                    ->GetGameObject()
                                    .GetComponent<engine::Collider>());
  EXPECT_EQ(first.driver->Target(), &player.GetGameObject());
}

// In the drive scene the player's car is the GameManager's: another car of the vehicle package
// (a car shown in the garage, a test car) does not activate a convoy vehicle, and every follower
// takes its reference from the player's car.
TEST(CarAIControl, InTheDriveSceneOnlyThePlayersCarCounts) {
  EscortRig rig;
  vehicle::VehicleController& player = rig.PlayerCar({0.f, 0.05f, 40.f});
  engine::GameObject& playerCollider = *rig.world.Find("PlayerCollider");
  vehicle::VehicleController& other = rig.PlayerCar({20.f, 0.05f, 40.f});
  engine::Transform& otherBody =
      *other.GetGameObject().GetTransform().GetChild(other.GetGameObject().GetTransform().ChildCount() - 1);
  engine::GameObject& otherCollider = otherBody.GetChild(0)->GetGameObject();
  engine::GameObject& managerObject = rig.world.CreateObject("GameManager");
  drive::GameManager& manager = managerObject.AddComponent<drive::GameManager>();
  ASSERT_EQ(drive::GameManager::Instance(), &manager);
  manager.carPlayerTrans = engine::Ref<engine::GameObject>(player.GetGameObject());

  AICar first = rig.Car("Convoy 1", {});
  first.driver->OnTriggerEnter(*otherCollider.GetComponent<engine::Collider>());
  EXPECT_FALSE(first.driver->IsEscort());
  first.driver->OnTriggerEnter(*playerCollider.GetComponent<engine::Collider>());
  ASSERT_TRUE(first.driver->IsEscort());
  EXPECT_EQ(first.driver->Target(), &player.GetGameObject());

  AICarOptions o;
  o.at = {0.f, 0.f, -12.f};
  o.isFollowAI = true;
  AICar second = rig.Car("Convoy 2", o);
  second.driver->OnTriggerEnter(*first.taggedCollider->GetComponent<engine::Collider>());
  ASSERT_EQ(second.driver->Target(), first.root);
  EXPECT_EQ(second.driver->CarAIController(), &player);
  rig.world.DestroyImmediate(managerObject);
}

TEST(CarAIControl, FollowerOfALostVehicleFollowsWhatItFollowed) {
  for (bool destroy : {false, true}) {
    EscortRig rig;
    vehicle::VehicleController& player = rig.PlayerCar({0.f, 0.05f, 30.f});
    AICar middle = rig.Car("Middle", {});
    AICarOptions o;
    o.at = {0.f, 0.f, -15.f};
    AICar last = rig.Car("Last", o);
    middle.driver->FollowTarget(player.GetGameObject());
    last.driver->FollowTarget(*middle.root);
    rig.Run(0.2f);
    ASSERT_EQ(last.driver->Target(), middle.root);
    if (destroy)
      rig.world.Destroy(*middle.root);
    else
      middle.root->SetActive(false);
    rig.Run(0.2f);
    EXPECT_EQ(last.driver->Target(), &player.GetGameObject()) << (destroy ? "destroyed" : "switched off");
    // It steers at the player's car now, not at where the lost car stood.
    EXPECT_NEAR(last.driver->CurrDistance(), glm::distance(last.Position(), player.GetTransform().Position()), 1e-3f);
  }
}

// One AI car behind the player's car, which is driven along a straight and then a curve.
TEST(CarAIControl, FollowsAStraightAndACurveWithinItsSpacing) {
  EscortRig rig;
  vehicle::VehicleController& player = rig.PlayerCar({0.f, 0.05f, 0.f});
  AICarOptions o;
  o.at = {0.f, 0.f, -16.f};
  o.triggerSize = {4.f, 3.f, 40.f};
  AICar car = rig.Car("Escort", o);
  rig.Run(1.f);
  ASSERT_TRUE(car.driver->IsEscort());

  // A driver's foot holding about 50 km/h.
  float integral = 0.f;
  float nearest = 1e9f, farthest = 0.f, fastest = 0.f;
  const auto drive = [&](float steer, float seconds) {
    const int steps = static_cast<int>(seconds / kStep + 0.5f);
    for (int i = 0; i < steps; ++i) {
      const float error = 50.f - player.Speed() * 3.6f;
      integral = std::clamp(integral + error * kStep, -20.f, 20.f);
      const float u = 0.2f * error + 0.1f * integral;
      player.steerInput = steer;
      player.throttleInput = std::clamp(u, 0.f, 1.f);
      player.brakeInput = std::clamp(-u, 0.f, 1.f);
      rig.world.Frame(kStep);
      const float d = car.driver->CurrDistance();
      nearest = std::min(nearest, d);
      farthest = std::max(farthest, d);
      fastest = std::max(fastest, car.controller->SpeedKmh());
    }
  };
  drive(0.f, 20.f);
  const glm::vec3 straightEnd = player.GetTransform().Position();
  const float nearestOnStraight = nearest;
  drive(0.15f, 12.f);
  const glm::vec3 curveEnd = player.GetTransform().Position();
  const float turned = std::acos(std::clamp(player.GetTransform().Forward().z, -1.f, 1.f)) * CarAIControl::kRadToDeg;
  std::printf("spacing %.2f (straight %.2f) .. %.2f m, fastest %.1f km/h, turned %.0f degrees over %.0f m\n", nearest,
              nearestOnStraight, farthest, fastest, turned, glm::distance(curveEnd, straightEnd));
  EXPECT_GT(straightEnd.z, 200.f);
  EXPECT_GT(turned, 60.f);
  EXPECT_LE(farthest, 30.f);
  // The limit acts on the distance measured after each physics step, so a car closing in may run
  // the last steps' closing travel inside the min distance (a few centimetres a step) before the
  // close band's limit holds it back.
  EXPECT_GE(nearest, 10.f - 0.25f);
  // It heads where the player went.
  EXPECT_GT(glm::dot(car.root->GetTransform().Forward(), player.GetTransform().Forward()), 0.7f);
}

}  // namespace
}  // namespace escort
