// The random AI cars through the real drive scene, with physics: once an environment brings a
// route, a pooled car comes out every 5 s, never more than the cap at once, each drives along its
// route on its lane and goes back to the pool at the route's end; none appears where the player
// sees it, or on top of another car.
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DriveWorld.h"
#include "content/cars/AICars.h"
#include "engine/ObjectPooling.h"
#include "engine/StateDump.h"
#include "engine/Transform.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Camera.h"
#include "escort/AIManager.h"
#include "escort/CarController.h"
#include "escort/WaypointProgressTracker.h"
#include "escort/WaypointRoute.h"
#include "world/car/Skidmarks.h"

namespace drive_test {
namespace {

using engine::GameObject;

constexpr float kRouteX = 2000.f;      // m: far out of the player's sight
constexpr float kRouteLength = 800.f;  // m, straight along +z
constexpr float kNodeSpacing = 50.f;   // m

class AICarsSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.StartToMenu());
    ASSERT_TRUE(game.LoadDrive());
    ai = escort::AIManager::instance;
    ASSERT_NE(ai, nullptr);
    // The placeholder map has no road to stand on: a flat one under the police car.
    ASSERT_NE(game.world->FindObjectsOfType<drive::GameManager>().size(), 0u);
    const glm::vec3 car = drive::GameManager::Instance()->carPlayerTrans->GetTransform().Position();
    GameObject& ground = game.world->CreateObject("Start Road");
    ground.GetTransform().SetPosition(car + glm::vec3(0.f, -0.55f, 0.f));
    ground.AddComponent<engine::BoxCollider>().SetSize({400.f, 1.f, 400.f});
    for (int f = 0; f < 30; ++f) game.Frame();  // the camera takes its place behind the car
  }
  // A flat road under a straight route, in an environment that has just arrived.
  escort::WaypointRoute& Route(glm::vec3 start = {kRouteX, 0.f, 0.f}, bool withRoad = true) {
    GameObject& env = game.ArriveEnvironment();
    if (withRoad) {
      GameObject& ground = game.world->CreateObject("Road", &env.GetTransform());
      ground.GetTransform().SetPosition(start + glm::vec3(0.f, -0.5f, kRouteLength * 0.5f));
      ground.AddComponent<engine::BoxCollider>().SetSize({60.f, 1.f, kRouteLength + 200.f});
    }
    GameObject& routeObject = game.world->CreateObject("Long Road", &env.GetTransform());
    routeObject.SetActive(false);
    auto& route = routeObject.AddComponent<escort::WaypointRoute>();
    route.routeType = escort::RouteType::OpenRoute;
    for (float z = 0.f; z <= kRouteLength; z += kNodeSpacing) {
      GameObject& node = game.world->CreateObject("Node", &routeObject.GetTransform());
      node.GetTransform().SetPosition(start + glm::vec3(0.f, 0.f, z));
      route.nodes.emplace_back(node);
    }
    routeObject.SetActive(true);
    return route;
  }
  std::vector<escort::WaypointProgressTracker*> Active() const {
    std::vector<escort::WaypointProgressTracker*> on;
    for (auto* t : game.world->FindObjectsOfType<escort::WaypointProgressTracker>(false))
      if (t->IsActiveAndEnabled()) on.push_back(t);
    return on;
  }
  int Seconds(int frame) const { return static_cast<int>(std::floor(static_cast<float>(frame) * DriveWorld::kFrame)); }

  DriveWorld game;
  engine::PhysicsSystem physics{*game.world};
  escort::AIManager* ai = nullptr;
};

TEST_F(AICarsSceneTest, ACarEveryFiveSecondsUpToTheCapEachDrivesItsLaneAndReturnsAtTheEnd) {
  escort::WaypointRoute& route = Route();
  struct Seen {
    float firstZ = 0.f, lastZ = 0.f;
    float maxOffLane = 0.f;  // m from the route's line
    int firstFrame = 0, lastFrame = 0;
  };
  std::map<const escort::WaypointProgressTracker*, Seen> seen;
  std::vector<int> spawnFrames;   // frames at which a car came out
  std::vector<float> retiredAtZ;  // where cars were last seen before they went back
  int previous = 0, maxActive = 0, retiredPooled = -1;
  const int frames = static_cast<int>(80.f / DriveWorld::kFrame);
  for (int f = 1; f <= frames; ++f) {
    game.Frame();
    const std::vector<escort::WaypointProgressTracker*> on = Active();
    const int n = static_cast<int>(on.size());
    for (auto* t : on) {
      const glm::vec3 p = t->GetTransform().Position();
      auto [it, fresh] = seen.try_emplace(t);
      if (fresh || f - it->second.lastFrame > 1) it->second = {p.z, p.z, 0.f, f, f};  // (re)spawned
      it->second.lastZ = p.z;
      it->second.lastFrame = f;
      it->second.maxOffLane = std::max(it->second.maxOffLane, std::fabs(p.x - kRouteX));
      EXPECT_EQ(t->Route(), &route);
    }
    for (auto& [t, s] : seen)
      if (s.lastFrame == f - 1 && !t->IsActiveAndEnabled()) {
        retiredAtZ.push_back(s.lastZ);
        if (retiredPooled < 0) retiredPooled = engine::StateDump::Collect()["aiCars"]["pooled"].get<int>();
      }
    if (n > previous) spawnFrames.push_back(f);
    EXPECT_LE(n - previous, 1) << "one car at a time, frame " << f;
    previous = n;
    maxActive = std::max(maxActive, n);
    EXPECT_LE(n, content::drive::kAIMaxActive);
  }
  EXPECT_EQ(maxActive, content::drive::kAIMaxActive);
  ASSERT_GE(spawnFrames.size(), static_cast<size_t>(content::drive::kAIMaxActive));
  // Every 5 s (give or take a frame) until the cap.
  for (size_t i = 1; i < static_cast<size_t>(content::drive::kAIMaxActive); ++i)
    EXPECT_NEAR((spawnFrames[i] - spawnFrames[i - 1]) * DriveWorld::kFrame, escort::AIManager::kSpawnInterval, 0.05f)
        << i;
  // Each car started at the route's start and kept to its line; the ones still out have moved on.
  for (const auto& [t, s] : seen) {
    EXPECT_NEAR(s.firstZ, 0.f, 1.f);
    EXPECT_LT(s.maxOffLane, 1.5f);
  }
  for (auto* t : Active()) {
    const Seen& s = seen[t];
    if ((s.lastFrame - s.firstFrame) * DriveWorld::kFrame > 5.f) {
      EXPECT_GT(s.lastZ - s.firstZ, 20.f) << t->GetGameObject().Name() << " has hardly moved";
    }
  }
  // The first ones reached the end and went back to the pool there.
  ASSERT_FALSE(retiredAtZ.empty());
  for (float z : retiredAtZ) EXPECT_GT(z, kRouteLength - escort::WaypointProgressTracker::kArrivalDistance - 2.f);
  EXPECT_GE(retiredPooled,
            content::cars::kAICarKindCount * content::drive::kAICarsPerModel - content::drive::kAIMaxActive + 1);
}

// A route starting right in front of the camera, or where a car stands, gets no car.
TEST_F(AICarsSceneTest, NoCarAppearsInThePlayersSightOrOnAnotherCar) {
  engine::Camera* camera = engine::Camera::Main();
  ASSERT_NE(camera, nullptr);
  glm::vec3 eye = camera->GetTransform().Position();
  glm::vec3 ahead = eye + camera->GetTransform().Forward() * 20.f;
  Route({ahead.x, eye.y - 1.5f, ahead.z}, false);
  for (int f = 0; f < static_cast<int>(12.f / DriveWorld::kFrame); ++f) game.Frame();
  EXPECT_TRUE(Active().empty());
  EXPECT_FALSE(ai->IsSpawnPointFree(ahead));
  // Far away, a parked car on the spot blocks it; the spot next to it is free.
  const glm::vec3 far{kRouteX, 0.f, 0.f};
  GameObject& ground = game.world->CreateObject("Far Road");
  ground.GetTransform().SetPosition(far + glm::vec3(0.f, -0.5f, 0.f));
  ground.AddComponent<engine::BoxCollider>().SetSize({60.f, 1.f, 60.f});
  game.Frame();
  EXPECT_TRUE(ai->IsSpawnPointFree(far));
  GameObject& parked = game.world->CreateObject("Parked Car");
  parked.GetTransform().SetPosition(far + glm::vec3(1.f, 0.8f, 1.f));
  parked.AddComponent<engine::Rigidbody>();
  parked.AddComponent<engine::BoxCollider>().SetSize({1.8f, 1.4f, 4.2f});
  game.Frame();
  EXPECT_TRUE(ai->IsOccupied(far));
  EXPECT_FALSE(ai->IsSpawnPointFree(far));
  EXPECT_TRUE(ai->IsSpawnPointFree(far + glm::vec3(0.f, 0.f, 20.f)));
}

// The AI cars and the convoy vehicles leave tire tracks: each carries the tracks on its four
// wheels, and an AI car sliding sideways across the road draws them.
TEST_F(AICarsSceneTest, AICarsAndConvoyVehiclesLeaveTireTracksWhenTheySlide) {
  int convoyVehicles = 0;
  for (auto* tracks : game.world->FindObjectsOfType<world::VehicleTireEffect>(true)) {
    GameObject& car = tracks->GetGameObject();
    if (!car.GetComponent<escort::CarController>()) continue;
    const auto* controller = car.GetComponent<escort::CarController>();
    EXPECT_EQ(tracks->vechicleWheel.wheelFL.wheelCollider.Get(), controller->wheelColliders[0].Get());
    EXPECT_EQ(tracks->vechicleWheel.wheelRR.wheelCollider.Get(), controller->wheelColliders[3].Get());
    convoyVehicles += car.GetComponent<escort::WaypointProgressTracker>() ? 0 : 1;
  }
  EXPECT_GT(convoyVehicles, 0);
  Route();
  game.world->Frame(DriveWorld::kFrame);
  GameObject* car = engine::ObjectPooling::instance->GetObjectFromPool(ai->AICarNames()[0], true);
  ASSERT_NE(car, nullptr);
  auto* tracks = car->GetComponent<world::VehicleTireEffect>();
  ASSERT_NE(tracks, nullptr);
  for (int f = 0; f < 30; ++f) game.Frame();  // settles on its wheels
  size_t before = 0;
  for (int slot = 0; slot < 4; ++slot) before += tracks->RingAt(slot) ? tracks->RingAt(slot)->PairsAdded() : 0;
  // Knocked sideways at 40 km/h: every tyre slides.
  car->GetComponent<engine::Rigidbody>()->SetVelocity(car->GetTransform().Right() * 11.f);
  for (int f = 0; f < 20; ++f) game.Frame();
  size_t after = 0;
  for (int slot = 0; slot < 4; ++slot) after += tracks->RingAt(slot) ? tracks->RingAt(slot)->PairsAdded() : 0;
  EXPECT_GT(after, before + 8);
}

}  // namespace
}  // namespace drive_test
