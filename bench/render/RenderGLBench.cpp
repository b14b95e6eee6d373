// Frames per second on the GL device at 1280x720 (Mesa llvmpipe under Xvfb on the build machine):
// the 3D gallery and the city-sized scene with and without levels of detail and static batching.
// Every iteration is one whole frame, presented.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <glm/gtc/matrix_transform.hpp>
#include "TestScenes.h"
#include "engine/World.h"
#include "engine/render/RenderGallery.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "platform/window/Window.h"
#include "render/Primitives.h"
#include "render/gl/GLDevice.h"

namespace {

std::unique_ptr<platform::Window> OpenWindow(benchmark::State& state) {
  platform::WindowOptions o;
  o.width = 1280;
  o.height = 720;
  o.vsync = false;
  o.resizable = false;
  auto w = platform::Window::Create(o);
  if (!w) {
    state.SkipWithError(w.GetError().message.c_str());
    return nullptr;
  }
  return std::move(w.Value());
}

// CPU seconds used by every thread of the process (llvmpipe rasterises on worker threads).
double ProcessCpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Set at the start of each timed loop: the total thread time per frame, which a busy machine
// does not inflate the way it inflates wall time.
thread_local double g_cpuAtStart = 0.0;

void Report(benchmark::State& state, const render::RenderStats& st) {
  if (state.iterations() > 0)
    state.counters["allThreadsMs"] =
        (ProcessCpuSeconds() - g_cpuAtStart) * 1000.0 / static_cast<double>(state.iterations());
  // Wall-clock frames per second (the benchmarks use real time).
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["drawCalls"] = st.drawCalls;
  state.counters["triangles"] = static_cast<double>(st.triangles);
  state.counters["shadowTris"] = static_cast<double>(st.shadowTriangles);
}

void CityFrame(benchmark::State& state, bool lods, bool batched, bool shadows) {
  auto win = OpenWindow(state);
  if (!win) return;
  render::GLDevice dev(false);
  render::RenderFrame frame;
  render::testing::SceneStorage storage;
  render::testing::CityOptions o;
  o.useLods = lods;
  o.staticBatch = batched;
  render::testing::BuildCity(frame, storage, 1280, 720, o);
  frame.quality.shadows = shadows;
  dev.Render(frame);  // uploads
  win->SwapBuffers();
  g_cpuAtStart = ProcessCpuSeconds();
  for (auto _ : state) {
    dev.Render(frame);
    win->SwapBuffers();
    glFinish();
  }
  Report(state, dev.Stats());
}

void BM_CityLodsShadows(benchmark::State& s) { CityFrame(s, true, false, true); }
void BM_CityLodsNoShadows(benchmark::State& s) { CityFrame(s, true, false, false); }
void BM_CityBatchedShadows(benchmark::State& s) { CityFrame(s, false, true, true); }
void BM_CityFullDetailShadows(benchmark::State& s) { CityFrame(s, false, false, true); }
BENCHMARK(BM_CityLodsShadows)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CityLodsNoShadows)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CityBatchedShadows)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_CityFullDetailShadows)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_GalleryFrame(benchmark::State& state) {
  auto win = OpenWindow(state);
  if (!win) return;
  engine::World world;
  engine::RenderSettings::Current() = {};
  engine::RenderSystem system(world, std::make_unique<render::GLDevice>(false));
  world.AddSystem(&system);
  system.SetScreenSize(1280, 720);
  engine::BuildRenderGallery(world);
  for (int i = 0; i < 10; ++i) {
    world.Frame(1.f / 60.f);
    win->SwapBuffers();
  }
  g_cpuAtStart = ProcessCpuSeconds();
  for (auto _ : state) {
    world.Frame(1.f / 60.f);
    win->SwapBuffers();
    glFinish();
  }
  Report(state, system.Stats());
  world.RemoveSystem(&system);
}
BENCHMARK(BM_GalleryFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

}  // namespace

namespace {

// The floor: clearing and presenting an empty 1280x720 frame.
void BM_EmptyFrame(benchmark::State& state) {
  auto win = OpenWindow(state);
  if (!win) return;
  render::GLDevice dev(false);
  render::RenderFrame frame;
  frame.width = 1280;
  frame.height = 720;
  frame.cameras.emplace_back().clear = render::CameraClear::SolidColor;
  g_cpuAtStart = ProcessCpuSeconds();
  for (auto _ : state) {
    dev.Render(frame);
    win->SwapBuffers();
    glFinish();
  }
  Report(state, dev.Stats());
}
// One quad over the whole view: the per-pixel cost of a shader, with point lights and shadows.
void BM_FullscreenQuad(benchmark::State& state) {
  auto win = OpenWindow(state);
  if (!win) return;
  render::GLDevice dev(false);
  render::RenderFrame frame;
  frame.width = 1280;
  frame.height = 720;
  render::CameraView cam;
  cam.clear = render::CameraClear::SolidColor;
  cam.view = glm::mat4(1.f);
  frame.cameras.push_back(cam);
  const char* shaders[] = {"Unlit/Color", "Mobile/Diffuse", "Mobile/Color Specular", "Standard"};
  auto mesh = render::primitives::Quad(100.f, 100.f);
  std::vector<render::MaterialPtr> mats{std::make_shared<render::Material>(shaders[state.range(0)])};
  render::DrawItem it;
  it.world = glm::translate(glm::mat4(1.f), glm::vec3(0, 0, -10));
  it.mesh = mesh.get();
  it.materials = mats;
  it.castShadows = false;
  frame.items.push_back(it);
  int lights = static_cast<int>(state.range(1));
  for (int i = 0; i < lights; ++i) {
    render::LightItem l;
    l.position = {static_cast<float>(i) - 4.f, 0.f, -9.f};
    l.range = 3.f;
    frame.lights.push_back(l);
  }
  render::LightItem sun;
  sun.type = render::LightType::Directional;
  sun.shadows = state.range(2) != 0;
  frame.lights.push_back(sun);
  g_cpuAtStart = ProcessCpuSeconds();
  for (auto _ : state) {
    dev.Render(frame);
    win->SwapBuffers();
    glFinish();
  }
  Report(state, dev.Stats());
}
BENCHMARK(BM_FullscreenQuad)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({3, 0, 0})
    ->Args({3, 8, 0})
    ->Args({3, 0, 1})
    ->Args({3, 8, 1})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime();
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The showcase with each costly feature switched off in turn, to see where the time goes.
void BM_ShowcaseVariant(benchmark::State& state) {
  auto win = OpenWindow(state);
  if (!win) return;
  render::GLDevice dev(false);
  render::RenderFrame frame;
  render::testing::SceneStorage storage;
  render::testing::BuildShowcase(frame, storage, 1280, 720, true);
  switch (state.range(0)) {
    case 1: frame.quality.shadows = false; break;
    case 2: frame.lights.resize(2); break;  // no point lights
    case 3: frame.environment.fog = render::FogMode::Off; break;
    case 4:
      frame.particles.clear();
      frame.flares.clear();
      frame.lines.clear();
      break;
    case 5: frame.quality.renderScale = 0.5f; break;
    default: break;
  }
  g_cpuAtStart = ProcessCpuSeconds();
  for (auto _ : state) {
    dev.Render(frame);
    win->SwapBuffers();
    glFinish();
  }
  Report(state, dev.Stats());
}
BENCHMARK(BM_ShowcaseVariant)->DenseRange(0, 5)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace
