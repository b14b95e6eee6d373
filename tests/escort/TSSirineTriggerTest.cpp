// The siren pull-over of a traffic car: a police car with its siren's reach ahead, a traffic car
// built as the spawner builds them (the three traffic parts, a kinematic body, the body box three
// levels down), stepped frame by frame with physics. The states over time for a table of
// situations, the side the car steps to, the turn that is cut short by the next, the hand-back that
// waits for the turn back, the toll lanes and a car switched off in the middle.
#include <cmath>
#include <string>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "drive/GameManager.h"
#include "engine/GameObject.h"
#include "engine/StateDump.h"
#include "engine/World.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "escort/EscortManager.h"
#include "escort/TSSirineTrigger.h"
#include "traffic/components/TrafficCarParts.h"
#include "traffic/components/TrafficCrash.h"
#include "traffic/components/TrafficSpawner.h"

namespace escort {
namespace {

using Phase = TSSirineTrigger::Phase;

constexpr float kFrame = 1.f / 60.f;  // s

struct TrafficCar {
  engine::GameObject* root = nullptr;
  TSSirineTrigger* giveWay = nullptr;
  traffic::TrafficCarModel* model = nullptr;
  traffic::TrafficNavigation* navigation = nullptr;
  traffic::TrafficAI* ai = nullptr;
  engine::Rigidbody* body = nullptr;
  glm::vec3 Position() const { return root->GetTransform().Position(); }
  glm::vec3 Forward() const { return root->GetTransform().Forward(); }
  bool PartsOn() const { return model->Enabled() && navigation->Enabled() && ai->Enabled(); }
  bool PartsOff() const { return !model->Enabled() && !navigation->Enabled() && !ai->Enabled(); }
};

struct PullOverRig {
  engine::World world;
  engine::PhysicsSystem physics{world};
  drive::GameManager* manager = nullptr;
  engine::GameObject* police = nullptr;
  float policeSpeed = 0.f;  // m/s along its heading

  PullOverRig() {
    engine::GameObject& holder = world.CreateObject("GameManager");
    manager = &holder.AddComponent<drive::GameManager>();
  }

  void Siren(bool on) { manager->SetIsSirineOn(on); }

  // The police car: a kinematic body driven by the test, its siren's reach (as on the game's cars:
  // 7 m wide, from 2 m to 30 m ahead) two levels below its root.
  engine::GameObject& Police(glm::vec3 at, float yawDegrees = 0.f) {
    engine::GameObject& root = world.CreateObject("Police");
    root.GetTransform().SetPosition(at);
    root.GetTransform().SetEulerAngles({0.f, yawDegrees, 0.f});
    root.AddComponent<engine::Rigidbody>().SetIsKinematic(true);
    engine::GameObject& colliders = world.CreateObject("Colliders", &root.GetTransform());
    engine::GameObject& siren = world.CreateObject("SirineTrigger", &colliders.GetTransform());
    siren.SetTag(kSirineTriggerTag);
    auto& reach = siren.AddComponent<engine::BoxCollider>();
    reach.SetIsTrigger(true);
    reach.SetSize({7.f, 3.f, 28.f});
    reach.SetCenter({0.f, 1.2f, 16.f});
    police = &root;
    return root;
  }

  TrafficCar Car(glm::vec3 at, float yawDegrees = 0.f) {
    TrafficCar car;
    engine::GameObject& root = world.CreateObject("TrafficCar");
    root.GetTransform().SetPosition(at);
    root.GetTransform().SetEulerAngles({0.f, yawDegrees, 0.f});
    engine::GameObject& collider = traffic::BuildTrafficCarBase(root, 0);
    auto& box = collider.AddComponent<engine::BoxCollider>();
    box.SetSize({1.8f, 1.5f, 4.4f});
    box.SetCenter({0.f, 0.75f, 0.f});
    car.root = &root;
    car.giveWay = &root.AddComponent<TSSirineTrigger>();
    // A short drive-off: 0.8 s at 8 m/s after a 0.2 s turn of about 27 degrees.
    car.giveWay->destTime = 0.8f;
    car.model = root.GetComponent<traffic::TrafficCarModel>();
    car.navigation = root.GetComponent<traffic::TrafficNavigation>();
    car.ai = root.GetComponent<traffic::TrafficAI>();
    car.body = root.GetComponent<engine::Rigidbody>();
    return car;
  }

  // A "PayingTol" volume: a static trigger box.
  engine::GameObject& TollLane(glm::vec3 at, glm::vec3 size) {
    engine::GameObject& lane = world.CreateObject("PayingLane");
    lane.SetTag(kPayingTolTag);
    lane.GetTransform().SetPosition(at);
    auto& box = lane.AddComponent<engine::BoxCollider>();
    box.SetIsTrigger(true);
    box.SetSize(size);
    return lane;
  }

  void Frame() {
    if (police && policeSpeed != 0.f) {
      engine::Transform& t = police->GetTransform();
      t.SetPosition(t.Position() + t.Forward() * policeSpeed * kFrame);
    }
    world.Frame(kFrame);
  }
  void Run(float seconds) {
    const int frames = static_cast<int>(std::lround(seconds / kFrame));
    for (int i = 0; i < frames; ++i) Frame();
  }
};

TEST(TSSirineTrigger, PullsOverTurnsBackWaitsAndRejoins) {
  PullOverRig rig;
  rig.Siren(true);
  rig.Police({0.f, 0.f, 0.f});
  TrafficCar car = rig.Car({0.f, 0.f, 20.f});
  rig.Run(0.1f);
  ASSERT_EQ(car.giveWay->CurrentPhase(), Phase::PullingOver);
  EXPECT_TRUE(car.PartsOff());
  EXPECT_EQ(car.giveWay->PullOverCount(), 1);
  // Dead ahead of the police car and facing away from it: the car steps to its left (-x).
  rig.Run(1.f);
  EXPECT_NE(car.giveWay->CurrentPhase(), Phase::PullingOver);
  EXPECT_TRUE(car.giveWay->IsCooldown());
  const glm::vec3 stopped = car.Position();
  EXPECT_LT(stopped.x, -1.f);
  EXPECT_GT(stopped.z, 20.f + 4.f);
  rig.Run(1.f);  // the turn back takes 0.2 s
  EXPECT_EQ(car.giveWay->CurrentPhase(), Phase::Waiting);
  EXPECT_GT(glm::dot(car.Forward(), glm::vec3(0.f, 0.f, 1.f)), 0.9999f);  // straight again
  EXPECT_EQ(car.Position(), stopped);                                     // standing
  EXPECT_TRUE(car.PartsOff());
  // The police car drives past; the car waits until it is beyond the clearance (40 m here).
  rig.policeSpeed = 15.f;
  float released = -1.f;
  for (int i = 0; i < 60 * 10 && released < 0.f; ++i) {
    rig.Frame();
    if (car.giveWay->CurrentPhase() == Phase::Idle) released = rig.police->GetTransform().Position().z;
  }
  ASSERT_GT(released, 0.f);
  const float gap = glm::length(rig.police->GetTransform().Position() - car.Position());
  EXPECT_GT(gap, 40.f);
  EXPECT_LT(gap, 40.f + 15.f * kFrame * 2.f);
  EXPECT_TRUE(car.PartsOn());
  EXPECT_EQ(car.giveWay->ReleaseCount(), 1);
  EXPECT_FLOAT_EQ(car.model->Speed(), 0.f);  // the traffic takes it over from rest
}

// The states over time for a table of situations.
struct Situation {
  const char* name;
  bool siren;
  glm::vec3 carAt;    // the police car stands at the origin facing +z
  float carYaw;       // degrees
  bool inPayingLane;  // the car stands in a "PayingTol" volume
  int escortType;     // -1: no escort mission
  int escortLevel;
  float policeSpeed;  // m/s, after the car has stopped
  // Phases seen at 0.1 s, 1.5 s and 6 s.
  Phase at01, at15, at6;
};

class PullOverStates : public testing::TestWithParam<Situation> {};

TEST_P(PullOverStates, FollowOverTime) {
  const Situation& s = GetParam();
  PullOverRig rig;
  EscortManager* escort = nullptr;
  if (s.escortType >= 0) escort = &rig.world.CreateObject("EscortManager").AddComponent<EscortManager>();
  rig.Siren(s.siren);
  rig.Police({0.f, 0.f, 0.f});
  if (s.inPayingLane) rig.TollLane(s.carAt, {4.f, 4.f, 12.f});
  TrafficCar car = rig.Car(s.carAt, s.carYaw);
  rig.Run(0.1f);
  if (escort) {
    // Over the stored choices the manager read when it started; the wait takes them when it begins.
    escort->type = s.escortType;
    escort->level = s.escortLevel;
  }
  EXPECT_EQ(car.giveWay->CurrentPhase(), s.at01);
  rig.Run(1.4f);
  EXPECT_EQ(car.giveWay->CurrentPhase(), s.at15);
  rig.policeSpeed = s.policeSpeed;
  rig.Run(4.5f);
  EXPECT_EQ(car.giveWay->CurrentPhase(), s.at6);
  EXPECT_EQ(car.PartsOn(), s.at6 == Phase::Idle);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PullOverStates,
    testing::Values(
        Situation{"SirenOff", false, {0.f, 0.f, 15.f}, 0.f, false, -1, 0, 15.f, Phase::Idle, Phase::Idle, Phase::Idle},
        Situation{"CarBehind", true, {0.f, 0.f, -15.f}, 0.f, false, -1, 0, 15.f, Phase::Idle, Phase::Idle, Phase::Idle},
        Situation{
            "InPayingLane", true, {0.f, 0.f, 15.f}, 0.f, true, -1, 0, 15.f, Phase::Idle, Phase::Idle, Phase::Idle},
        // 40 m clearance: the police car is 15 m/s x 4.5 s away, past it by far.
        Situation{"AheadNoEscort",
                  true,
                  {0.f, 0.f, 15.f},
                  0.f,
                  false,
                  -1,
                  0,
                  15.f,
                  Phase::PullingOver,
                  Phase::Waiting,
                  Phase::Idle},
        // A level-0 car escort: (0 + 2) x 20 = 40 m, passed as well.
        Situation{"AheadLevel0Escort",
                  true,
                  {0.f, 0.f, 15.f},
                  0.f,
                  false,
                  0,
                  0,
                  15.f,
                  Phase::PullingOver,
                  Phase::Waiting,
                  Phase::Idle},
        // A level-7 bus: (7 + 2) x 40 = 360 m: still waiting.
        Situation{"AheadLevel7Bus",
                  true,
                  {0.f, 0.f, 15.f},
                  0.f,
                  false,
                  2,
                  7,
                  15.f,
                  Phase::PullingOver,
                  Phase::Waiting,
                  Phase::Waiting},
        // Oncoming, in the next lane to the police car's left.
        Situation{"Oncoming",
                  true,
                  {-3.f, 0.f, 25.f},
                  180.f,
                  false,
                  -1,
                  0,
                  15.f,
                  Phase::PullingOver,
                  Phase::Waiting,
                  Phase::Idle},
        // The police car stays: the car keeps waiting beside it.
        Situation{"PoliceStays",
                  true,
                  {0.f, 0.f, 15.f},
                  0.f,
                  false,
                  -1,
                  0,
                  0.f,
                  Phase::PullingOver,
                  Phase::Waiting,
                  Phase::Waiting}),
    [](const testing::TestParamInfo<Situation>& info) { return std::string(info.param.name); });

struct SideCase {
  const char* name;
  glm::vec3 car;
  float carYaw;     // degrees
  float expectedX;  // sign of the step along world x (the police car faces +z, its right is +x)
};

TEST(TSSirineTrigger, StepsAwayFromThePoliceCarsLine) {
  const SideCase cases[] = {
      {"right, facing away", {3.f, 0.f, 10.f}, 0.f, 1.f},        // its right is +x
      {"right, facing it", {3.f, 0.f, 10.f}, 180.f, 1.f},        // its left is +x
      {"left, facing away", {-3.f, 0.f, 10.f}, 0.f, -1.f},       // its left is -x
      {"left, facing it", {-3.f, 0.f, 10.f}, 180.f, -1.f},       // its right is -x
      {"dead ahead, facing away", {0.f, 0.f, 10.f}, 0.f, -1.f},  // as if on the left: its left
      {"dead ahead, facing it", {0.f, 0.f, 10.f}, 180.f, -1.f},  // as if on the left: its right
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.name);
    const glm::quat q = glm::angleAxis(glm::radians(c.carYaw), glm::vec3(0.f, 1.f, 0.f));
    const glm::vec3 step =
        TSSirineTrigger::SideStep(c.car, q * glm::vec3(0, 0, 1), q * glm::vec3(1, 0, 0), glm::vec3(0.f), {1, 0, 0});
    EXPECT_NEAR(std::abs(step.x), 1.f, 1e-5f);
    EXPECT_EQ(step.x > 0.f ? 1.f : -1.f, c.expectedX);
  }
}

TEST(TSSirineTrigger, FacingMeansWithinAboutFortyFiveDegrees) {
  PullOverRig rig;
  rig.Siren(true);
  rig.Police({0.f, 0.f, 0.f});
  // A car 10 m ahead turned toward the police car by 180 - 44 and 180 - 47 degrees off its heading.
  TrafficCar facing = rig.Car({0.f, 0.f, 10.f}, 180.f - 44.f);
  TrafficCar notFacing = rig.Car({0.f, 0.f, 10.f}, 180.f - 47.f);
  for (TrafficCar* car : {&facing, &notFacing}) {
    // Caught by the reach, but hardly turning or moving yet in the first frame.
    car->giveWay->turnTime = 100.f;
    car->giveWay->destTime = 0.1f;
  }
  rig.Run(0.05f);
  ASSERT_TRUE(facing.giveWay->IsMoving());
  ASSERT_TRUE(notFacing.giveWay->IsMoving());
  EXPECT_TRUE(facing.giveWay->IsFacingObject());
  EXPECT_FALSE(notFacing.giveWay->IsFacingObject());
}

TEST(TSSirineTrigger, ATurnStillRunningIsStoppedBeforeTheTurnBack) {
  PullOverRig rig;
  rig.Siren(true);
  rig.Police({0.f, 0.f, 0.f});
  TrafficCar car = rig.Car({0.f, 0.f, 15.f});
  // A turn out much longer than the drive-off: the turn back starts while it still runs.
  car.giveWay->turnTime = 3.f;
  car.giveWay->destTime = 0.5f;
  rig.Run(0.7f);
  ASSERT_TRUE(car.giveWay->IsCooldown());
  ASSERT_TRUE(car.giveWay->IsTurning());
  // From here only the turn back may move the heading: it comes back to +z monotonically and ends
  // there, the turn out never pulls it away again.
  float last = glm::dot(car.Forward(), glm::vec3(0.f, 0.f, 1.f));
  while (car.giveWay->IsTurning()) {
    rig.Frame();
    const float now = glm::dot(car.Forward(), glm::vec3(0.f, 0.f, 1.f));
    EXPECT_GE(now, last - 1e-6f);
    last = now;
  }
  EXPECT_GT(last, 0.99999f);
  rig.Run(1.f);
  EXPECT_GT(glm::dot(car.Forward(), glm::vec3(0.f, 0.f, 1.f)), 0.99999f);
}

TEST(TSSirineTrigger, HandsTheCarBackOnlyOnceTheTurnBackHasEnded) {
  PullOverRig rig;
  rig.Siren(true);
  rig.Police({0.f, 0.f, 0.f});
  TrafficCar car = rig.Car({0.f, 0.f, 15.f});
  car.giveWay->turnTime = 1.f;
  car.giveWay->destTime = 0.5f;
  rig.Run(0.3f);
  ASSERT_EQ(car.giveWay->CurrentPhase(), Phase::PullingOver);
  // The police car is gone far away before the car stops: nothing to wait for, but the turn back.
  rig.police->GetTransform().SetPosition({0.f, 0.f, 500.f});
  while (car.giveWay->CurrentPhase() == Phase::PullingOver) rig.Frame();
  int returningFrames = 0;
  while (car.giveWay->CurrentPhase() == Phase::Returning) {
    EXPECT_TRUE(car.PartsOff());
    rig.Frame();
    ++returningFrames;
  }
  EXPECT_GE(returningFrames, 55);  // about the second the turn back takes
  EXPECT_EQ(car.giveWay->CurrentPhase(), Phase::Idle);
  EXPECT_TRUE(car.PartsOn());
  EXPECT_GT(glm::dot(car.Forward(), glm::vec3(0.f, 0.f, 1.f)), 0.99999f);
}

TEST(TSSirineTrigger, APayingLaneCountsFromEnteringToLeaving) {
  PullOverRig rig;
  rig.Siren(true);
  TrafficCar car = rig.Car({0.f, 0.f, 0.f});
  rig.TollLane({0.f, 0.f, 0.f}, {4.f, 4.f, 10.f});
  rig.TollLane({0.f, 0.f, 4.f}, {4.f, 4.f, 10.f});  // overlapping the first
  rig.Run(0.05f);
  EXPECT_TRUE(car.giveWay->IsInsideTol());
  // Out of the first volume, still inside the second.
  car.root->GetTransform().SetPosition({0.f, 0.f, 7.f});
  rig.Run(0.05f);
  EXPECT_TRUE(car.giveWay->IsInsideTol());
  car.root->GetTransform().SetPosition({0.f, 0.f, 30.f});
  rig.Run(0.05f);
  EXPECT_FALSE(car.giveWay->IsInsideTol());
  // Once out, the siren catches it.
  rig.Police({0.f, 0.f, 18.f});
  rig.Run(0.05f);
  EXPECT_EQ(car.giveWay->CurrentPhase(), Phase::PullingOver);
}

TEST(TSSirineTrigger, AHandBackLeavesThePayingLaneAsItIs) {
  PullOverRig rig;
  rig.Siren(true);
  rig.Police({0.f, 0.f, 0.f});
  TrafficCar car = rig.Car({0.f, 0.f, 15.f});
  car.giveWay->destTime = 0.5f;
  rig.Run(0.1f);
  ASSERT_EQ(car.giveWay->CurrentPhase(), Phase::PullingOver);
  // A paying lane where the car stops: entered while pulling over.
  rig.TollLane({-1.f, 0.f, 20.f}, {8.f, 4.f, 20.f});
  rig.Run(1.f);
  ASSERT_TRUE(car.giveWay->IsInsideTol());
  rig.police->GetTransform().SetPosition({0.f, 0.f, 500.f});
  rig.Run(0.5f);
  ASSERT_EQ(car.giveWay->CurrentPhase(), Phase::Idle);
  EXPECT_TRUE(car.giveWay->IsInsideTol());  // still standing in it
  // So the police car coming back does not make it pull over again.
  rig.police->GetTransform().SetPosition(car.Position() - glm::vec3(0.f, 0.f, 10.f));
  rig.Run(0.2f);
  EXPECT_EQ(car.giveWay->CurrentPhase(), Phase::Idle);
}

TEST(TSSirineTrigger, ACarAlreadyPullingOverIgnoresTheSirenUntilReleased) {
  PullOverRig rig;
  rig.Siren(true);
  rig.Police({0.f, 0.f, 0.f});
  TrafficCar car = rig.Car({0.f, 0.f, 15.f});
  rig.Run(0.5f);
  ASSERT_EQ(car.giveWay->PullOverCount(), 1);
  // A second police car's reach over it: nothing new starts.
  PullOverRig* same = &rig;
  same->Police({0.f, 0.f, 5.f});
  rig.Run(3.f);
  EXPECT_EQ(car.giveWay->PullOverCount(), 1);
  EXPECT_EQ(car.giveWay->CurrentPhase(), Phase::Waiting);
}

TEST(TSSirineTrigger, DisabledAndEnabledAgainStartsIdleWithItsPartsOn) {
  PullOverRig rig;
  rig.Siren(true);
  rig.Police({0.f, 0.f, 0.f});
  TrafficCar car = rig.Car({0.f, 0.f, 15.f});
  rig.Run(0.3f);
  ASSERT_EQ(car.giveWay->CurrentPhase(), Phase::PullingOver);
  car.root->SetActive(false);
  EXPECT_TRUE(car.PartsOn());
  rig.Siren(false);
  car.root->SetActive(true);
  rig.Run(0.5f);
  EXPECT_EQ(car.giveWay->CurrentPhase(), Phase::Idle);
  EXPECT_TRUE(car.PartsOn());
  EXPECT_FALSE(car.giveWay->IsInsideTol());
  EXPECT_FALSE(car.giveWay->IsMoving());
  EXPECT_FLOAT_EQ(car.giveWay->TimeSinceStarted(), 0.f);
}

TEST(TSSirineTrigger, TheDriveOffMovesTheBodyThePhysicsSees) {
  PullOverRig rig;
  rig.Siren(true);
  rig.Police({0.f, 0.f, 0.f});
  TrafficCar car = rig.Car({0.f, 0.f, 15.f});
  rig.Run(0.6f);
  ASSERT_EQ(car.giveWay->CurrentPhase(), Phase::PullingOver);
  // After the next physics step the body is where the car is drawn.
  rig.Run(0.05f);
  EXPECT_LT(glm::length(car.body->Position() - car.Position()), 0.3f);
  EXPECT_GT(glm::length(car.body->Position() - glm::vec3(0.f, 0.f, 15.f)), 3.f);
  // And what it drives into sees it: a trigger box ahead of where it was reports the car.
  struct Seen : engine::Behaviour {
    int enters = 0;
    void OnTriggerEnter(engine::Collider&) override { ++enters; }
  };
  engine::GameObject& probe = rig.world.CreateObject("Probe");
  probe.GetTransform().SetPosition(car.Position() + car.Forward() * 4.f);
  auto& box = probe.AddComponent<engine::BoxCollider>();
  box.SetIsTrigger(true);
  box.SetSize({1.f, 3.f, 1.f});
  Seen& seen = probe.AddComponent<Seen>();
  rig.Run(1.f);
  EXPECT_GE(seen.enters, 1);
}

TEST(TSSirineTrigger, StopsShortOfACarStandingAhead) {
  PullOverRig rig;
  rig.Siren(true);
  rig.Police({0.f, 0.f, 0.f});
  TrafficCar car = rig.Car({0.f, 0.f, 15.f});
  // A car standing 7 m ahead, a little to the left where the pull-over goes.
  TrafficCar ahead = rig.Car({-0.8f, 0.f, 22.f});
  ahead.giveWay->SetEnabled(false);
  rig.Run(2.f);
  ASSERT_TRUE(car.giveWay->IsCooldown());
  const float gap = glm::length(ahead.Position() - car.Position());
  EXPECT_GT(gap, 4.4f);  // never inside it
  EXPECT_LT(car.giveWay->TimeSinceStarted(), car.giveWay->destTime);
}

TEST(TSSirineTrigger, AWreckIsLeftToTheCrash) {
  PullOverRig rig;
  rig.Siren(true);
  rig.Police({0.f, 0.f, 0.f});
  TrafficCar car = rig.Car({0.f, 0.f, 15.f});
  rig.Run(0.2f);
  ASSERT_EQ(car.giveWay->CurrentPhase(), Phase::PullingOver);
  car.root->GetComponent<traffic::TrafficCrash>()->Crash({0.f, 0.f, 1.f});
  rig.Run(0.1f);
  EXPECT_EQ(car.giveWay->CurrentPhase(), Phase::Idle);
  EXPECT_FALSE(car.navigation->Enabled());  // the wreck is not given back to the lanes
}

TEST(TSSirineTrigger, TheStateDumpCountsEachState) {
  PullOverRig rig;
  rig.Siren(true);
  rig.Police({0.f, 0.f, 0.f});
  rig.Car({0.f, 0.f, 15.f});
  rig.Car({0.f, 0.f, -15.f});  // behind: never
  TrafficCar c = rig.Car({3.f, 0.f, 25.f});
  c.giveWay->turnTime = 2.f;
  rig.Run(0.1f);
  nlohmann::json s = engine::StateDump::Collect()[TSSirineTrigger::kStateSection];
  EXPECT_EQ(s["cars"], 3);
  EXPECT_EQ(s["pullingOver"], 2);
  EXPECT_EQ(s["pullOvers"], 2);
  rig.Run(2.3f);  // a waits, c still turns back
  s = engine::StateDump::Collect()[TSSirineTrigger::kStateSection];
  EXPECT_EQ(s["pullingOver"], 0);
  EXPECT_EQ(s["waiting"], 1);
  EXPECT_EQ(s["returning"], 1);
  rig.police->GetTransform().SetPosition({0.f, 0.f, -500.f});
  rig.Run(3.f);
  s = engine::StateDump::Collect()[TSSirineTrigger::kStateSection];
  EXPECT_EQ(s["waiting"], 0);
  EXPECT_EQ(s["released"], 2);
}

}  // namespace
}  // namespace escort
