/*
 * Runs the traffic spawner inside a whole engine world and checks what other code can see of it:
 * car objects under the container, tags, collider depth, the state dump, wrecks and where new cars
 * appear. Scene builds a road network and a rig carrying the spawner, and Frames ticks the world
 * at 60 Hz so the spawner can fill its pool before a test looks. Tests then compare the spawner's
 * own count with the objects found in the world, or move cars and the rig by hand between frames.
 */
#include "traffic/components/TrafficSpawner.h"

#include "engine/StateDump.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "traffic/TrafficFixtures.h"
#include "traffic/components/TrafficCrash.h"
#include "vehicle/PlayerTag.h"

#include <gtest/gtest.h>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include <optional>
#include <vector>

namespace traffic {
namespace {

// Lanes run from z = -800 to 800, so the origin, where the main camera is put, has 800 m of road
// both ahead and behind.
std::shared_ptr<LaneNetwork> Grid() {
  auto net = std::make_shared<LaneNetwork>();
  for (int street = 0; street < 4; ++street) {
    float x = static_cast<float>(street) * 40.f;
    int u = net->AddLane(test::StraightLane({x, 0, -800.f}, {0, 0, 1}, 1600.f));
    int d = net->AddLane(test::StraightLane({x + 4.f, 0, 800.f}, {0, 0, -1}, 1600.f));
    net->Connect(u, d);
    net->Connect(d, u);
  }
  return net;
}

struct Scene {
  // Declared first so that it is destroyed last, after the reference to the spawner.
  engine::World world;
  engine::Ref<TrafficSpawner> spawner;
  Scene(int total, int active) {
    engine::GameObject& roads = world.CreateObject("TrafficManager");
    auto& network = roads.AddComponent<TrafficRoadNetwork>();
    network.network = Grid();
    engine::GameObject& rig = world.CreateObject("CameraRig");
    // The rig stays inactive until the pool size, the active count and the network are set, so the
    // spawner starts with them in place.
    rig.SetActive(false);
    auto& s = rig.AddComponent<TrafficSpawner>();
    s.totalCars = total;
    s.activeCars = active;
    s.roadNetwork = &network;
    spawner = &s;
    rig.SetActive(true);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(1.f / 60.f);
  }
  int ActiveCarObjects() {
    int n = 0;
    // Counts from the car objects themselves, so a test can hold the result against the spawner's
    // own ActiveCount; IsActiveAndEnabled adds 1 or 0.
    for (auto* m : world.FindObjectsOfType<TrafficCarModel>(false)) n += m->IsActiveAndEnabled();
    return n;
  }
};

TEST(TrafficSpawner, FillsThePoolAndKeepsTheActiveCount) {
  Scene s(50, 30);
  s.Frames(30);
  ASSERT_TRUE(s.spawner->IsRunning());
  engine::GameObject* container = s.world.Find(kTrafficCarsContainer);
  ASSERT_NE(container, nullptr);
  // The whole pool hangs under the container, so the child count includes the 20 cars that are
  // switched off.
  EXPECT_EQ(container->GetTransform().ChildCount(), 50);
  EXPECT_EQ(s.spawner->ActiveCount(), 30);
  EXPECT_EQ(s.ActiveCarObjects(), 30);
  EXPECT_EQ(s.spawner->GetGameObject().Tag(), kTrafficSpawnerTag);
  s.spawner->SetActiveCars(50);
  s.Frames(30);
  EXPECT_EQ(s.ActiveCarObjects(), 50);
  nlohmann::json dump = engine::StateDump::Collect();
  EXPECT_EQ(dump["traffic"]["count"], 50);
  EXPECT_EQ(dump["traffic"]["spawners"], 1);
}

TEST(TrafficSpawner, CarColliderSitsThreeLevelsBelowTheRoot) {
  Scene s(5, 5);
  s.Frames(5);
  std::vector<engine::GameObject*> colliders = s.world.FindObjectsWithTag(kTrafficCarTag);
  ASSERT_FALSE(colliders.empty());
  for (engine::GameObject* c : colliders) {
    // Climbing three parents from the tagged collider must reach the car's root, the object with
    // TrafficCarModel, whose own parent is the container.
    engine::Transform* root = c->GetTransform().Parent()->Parent()->Parent();
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->GetGameObject().GetComponent<TrafficCarModel>(), nullptr);
    EXPECT_EQ(root->Parent(), &s.world.Find(kTrafficCarsContainer)->GetTransform());
  }
}

TEST(TrafficSpawner, ForceStopAndSwitchedOffPartsAreHonoured) {
  Scene s(6, 6);
  s.Frames(120);
  TrafficCarModel* model = nullptr;
  for (auto* m : s.world.FindObjectsOfType<TrafficCarModel>(false))
    if (m->Speed() > 3.f) model = m;
  ASSERT_NE(model, nullptr);
  model->SetForceStop(true);
  s.Frames(240);
  // Exact zero: the car must have come to rest within the 4 s, not creep, or the position compared
  // below would drift.
  EXPECT_EQ(model->Speed(), 0.f);
  glm::vec3 held = model->GetTransform().Position();
  s.Frames(60);
  EXPECT_EQ(model->GetTransform().Position(), held);
  model->SetForceStop(false);
  // Navigation off: the car is left exactly where someone else puts it.
  auto* nav = model->GetGameObject().GetComponent<TrafficNavigation>();
  // The force stop is already lifted here, so only the switched-off navigation can keep the car
  // still.
  nav->SetEnabled(false);
  glm::vec3 moved = held + glm::vec3(1.5f, 0, 6.f);
  model->GetTransform().SetPosition(moved);
  s.Frames(60);
  EXPECT_EQ(model->GetTransform().Position(), moved);
  nav->SetEnabled(true);
  s.Frames(240);
  EXPECT_GT(glm::distance(model->GetTransform().Position(), moved), 5.f);
}

TEST(TrafficSpawner, DestroyingSpawnerAndContainerRemovesAllTraffic) {
  Scene s(20, 20);
  s.Frames(20);
  ASSERT_GT(s.ActiveCarObjects(), 0);
  // The container is looked up after the spawner's Destroy and is destroyed in its own right; the
  // search with true below also covers switched-off cars.
  s.world.Destroy(*s.world.FindWithTag(kTrafficSpawnerTag));
  s.world.Destroy(*s.world.Find(kTrafficCarsContainer));
  s.Frames(2);
  EXPECT_TRUE(s.world.FindObjectsOfType<TrafficCarModel>(true).empty());
  EXPECT_EQ(engine::StateDump::Collect()["traffic"]["spawners"], 0);
}

TEST(TrafficSpawner, HardHitByThePlayerMakesAWreckThatIsRecycled) {
  Scene s(8, 8);
  s.Frames(60);
  TrafficCrash* crash = nullptr;
  for (auto* c : s.world.FindObjectsOfType<TrafficCrash>(false)) crash = c;
  ASSERT_NE(crash, nullptr);
  engine::GameObject& player = s.world.CreateObject("PoliceCar");
  player.SetTag(std::string(vehicle::kPlayerTag));
  engine::GameObject& other = s.world.CreateObject("Parked");
  engine::Collision soft;
  soft.gameObject = &player;
  soft.relativeVelocity = {0, 0, 2.f};
  crash->OnCollisionEnter(soft);
  EXPECT_FALSE(crash->IsCrashed());  // a nudge is not a crash
  engine::Collision notPlayer = soft;
  notPlayer.gameObject = &other;
  // Faster than the 15 m/s that makes a crash below, so the speed cannot be why this hit is
  // ignored: the other object lacks the player tag. Both ignored hits come first, as a car already
  // crashed could not show that they do nothing.
  notPlayer.relativeVelocity = {0, 0, 20.f};
  crash->OnCollisionEnter(notPlayer);
  EXPECT_FALSE(crash->IsCrashed());  // traffic bumping into things is not the player's crash
  engine::Collision hard = soft;
  hard.relativeVelocity = {0, 0, 15.f};
  crash->OnCollisionEnter(hard);
  ASSERT_TRUE(crash->IsCrashed());
  engine::GameObject& car = crash->GetGameObject();
  // Recycling must reuse the car object, not destroy it; this reference is tested before car is
  // used again.
  engine::Ref<engine::GameObject> carRef = &car;
  EXPECT_FALSE(car.GetComponent<engine::Rigidbody>()->IsKinematic());
  EXPECT_FALSE(car.GetComponent<TrafficNavigation>()->Enabled());
  s.Frames(static_cast<int>(60 * (crash->recycleAfter + 1.f)));
  ASSERT_TRUE(carRef);
  // Back in the pool and a lane-follower again; the spawner keeps the count up.
  EXPECT_FALSE(crash->IsCrashed());
  EXPECT_TRUE(car.GetComponent<engine::Rigidbody>()->IsKinematic());
  EXPECT_TRUE(car.GetComponent<TrafficNavigation>()->Enabled());
  s.Frames(30);
  // The pool has exactly 8 cars, so a count of 8 is reached only if the former wreck is active
  // again.
  EXPECT_EQ(s.spawner->ActiveCount(), 8);
}

// A main camera 2 m above the origin, looking north (+z) or south, drawing 800 m far.
engine::Camera& AddMainCamera(engine::World& world, bool south = false) {
  engine::GameObject& go = world.CreateObject("Main Camera");
  go.SetTag("MainCamera");
  go.GetTransform().SetPosition({0, 2, 0});
  if (south) go.GetTransform().SetRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
  auto& camera = go.AddComponent<engine::Camera>();
  camera.fieldOfView = 60.f;
  camera.farClipPlane = 800.f;
  return camera;
}

// Restores the process-wide look a test changes.
struct KeepRenderSettings {
  engine::RenderSettings saved = engine::RenderSettings::Current();
  // Runs on the early return of a failed ASSERT too, so later tests keep their settings.
  ~KeepRenderSettings() { engine::RenderSettings::Current() = saved; }
};

struct SightCase {
  bool camera;
  bool fog;  // linear, ending at 650 m
  int visible;
};

class TrafficSpawnerSight : public ::testing::TestWithParam<SightCase> {};

TEST_P(TrafficSpawnerSight, StateDumpCountsTheCarsInTheMainCamerasView) {
  const SightCase sc = GetParam();
  KeepRenderSettings keep;
  Scene s(5, 5);
  s.Frames(10);
  if (sc.camera) AddMainCamera(s.world);
  engine::RenderSettings& look = engine::RenderSettings::Current();
  look.fog = sc.fog;
  look.fogMode = render::FogMode::Linear;
  look.fogEndDistance = 650.f;
  std::vector<TrafficCarModel*> cars = s.world.FindObjectsOfType<TrafficCarModel>(false);
  ASSERT_EQ(cars.size(), 5u);
  // In front; behind the camera; out of the picture to the side; 700 m ahead (in the fog's
  // colour alone when there is fog); in front but switched off.
  const glm::vec3 places[] = {{0, 0, 50}, {0, 0, -50}, {300, 0, 50}, {0, 0, 700}, {5, 0, 40}};
  // No frame runs after the cars are placed by hand, so traffic cannot move them before the dump
  // reads them.
  for (size_t i = 0; i < cars.size(); ++i) cars[i]->GetTransform().SetPosition(places[i]);
  cars[4]->GetGameObject().SetActive(false);
  nlohmann::json dump = engine::StateDump::Collect()["traffic"];
  EXPECT_EQ(dump["count"], 4);
  EXPECT_EQ(dump["visible"], sc.visible);
}

// Without fog the cars at 50 m and 700 m count, as the camera draws 800 m far; fog ending at 650 m
// leaves the one at 50 m; without a main camera none counts.
INSTANTIATE_TEST_SUITE_P(Cameras, TrafficSpawnerSight,
                         ::testing::Values(SightCase{true, false, 2}, SightCase{true, true, 1},
                                           SightCase{false, false, 0}));

TEST(TrafficSpawner, NewCarsStayOutOfTheMainCamerasView) {
  // The camera looks back the way the spawner faces: its own pose is no guide to what is seen.
  Scene s(30, 30);
  AddMainCamera(s.world, true);
  // All start as inactive, so the cars of the first fill are checked as well.
  std::vector<char> wasActive(30, 0);
  int placed = 0;
  for (int frame = 0; frame < 120; ++frame) {
    s.Frames(1);
    // Taken for the widest screen: a car outside this picture is outside every narrower one too.
    const std::optional<CameraSight> sight = MainCameraSight(kWidestScreenAspect);
    ASSERT_TRUE(sight);
    for (int i = 0; i < 30; ++i) {
      const CarState& c = s.spawner->Sim()->Car(i);
      if (c.active && !wasActive[static_cast<size_t>(i)]) {
        ++placed;
        EXPECT_FALSE(sight->view.CanSee(c.position, 3.f)) << "car " << i << " appeared in view, frame " << frame;
      }
      wasActive[static_cast<size_t>(i)] = c.active;
    }
  }
  EXPECT_GE(placed, 30);
}

TEST(TrafficSpawner, PlacesCarsAheadOfWhereItsRigDrives) {
  // The rig faces south but drives north at 15 m/s: the way it goes, not the way it faces.
  Scene s(20, 0);
  engine::Transform& rig = s.spawner->GetTransform();
  rig.SetRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
  auto drive = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      rig.SetPosition(rig.Position() + glm::vec3(0, 0, 15.f / 60.f));
      s.Frames(1);
    }
  };
  // One second at 0.25 m a frame with no car active gives the spawner a movement to read before it
  // places anything; the 20 cars then appear during the next half second.
  drive(60);
  s.spawner->SetActiveCars(20);
  drive(30);
  ASSERT_EQ(s.spawner->ActiveCount(), 20);
  int ahead = 0;
  for (int i = 0; i < 20; ++i) ahead += s.spawner->Sim()->Car(i).position.z > rig.Position().z;
  EXPECT_GE(ahead, 16);
}

TEST(TrafficSpawner, WithoutARoadNetworkThereIsNoTraffic) {
  engine::World world;
  engine::GameObject& rig = world.CreateObject("CameraRig");
  rig.AddComponent<TrafficSpawner>();
  world.Frame(1.f / 60.f);
  EXPECT_EQ(world.Find(kTrafficCarsContainer), nullptr);
}

}  // namespace
}  // namespace traffic
