/*
 * Turns an environment's map file into scene objects. Generate does the heavy work, on a worker
 * thread where that is switched on, and fills a shared Generated. The BuildEnvironment coroutine
 * polls its progress, then creates the objects from the results, yielding a load fraction between
 * batches so that frames can run. The root stays inactive while meshes, colliders, triggers,
 * traffic and markers are hung under it, and is activated in the last step. Meshes are moved out
 * of the job as they are used, so the stages work once and in this order.
 */
#include "content/maps/scene/EnvironmentScenes.h"

#include "content/maps/MapLoader.h"
#include "content/maps/RoadLayout.h"
#include "content/maps/scene/AIRouteObjects.h"
#include "content/maps/scene/MapMaterials.h"
#include "content/maps/scene/SignText.h"
#include "content/maps/scene/TrafficCarModels.h"
#include "content/maps/scene/TrafficSignalHead.h"
#include "engine/Diagnostics.h"
#include "engine/Scene.h"
#include "engine/physics/Colliders.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "flow/SceneManagement.h"
#include "flow/TriggerLoadScene.h"
#include "traffic/components/TrafficRoadNetwork.h"
#include "ui/TriggerTolPlang.h"
#include "world/city/EnvirontmentManager.h"

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include <atomic>
#include <future>
#include <map>
#include <memory>

namespace content::maps {
namespace {

// Atomic like the worker switch below; BuildEnvironment reads it only when it sets up the manager,
// near the end of a load.
std::atomic<bool> g_managerBatching{false};

std::atomic<bool> g_useWorker{
#ifdef __EMSCRIPTEN__
    false
#else
    true
#endif
};

// What the worker thread produces for one environment.
struct Generated {
  // Non-empty means generation failed. Like the other plain fields it has no lock, so the building
  // side reads it only after Generate has finished.
  std::string error;
  MapData map;
  // Taken out of layout.network once the geometry is done; from then on use this, as the layout's
  // own network has been moved from.
  std::shared_ptr<traffic::LaneNetwork> network;
  RoadLayout layout;
  EnvironmentGeometry geometry;
  // The one field read while the worker is still writing, hence atomic. BuildEnvironment halves
  // it, so generation fills the first half of the load bar.
  std::atomic<float> progress{0.f};
};

// Fills out in three dependent steps: map, layout from map, geometry from both. A failure in
// either of the first two leaves a message in out.error and returns early, with network still
// null.
void Generate(int environment, Generated& out) {
  MapLoadResult loaded = LoadMapFile(MapFilePath(environment));
  if (!loaded) {
    out.error = loaded.error;
    return;
  }
  out.map = std::move(*loaded.map);
  if (!BuildRoadLayout(out.map, out.layout, &out.error)) return;
  GenerateEnvironment(out.map, out.layout, out.geometry, [&](float f) { out.progress = f; });
  // Must come after GenerateEnvironment, which is given the whole layout. The rest of the layout
  // stays usable: the toll booths are read later.
  out.network = std::make_shared<traffic::LaneNetwork>(std::move(out.layout.network));
}

// Consumes the mesh data: the vertex arrays are moved out, so a caller must not use data
// afterwards.
render::MeshPtr ToMesh(MeshData&& data, const std::string& name) {
  auto mesh = std::make_shared<render::Mesh>(name);
  mesh->SetVertices(std::move(data.positions));
  mesh->SetNormals(std::move(data.normals));
  mesh->SetUVs(std::move(data.uvs));
  mesh->SetColors(std::move(data.colors));
  mesh->SetTriangles(data.indices);
  return mesh;
}

// How far each kind of thing is drawn: the fog hides the rest, the triangles are saved.
float CullDistance(Layer layer, const std::string& material) {
  switch (layer) {
    case Layer::Tree: return material == "Tea" ? 220.f : 420.f;
    case Layer::SideObject: return material == "Props" ? 180.f : (material == "Metal" ? 320.f : 600.f);
    case Layer::CityLight: return 380.f;
    case Layer::Roof: return 520.f;
    case Layer::Billboard: return 500.f;
    case Layer::Building: return 800.f;
    case Layer::Road: return material == "Marking" ? 260.f : 900.f;
    case Layer::Terrain: return 0.f;
  }
  return 0.f;
}

glm::quat Yaw(float radians) { return glm::angleAxis(radians, glm::vec3(0, 1, 0)); }

engine::GameObject& Child(engine::World& world, const std::string& name, engine::GameObject& parent) {
  return world.CreateObject(name, &parent.GetTransform());
}

// An object with a trigger box, placed and turned as the volume says. The volume stores half
// extents while the collider takes full size, hence the doubling.
engine::GameObject& TriggerObject(engine::World& world, const TriggerVolume& v, engine::GameObject& parent) {
  engine::GameObject& go = Child(world, v.name, parent);
  go.SetTag(v.tag);
  go.GetTransform().SetPositionAndRotation(v.centre, Yaw(v.yaw));
  auto& box = go.AddComponent<engine::BoxCollider>();
  box.SetSize(v.halfExtents * 2.f);
  box.SetIsTrigger(true);
  return go;
}

// A coroutine whose yielded values are the load fraction: up to 0.5 generation, 0.5 to 0.8 meshes,
// 0.8 to 0.85 ground colliders, then 0.86 and 0.9. References to world objects are kept across the
// yields, so these objects must live until the build ends.
engine::SceneBuild BuildEnvironment(int environment) {
  engine::World& world = engine::World::Instance();
  auto job = std::make_shared<Generated>();
  if (g_useWorker) {
    // The lambda holds its own share of the job, so the data outlives either side. A future from
    // std::async also waits in its destructor, so dropping a half-done load blocks until the
    // worker ends.
    std::future<void> done = std::async(std::launch::async, [environment, job] { Generate(environment, *job); });
    while (!engine::WorkerReady(done)) co_yield 0.5f * job->progress;
    // Returns at once here, as the worker is ready, but rethrows anything Generate threw.
    done.get();
  } else {
    // Runs to the end within a single step, so no progress between 0 and 0.5 is seen on this path.
    Generate(environment, *job);
  }
  co_yield 0.5f;

  engine::GameObject& root = world.CreateObject(EnvironmentSceneName(environment));
  if (!job->error.empty()) {
    // A broken map gives an empty environment and one clear line, never a crash.
    engine::Warn("{}", job->error);
    co_return;
  }
  root.SetActive(false);  // wakes once everything is in place
  EnvironmentGeometry& geo = job->geometry;
  std::map<Layer, engine::GameObject*> roots;
  const std::pair<Layer, const char*> layerNames[] = {
      {Layer::Road, "Roads"},           {Layer::Building, "Buildings"},     {Layer::Roof, "Roofs"},
      {Layer::Billboard, "Billboards"}, {Layer::SideObject, "SideObjects"}, {Layer::Tree, "Trees"},
      {Layer::Terrain, "Terrain"}};
  for (auto& [layer, name] : layerNames) roots[layer] = &Child(world, name, root);
  // City lights have no root of their own. Without this alias the lookup by chunk layer below
  // would insert a null pointer and dereference it.
  roots[Layer::CityLight] = roots[Layer::SideObject];
  // Roofs sit below the buildings root but are tagged, so the day/night swap leaves them alone.
  roots[Layer::Roof]->GetTransform().SetParent(&roots[Layer::Building]->GetTransform(), false);
  roots[Layer::Roof]->SetTag("Roof");

  // Barrier arm objects by full chunk name, collected in the mesh loop and handed to their gates
  // once the triggers are made. One name can have several objects, hence the vector.
  std::map<std::string, std::vector<engine::GameObject*>> arms;
  const size_t total = geo.chunks.size();
  for (size_t i = 0; i < total; ++i) {
    Chunk& chunk = geo.chunks[i];
    engine::GameObject& go = Child(world, chunk.name, *roots[chunk.layer]);
    // A chunk with an origin or yaw has its mesh relative to that pivot; the others keep the
    // identity transform.
    if (chunk.origin != glm::vec3(0.f) || chunk.yaw != 0.f)
      go.GetTransform().SetPositionAndRotation(chunk.origin, Yaw(chunk.yaw));
    if (chunk.layer == Layer::CityLight) go.SetTag(world::kCityLightTag);
    if (chunk.layer == Layer::Roof) go.SetTag("Roof");
    // Terrain and road meshes share layer 8 with the ground colliders made further down; change
    // both together.
    go.SetLayer(chunk.layer == Layer::Terrain || chunk.layer == Layer::Road ? 8 : 0);
    render::MeshPtr mesh = ToMesh(std::move(chunk.mesh), chunk.name);
    go.AddComponent<engine::MeshFilter>().SetSharedMesh(mesh);
    auto& renderer = go.AddComponent<engine::MeshRenderer>();
    renderer.SetSharedMaterial(MapMaterial(chunk.material));
    // Set before the detail levels, because the far mesh below uses this distance as its end.
    renderer.cullDistance = CullDistance(chunk.layer, chunk.material);
    if (chunk.hasFar) {
      // Near: the full mesh; far: the cheaper one (possibly nothing) up to the cull distance.
      std::vector<engine::MeshRenderer::Lod> lods{{mesh, chunk.farFrom}};
      if (!chunk.farMesh.Empty())
        lods.push_back({ToMesh(std::move(chunk.farMesh), chunk.name + " far"), renderer.cullDistance});
      renderer.SetLods(std::move(lods));
    }
    if (chunk.layer == Layer::Road || chunk.layer == Layer::Terrain || chunk.layer == Layer::CityLight)
      renderer.shadowCasting = engine::ShadowCasting::Off;
    // Keeps a plain pointer to each arm; the toll gate branch below looks them up by name.
    if (chunk.name.rfind("Plang ", 0) == 0) arms[chunk.name].push_back(&go);
    // Pauses every 24 chunks, starting with the first. With 240 chunks, i = 120 yields 0.5 + 0.3 *
    // 120 / 240 = 0.65.
    if (i % 24 == 0) co_yield 0.5f + 0.3f * static_cast<float>(i) / static_cast<float>(std::max<size_t>(total, 1));
  }

  // Boards with words: each has its own small texture, drawn unlit so it reads by night too.
  for (const SignBoard& sign : geo.signs) {
    engine::GameObject& go = Child(world, "Sign " + sign.text, *roots[Layer::SideObject]);
    go.GetTransform().SetPositionAndRotation(sign.centre, Yaw(sign.yaw));
    MeshData quad;
    const float w = sign.width * 0.5f, h = sign.height * 0.5f;
    // The face looks along local +z; for someone reading it, local +x is to the right.
    quad.AddQuad({-w, -h, 0.f}, {w, -h, 0.f}, {w, h, 0.f}, {-w, h, 0.f}, glm::vec4(1.f), {1, 0}, {0, 1});
    go.AddComponent<engine::MeshFilter>().SetSharedMesh(ToMesh(std::move(quad), go.Name()));
    auto material = std::make_shared<render::Material>("Unlit/Texture", go.Name());
    // The texture gets the board's width to height ratio, so a 6 by 2 m board asks for 3 and its
    // letters are not stretched.
    material->SetMainTexture(RenderSignTexture(sign.text, sign.background, sign.textColour, sign.width / sign.height));
    auto& renderer = go.AddComponent<engine::MeshRenderer>();
    renderer.SetSharedMaterial(material);
    renderer.cullDistance = 300.f;
    renderer.shadowCasting = engine::ShadowCasting::Off;
  }

  // Ground and building colliders, one static triangle mesh per tile.
  engine::GameObject& colliders = Child(world, "Colliders", root);
  for (size_t i = 0; i < geo.groundColliders.size(); ++i) {
    auto data = std::make_shared<physics::TriangleMeshData>();
    data->vertices = std::move(geo.groundColliders[i].positions);
    data->indices = std::move(geo.groundColliders[i].indices);
    engine::GameObject& go = Child(world, fmt::format("Ground {}", i), colliders);
    go.SetLayer(8);
    go.AddComponent<engine::MeshCollider>().SetMesh(data);
    if (i % 16 == 0)
      co_yield 0.8f +
          0.05f * static_cast<float>(i) / static_cast<float>(std::max<size_t>(geo.groundColliders.size(), 1));
  }
  {
    // Merges the solid boxes into one mesh per tile, keyed by the tile that holds the box centre.
    // A box across a tile edge goes whole into its centre's tile, so nothing is split or added
    // twice.
    std::map<std::pair<int, int>, std::shared_ptr<physics::TriangleMeshData>> solid;
    for (const ColliderBox& b : geo.boxes) {
      // Floor, not a bare cast, keeps tiles even around zero: a centre just below 0 falls in tile
      // -1, where truncation would put it in tile 0.
      auto key = std::make_pair(static_cast<int>(std::floor(b.centre.x / kTileSize)),
                                static_cast<int>(std::floor(b.centre.z / kTileSize)));
      auto& data = solid[key];
      if (!data) data = std::make_shared<physics::TriangleMeshData>();
      MeshData box;
      // AddBox takes the centre of the base, so the box centre is lowered by half the height:
      // centre y 3 with half height 2 gives a base at 1 and a height of 4.
      box.AddBox(b.centre - glm::vec3(0, b.halfExtents.y, 0), b.halfExtents * 2.f, b.yaw, glm::vec4(1.f));
      // Taken before the vertices are appended, since box indices start at 0. If the tile already
      // holds 24 vertices, the new box's index 0 becomes 24.
      uint32_t base = static_cast<uint32_t>(data->vertices.size());
      data->vertices.insert(data->vertices.end(), box.positions.begin(), box.positions.end());
      for (uint32_t idx : box.indices) data->indices.push_back(base + idx);
    }
    for (auto& [key, data] : solid) {
      engine::GameObject& go = Child(world, fmt::format("Solid {} {}", key.first, key.second), colliders);
      go.AddComponent<engine::MeshCollider>().SetMesh(data);
    }
  }
  co_yield 0.86f;

  // Trigger volumes and the components others attach to them.
  engine::GameObject& triggers = Child(world, "Triggers", root);
  for (const TriggerVolume& v : geo.triggers) {
    engine::GameObject& go = TriggerObject(world, v, triggers);
    if (v.kind == "RoadTrigger") {
      auto& swap = go.AddComponent<flow::TriggerLoadScene>();
      swap.loadIndex = v.loadIndex;
      swap.unloadIndex = v.unloadIndex;
    }
    // Gives the gate its arms and paying lanes. Both components get the same arm list, and the
    // arms must already exist, so this follows the mesh loop.
    if (v.kind == "TollGate") {
      auto& gateArms = go.AddComponent<TollGateArms>();
      // An arm belongs to this gate if its name is "Plang ", the gate name, a space and at most
      // two more characters. For "Gate A" the limit is 15, which "Plang Gate A 12" just meets,
      // while "Plang Gate A West 1" is too long and is left to its own gate.
      for (auto& [name, objects] : arms)
        if (name.rfind("Plang " + v.name + " ", 0) == 0 && name.size() <= v.name.size() + 9)
          for (engine::GameObject* arm : objects) gateArms.arms.emplace_back(arm);
      auto& gate = go.AddComponent<ui::TriggerTolPlang>();
      gate.plangArms = gateArms.arms;
      // A plain pointer that does not keep the network alive; the traffic component below is given
      // the shared pointer.
      gate.network = job->network.get();
      // Lanes come from the layout's booths, limited to this gate and to booths that take payment.
      for (const LayoutTollBooth& booth : job->layout.tollBooths)
        if (booth.gate == v.gate && booth.paying) gate.payingLanes.push_back(booth.lane);
    }
  }

  // Traffic: the lane network and the signal heads that show its lights.
  engine::GameObject& trafficObject = Child(world, "TrafficManager", root);
  auto& network = trafficObject.AddComponent<traffic::TrafficRoadNetwork>();
  network.network = job->network;
  engine::GameObject& lights = Child(world, "TrafficLights", root);
  for (const SignalHead& head : geo.signalHeads) {
    engine::GameObject& go =
        Child(world, fmt::format("TrafficLight {} {}", head.signalJunction, head.approach), lights);
    go.GetTransform().SetPositionAndRotation(head.position, Yaw(head.yaw));
    // The junction and approach are set before BuildLamps is called, so the head is identified by
    // then.
    auto& signal = go.AddComponent<TrafficSignalHead>();
    signal.signalJunction = head.signalJunction;
    signal.approach = head.approach;
    signal.BuildLamps();
  }

  // Where drives start and the escort markers of each route and track.
  engine::GameObject& markers = Child(world, "Markers", root);
  // The map's heading is in degrees, converted here for Yaw.
  for (const MapStartPoint& s : job->map.startPoints) {
    engine::GameObject& go = Child(world, fmt::format("StartPoint {}", s.route), markers);
    go.GetTransform().SetPositionAndRotation(s.position, Yaw(glm::radians(s.heading)));
  }
  for (const MapMarkerChain& chain : job->map.markerChains) {
    engine::GameObject& c = Child(world, fmt::format("EscortMarkers {} {}", chain.route, chain.track), markers);
    for (size_t i = 0; i < chain.markers.size(); ++i) {
      // The role follows from the place in the chain alone: three markers give "Start 0",
      // "Checkpoint 1" and "End 2", and a lone marker is "Start 0".
      const char* role = i == 0 ? "Start" : (i + 1 == chain.markers.size() ? "End" : "Checkpoint");
      Child(world, fmt::format("{} {}", role, i), c).GetTransform().SetPosition(chain.markers[i]);
    }
  }

  BuildAIRouteObjects(world, job->map, root);

  // Added while the root is still inactive, so the transforms, materials and network below are
  // filled in before it wakes.
  auto& manager = root.AddComponent<world::EnvirontmentManager>();
  // The generator already merged every tile into one mesh per material (and keeps its far
  // meshes, which a static batch would lose), so the manager's own batching is off by default.
  manager.isBatchingBuilding = g_managerBatching;
  manager.isBatchingRoad = g_managerBatching;
  manager.buildingTrans = roots[Layer::Building];
  manager.roadTrans = roots[Layer::Road];
  manager.billboardTrans = roots[Layer::Billboard];
  manager.sideObjectTrans = roots[Layer::SideObject];
  // Day then night for buildings, then the same for billboards; keep the order. MapMaterial
  // returns cached instances, so the day entries are the very objects the renderers above share.
  manager.buildingMats = {MapMaterial("Building"), BuildingNightMaterial(), MapMaterial("Billboard"),
                          BillboardNightMaterial()};
  manager.tsMainManager = &network;
  // Yields once more so that waking the whole tree falls in a step of its own.
  co_yield 0.9f;
  root.SetActive(true);
}

}  // namespace

std::string EnvironmentSceneName(int environment) {
  return fmt::format("{}{}", flow::kEnvirontmentPrefix, environment);
}

// Read at the start of a build, so a load already generating keeps the way it began.
void SetUseWorkerThread(bool use) { g_useWorker = use; }

void SetManagerBatching(bool batch) { g_managerBatching = batch; }

// The traffic car templates are registered first, then one builder per environment, numbered from
// 1. Each builder captures its number by value and starts a fresh coroutine, so an environment can
// be loaded again.
void RegisterEnvironmentScenes(engine::World& world) {
  RegisterTrafficCarTemplates(world);
  for (int n = 1; n <= kEnvironmentCount; ++n)
    world.RegisterSceneBuilder(EnvironmentSceneName(n), engine::SceneBuilder([n] { return BuildEnvironment(n); }));
}

}  // namespace content::maps
