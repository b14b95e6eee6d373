// Planning a city-sized frame (2,000 buildings, ~1M triangles in the scene, 40 point lights,
// shadows on) on the null device: the renderer's CPU cost per frame before any GL call.
#include <benchmark/benchmark.h>

#include "TestScenes.h"
#include "render/NullDevice.h"
#include "render/StaticBatcher.h"

namespace {

// The frame is built once and planned again on each pass, so building the city is not timed. The
// counters are read after the loop, outside the measurement.
void PlanCity(benchmark::State& state, bool lods, bool batched) {
  render::RenderFrame frame;
  render::testing::SceneStorage storage;
  render::testing::CityOptions o;
  o.useLods = lods;
  o.staticBatch = batched;
  render::testing::BuildCity(frame, storage, 1280, 720, o);
  render::NullDevice dev;
  for (auto _ : state) {
    dev.Render(frame);
    benchmark::DoNotOptimize(dev.Stats().triangles);
  }
  state.counters["items"] = static_cast<double>(frame.items.size());
  state.counters["drawCalls"] = dev.Stats().drawCalls;
  state.counters["triangles"] = static_cast<double>(dev.Stats().triangles);
  state.counters["shadowTris"] = static_cast<double>(dev.Stats().shadowTriangles);
  state.counters["culled"] = dev.Stats().culledItems;
}

// Neither of the other two rows combines levels of detail with batching, so each differs from
// BM_PlanCityNoLods in a single switch.
void BM_PlanCityWithLods(benchmark::State& s) { PlanCity(s, true, false); }
void BM_PlanCityNoLods(benchmark::State& s) { PlanCity(s, false, false); }
void BM_PlanCityBatched(benchmark::State& s) { PlanCity(s, false, true); }
BENCHMARK(BM_PlanCityWithLods)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanCityNoLods)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanCityBatched)->Unit(benchmark::kMillisecond);

void BM_StaticBatchCity(benchmark::State& state) {
  render::RenderFrame frame;
  render::testing::SceneStorage storage;
  render::testing::CityOptions o;
  o.useLods = false;
  render::testing::BuildCity(frame, storage, 1280, 720, o);
  std::vector<render::BatchSource> sources;
  // Gathered before the loop, one source per draw item. The last three values are the same for
  // all, so sources differ only in mesh, transform and materials.
  for (const auto& it : frame.items) sources.push_back({it.mesh, it.world, it.materials, 0, true, true});
  std::size_t batches = 0;
  // The combined result is a temporary that dies within the pass, so freeing it is timed along
  // with building it. Only the count is kept.
  for (auto _ : state) batches = render::StaticBatcher::Combine(sources).size();
  state.counters["sources"] = static_cast<double>(sources.size());
  state.counters["batches"] = static_cast<double>(batches);
}
// A fixed three passes keeps the run short, instead of letting the library choose the number.
BENCHMARK(BM_StaticBatchCity)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
