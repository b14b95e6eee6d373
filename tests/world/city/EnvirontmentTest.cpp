/*
 * Checks how a city environment is collected, batched and switched between day and night, and how
 * flat texture coordinates are projected onto meshes. The scenes are built under an inactive root
 * and activated last, because activation wakes the components and they must find their fields and
 * children in place by then. The environment manager then collects walls, billboards and lights
 * and passes its road network to the drive's manager, and LightUpCities changes what it collected.
 * Two pieces of state reach beyond a single object: the Instance pointers of the manager and the
 * batching, and the preference store, which City installs and removes.
 */
#include "world/city/EnvirontmentBatching.h"
#include "world/city/EnvirontmentManager.h"
#include "world/city/PlanarUVMap.h"

#include "drive/GameManager.h"
#include "engine/World.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "flow/Prefs.h"
#include "flow/SceneManagement.h"
#include "platform/Preferences.h"
#include "traffic/components/TrafficSpawner.h"
#include "world/sky/DayNightCycles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace world {
namespace {

// A flat rectangle from x0 to x1 and from z = -1 to 1. Tests rely on the vertex order: 0 is (x0,
// -1), 1 is (x1, -1) and 2 is (x1, 1), so the x of vertex 0 also tells one mesh from another.
render::MeshPtr QuadMesh(float x0, float x1) {
  auto mesh = std::make_shared<render::Mesh>("quad");
  mesh->SetVertices({{x0, 0, -1}, {x1, 0, -1}, {x1, 0, 1}, {x0, 0, 1}});
  std::vector<uint32_t> idx{0, 1, 2, 0, 2, 3};
  mesh->SetTriangles(idx);
  return mesh;
}

// Gives the new object no material, so a test either sets one or expects the manager to. The world
// owns the object; the reference is valid until it is destroyed there.
engine::GameObject& Renderable(engine::World& w, const char* name, engine::GameObject& parent, float x) {
  engine::GameObject& go = w.CreateObject(name, &parent.GetTransform());
  go.AddComponent<engine::MeshFilter>().SetSharedMesh(QuadMesh(x, x + 2.f));
  go.AddComponent<engine::MeshRenderer>();
  return go;
}

// An environment scene in a drive: the drive's manager (with a traffic spawner template) is live
// when the environment wakes, and so is the sky clock when `skyTime` is given (seconds).
struct City {
  // Handed out by pointer as the global store, so it must outlive its use there; the destructor
  // withdraws it before the members go.
  platform::Preferences prefs;
  engine::World world;
  // Slots by use: 0 building by day, 1 building by night, 2 billboard by day, 3 billboard by
  // night.
  std::array<render::MaterialPtr, 4> mats;
  engine::Ref<EnvirontmentManager> manager;
  engine::Ref<drive::GameManager> drive;
  engine::Ref<engine::GameObject> lamp, carLamp, roofObject;
  engine::Ref<engine::MeshRenderer> wall, board;
  // The order matters: the drive's manager and the optional sky are live before the environment
  // root is activated, so that it finds both when it wakes.
  explicit City(bool withLights, std::optional<float> skyTime = std::nullopt) {
    flow::Prefs::UseStore(&prefs);
    for (int i = 0; i < 4; ++i)
      mats[static_cast<size_t>(i)] = std::make_shared<render::Material>("Standard", "m" + std::to_string(i));
    world.RegisterTemplate("Spawner", [](engine::GameObject& root) {
      root.SetActive(false);
      root.AddComponent<traffic::TrafficSpawner>();
    });
    engine::GameObject& holder = world.CreateObject("GameManager");
    // Kept inactive until spawnerObj is set, because the manager would otherwise wake without a
    // template name.
    holder.SetActive(false);
    auto& gm = holder.AddComponent<drive::GameManager>();
    gm.spawnerObj = "Spawner";
    drive = &gm;
    holder.SetActive(true);
    if (skyTime) {
      auto& sky = world.CreateObject("DayNightCycles").AddComponent<DayNightCycles>();
      // Stops the clock, so the time set below does not drift while frames run.
      sky.daySpeed = 0;
      sky.SetTimeImmediate(*skyTime);
    }
    engine::GameObject& root = world.CreateObject("Environtment 1");
    root.SetActive(false);
    engine::GameObject& buildings = world.CreateObject("Buildings", &root.GetTransform());
    engine::GameObject& billboards = world.CreateObject("Billboards", &root.GetTransform());
    engine::GameObject& side = world.CreateObject("SideObjects", &root.GetTransform());
    engine::GameObject& roads = world.CreateObject("Roads", &root.GetTransform());
    wall = Renderable(world, "Buildings 0 0", buildings, 0.f).GetComponent<engine::MeshRenderer>();
    engine::GameObject& roof = Renderable(world, "Roofs 0 0", buildings, 0.f);
    // The tag keeps this renderer out of the list of walls that change between day and night.
    roof.SetTag("Roof");
    roofObject = &roof;
    board = Renderable(world, "Billboard 0 0", billboards, 5.f).GetComponent<engine::MeshRenderer>();
    if (withLights) {
      engine::GameObject& l = world.CreateObject("CityLight 0 0", &side.GetTransform());
      l.SetTag(kCityLightTag);
      lamp = &l;
      engine::GameObject& c = world.CreateObject("Headlamp", &side.GetTransform());
      c.SetTag(kCarLightTag);
      c.SetActive(false);  // inactive ones are collected too
      carLamp = &c;
    }
    engine::GameObject& net = world.CreateObject("TrafficManager", &root.GetTransform());
    auto& m = root.AddComponent<EnvirontmentManager>();
    m.buildingTrans = &buildings;
    m.billboardTrans = &billboards;
    m.sideObjectTrans = &side;
    m.roadTrans = &roads;
    m.buildingMats = mats;
    m.tsMainManager = &net.AddComponent<traffic::TrafficRoadNetwork>();
    // Batching would merge the walls into new holders, and the tests on City look at the original
    // renderers.
    m.isBatchingBuilding = false;
    m.isBatchingRoad = false;
    manager = &m;
    // Wakes the manager, now that its fields and children are complete.
    root.SetActive(true);
  }
  // The store is a global pointer to a member of this object and would dangle in the next test if
  // it stayed set.
  ~City() { flow::Prefs::UseStore(nullptr); }
  // The drive's manager took this environment's traffic manager for its spawner.
  bool TrafficHanded() const {
    // Yields null when the drive or its spawner is gone, so the check answers false and does not
    // crash.
    const traffic::TrafficSpawner* spawner = drive ? drive->tsTrafficSpawner.Get() : nullptr;
    return spawner && spawner->roadNetwork.Get() == manager->tsMainManager.Get();
  }
};

// No sky clock exists here, and the result is the day look. Collection is complete right after
// construction, while the materials and lights are checked after two frames because the look is
// applied later than waking.
TEST(EnvirontmentManager, HandsOverTrafficAndTakesTheDayLookOneFrameLater) {
  City city(true);
  EXPECT_EQ(EnvirontmentManager::Instance(), city.manager.Get());
  EXPECT_TRUE(city.TrafficHanded());
  EXPECT_EQ(city.manager->buildingRends.size(), 1u);  // the roof is tagged and keeps its look
  EXPECT_EQ(city.manager->cityLights.size(), 1u);
  // The car lamp was created inactive, so a count of 1 shows that inactive objects are collected
  // as well.
  EXPECT_EQ(city.manager->carLights.size(), 1u);
  city.world.Frame(1.f / 60.f);
  city.world.Frame(1.f / 60.f);
  EXPECT_EQ(city.wall->SharedMaterial(), city.mats[0]);
  EXPECT_EQ(city.board->SharedMaterial(), city.mats[2]);
  EXPECT_FALSE(city.lamp->ActiveSelf());
  EXPECT_FALSE(city.carLamp->ActiveSelf());
  // The roof was not collected and must not receive the wall material.
  EXPECT_NE(city.roofObject->GetComponent<engine::MeshRenderer>()->SharedMaterial(), city.mats[0]);
}

// Calls LightUpCities without running a frame: what it needs was collected on activation.
// Switching back by day shows that the swap can be undone.
TEST(EnvirontmentManager, NightSwapsMaterialsAndShowsLights) {
  City city(true);
  city.manager->LightUpCities(true);
  EXPECT_EQ(city.wall->SharedMaterial(), city.mats[1]);
  EXPECT_EQ(city.board->SharedMaterial(), city.mats[3]);
  EXPECT_TRUE(city.lamp->ActiveSelf());
  EXPECT_TRUE(city.carLamp->ActiveSelf());
  city.manager->LightUpCities(false);
  EXPECT_EQ(city.wall->SharedMaterial(), city.mats[0]);
  EXPECT_FALSE(city.lamp->ActiveSelf());
}

// An environment without tagged lights is valid; the empty lists must not keep the materials from
// changing.
TEST(EnvirontmentManager, WithoutLightsOnlyTheMaterialsChange) {
  City city(false);
  EXPECT_TRUE(city.manager->cityLights.empty());
  EXPECT_TRUE(city.manager->carLights.empty());
  city.manager->LightUpCities(true);
  EXPECT_EQ(city.wall->SharedMaterial(), city.mats[1]);
  EXPECT_EQ(city.board->SharedMaterial(), city.mats[3]);
}

TEST(EnvirontmentManager, SkipsALightRemovedAfterCollection) {
  City city(true);
  city.world.DestroyImmediate(*city.lamp);
  city.manager->LightUpCities(true);  // must not touch the removed lamp
  // The car light and the wall still change, so the entry of the destroyed lamp is passed over and
  // does not end the pass.
  EXPECT_TRUE(city.carLamp->ActiveSelf());
  EXPECT_EQ(city.wall->SharedMaterial(), city.mats[1]);
}

// Time 0 is midnight and the clock stands still, so nobody calls LightUpCities here: the manager
// has to ask the sky by itself.
TEST(EnvirontmentManager, NightAtWakeIsTakenFromTheSky) {
  City city(true, 0.f);  // midnight
  city.world.Frame(1.f / 60.f);
  city.world.Frame(1.f / 60.f);
  EXPECT_EQ(city.wall->SharedMaterial(), city.mats[1]);
  EXPECT_TRUE(city.lamp->ActiveSelf());
}

// The manager batching its buildings itself: the batch leaves one untagged "Combined Mesh"
// holder per material below the buildings; at night only the windows' holder changes.
TEST(EnvirontmentManager, NightPaintsOnlyTheWindowsOfBatchedBuildings) {
  engine::World world;
  std::array<render::MaterialPtr, 4> mats;
  for (int i = 0; i < 4; ++i)
    mats[static_cast<size_t>(i)] = std::make_shared<render::Material>("Standard", "m" + std::to_string(i));
  auto roofMat = std::make_shared<render::Material>("Mobile/Diffuse", "Roof");
  auto plainMat = std::make_shared<render::Material>("Mobile/Diffuse", "Concrete");
  engine::GameObject& root = world.CreateObject("Environtment 1");
  root.SetActive(false);
  engine::GameObject& buildings = world.CreateObject("Buildings", &root.GetTransform());
  // Both buildings share one material on purpose, so they must end up in a single holder.
  Renderable(world, "Buildings 0 0", buildings, 0.f).GetComponent<engine::MeshRenderer>()->SetSharedMaterial(mats[0]);
  Renderable(world, "Buildings 1 0", buildings, 4.f).GetComponent<engine::MeshRenderer>()->SetSharedMaterial(mats[0]);
  engine::GameObject& roofs = world.CreateObject("Roofs", &buildings.GetTransform());
  roofs.SetTag("Roof");
  engine::GameObject& roof = Renderable(world, "Roofs 0 0", roofs, 0.f);
  roof.SetTag("Roof");
  roof.GetComponent<engine::MeshRenderer>()->SetSharedMaterial(roofMat);
  // Neither a window wall nor tagged as a roof: it can be told from the windows by its material
  // alone.
  Renderable(world, "Blank wall 0 0", buildings, 8.f).GetComponent<engine::MeshRenderer>()->SetSharedMaterial(plainMat);
  auto& m = root.AddComponent<EnvirontmentManager>();
  m.buildingTrans = &buildings;
  m.buildingMats = mats;
  // The building switch is left at its default, which has to be on for the holders counted below
  // to exist.
  m.isBatchingRoad = false;
  root.SetActive(true);

  // What draws after the batching: the holders (the parts no longer draw themselves).
  auto drawn = [&] {
    std::vector<render::MaterialPtr> out;
    buildings.VisitHierarchy(true, [&](const engine::GameObject& go) {
      for (engine::MeshRenderer* r : go.GetComponents<engine::MeshRenderer>())
        if (r->Enabled() && !r->IsStaticBatched()) out.push_back(r->SharedMaterial());
      return true;
    });
    return out;
  };
  auto count = [](const std::vector<render::MaterialPtr>& v, const render::MaterialPtr& m) {
    return std::count(v.begin(), v.end(), m);
  };
  ASSERT_EQ(drawn().size(), 3u);  // windows, roof, blank wall: one holder each
  // Night comes twice, so the windows must still be found after they have been painted back to
  // day.
  for (bool night : {true, false, true}) {
    m.LightUpCities(night);
    std::vector<render::MaterialPtr> d = drawn();
    // Exactly one holder carries the material of the current time and none the other, while the
    // roof and the blank wall keep theirs.
    EXPECT_EQ(count(d, mats[night ? 1 : 0]), 1) << night;
    EXPECT_EQ(count(d, mats[night ? 0 : 1]), 0) << night;
    EXPECT_EQ(count(d, roofMat), 1) << night;
    EXPECT_EQ(count(d, plainMat), 1) << night;
  }
}

// u is the position across the mesh from 0 to 1 times 16, so x = -5 gives 0 and x = 5 gives 16.
// Flipped it is 1 minus that: 1 and 1 - 16 = -15. v runs once from 0 to 1 along z.
TEST(PlanarUVMap, ProjectsSixteenRepeatsAcrossX) {
  struct Case {
    bool flip;
    float u0, u1;
  };
  for (Case c : {Case{false, 0.f, 16.f}, Case{true, 1.f, -15.f}}) {
    engine::World world;
    engine::GameObject& go = world.CreateObject("Ground");
    go.AddComponent<engine::MeshFilter>().SetSharedMesh(QuadMesh(-5.f, 5.f));
    go.AddComponent<PlanarUVMap>().flipX = c.flip;
    world.Frame(1.f / 60.f);
    const auto& uvs = go.GetComponent<engine::MeshFilter>()->SharedMesh()->UVs();
    ASSERT_EQ(uvs.size(), 4u);
    EXPECT_FLOAT_EQ(uvs[0].x, c.u0);  // x = -5
    EXPECT_FLOAT_EQ(uvs[1].x, c.u1);  // x = +5
    EXPECT_FLOAT_EQ(uvs[0].y, 0.f);   // z = -1
    EXPECT_FLOAT_EQ(uvs[2].y, 1.f);   // z = +1
  }
}

// The vertices coincide, so the extent is zero on both axes. A plain division would give NaN,
// which never equals 0 and would fail the comparisons.
TEST(PlanarUVMap, FlatLineGetsZeroInsteadOfDividingByZero) {
  engine::World world;
  engine::GameObject& go = world.CreateObject("Line");
  auto mesh = std::make_shared<render::Mesh>();
  mesh->SetVertices({{2, 0, 0}, {2, 0, 0}, {2, 0, 0}});
  go.AddComponent<engine::MeshFilter>().SetSharedMesh(mesh);
  go.AddComponent<PlanarUVMap>();
  world.Frame(1.f / 60.f);
  for (const glm::vec2& uv : go.GetComponent<engine::MeshFilter>()->SharedMesh()->UVs()) {
    EXPECT_EQ(uv.x, 0.f);
    EXPECT_EQ(uv.y, 0.f);
  }
}

TEST(EnvirontmentBatching, BatchesOnceThenShowsOnlyInDriveScenes) {
  engine::World world;
  world.RegisterSceneBuilder(std::string(flow::kMainMenuScene), [&world] { world.CreateObject("Menu"); });
  world.RegisterSceneBuilder(std::string(flow::kFreeModeScene), [&world] { world.CreateObject("Drive"); });
  // These references turn empty when their object is destroyed, which is how the test sees that
  // the batching outlives scene changes.
  engine::Ref<EnvirontmentBatching> batching;
  engine::Ref<engine::GameObject> trees, group, tree, panel;
  std::vector<render::MeshPtr> models;
  // Built in the start-up scene, as the game does; it then keeps itself across scene changes.
  world.RegisterSceneBuilder(std::string(flow::kInitializeMenuScene), [&] {
    engine::GameObject& holder = world.CreateObject("EnvirontmentBatching");
    holder.SetActive(false);
    engine::GameObject& t = world.CreateObject("Trees", &holder.GetTransform());
    engine::GameObject& g = world.CreateObject("Group", &t.GetTransform());
    // Starts hidden; the test later expects the batching to have switched it on.
    g.SetActive(false);
    tree = &Renderable(world, "TreeT2 (1)", g, 0.f);
    engine::GameObject& p = world.CreateObject("LoadingPanel");
    auto& b = holder.AddComponent<EnvirontmentBatching>();
    for (int i = 0; i < 6; ++i) {
      engine::GameObject& m = world.CreateObject("Model" + std::to_string(i), &holder.GetTransform());
      // Model i starts at x = i, so the first vertex of a tree's mesh reveals which model it was
      // given.
      models.push_back(QuadMesh(static_cast<float>(i), static_cast<float>(i) + 1.f));
      m.AddComponent<engine::MeshFilter>().SetSharedMesh(models.back());
      b.treeMeshLists.emplace_back(m.GetComponent<engine::MeshFilter>());
    }
    b.treeTrans = &t;
    b.loadingPanel = &p;
    // This scene has trees only, so the other groups are switched off.
    b.isBatchingBuilding = b.isBatchingPoles = b.isBatchingSigns = false;
    holder.SetActive(true);
    batching = &b;
    trees = &t;
    group = &g;
    panel = &p;
  });
  // Scene loads are asynchronous and need several frames before the new scene and the batching's
  // reaction to it can be checked.
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) world.Frame(1.f / 60.f);
  };
  world.LoadSceneAsync(std::string(flow::kInitializeMenuScene));
  frames(3);
  ASSERT_TRUE(batching);
  world.LoadSceneAsync(std::string(flow::kFreeModeScene));
  frames(10);
  ASSERT_TRUE(batching);
  EXPECT_TRUE(batching->isAlreadyBatching);
  EXPECT_TRUE(group->ActiveSelf());
  // "TreeT2" always gets tree model 3.
  EXPECT_EQ(tree->GetComponent<engine::MeshFilter>()->SharedMesh()->Vertices()[0].x, 3.f);

  world.LoadSceneAsync(std::string(flow::kMainMenuScene));
  frames(5);
  ASSERT_TRUE(batching && trees);
  // In the menu the trees are hidden but not destroyed, so the next drive can show them again
  // without batching anew.
  EXPECT_FALSE(trees->ActiveSelf());
  world.LoadSceneAsync(std::string(flow::kFreeModeScene));
  frames(5);
  EXPECT_TRUE(trees->ActiveSelf());
  EXPECT_EQ(EnvirontmentBatching::Instance(), batching.Get());
}

TEST(EnvirontmentBatching, ASecondCopyRemovesItself) {
  engine::World world;
  engine::GameObject& a = world.CreateObject("A");
  a.AddComponent<EnvirontmentBatching>();
  engine::GameObject& second = world.CreateObject("B");
  // The plain reference dangles once the object is removed during the frame, so the check below
  // goes through a Ref, which turns empty.
  engine::Ref<engine::GameObject> b = &second;
  second.AddComponent<EnvirontmentBatching>();
  world.Frame(1.f / 60.f);
  EXPECT_FALSE(b);
  // The first copy stays the instance; the departing second one must not take over or clear that
  // pointer.
  EXPECT_EQ(EnvirontmentBatching::Instance()->GetGameObject().Name(), "A");
}

}  // namespace
}  // namespace world
