// The random AI cars: the progress tracker on each car and the manager that spawns them from the
// object pool. A tiny follower in this file drives the cars kinematically at the tracker's target;
// the game's own driver is not needed to see the target and the pool at work.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "RouteRig.h"
#include "engine/ObjectPooling.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "escort/AIManager.h"
#include "escort/WaypointProgressTracker.h"

using namespace escort;
using escort::test::LogLines;
using escort::test::MakeRoute;

namespace {

constexpr float kFrame = 0.05f;  // s

// Moves its car straight at the tracker's target at a set speed, or not at all.
class TestFollower : public engine::Behaviour {
 public:
  float speed = 0;  // m/s
  void Update() override {
    auto* tracker = GetGameObject().GetComponent<WaypointProgressTracker>();
    engine::GameObject* target = tracker ? tracker->Target() : nullptr;
    if (!target || speed <= 0) return;
    glm::vec3 p = GetTransform().Position();
    glm::vec3 to = target->GetTransform().Position() - p;
    float step = speed * engine::Time::DeltaTime();
    if (glm::length(to) > 1e-4f) GetTransform().SetPosition(p + glm::normalize(to) * std::min(step, glm::length(to)));
  }
};

// A pool of AI car kinds, an AI manager over them and the routes it hands out.
struct AIRig {
  engine::World world;
  std::unique_ptr<engine::PhysicsSystem> physics;  // only for cars with bodies
  engine::ObjectPooling* pool = nullptr;
  AIManager* manager = nullptr;
  std::vector<std::string> kinds;

  // kinds: name -> idle copies; follow: the speed the cars drive at the target (0 = they stand).
  AIRig(const std::map<std::string, int>& kindCopies, float follow,
        WaypointProgressTracker::ProgressStyle style = WaypointProgressTracker::ProgressStyle::SmoothAlongRoute,
        bool bodies = false) {
    if (bodies) physics = std::make_unique<engine::PhysicsSystem>(world);
    for (const auto& [kind, copies] : kindCopies) {
      kinds.push_back(kind);
      world.RegisterTemplate(kind, [follow, style, bodies](engine::GameObject& root) {
        root.AddComponent<WaypointProgressTracker>().progressStyle = style;
        root.AddComponent<TestFollower>().speed = follow;
        if (bodies) root.AddComponent<engine::Rigidbody>().SetUseGravity(false);
      });
    }
    engine::GameObject& managerObject = world.CreateObject("AIManager");
    managerObject.SetActive(false);
    manager = &managerObject.AddComponent<AIManager>();
    engine::GameObject& lists = world.CreateObject("AIVehicleLists", &managerObject.GetTransform());
    for (const std::string& kind : kinds) world.CreateObject(kind, &lists.GetTransform());
    manager->aiVehicleLists = engine::Ref<engine::GameObject>(lists);

    engine::GameObject& poolObject = world.CreateObject("ObjectPooling");
    pool = &poolObject.AddComponent<engine::ObjectPooling>();
    pool->objectPrefabs = kinds;
    for (const std::string& kind : kinds) pool->amountToBuffer.push_back(kindCopies.at(kind));
  }
  void AddRoute(WaypointRoute& route) { manager->waypointRoutes.emplace_back(route); }
  // Wakes the manager and lets the pool fill (one short frame). Without the timer the manager
  // only hands out routes and the test spawns the cars itself.
  void Begin(bool timer = true) {
    manager->GetGameObject().SetActive(true);
    manager->SetEnabled(timer);
    world.Frame(1e-4f);
  }
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kFrame) world.Frame(kFrame);
  }
  std::vector<engine::GameObject*> ActiveCars() const {
    std::vector<engine::GameObject*> out;
    for (auto* t : world.FindObjectsOfType<WaypointProgressTracker>(false)) out.push_back(&t->GetGameObject());
    return out;
  }
  size_t Idle() const {
    size_t n = 0;
    for (const std::string& k : kinds) n += pool->IdleCount(k);
    return n;
  }
};

// A straight open road along +x, 200 m, nodes every 50 m: distance along it is x.
const std::vector<glm::vec3> kStraight = {{0, 0, 0}, {50, 0, 0}, {100, 0, 0}, {150, 0, 0}, {200, 0, 0}};

}  // namespace

TEST(WaypointProgressTracker, KeepsTheTargetAheadOfTheCarBySpeed) {
  AIRig rig({{"Sedan", 1}}, 10.f);
  rig.AddRoute(MakeRoute(rig.world, "Straight", kStraight, RouteType::OpenRoute, true));
  rig.Begin(false);
  engine::GameObject* car = rig.manager->SpawnRandomAI();
  ASSERT_NE(car, nullptr);
  auto* tracker = car->GetComponent<WaypointProgressTracker>();
  ASSERT_NE(tracker->Target(), nullptr);
  EXPECT_EQ(tracker->Target()->Name(), "Sedan Waypoint Target");
  float lastX = 0;
  for (int frame = 0; frame < 160; ++frame) {  // 8 s at 10 m/s
    rig.world.Frame(kFrame);
    const glm::vec3 carPos = car->GetTransform().Position();
    const glm::vec3 target = tracker->Target()->GetTransform().Position();
    // The target sits on the route 5 m plus 0.1 s of speed past the progress point...
    EXPECT_NEAR(target.x - tracker->ProgressPoint().position.x, 5.f + 0.1f * tracker->Speed(), 1e-3f) << frame;
    EXPECT_NEAR(target.z, 0.f, 1e-4f);
    // ... which never passes the car, so the target is always ahead of it.
    EXPECT_GT(target.x, carPos.x) << frame;
    EXPECT_LE(tracker->ProgressPoint().position.x, carPos.x + 1e-3f) << frame;
    EXPECT_GE(carPos.x, lastX);
    lastX = carPos.x;
  }
  EXPECT_NEAR(tracker->Speed(), 10.f, 0.3f);
  EXPECT_NEAR(car->GetTransform().Position().x, 80.f, 1.f);
  EXPECT_GT(tracker->ProgressDistance(), 70.f);
  const glm::vec3 heading = tracker->Target()->GetTransform().Forward();
  EXPECT_NEAR(heading.x, 1.f, 1e-3f);
}

TEST(WaypointProgressTracker, AStandingCarKeepsItsTargetFiveMetresOnAndLeavesAfterThirtySeconds) {
  AIRig rig({{"Sedan", 2}}, 0.f);
  rig.AddRoute(MakeRoute(rig.world, "Straight", kStraight, RouteType::OpenRoute, true));
  rig.Begin(false);
  engine::GameObject* car = rig.manager->SpawnRandomAI();
  ASSERT_NE(car, nullptr);
  auto* tracker = car->GetComponent<WaypointProgressTracker>();
  rig.Run(29.f);
  ASSERT_TRUE(car->ActiveSelf());
  EXPECT_FLOAT_EQ(tracker->Speed(), 0.f);
  EXPECT_FLOAT_EQ(tracker->ProgressDistance(), 0.f);
  const glm::vec3 target = tracker->Target()->GetTransform().Position();
  EXPECT_NEAR(target.x, 5.f, 1e-4f);
  EXPECT_EQ(rig.Idle(), 1u);
  rig.Run(1.5f);
  // Stuck for 30 s: back in the pool, which would otherwise run dry of cars that never finish.
  EXPECT_FALSE(car->ActiveSelf());
  EXPECT_EQ(rig.Idle(), 2u);
}

TEST(WaypointProgressTracker, AMovingCarIsNotStuck) {
  AIRig rig({{"Sedan", 1}}, 2.f);  // 2 m/s: 60 s to the end of the road
  rig.AddRoute(MakeRoute(rig.world, "Straight", kStraight, RouteType::OpenRoute, true));
  rig.Begin(false);
  engine::GameObject* car = rig.manager->SpawnRandomAI();
  ASSERT_NE(car, nullptr);
  rig.Run(45.f);
  EXPECT_TRUE(car->ActiveSelf());
  EXPECT_LT(car->GetComponent<WaypointProgressTracker>()->StuckTime(), 2.f);
}

TEST(WaypointProgressTracker, ACarWithinTwoMetresOfTheLastNodeGoesBackToThePool) {
  struct Case {
    float gap;  // m before the last node
    bool stays;
  };
  for (const Case& c : {Case{1.9f, false}, Case{2.0f, true}, Case{0.f, false}}) {
    AIRig rig({{"Sedan", 1}}, 0.f);
    rig.AddRoute(MakeRoute(rig.world, "Straight", kStraight, RouteType::OpenRoute, true));
    rig.Begin(false);
    engine::GameObject* car = rig.manager->SpawnRandomAI();
    ASSERT_NE(car, nullptr);
    car->GetTransform().SetPosition({200.f - c.gap, 0, 0});
    rig.world.Frame(kFrame);
    EXPECT_EQ(car->ActiveSelf(), c.stays) << c.gap;
    EXPECT_EQ(rig.Idle(), c.stays ? 0u : 1u) << c.gap;
  }
}

TEST(WaypointProgressTracker, ADrivenCarArrivesAndIsReusedFromTheFirstNode) {
  AIRig rig({{"Sedan", 1}}, 12.f);
  WaypointRoute& route = MakeRoute(rig.world, "Straight", kStraight, RouteType::OpenRoute, true);
  rig.AddRoute(route);
  rig.Begin(false);
  engine::GameObject* car = rig.manager->SpawnRandomAI();
  ASSERT_NE(car, nullptr);
  auto* tracker = car->GetComponent<WaypointProgressTracker>();
  rig.Run(25.f);  // 200 m at 12 m/s
  ASSERT_FALSE(car->ActiveSelf());
  EXPECT_EQ(rig.Idle(), 1u);
  // Out again: on the first node, at a standstill, from the start of the route.
  car->GetTransform().SetPosition({500, 0, 500});
  ASSERT_EQ(rig.manager->SpawnRandomAI(), car);
  EXPECT_EQ(tracker->Route(), &route);
  EXPECT_EQ(car->GetTransform().Position(), kStraight[0]);
  EXPECT_FLOAT_EQ(tracker->Speed(), 0.f);
  EXPECT_FLOAT_EQ(tracker->ProgressDistance(), 0.f);
  EXPECT_FLOAT_EQ(tracker->StuckTime(), 0.f);
  rig.world.Frame(kFrame);
  // No speed measured from the jump back to the start.
  EXPECT_LT(tracker->Speed(), 1.f);
}

TEST(WaypointProgressTracker, ACarComesOutOfThePoolAtAStandstill) {
  AIRig rig({{"Sedan", 1}}, 0.f, WaypointProgressTracker::ProgressStyle::SmoothAlongRoute, true);
  rig.AddRoute(MakeRoute(rig.world, "Straight", kStraight, RouteType::OpenRoute, true));
  rig.Begin(false);
  engine::GameObject* car = rig.manager->SpawnRandomAI();
  ASSERT_NE(car, nullptr);
  auto* body = car->GetComponent<engine::Rigidbody>();
  ASSERT_NE(body, nullptr);
  body->SetVelocity({0, 0, 25});
  body->SetAngularVelocity({0, 3, 0});
  rig.world.Frame(kFrame);
  ASSERT_GT(glm::length(body->Velocity()), 20.f);
  rig.pool->ReturnObjectToPool(*car);
  ASSERT_EQ(rig.manager->SpawnRandomAI(), car);
  EXPECT_EQ(body->Velocity(), glm::vec3(0.f));
  EXPECT_EQ(body->AngularVelocity(), glm::vec3(0.f));
  EXPECT_EQ(car->GetTransform().Position(), kStraight[0]);
}

TEST(WaypointProgressTracker, PointToPointMovesOnWithinTheThreshold) {
  AIRig rig({{"Bus", 1}}, 0.f, WaypointProgressTracker::ProgressStyle::PointToPoint);
  const std::vector<glm::vec3> square = {{0, 0, 0}, {40, 0, 0}, {40, 0, 40}, {0, 0, 40}};
  rig.AddRoute(MakeRoute(rig.world, "Square", square, RouteType::ClosedCircuit, false));
  rig.Begin(false);
  engine::GameObject* car = rig.manager->SpawnRandomAI();
  ASSERT_NE(car, nullptr);
  auto* tracker = car->GetComponent<WaypointProgressTracker>();
  engine::Transform& target = tracker->Target()->GetTransform();
  EXPECT_EQ(target.Position(), square[0]);
  rig.world.Frame(kFrame);  // the car stands on node 0: the target moves to node 1
  EXPECT_EQ(tracker->ProgressNum(), 1);
  EXPECT_EQ(target.Position(), square[1]);
  car->GetTransform().SetPosition(square[1] - glm::vec3(4.1f, 0, 0));
  rig.world.Frame(kFrame);
  EXPECT_EQ(tracker->ProgressNum(), 1);
  car->GetTransform().SetPosition(square[1] - glm::vec3(3.9f, 0, 0));
  rig.world.Frame(kFrame);
  EXPECT_EQ(tracker->ProgressNum(), 2);
  EXPECT_EQ(target.Position(), square[2]);
  // The progress point follows the car round by the whole gap once it is passed.
  EXPECT_NEAR(tracker->ProgressDistance(), 36.1f, 1e-3f);
}

TEST(AIManager, SpawnsACarFromThePoolEveryFiveSeconds) {
  AIRig rig({{"Sedan", 2}, {"Truck", 1}}, 0.f);
  rig.AddRoute(MakeRoute(rig.world, "Straight", kStraight, RouteType::OpenRoute, true));
  rig.Begin();
  // These cars have no driver: each is moved off the route's start, as if it had driven away, so
  // the next one finds the start clear.
  const auto driveOff = [&rig] {
    float z = 10.f;
    for (engine::GameObject* car : rig.ActiveCars())
      if (glm::length(car->GetTransform().Position()) < 1.f) car->GetTransform().SetPosition({25.f, 0.f, z += 10.f});
  };
  EXPECT_EQ(rig.manager->AICarNames(), (std::vector<std::string>{"Sedan", "Truck"}));
  EXPECT_EQ(rig.Idle(), 3u);
  rig.Run(4.9f);
  EXPECT_EQ(rig.ActiveCars().size(), 0u);
  rig.Run(0.15f);
  EXPECT_EQ(rig.ActiveCars().size(), 1u);
  driveOff();
  rig.Run(5.f);
  EXPECT_EQ(rig.ActiveCars().size(), 2u);
  driveOff();
  nlohmann::json dump = engine::StateDump::Collect();
  EXPECT_EQ(dump["aiCars"]["active"], 2);
  EXPECT_EQ(dump["aiCars"]["pooled"], 1);
  EXPECT_EQ(dump["aiCars"]["cars"].size(), 2u);
  // Pooled copies only: once the pool is dry a spawn makes nothing, and the timer runs on.
  size_t objects = rig.world.ObjectCount();
  rig.Run(5.f);
  driveOff();
  rig.Run(5.f);
  EXPECT_EQ(rig.Idle(), 0u);
  EXPECT_EQ(rig.ActiveCars().size(), 3u);
  EXPECT_EQ(rig.manager->SpawnRandomAI(), nullptr);
  EXPECT_EQ(rig.world.ObjectCount(), objects + 0u);
  // The standing cars give up after 30 s each and are spawned again.
  rig.Run(30.f);
  EXPECT_EQ(rig.Idle() + rig.ActiveCars().size(), 3u);
  EXPECT_GE(rig.ActiveCars().size(), 1u);
}

// A car standing on a route's start keeps the next one off it; with the start clear again the
// next spawn goes ahead.
TEST(AIManager, NoCarIsSpawnedOnACarStandingAtTheRoutesStart) {
  AIRig rig({{"Sedan", 2}}, 0.f);
  rig.AddRoute(MakeRoute(rig.world, "Straight", kStraight, RouteType::OpenRoute, true));
  rig.Begin();
  rig.Run(5.05f);
  ASSERT_EQ(rig.ActiveCars().size(), 1u);
  engine::GameObject* first = rig.ActiveCars().front();
  EXPECT_TRUE(rig.manager->IsOccupied(glm::vec3(0.f)));
  EXPECT_EQ(rig.manager->SpawnRandomAI(), nullptr);
  rig.Run(5.f);
  EXPECT_EQ(rig.ActiveCars().size(), 1u);
  first->GetTransform().SetPosition({25.f, 0.f, 20.f});
  EXPECT_FALSE(rig.manager->IsOccupied(glm::vec3(0.f)));
  EXPECT_NE(rig.manager->SpawnRandomAI(), nullptr);
  EXPECT_EQ(rig.ActiveCars().size(), 2u);
}

TEST(AIManager, PicksEachKindAndUsableRouteWithEqualChance) {
  AIRig rig({{"Bus", 1}, {"Sedan", 1}, {"Truck", 1}}, 0.f);
  WaypointRoute& a = MakeRoute(rig.world, "A", kStraight, RouteType::OpenRoute, true);
  WaypointRoute& b = MakeRoute(rig.world, "B", {{0, 0, 50}, {100, 0, 50}}, RouteType::OpenRoute, true);
  LogLines log;
  WaypointRoute& broken = MakeRoute(rig.world, "Broken", {{0, 0, 0}}, RouteType::OpenRoute, true);
  rig.AddRoute(a);
  rig.AddRoute(broken);
  rig.AddRoute(b);
  rig.Begin();
  std::map<std::string, int> kinds;
  std::map<const WaypointRoute*, int> routes;
  const int kSpawns = 900;
  for (int i = 0; i < kSpawns; ++i) {
    engine::GameObject* car = rig.manager->SpawnRandomAI();
    ASSERT_NE(car, nullptr);
    ++kinds[car->Name()];
    ++routes[car->GetComponent<WaypointProgressTracker>()->Route()];
    rig.pool->ReturnObjectToPool(*car);
  }
  for (const char* kind : {"Bus", "Sedan", "Truck"}) {
    EXPECT_GT(kinds[kind], kSpawns / 3 - 75) << kind;
    EXPECT_LT(kinds[kind], kSpawns / 3 + 75) << kind;
  }
  EXPECT_EQ(routes.count(&broken), 0u);
  EXPECT_GT(routes[&a], kSpawns / 2 - 90);
  EXPECT_GT(routes[&b], kSpawns / 2 - 90);
}

TEST(AIManager, SpawnsNothingWithoutKindsOrRoutesAndSaysSoOnce) {
  {
    LogLines log;
    AIRig rig({}, 0.f);
    rig.AddRoute(MakeRoute(rig.world, "Straight", kStraight, RouteType::OpenRoute, true));
    rig.Begin();
    rig.Run(16.f);
    EXPECT_EQ(rig.manager->SpawnRandomAI(), nullptr);
    EXPECT_EQ(log.Count("no car kinds"), 1);
  }
  {
    AIRig rig({{"Sedan", 2}}, 0.f);
    LogLines log;
    rig.AddRoute(MakeRoute(rig.world, "Lone", {{3, 0, 3}}, RouteType::OpenRoute, true));
    rig.Begin();
    rig.Run(16.f);
    EXPECT_EQ(rig.ActiveCars().size(), 0u);
    EXPECT_EQ(rig.Idle(), 2u);
    EXPECT_EQ(log.Count("no usable route"), 1);
  }
}

TEST(AIManager, FindsTheRoutesOfTheScenesAsTheyComeAndGo) {
  AIRig rig({{"Sedan", 1}}, 0.f);
  rig.manager->findRoutesInScenes = true;
  rig.Begin(false);
  EXPECT_EQ(rig.manager->GetRandomWaypoint(), nullptr);
  WaypointRoute& own = MakeRoute(rig.world, "Own", kStraight, RouteType::OpenRoute, true);
  EXPECT_EQ(rig.manager->GetRandomWaypoint(), &own);
  rig.AddRoute(own);  // listed and found: still one route
  WaypointRoute& other = MakeRoute(rig.world, "Other", {{0, 0, 50}, {100, 0, 50}}, RouteType::OpenRoute, true);
  EXPECT_EQ(rig.manager->UsableRoutes(), (std::vector<WaypointRoute*>{&own, &other}));
  engine::GameObject* car = rig.manager->SpawnRandomAI();
  ASSERT_NE(car, nullptr);
  rig.world.Frame(kFrame);
  ASSERT_TRUE(car->ActiveSelf());
  // An environment leaving takes its routes along, and the cars on them go back to the pool.
  rig.world.Destroy(other.GetGameObject());
  rig.world.Destroy(own.GetGameObject());
  rig.world.Frame(kFrame);
  rig.world.Frame(kFrame);
  EXPECT_TRUE(rig.manager->UsableRoutes().empty());
  EXPECT_FALSE(car->ActiveSelf());
  EXPECT_EQ(rig.Idle(), 1u);
  EXPECT_EQ(rig.manager->SpawnRandomAI(), nullptr);
}
