// Time to turn each environment's map file into meshes, colliders and lanes (the part of
// loading an environment that runs off the main thread).
#include "content/maps/EnvironmentGeometry.h"
#include "content/maps/MapLoader.h"

#include <benchmark/benchmark.h>

namespace {

void BM_GenerateEnvironment(benchmark::State& state) {
  const int env = static_cast<int>(state.range(0));
  size_t triangles = 0, buildings = 0, trees = 0, lanes = 0;
  for (auto _ : state) {
    auto loaded = content::maps::LoadMapFile(content::maps::MapFilePath(env));
    if (!loaded) {
      state.SkipWithError(loaded.error.c_str());
      return;
    }
    content::maps::RoadLayout layout;
    std::string error;
    if (!content::maps::BuildRoadLayout(*loaded.map, layout, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    content::maps::EnvironmentGeometry geometry;
    content::maps::GenerateEnvironment(*loaded.map, layout, geometry);
    triangles = geometry.TriangleCount();
    buildings = geometry.buildingCount;
    trees = geometry.treeCount;
    lanes = static_cast<size_t>(layout.network.LaneCount());
    benchmark::DoNotOptimize(geometry.chunks.data());
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["buildings"] = static_cast<double>(buildings);
  state.counters["trees"] = static_cast<double>(trees);
  state.counters["lanes"] = static_cast<double>(lanes);
}

BENCHMARK(BM_GenerateEnvironment)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
