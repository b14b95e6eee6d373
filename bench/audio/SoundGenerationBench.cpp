// Load-time cost of the generated sounds: the music loop, and every sound of the game at once
// (what a first start pays before caching).
#include <benchmark/benchmark.h>

#include "content/sound/SoundGenerators.h"
#include "content/sound/SoundLibrary.h"

namespace {

using namespace content::sound;

void BM_GenerateMusic(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MakeMusic(SoundParams{}));
}
BENCHMARK(BM_GenerateMusic)->Unit(benchmark::kMillisecond);

void BM_GenerateEveryOtherSound(benchmark::State& state) {
  for (auto _ : state) {
    for (const SoundInfo& info : AllSounds()) {
      if (info.name != kMusic) benchmark::DoNotOptimize(info.generate(SoundParams{}));
    }
  }
}
BENCHMARK(BM_GenerateEveryOtherSound)->Unit(benchmark::kMillisecond);

void BM_GenerateSiren(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MakeSirenWail(SoundParams{}));
}
BENCHMARK(BM_GenerateSiren)->Unit(benchmark::kMillisecond);

}  // namespace
