// The render system's per-frame collection of a city of 2,000 renderers, 40 lights and the
// planning on the null device: the engine-side CPU cost of drawing a frame.
#include <benchmark/benchmark.h>

#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "render/NullDevice.h"
#include "render/Primitives.h"

namespace {

void GameObjectsFor(engine::World& world) {
  auto tower = render::primitives::Cube({8, 12, 8});
  auto card = render::primitives::Quad(8, 12);
  // Six materials are shared by all buildings, assigned in turn by i % 6.
  std::vector<render::MaterialPtr> mats;
  for (int i = 0; i < 6; ++i) mats.push_back(std::make_shared<render::Material>("Standard"));
  engine::GameObject& cam = world.CreateObject("Main Camera");
  cam.SetTag("MainCamera");
  cam.GetTransform().SetPosition({2.f, 1.6f, 0.f});
  cam.AddComponent<engine::Camera>().farClipPlane = 700.f;
  engine::GameObject& sun = world.CreateObject("Sun");
  sun.GetTransform().LookAt(glm::vec3(-0.4f, -0.8f, 0.3f));
  engine::Light& sl = sun.AddComponent<engine::Light>();
  sl.type = render::LightType::Directional;
  sl.shadows = engine::LightShadows::Hard;
  for (int i = 0; i < 2000; ++i) {
    engine::GameObject& b = world.CreateObject("Building");
    // Twenty columns by a hundred rows, 14 apart. Building 45 is in column 5 of row 2, at x = -5 *
    // 14 + 9 = -61 and z = 38. The columns at x = -5 and 9 leave a street with the camera midway
    // at x = 2. Rows from 50 on start at z = 710, farther away than the camera's far plane of 700.
    b.GetTransform().SetPosition(
        {(static_cast<float>(i % 20) - 10.f) * 14.f + 9.f, 0.f, static_cast<float>(i / 20) * 14.f + 10.f});
    b.AddComponent<engine::MeshFilter>().SetSharedMesh(tower);
    engine::MeshRenderer& r = b.AddComponent<engine::MeshRenderer>();
    r.SetSharedMaterials({mats[static_cast<std::size_t>(i % 6)]});
    r.SetLods({{tower, 200.f}, {card, 450.f}});
  }
  for (int i = 0; i < 40; ++i) {
    engine::GameObject& l = world.CreateObject("CityLight");
    // Lights stand in pairs across the street: number 5 is at x = 6, z = 2 * 14 = 28.
    l.GetTransform().SetPosition({(i % 2) ? 6.f : -2.f, 5.f, static_cast<float>(i / 2) * 14.f});
    l.AddComponent<engine::Light>().range = 14.f;
  }
  world.Frame(1.f / 60.f);
}

void BM_CollectAndPlanCity(benchmark::State& state) {
  engine::World world;
  // These settings are global, so they are reset in case something earlier in the process changed
  // them.
  engine::RenderSettings::Current() = {};
  auto device = std::make_unique<render::NullDevice>();
  // Taken before the device is moved into the system, as the counters need it later; valid only
  // while the system lives.
  render::NullDevice* dev = device.get();
  engine::RenderSystem system(world, std::move(device));
  GameObjectsFor(world);
  // Added after GameObjectsFor has run its world frame, so that frame does not go through this
  // system.
  world.AddSystem(&system);
  for (auto _ : state) system.Render();
  state.counters["drawCalls"] = dev->Stats().drawCalls;
  state.counters["triangles"] = static_cast<double>(dev->Stats().triangles);
  // The system is destroyed before the world, which must not be left holding a pointer to it.
  world.RemoveSystem(&system);
}
BENCHMARK(BM_CollectAndPlanCity)->Unit(benchmark::kMillisecond);

}  // namespace
