// Time to turn each environment's map file into meshes, colliders and lanes (the part of
// loading an environment that runs off the main thread).
#include "content/maps/EnvironmentGeometry.h"
#include "content/maps/MapLoader.h"

#include <benchmark/benchmark.h>

#include "content/maps/scene/EnvironmentScenes.h"
#include "engine/World.h"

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

// The whole load of an environment scene as the game does it: generation on the worker
// thread, then the objects, meshes and colliders made on the main thread, frame by frame.
void BM_LoadEnvironmentScene(benchmark::State& state) {
  const int env = static_cast<int>(state.range(0));
  int frames = 0;
  for (auto _ : state) {
    engine::World world;
    content::maps::RegisterEnvironmentScenes(world);
    engine::AsyncOperation& op = world.LoadSceneAsync(content::maps::EnvironmentSceneName(env));
    frames = 0;
    while (!op.isDone() && frames < 100000) {
      world.Frame(1.f / 60.f);
      ++frames;
    }
  }
  state.counters["frames"] = frames;
}
BENCHMARK(BM_LoadEnvironmentScene)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
