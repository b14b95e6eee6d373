// Draws the generated maps through the real GL device and reports what a frame costs: frames
// per second, triangles and draw calls, with a screenshot of each view. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/map_views OUTDIR
// MAP_VIEWS_ONLY=<prefix> draws only some views; MAP_VIEWS_BREAKDOWN=1 adds what the main camera
// sees, in triangles per material.
#include "content/maps/scene/EnvironmentScenes.h"
#include "drive/GameManager.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "flow/Prefs.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "platform/window/Window.h"
#include "render/Frustum.h"
#include "render/gl/GLDevice.h"
#include "traffic/components/TrafficSpawner.h"
#include "world/city/EnvirontmentManager.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// An eye height of exactly 0 is a marker: main then ignores the target and the literal eye, and
// places the camera on the lane nearest to the eye's x and z.
struct View {
  const char* name;
  int environment;
  glm::vec3 eye;
  glm::vec3 target;
  bool night;
};

// Views of one environment stand next to each other because main loads a scene whenever the
// environment number changes from the view before. A view out of its group still draws, but costs
// two more loads.
const View kViews[] = {
    {"jakarta_day_monument", 1, {70.f, 14.f, -150.f}, {0.f, 25.f, 0.f}, false},
    {"jakarta_day_avenue", 1, {-6.f, 3.5f, -520.f}, {-6.f, 3.f, -250.f}, false},
    {"jakarta_ruko_street", 1, {-598.f, 0.f, -420.f}, {0.f, 0.f, 0.f}, false},
    {"jakarta_billboard", 1, {8.f, 7.f, -296.f}, {40.f, 10.f, -300.f}, false},
    {"jakarta_night_dense", 1, {-3.f, 4.f, -420.f}, {0.f, 8.f, -100.f}, true},
    {"jakarta_start_flyover", 1, {6.5f, 3.f, -515.f}, {2.f, 6.f, -380.f}, false},
    {"jakarta_start_night", 1, {6.5f, 3.f, -515.f}, {2.f, 6.f, -380.f}, true},
    {"jakarta_flyover_ramp", 1, {19.f, 2.5f, -398.f}, {125.f, 3.f, -423.f}, false},
    {"jakarta_under_flyover", 1, {-9.f, 2.f, -445.f}, {-2.f, 5.f, -405.f}, false},
    {"jakarta_flyover_senen", 1, {380.f, 3.f, -8.f}, {480.f, 6.f, 0.f}, false},
    {"jakarta_footbridge", 1, {6.5f, 3.f, -850.f}, {3.f, 5.5f, -775.f}, false},
    {"jakarta_footbridge_stairs", 1, {24.f, 3.f, -800.f}, {14.f, 4.f, -775.f}, false},
    {"jakarta_footbridge_night", 1, {6.5f, 3.f, -850.f}, {3.f, 5.5f, -775.f}, true},
    {"highway_toll_gate", 2, {1185.f, 6.f, -565.f}, {1260.f, 3.f, -552.f}, false},
    {"highway_toll_gate_close", 2, {1215.f, 4.f, -562.f}, {1250.f, 8.f, -553.f}, false},
    {"highway_viaduct", 2, {2600.f, 12.f, -700.f}, {3000.f, -10.f, -690.f}, false},
    {"mountain_road", 2, {2300.f, 0.f, 1000.f}, {0.f, 0.f, 0.f}, false},
    {"mountain_village", 2, {2950.f, 0.f, 900.f}, {0.f, 0.f, 0.f}, false},
    {"mountain_tea", 2, {4300.f, 0.f, 1200.f}, {0.f, 0.f, 0.f}, false},
    {"bandung_day", 3, {9203.f, 3.5f, -560.f}, {9203.f, 6.f, -300.f}, false},
    {"bandung_roundabout", 3, {9140.f, 12.f, 250.f}, {9200.f, 8.f, 400.f}, false},
};

// Triangles the main camera sees per material, worked out from the renderers' bounds, cull
// distances and levels of detail the way the frame planner does (shadow pass not included), so
// a change to one kind of geometry can be measured on its own.
std::map<std::string, uint64_t> TrianglesByMaterial(engine::World& world, const engine::Camera& cam, float aspect) {
  std::map<std::string, uint64_t> out;
  const glm::vec3 eye = cam.GetGameObject().GetTransform().Position();
  const glm::mat4 proj = render::ProjectionMatrix(false, cam.fieldOfView, cam.orthographicSize, aspect,
                                                  cam.nearClipPlane, cam.farClipPlane);
  // World points go through the view matrix first and the projection second, so the order of this
  // product matters.
  const render::Frustum frustum(proj * cam.ViewMatrix());
  for (engine::MeshRenderer* r : world.FindObjectsOfType<engine::MeshRenderer>()) {
    const engine::MeshFilter* filter = r->GetGameObject().GetComponent<engine::MeshFilter>();
    // A renderer counts only if it is enabled, active along with its parents, and has both a mesh
    // and a material. The later lines dereference the mesh and material without checking again.
    if (!r->Enabled() || !r->GetGameObject().ActiveInHierarchy() || !filter || !filter->SharedMesh() ||
        !r->SharedMaterial())
      continue;
    const render::Bounds b = r->WorldBounds();
    if (b.IsEmpty() || !frustum.Intersects(b)) continue;
    const float distance = std::sqrt(b.SqrDistance(eye));
    if (distance > cam.farClipPlane) continue;
    const render::Mesh* mesh = filter->SharedMesh().get();
    // Levels are tried in list order and the first whose maxDistance reaches the object wins, so
    // they must run from near to far. With levels ending at 50 and 200, a distance of 120 picks
    // the second, and 250 picks none and counts nothing. The renderer's own cullDistance is
    // consulted only when it has no levels.
    if (!r->Lods().empty()) {
      mesh = nullptr;
      for (const auto& lod : r->Lods())
        if (distance <= lod.maxDistance) {
          mesh = lod.mesh.get();
          break;
        }
    } else if (r->cullDistance > 0.f && distance > r->cullDistance) {
      mesh = nullptr;
    }
    // Renderers whose materials share a name are summed into one entry, which starts at zero on
    // first use.
    if (mesh) out[r->SharedMaterial()->Name()] += mesh->TriangleCount();
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : ".";
  platform::WindowOptions options;
  options.width = 1280;
  options.height = 720;
  // With vsync on, each swap would wait for the display and the measured rate would stop at its
  // refresh rate.
  options.vsync = false;
  auto window = platform::Window::Create(options);
  if (!window) {
    fmt::print(stderr, "map_views: {}\n", window.Message());
    return 1;
  }
  auto win = std::move(window).Value();
  engine::World world;
  // The device needs the window's GL context, so the window comes first. It is also declared
  // first, so it is destroyed after the renderer.
  engine::RenderSystem renderer(world, std::make_unique<render::GLDevice>(win->IsGles()));
  renderer.SetScreenSize(win->DrawableSize().width, win->DrawableSize().height);
  world.AddSystem(&renderer);
  content::maps::RegisterEnvironmentScenes(world);

  // Both stay empty until the scene builder below runs, which happens when "Escort Mode" is
  // loaded. The view loop relies on that load having come first.
  engine::Ref<engine::GameObject> rig, sun;
  world.RegisterSceneBuilder("Escort Mode", [&] {
    rig = &world.CreateObject("VehicleCamera");
    engine::GameObject& holder = world.CreateObject("GameManager");
    // The holder stays inactive until the manager's two fields are filled in, so activation finds
    // them already set.
    holder.SetActive(false);
    auto& gm = holder.AddComponent<drive::GameManager>();
    gm.vehicleCameraObj = rig;
    gm.spawnerObj = "Traffic Spawner";
    holder.SetActive(true);
    auto& cam = rig->AddComponent<engine::Camera>();
    cam.farClipPlane = 900.f;
    cam.fieldOfView = 55.f;
    sun = &world.CreateObject("Sun");
    auto& light = sun->AddComponent<engine::Light>();
    light.type = render::LightType::Directional;
    light.color = {1.f, 0.93f, 0.82f, 1.f};
    light.intensity = 1.1f;
    light.shadows = engine::LightShadows::Hard;
    sun->GetTransform().SetForward(glm::normalize(glm::vec3(-0.4f, -0.8f, 0.45f)));
  });
  // Each environment hands its traffic to the drive's manager: 50 cars on a spawner riding on
  // the camera rig (cars may appear anywhere off the road ahead here: this is a still
  // camera, not a drive).
  platform::Preferences prefs;
  // The store is passed as a pointer to this local, and the traffic setting goes in before any
  // scene is loaded.
  flow::Prefs::UseStore(&prefs);
  prefs.SetInt("Traffic", 3);
  world.RegisterTemplate("Traffic Spawner", [](engine::GameObject& root) {
    root.SetActive(false);
    // The tag is how the view loop finds the spawner again to destroy it when the environment
    // changes.
    root.SetTag(traffic::kTrafficSpawnerTag);
    root.AddComponent<traffic::TrafficSpawner>();
  });
  // Drives frames until the operation is done, and gives up after 20000 of them (about 333 s of
  // game time) so that a load that never ends cannot hang the program. Window events are drained
  // and dropped.
  auto run = [&](engine::AsyncOperation& op) {
    for (int i = 0; i < 20000 && !op.isDone(); ++i) {
      std::vector<platform::Event> events;
      win->PollEvents(events);
      world.Frame(1.f / 60.f);
      win->SwapBuffers();
    }
  };
  run(world.LoadSceneAsync("Escort Mode"));
  // Zero matches no environment in the table, so the first view drawn loads its scene and has
  // nothing to unload.
  int loaded = 0;
  fmt::print("{:<24} {:>7} {:>10} {:>7} {:>8}\n", "view", "fps", "triangles", "draws", "cars");
  // MAP_VIEWS_ONLY=jakarta draws only the views whose names start with it.
  const char* only = std::getenv("MAP_VIEWS_ONLY");
  for (const View& v : kViews) {
    // A match counts only at position 0, so this is a prefix test; an empty prefix keeps all
    // views.
    if (only && std::string(v.name).rfind(only, 0) != 0) continue;
    if (loaded != v.environment) {
      // Cars and spawner belong to the environment being left, so they go before the next one
      // loads. On the first pass neither lookup has to find anything.
      if (engine::GameObject* c = world.Find(traffic::kTrafficCarsContainer)) world.Destroy(*c);
      if (engine::GameObject* s = world.FindWithTag(traffic::kTrafficSpawnerTag)) world.Destroy(*s);
      // Additive loading keeps the "Escort Mode" scene, whose camera rig and sun are used for all
      // the views.
      run(world.LoadSceneAsync(content::maps::EnvironmentSceneName(v.environment), engine::LoadSceneMode::Additive));
      if (loaded) run(world.UnloadSceneAsync(content::maps::EnvironmentSceneName(loaded)));
      loaded = v.environment;
    }
    glm::vec3 eye = v.eye, target = v.target;
    // Comparing a float with 0 is exact here because the table holds literal zeros.
    if (v.eye.y == 0.f) {
      // A driver's view: stand on the lane nearest to the given point, looking along it.
      if (auto* net = world.FindObjectOfType<traffic::TrafficRoadNetwork>()) {
        const traffic::LaneNetwork& lanes = *net->network;
        float s = 0.f;
        // The call also writes into s the place along the lane, which PoseAt needs to turn the
        // lane into a position and a direction.
        int lane = lanes.NearestLane({v.eye.x, 0.f, v.eye.z}, glm::vec3(0.f), &s);
        auto pose = lanes.PoseAt(lane, s);
        // The eye is 10 m behind the lane point and 3.5 m up; the target is 40 m ahead and 1 m up.
        // On a level lane that drops 2.5 m over 50 m, a downward look of about 3 degrees.
        eye = pose.position - pose.forward * 10.f + glm::vec3(0, 3.5f, 0);
        target = pose.position + pose.forward * 40.f + glm::vec3(0, 1.f, 0);
      }
    }
    rig->GetTransform().SetPosition(eye);
    rig->GetTransform().SetForward(glm::normalize(target - eye));
    engine::RenderSettings& rs = engine::RenderSettings::Current();
    // The variable only has to exist: even "0" or an empty value turns shadows off.
    rs.shadows = !std::getenv("MAP_VIEWS_NO_SHADOWS");
    rs.shadowDistance = 60.f;
    rs.shadowMapSize = 1024;
    rs.fog = true;
    rs.fogMode = render::FogMode::Linear;
    rs.fogStartDistance = v.environment == 2 ? 120.f : 180.f;
    // Both end distances lie inside the camera's 900 m far plane, so geometry is fully fogged
    // before it is clipped.
    rs.fogEndDistance = v.environment == 2 ? 650.f : 800.f;
    rs.fogColor = v.night ? render::Color{0.05f, 0.07f, 0.14f, 1.f} : render::Color{0.78f, 0.84f, 0.9f, 1.f};
    rs.ambientLight = v.night ? render::Color{0.12f, 0.14f, 0.25f, 1.f} : render::Color{0.5f, 0.52f, 0.56f, 1.f};
    if (auto* cam = rig->GetComponent<engine::Camera>()) {
      cam->clearFlags = render::CameraClear::SolidColor;
      // Clearing to the fog colour lets distant geometry fade into the background without a
      // visible edge.
      cam->backgroundColor = rs.fogColor;
    }
    if (auto* light = sun->GetComponent<engine::Light>()) light->intensity = v.night ? 0.08f : 1.1f;
    if (auto* manager = world::EnvirontmentManager::Instance()) manager->LightUpCities(v.night);
    for (int i = 0; i < 90; ++i) {  // settle: traffic fills in, uploads happen
      std::vector<platform::Event> events;
      win->PollEvents(events);
      world.Frame(1.f / 60.f);
      win->SwapBuffers();
    }
    const int frames = 60;
    // Timing covers 60 whole frames, with events and swap included. The game step stays 1/60 s
    // however long a frame really takes, so a slow machine simulates the same stretch.
    double start = platform::MonotonicSeconds();
    render::RenderStats stats{};
    for (int i = 0; i < frames; ++i) {
      std::vector<platform::Event> events;
      win->PollEvents(events);
      world.Frame(1.f / 60.f);
      // Each frame overwrites the last, so the printed triangles and draw calls are those of the
      // final frame, while the rate is an average: 60 frames in 0.5 s print as 120.0.
      stats = renderer.Stats();
      win->SwapBuffers();
    }
    double seconds = platform::MonotonicSeconds() - start;
    int cars = 0;
    if (auto* s = world.FindObjectOfType<traffic::TrafficSpawner>()) cars = s->ActiveCount();
    fmt::print("{:<24} {:>7.1f} {:>10} {:>7} {:>8}\n", v.name, frames / seconds, stats.triangles, stats.drawCalls,
               cars);
    if (std::getenv("MAP_VIEWS_BREAKDOWN")) {
      std::string line = "    main camera:";
      const float aspect =
          static_cast<float>(win->DrawableSize().width) / static_cast<float>(win->DrawableSize().height);
      for (const auto& [material, triangles] : TrianglesByMaterial(world, *rig->GetComponent<engine::Camera>(), aspect))
        if (triangles >= 200) line += fmt::format(" {} {}", material, triangles);
      fmt::print("{}\n", line);
    }
    // The request is followed by one more frame and swap so there is a picture to capture, outside
    // the timed stretch.
    win->RequestScreenshot(fmt::format("{}/{}.png", out, v.name));
    world.Frame(1.f / 60.f);
    win->SwapBuffers();
  }
  // The world holds a plain pointer to the renderer, which is destroyed before the world, so it is
  // taken out first.
  world.RemoveSystem(&renderer);
  return 0;
}
