// Pictures and figures of the sky on a real map: Jakarta with 50 traffic cars and a police car
// with its head lamps and strobes on, drawn through the GL device at 06:00, noon, 18:30,
// midnight, in the rain by day and in the rain at night during a lightning flash; then a night
// drive through the rain, measured (frames per second, triangles, draw calls). Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x720x24" build/release/bench/sky_views OUTDIR
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "content/cars/PoliceCars.h"
#include "content/maps/scene/EnvironmentScenes.h"
#include "content/maps/scene/MapMaterials.h"
#include "drive/GameManager.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "flow/Prefs.h"
#include "platform/Clock.h"
#include "platform/Preferences.h"
#include "platform/window/Window.h"
#include "render/gl/GLDevice.h"
#include "traffic/components/TrafficRoadNetwork.h"
#include "traffic/components/TrafficSpawner.h"
#include "world/city/EnvirontmentManager.h"
#include "world/sky/SkyRig.h"

namespace {

// Finds an object by name under root, or gives null. The visitor returns true only while nothing
// has matched. The cast drops a const that comes from the visitor's signature; the root itself was
// passed as mutable.
engine::GameObject* FindDeep(engine::GameObject& root, std::string_view name) {
  engine::GameObject* found = nullptr;
  root.VisitHierarchy(true, [&](const engine::GameObject& go) {
    if (go.Name() == name) found = const_cast<engine::GameObject*>(&go);
    return found == nullptr;
  });
  return found;
}

// A name that the car does not have is passed over silently.
void Show(engine::GameObject& car, std::string_view name, bool on) {
  if (engine::GameObject* go = FindDeep(car, name)) go->SetActive(on);
}

// One picture to take. The flash field is read only for shots with rain.
struct Shot {
  const char* name;
  float time;  // seconds since midnight
  bool rain;
  bool flash;  // wait for a lightning flash
};

}  // namespace

// Loads the drive scene and the city into one world, poses the car and camera, takes each shot,
// then times the drive. The exit code is 1 when the window, the map or the car is missing.
int main(int argc, char** argv) {
  const std::string out = argc > 1 ? argv[1] : ".";
  platform::WindowOptions options;
  options.width = 1280;
  options.height = 720;
  // Waiting for the display's refresh would cap the frame rate measured at the end.
  options.vsync = false;
  auto window = platform::Window::Create(options);
  if (!window) {
    fmt::print(stderr, "sky_views: {}\n", window.Message());
    return 1;
  }
  auto win = std::move(window).Value();
  engine::World world;
  engine::RenderSystem renderer(world, std::make_unique<render::GLDevice>(win->IsGles()));
  renderer.SetScreenSize(win->DrawableSize().width, win->DrawableSize().height);
  world.AddSystem(&renderer);
  content::maps::RegisterEnvironmentScenes(world);

  // The scene builder below fills these while the scene loads, so they are empty until then.
  engine::Ref<engine::GameObject> rig, car;
  world::SkyRig sky;
  world.RegisterSceneBuilder("Escort Mode", [&] {
    rig = &world.CreateObject("VehicleCamera");
    engine::GameObject& holder = world.CreateObject("GameManager");
    // The manager is added to an inactive object, so its camera and spawner fields are set before
    // it goes live.
    holder.SetActive(false);
    auto& gm = holder.AddComponent<drive::GameManager>();
    gm.vehicleCameraObj = rig;
    gm.spawnerObj = "Traffic Spawner";
    holder.SetActive(true);
    rig->SetTag("MainCamera");
    auto& cam = rig->AddComponent<engine::Camera>();
    cam.farClipPlane = 900.f;
    cam.fieldOfView = 55.f;
    world::SkyRigOptions o;
    // The hour of each shot comes from SetTimeImmediate, not from a running day.
    o.daySpeed = 0;
    o.wetSurfaces = {content::maps::MapMaterial("Asphalt"), content::maps::MapMaterial("Marking")};
    o.treeMaterial = content::maps::TreeMaterial();  // the maps' trees take the sky's tint
    sky = world::BuildDriveSky(world, o);
    content::cars::CarBuildOptions co;
    // The place function below writes the car's pose directly, so nothing has to drive it.
    co.withPhysics = false;
    co.withSounds = false;
    car = &content::cars::BuildPoliceCar(world, 0, nullptr, co);
  });
  // Each environment hands its traffic to the drive's manager: 50 cars on a spawner riding on
  // the camera rig.
  platform::Preferences prefs;
  // The store is in place before any scene loads, so that settings read during loading come from
  // here.
  flow::Prefs::UseStore(&prefs);
  prefs.SetInt("Traffic", 3);
  // The template's name must match the manager's spawnerObj.
  world.RegisterTemplate("Traffic Spawner", [](engine::GameObject& root) {
    root.SetActive(false);
    root.SetTag(traffic::kTrafficSpawnerTag);
    root.AddComponent<traffic::TrafficSpawner>();
  });
  // Each call advances the world by exactly 1/60 s, however long it really took, so the frame
  // counts below are game time: 60 frames are one second.
  auto frame = [&] {
    std::vector<platform::Event> events;
    win->PollEvents(events);
    world.Frame(1.f / 60.f);
    win->SwapBuffers();
  };
  // Gives up after 20000 frames instead of hanging on a load that never ends; the check for the
  // map and the car then catches a missing scene.
  auto run = [&](engine::AsyncOperation& op) {
    for (int i = 0; i < 20000 && !op.isDone(); ++i) frame();
  };
  // The drive scene comes first and the map is added to it, which keeps the rig and the car alive.
  run(world.LoadSceneAsync("Escort Mode"));
  run(world.LoadSceneAsync(content::maps::EnvironmentSceneName(1), engine::LoadSceneMode::Additive));

  engine::RenderSettings& rs = engine::RenderSettings::Current();
  // The variable only has to exist: setting it to 0 turns the shadows off too.
  rs.shadows = !std::getenv("SKY_VIEWS_NO_SHADOWS");
  rs.shadowDistance = 60.f;
  rs.fog = true;
  rs.fogMode = render::FogMode::Linear;
  // Linear fog is half thick at 475 m and complete at 800 m, before the camera's far plane at 900
  // m could visibly cut off the scenery.
  rs.fogStartDistance = 150.f;
  rs.fogEndDistance = 800.f;

  // The police car on a Jakarta avenue, the camera behind it in a chase view.
  auto* net = world.FindObjectOfType<traffic::TrafficRoadNetwork>();
  if (!net || !car) {
    fmt::print(stderr, "sky_views: the Jakarta map or the car is missing\n");
    return 1;
  }
  const traffic::LaneNetwork& lanes = *net->network;
  float laneS = 0.f;
  // The direction picks a lane that runs towards +z near this point; laneS receives the distance
  // along it.
  const int lane = lanes.NearestLane({-6.f, 0.f, -480.f}, glm::vec3(0.f, 0.f, 1.f), &laneS);
  // Puts the car s metres along the lane and the camera 7.5 m behind and 2.6 m above it. The
  // camera aims 12 m ahead of the car at 0.8 m height, so on a level road it looks down by about 5
  // degrees.
  auto place = [&](float s) {
    const auto pose = lanes.PoseAt(lane, s);
    car->GetTransform().SetPosition(pose.position + glm::vec3(0.f, 0.05f, 0.f));
    car->GetTransform().SetForward(pose.forward);
    const glm::vec3 eye = pose.position - pose.forward * 7.5f + glm::vec3(0.f, 2.6f, 0.f);
    rig->GetTransform().SetPosition(eye);
    rig->GetTransform().SetForward(glm::normalize(pose.position + pose.forward * 12.f + glm::vec3(0, 0.8f, 0) - eye));
  };
  place(laneS);
  Show(*car, "LightOff", false);
  Show(*car, "LightOn", true);
  for (const char* s : {"StroboL2On", "StroboR1On", "StroboL3On"}) Show(*car, s, true);

  if (std::getenv("SKY_VIEWS_NO_RAIN")) sky.rain->maxParticles = 0;
  if (std::getenv("SKY_VIEWS_NO_LAMPS")) {
    Show(*car, "LightOn", false);
    for (const char* s : {"StroboL2On", "StroboR1On", "StroboL3On"}) Show(*car, s, false);
  }
  const bool driveOnly = std::getenv("SKY_VIEWS_DRIVE_ONLY") != nullptr;
  // The order matters: nothing in the loop stops the rain once it has started, so the dry shots
  // come first, and the last shot leaves the night rain that the drive needs.
  const Shot shots[] = {
      {"sky_0600", 21600.f, false, false},     {"sky_1200", 43200.f, false, false},
      {"sky_1830", 66600.f, false, false},     {"sky_0000", 0.f, false, false},
      {"sky_rain_1500", 54000.f, true, false}, {"sky_rain_2200_lightning", 79200.f, true, true},
  };
  world::DayNightCycles& d = *sky.sky;
  for (const Shot& s : shots) {
    // The lightning shot is kept even for a drive-only run, because it sets the hour and starts
    // the rain.
    if (driveOnly && !s.flash) continue;
    d.SetTimeImmediate(s.time);
    if (s.rain) {
      d.StartRainNow();
      // This wait and the one for the flash are bounded, at about 33 s and 50 s of game time. When
      // one runs out, the picture is taken anyway.
      for (int i = 0; i < 2000 && !d.IsRaining(); ++i) frame();
      Show(*car, content::cars::kRainDrops, true);
      for (int i = 0; i < 60; ++i) frame();
      if (s.flash)
        for (int i = 0; i < 3000 && d.skyboxMat->GetFloat("_Exposure") < 1.f; ++i) frame();
    } else {
      // A second and a half for the scene to settle at the new hour.
      for (int i = 0; i < 90; ++i) frame();
    }
    fmt::print("{:<26} tint {:.2f} {:.2f} {:.2f} exposure {:.2f} sun {:.2f} moon {:.2f} night {}\n", s.name,
               d.skyboxMat->GetColor("_Tint").r, d.skyboxMat->GetColor("_Tint").g, d.skyboxMat->GetColor("_Tint").b,
               d.skyboxMat->GetFloat("_Exposure"), d.SunIntensity(), d.MoonIntensity(), d.IsNightTime());
    // The request comes before the frame that it captures.
    win->RequestScreenshot(fmt::format("{}/{}.png", out, s.name));
    frame();
  }

  // The night drive in the rain: the car and camera move along the avenue at 50 km/h.
  const int frames = 600;
  const double start = platform::MonotonicSeconds();
  double inWorld = 0.0;
  render::RenderStats stats{};
  size_t triangles = 0, draws = 0;
  for (int i = 0; i < frames; ++i) {
    // At 50 km/h the car moves about 0.23 m a frame, or some 139 m over the 600 frames.
    place(laneS + static_cast<float>(i) * 50.f / 3.6f / 60.f);
    std::vector<platform::Event> events;
    win->PollEvents(events);
    // The inner clock leaves out event polling and the buffer swap, which count only in the total.
    // This is why the loop does not call the frame function.
    const double t0 = platform::MonotonicSeconds();
    world.Frame(1.f / 60.f);
    inWorld += platform::MonotonicSeconds() - t0;
    win->SwapBuffers();
    stats = renderer.Stats();
    // Stats describe a single frame, so they are summed here and divided by the frame count for
    // the mean.
    triangles += stats.triangles;
    draws += stats.drawCalls;
  }
  const double seconds = platform::MonotonicSeconds() - start;
  int cars = 0;
  if (auto* sp = world.FindObjectOfType<traffic::TrafficSpawner>()) cars = sp->ActiveCount();
  fmt::print(
      "night rain drive: {:.1f} fps, {:.1f} ms a frame of which {:.1f} ms in the world's frame (update and "
      "draw submission), {} triangles and {} draw calls a frame (mean), {} traffic cars, {} rain particles, "
      "raining {}\n",
      frames / seconds, seconds / frames * 1000.0, inWorld / frames * 1000.0, triangles / frames, draws / frames, cars,
      sky.rain->ParticleCount(), d.IsRaining());
  win->RequestScreenshot(fmt::format("{}/sky_rain_drive.png", out));
  frame();
  // The renderer is destroyed before the world, which must no longer hold it by then.
  world.RemoveSystem(&renderer);
  return 0;
}
