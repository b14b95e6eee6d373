// Frame costs of the engine core at the object counts a city drive reaches.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/Extension.h"
#include "engine/World.h"

using namespace engine;

namespace {

constexpr int kCount = 10000;
constexpr float kFrame = 1.f / 60.f;  // s

// The empty override leaves only the cost of the engine reaching each component.
class Idle : public Behaviour {
 public:
  void Update() override {}
};

class Waiter : public Behaviour {
 public:
  // Shared by all routines started on this component, so one frame should raise it by the number
  // of routines.
  int resumes = 0;
  Routine ILoop() {
    while (true) {
      co_await NextFrame{};
      ++resumes;
    }
  }
};

void BM_FrameWithEmptyUpdates(benchmark::State& state) {
  World world;
  for (int i = 0; i < kCount; ++i) world.CreateObject("Idle").AddComponent<Idle>();
  // One frame runs untimed, so work done only on a component's first frame stays out of the
  // result.
  world.Frame(kFrame);
  for (auto _ : state) world.Frame(kFrame);
  state.counters["components"] = kCount;
}
BENCHMARK(BM_FrameWithEmptyUpdates)->Unit(benchmark::kMicrosecond);

void BM_FrameResumingRoutines(benchmark::State& state) {
  World world;
  Waiter& w = world.CreateObject("Waiter").AddComponent<Waiter>();
  for (int i = 0; i < kCount; ++i) w.StartRoutine(w.ILoop());
  world.Frame(kFrame);
  int before = w.resumes;
  for (auto _ : state) world.Frame(kFrame);
  // Each routine must resume exactly once per timed frame: 100 iterations have to add 1,000,000.
  if (w.resumes - before != kCount * static_cast<int>(state.iterations()))
    state.SkipWithError("routines missed a frame");
  state.counters["routines"] = kCount;
}
BENCHMARK(BM_FrameResumingRoutines)->Unit(benchmark::kMicrosecond);

void BM_FindObjectsInScene(benchmark::State& state) {
  World world;
  for (int i = 0; i < kCount; ++i) {
    // Every tenth name contains "Light", which gives the 1000 matches checked after the loop.
    GameObject& go = world.CreateObject(i % 10 == 0 ? "CityLight" + std::to_string(i) : "Block" + std::to_string(i));
    go.AddComponent<Idle>();
  }
  size_t found = 0;
  for (auto _ : state) {
    auto lights = Extension::FindObjectsInScene<Idle>("n", "Light");
    found = lights.size();
    benchmark::DoNotOptimize(lights.data());
  }
  if (found != kCount / 10) state.SkipWithError("wrong match count");
  state.counters["objects"] = kCount;
}
BENCHMARK(BM_FindObjectsInScene)->Unit(benchmark::kMicrosecond);

SceneBuild BuildCity(int count) {
  Transform* block = nullptr;
  for (int i = 0; i < count; ++i) {
    // Each hundredth index becomes a block that parents the next 99 props. For 10000 that is 100
    // blocks and 9900 props, so the total equals count, as the benchmark checks. The yield reports
    // progress as a fraction.
    if (i % 100 == 0) {
      block = &CreateObject("Block").GetTransform();
      co_yield float(i) / float(count);
      continue;
    }
    GameObject& go = World::Instance().CreateObject("Prop", block);
    // Index 1234 lands at x 34, z 12.
    go.GetTransform().SetLocalPosition({float(i % 100), 0.f, float(i / 100)});
    go.AddComponent<Idle>();
  }
}

void BM_BuildAndActivateScene(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<World>();
    world->SetLoadBudget(1.f);  // measure the whole build, not the frame pacing
    world->RegisterSceneBuilder("City", [] { return BuildCity(kCount); });
    state.ResumeTiming();
    AsyncOperation& op = world->LoadSceneAsync("City");
    while (!op.isDone()) world->Frame(kFrame);
    state.PauseTiming();
    if (world->ObjectCount() != static_cast<size_t>(kCount)) state.SkipWithError("wrong object count");
    // The world is torn down while the timer is paused, so destroying 10000 objects is not
    // counted.
    world.reset();
    state.ResumeTiming();
  }
  state.counters["objects"] = kCount;
}
BENCHMARK(BM_BuildAndActivateScene)->Unit(benchmark::kMillisecond);

}  // namespace
