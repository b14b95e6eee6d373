#include "content/maps/scene/EnvironmentScenes.h"

#include "content/maps/MapLoader.h"
#include "content/maps/StreetStructures.h"
#include "content/maps/scene/MapMaterials.h"
#include "drive/GameManager.h"
#include "engine/Diagnostics.h"
#include "engine/StateDump.h"
#include "engine/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "flow/Prefs.h"
#include "flow/SceneManagement.h"
#include "flow/TriggerLoadScene.h"
#include "platform/Preferences.h"
#include "traffic/components/TrafficSpawner.h"
#include "world/city/EnvirontmentManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace content::maps {
namespace {

// Just enough of the drive scene for the environments: a camera rig that the spawner rides on,
// and the drive scene's manager that takes each environment's traffic and removes it.
class Drive {
 public:
  platform::Preferences prefs;
  engine::World world;
  engine::Ref<engine::GameObject> rig;
  engine::Ref<drive::GameManager> manager;

  Drive() {
    flow::Prefs::UseStore(&prefs);
    SetTraffic(3);  // 50 cars
    RegisterEnvironmentScenes(world);
    world.RegisterTemplate("Traffic Spawner", [](engine::GameObject& root) {
      root.SetActive(false);
      root.SetTag(traffic::kTrafficSpawnerTag);
      root.AddComponent<traffic::TrafficSpawner>();
    });
    world.RegisterSceneBuilder(std::string(flow::kEscortModeScene), [this] {
      rig = &world.CreateObject("VehicleCamera");
      engine::GameObject& holder = world.CreateObject("GameManager");
      holder.SetActive(false);
      auto& gm = holder.AddComponent<drive::GameManager>();
      gm.vehicleCameraObj = rig;
      gm.spawnerObj = "Traffic Spawner";
      manager = &gm;
      holder.SetActive(true);
    });
    Wait(world.LoadSceneAsync(std::string(flow::kEscortModeScene)));
  }
  ~Drive() { flow::Prefs::UseStore(nullptr); }
  // The stored "Traffic" density the drive's manager reads (0 none .. 3 heavy).
  void SetTraffic(int traffic) { prefs.SetInt("Traffic", traffic); }

  void Wait(engine::AsyncOperation& op) {
    for (int i = 0; i < 4000 && !op.isDone(); ++i) world.Frame(1.f / 60.f);
    ASSERT_TRUE(op.isDone()) << op.SceneName();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) world.Frame(1.f / 60.f);
  }
  void Swap(int load, int unload) {
    manager->DestroyTrafficManager();
    Wait(world.LoadSceneAsync(EnvironmentSceneName(load), engine::LoadSceneMode::Additive));
    Wait(world.UnloadSceneAsync(EnvironmentSceneName(unload)));
  }
  void Teleport(glm::vec3 p, glm::vec3 forward) {
    rig->GetTransform().SetPosition(p);
    rig->GetTransform().SetForward(forward);
  }
  int Spawners() { return static_cast<int>(world.FindObjectsWithTag(traffic::kTrafficSpawnerTag).size()); }
  int TrafficCount() { return engine::StateDump::Collect()["traffic"]["count"].get<int>(); }
};

TEST(EnvironmentScenes, DriveFromJakartaToBandungSwapsAndKeepsTraffic) {
  Drive drive;
  drive.Teleport({8.25f, 0.f, -505.f}, {0, 0, 1});  // the free drive start on Jl. M.H. Thamrin
  drive.Wait(drive.world.LoadSceneAsync(EnvironmentSceneName(1), engine::LoadSceneMode::Additive));
  drive.Frames(120);
  ASSERT_NE(world::EnvirontmentManager::Instance(), nullptr);
  EXPECT_EQ(drive.Spawners(), 1);
  EXPECT_GE(drive.TrafficCount(), 45);

  // Along the toll road to the intercity stretch, then on to Bandung.
  drive.Teleport({1450.f, 0.f, -557.f}, {1, 0, 0});
  drive.Swap(2, 1);
  drive.Teleport({3000.f, 0.f, -696.f}, {1, 0, 0});
  drive.Frames(180);
  EXPECT_EQ(drive.world.LoadedSceneNames(), (std::vector<std::string>{"Escort Mode", "Environtment 2"}));
  EXPECT_EQ(drive.Spawners(), 1);
  EXPECT_GE(drive.TrafficCount(), 40);

  drive.Teleport({7800.f, 0.f, -462.f}, {1, 0, 0});
  drive.Swap(3, 2);
  drive.Teleport({8700.f, 0.f, -398.f}, {1, 0, 0});
  drive.Frames(180);
  EXPECT_EQ(drive.world.LoadedSceneNames(), (std::vector<std::string>{"Escort Mode", "Environtment 3"}));
  EXPECT_EQ(drive.Spawners(), 1);
  EXPECT_GE(drive.TrafficCount(), 45);
  EXPECT_EQ(drive.world.FindObjectsOfType<traffic::TrafficRoadNetwork>().size(), 1u);
}

TEST(EnvironmentScenes, SceneHasTheRootsTriggersAndMarkersTheGameLooksFor) {
  Drive drive;
  drive.Wait(drive.world.LoadSceneAsync(EnvironmentSceneName(1), engine::LoadSceneMode::Additive));
  engine::GameObject* root = drive.world.Find("Environtment 1");
  ASSERT_NE(root, nullptr);
  int roadTriggers = 0, gates = 0;
  for (flow::TriggerLoadScene* swap : root->GetComponentsInChildren<flow::TriggerLoadScene>(true))
    roadTriggers += swap->loadIndex == 2;
  for (TollGateArms* gate : root->GetComponentsInChildren<TollGateArms>(true)) {
    ++gates;
    EXPECT_EQ(gate->arms.size(), 2u);
    // Each arm is its own object hinged at its pivot, so the gate can swing it.
    for (const engine::Ref<engine::GameObject>& ref : gate->arms) {
      engine::GameObject* arm = ref.Get();
      ASSERT_NE(arm, nullptr);
      EXPECT_LT(glm::distance(arm->GetTransform().Position(), gate->GetGameObject().GetTransform().Position()), 12.f);
      const auto& vertices = arm->GetComponent<engine::MeshFilter>()->SharedMesh()->Vertices();
      for (const glm::vec3& v : vertices) EXPECT_LT(glm::length(v), 4.f);
    }
  }
  for (const char* name : {"Roads", "Buildings", "Billboards", "SideObjects", "Trees", "Terrain", "Triggers",
                           "TrafficManager", "Markers", "Colliders"})
    EXPECT_NE(root->GetTransform().Find(name), nullptr) << name;
  EXPECT_EQ(roadTriggers, 2);
  EXPECT_EQ(gates, 2);
  EXPECT_EQ(drive.world.FindObjectsWithTag("PayingTol").size(), 4u);
  std::vector<engine::Ref<engine::GameObject>> lamps;
  for (engine::GameObject* light : drive.world.FindObjectsWithTag(world::kCityLightTag)) lamps.emplace_back(light);
  EXPECT_GT(lamps.size(), 10u);
  EXPECT_NE(root->GetTransform().Find("Markers/StartPoint 0"), nullptr);
  EXPECT_NE(root->GetTransform().Find("Markers/EscortMarkers 0 0"), nullptr);
  // By day the city lights are off, one frame after waking.
  drive.Frames(2);
  for (auto& lamp : lamps) {
    ASSERT_TRUE(lamp);
    EXPECT_FALSE(lamp->ActiveSelf());
  }
}

// Jakarta with the environment manager batching its buildings and roads itself: at night only
// the window meshes take the lit-window material; the roofs and everything else keep theirs.
TEST(EnvironmentScenes, NightLightsOnlyTheWindowsOfBatchedBuildings) {
  Drive drive;
  drive.SetTraffic(0);
  SetManagerBatching(true);
  struct Reset {
    ~Reset() { SetManagerBatching(false); }
  } reset;
  drive.Wait(drive.world.LoadSceneAsync(EnvironmentSceneName(1), engine::LoadSceneMode::Additive));
  drive.Frames(2);
  world::EnvirontmentManager* manager = world::EnvirontmentManager::Instance();
  ASSERT_NE(manager, nullptr);
  ASSERT_TRUE(manager->isBatchingBuilding);
  engine::GameObject* buildings = manager->buildingTrans.Get();
  ASSERT_NE(buildings, nullptr);
  const render::MaterialPtr day = MapMaterial("Building"), night = BuildingNightMaterial(), roof = MapMaterial("Roof");
  for (bool isNight : {true, false}) {
    SCOPED_TRACE(isNight ? "night" : "day");
    manager->LightUpCities(isNight);
    std::map<std::string, int> drawnBy;  // material name -> batched meshes drawing with it
    int holders = 0;
    buildings->VisitHierarchy(true, [&](const engine::GameObject& go) {
      for (engine::MeshRenderer* r : go.GetComponents<engine::MeshRenderer>()) {
        if (!r->Enabled() || r->IsStaticBatched()) continue;
        holders += r->IsCombinedHolder();
        for (const render::MaterialPtr& m : r->SharedMaterials()) ++drawnBy[m ? m->Name() : "none"];
      }
      return true;
    });
    EXPECT_GT(holders, 4);  // the buildings were batched here
    EXPECT_GT(drawnBy[roof->Name()], 0);
    EXPECT_GT(drawnBy[(isNight ? night : day)->Name()], 0);
    EXPECT_EQ(drawnBy[(isNight ? day : night)->Name()], 0);
  }
}

// A car cannot drive into a footbridge's stairs or a flyover's ramps and piers through thin air:
// a ray at bumper height toward each of them meets a collider where the structure is drawn, and
// the lanes under the decks stay open.
TEST(EnvironmentScenes, FootbridgesAndFlyoversStopACarWhereTheyAreDrawn) {
  Drive drive;
  drive.SetTraffic(0);
  engine::PhysicsSystem physics{drive.world};
  drive.Wait(drive.world.LoadSceneAsync(EnvironmentSceneName(1), engine::LoadSceneMode::Additive));
  drive.Frames(2);
  auto loaded = LoadMapFile(MapFilePath(1));
  ASSERT_TRUE(loaded);
  RoadLayout layout;
  ASSERT_TRUE(BuildRoadLayout(*loaded.map, layout, nullptr));
  int footbridges = 0, flyovers = 0;
  auto hitWithin = [](glm::vec3 origin, glm::vec3 dir, float expected, const std::string& what) {
    engine::RaycastHit hit;
    ASSERT_TRUE(engine::Physics::Raycast(origin, dir, hit, expected + 10.f)) << what << ": nothing solid";
    EXPECT_NEAR(glm::distance(hit.point, origin), expected, 0.6f) << what;
  };
  for (const LayoutCrossing& c : layout.crossings) {
    SCOPED_TRACE(c.id);
    const glm::vec3 across = RightOf(c.along), up(0.f, 1.f, 0.f);
    if (!c.flyover) {
      ++footbridges;
      const float run = FootbridgeStairRun(c), half = c.width * 0.5f, e = c.halfWidth + 2.6f;
      for (float side : {-1.f, 1.f}) {
        const glm::vec3 dir = c.along * side;
        const glm::vec3 line = c.centre + across * (side * e) + up * 0.8f;
        // Walking up to the foot of the stairs along the pavement.
        hitWithin(line + dir * (half + run + 4.f), -dir, 4.f, "toward the foot of the stairs");
        // Swerving off the road into the middle of the flight.
        const glm::vec3 lane = c.centre + across * (side * (c.halfWidth - 1.f)) + dir * (half + run * 0.5f) + up * 0.8f;
        hitWithin(lane, across * side, 1.f + 2.6f - 0.9f, "from the road into the flight");
      }
    } else {
      ++flyovers;
      const float end = c.length * 0.5f;
      for (float side : {-1.f, 1.f}) {
        const glm::vec3 out = across * side;
        glm::vec3 beyond = c.centre + out * (end + 6.f);
        engine::RaycastHit ground;
        ASSERT_TRUE(engine::Physics::Raycast(beyond + up * 50.f, -up, ground, 100.f));
        hitWithin(ground.point + up * 0.8f, -out, 6.f, "toward the end wall of a ramp");
        // Alongside the walled part of the ramp, toward its side.
        glm::vec3 beside = c.centre + out * (end - 6.f) + c.along * (c.width * 0.5f + 5.f);
        ASSERT_TRUE(engine::Physics::Raycast(beside + up * 50.f, -up, ground, 100.f));
        hitWithin(ground.point + up * 0.8f, -c.along, 5.f, "toward the side of a ramp");
      }
      // Under the deck every lane is clear for a good way either side.
      for (float offset : {c.median * 0.5f + 1.75f, c.halfWidth - 1.75f, -(c.median * 0.5f + 1.75f)}) {
        glm::vec3 from = c.centre + across * offset - c.along * 40.f + up * 1.2f;
        EXPECT_FALSE(engine::Physics::Raycast(from, c.along, 80.f))
            << "a lane under the flyover is blocked at " << offset;
      }
    }
  }
  EXPECT_GE(footbridges, 3);
  EXPECT_GE(flyovers, 1);
}

TEST(EnvironmentScenes, BrokenMapFileGivesAnEmptySceneAndOneLine) {
  Drive drive;
  std::vector<std::string> lines;
  engine::SetDiagnosticSink([&](std::string_view l) { lines.emplace_back(l); });
  setenv("PATROLI_ASSETS", "/nonexistent", 1);
  drive.Wait(drive.world.LoadSceneAsync(EnvironmentSceneName(2), engine::LoadSceneMode::Additive));
  unsetenv("PATROLI_ASSETS");
  engine::SetDiagnosticSink({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("/nonexistent/maps/environtment2.json: cannot open the map file"), std::string::npos)
      << lines[0];
  EXPECT_EQ(drive.Spawners(), 0);
}

}  // namespace
}  // namespace content::maps

#include "content/maps/scene/SignText.h"

namespace content::maps {
namespace {

TEST(SignText, PaintsTheWordsOnTheBoardColour) {
  const glm::vec4 green(0.02f, 0.2f, 0.05f, 1.f), white(1.f);
  render::TexturePtr tex = RenderSignTexture("Gerbang Tol", green, white, 4.f);
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->Height(), 64);
  EXPECT_EQ(tex->Width(), 256);
  int ink = 0, board = 0;
  for (const render::Color32& c : tex->Pixels()) {
    ink += c.r > 200 && c.g > 200 && c.b > 200;
    board += c.g > c.r + 40 && c.r < 80;
  }
  EXPECT_GT(ink, 200);     // the letters are there
  EXPECT_GT(board, 8000);  // most of the board is its colour
  render::TexturePtr blank = RenderSignTexture("", green, white, 2.f);
  for (const render::Color32& c : blank->Pixels()) ASSERT_LT(c.r, 200);
}

}  // namespace
}  // namespace content::maps
