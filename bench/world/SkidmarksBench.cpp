// Tire tracks: the cost of a frame of skidding with 4 wheels on 10 cars, after 0, 10 and 30
// minutes of skidding already done (60 frames a second, a new mark pair per wheel per frame), and
// the vertices kept. The cost and the memory must not grow with the time skidded.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/World.h"
#include "world/car/Skidmarks.h"

namespace {

constexpr int kCars = 10;
constexpr int kWheels = 4;
constexpr int kFramesPerMinute = 60 * 60;

struct Fleet {
  engine::World world;
  std::vector<engine::Ref<world::VehicleTireEffect>> fx;
  std::vector<bool> open = std::vector<bool>(kCars * kWheels, false);
  long frame = 0;
  Fleet() {
    for (int c = 0; c < kCars; ++c) {
      auto& e = world.CreateObject("Car").AddComponent<world::VehicleTireEffect>();
      e.vehicleTrack.skidShader = world::kSkidTrackShader;
      fx.emplace_back(&e);
    }
    world.Frame(1.f / 60.f);
  }
  // One frame of every wheel sliding 0.3 m further along its own line.
  void Step() {
    world::VehicleTireEffect::Contact k;
    k.slip.sidewaysSlip = 0.9f;
    k.slip.carSpeed = 60.f;
    k.slip.rpm = 400.f;
    const float z = static_cast<float>(frame % 200000) * 0.3f;
    for (int c = 0; c < kCars; ++c)
      for (int w = 0; w < kWheels; ++w) {
        k.point = {static_cast<float>(c * 10 + w), 0.f, z};
        const size_t i = static_cast<size_t>(c * kWheels + w);
        open[i] = fx[static_cast<size_t>(c)]->GerarRastroDasRodas(k, w, open[i], 0.f);
      }
    ++frame;
  }
  size_t Vertices() const {
    size_t n = 0;
    for (const auto& e : fx)
      for (int w = 0; w < kWheels; ++w) n += e->RingAt(w)->VertexCount();
    return n;
  }
};

void BM_SkidFrameAfterMinutes(benchmark::State& state) {
  Fleet fleet;
  const long warm = state.range(0) * kFramesPerMinute;
  for (long i = 0; i < warm; ++i) fleet.Step();
  for (auto _ : state) fleet.Step();
  state.counters["vertices_kept"] = static_cast<double>(fleet.Vertices());
  state.counters["kB_vertex_data"] = static_cast<double>(fleet.Vertices()) * (12 + 12 + 16 + 8) / 1024.0;
}
BENCHMARK(BM_SkidFrameAfterMinutes)->Arg(0)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace
