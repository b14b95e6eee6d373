// A whole fixed step of the engine with many player-type cars: physics system, wheels, and each
// car's VehicleController (powertrain, brakes, anti-roll, drag), on a 300k-triangle ground.
#include <cmath>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsSystem.h"
#include "vehicle/VehicleController.h"

namespace {

constexpr float kStep = 0.02f;
constexpr int kCells = 388;      // 388 x 388 x 2 = 301k triangles
constexpr float kSize = 1200.f;  // m

// A square of kSize metres centred on the origin, with gentle bumps up to 0.4 m high so the wheels
// never ride on a perfect plane. The grid has kCells + 1 vertices a side, since 388 cells need 389
// edges.
std::shared_ptr<physics::TriangleMeshData> Terrain() {
  auto mesh = std::make_shared<physics::TriangleMeshData>();
  const float step = kSize / kCells;
  for (int z = 0; z <= kCells; ++z)
    for (int x = 0; x <= kCells; ++x) {
      const float px = -kSize / 2 + x * step, pz = -kSize / 2 + z * step;
      mesh->vertices.push_back({px, 0.4f * std::sin(px * 0.05f) * std::cos(pz * 0.07f), pz});
    }
  // Vertices were pushed row by row along x, so one step in z skips 389 entries: at(2, 1) is 391.
  auto at = [](int x, int z) { return std::uint32_t(z * (kCells + 1) + x); };
  for (int z = 0; z < kCells; ++z)
    for (int x = 0; x < kCells; ++x) {
      // Both triangles of a cell are wound so that their normals point up, towards the cars.
      mesh->indices.insert(mesh->indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z)});
      mesh->indices.insert(mesh->indices.end(), {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
    }
  return mesh;
}

void BM_FixedStepWithVehicleControllers(benchmark::State& state) {
  engine::World world;
  engine::PhysicsSystem physics(world);
  engine::GameObject& ground = world.CreateObject("Ground");
  ground.AddComponent<engine::MeshCollider>().SetMesh(Terrain());
  const int cars = static_cast<int>(state.range(0));
  const char* names[] = {"MZ6", "MST", "EVX"};
  std::vector<vehicle::VehicleController*> controllers;
  for (int i = 0; i < cars; ++i) {
    engine::GameObject& go = world.CreateObject("Car");
    // Rows of 24 cars, 25 m apart: car 25 starts at x = -275, z = -275. A height of 1 m clears the
    // highest bump.
    go.GetTransform().SetPosition({-300.f + 25.f * float(i % 24), 1.f, -300.f + 25.f * float(i / 24)});
    auto& c = go.AddComponent<vehicle::VehicleController>();
    c.Setup(*vehicle::BuiltInTuning(names[i % 3]));
    c.throttleInput = 0.4f;
    c.steerInput = 0.5f;
    controllers.push_back(&c);
  }
  // These 150 frames are 3 s of simulated time, kept out of the measurement.
  for (int i = 0; i < 150; ++i) world.Frame(kStep);  // drive off into circles
  for (auto _ : state) world.Frame(kStep);
  // Inverting the rate gives seconds per car and step: 200 cars in 2 ms come out as 10
  // microseconds.
  state.counters["us_per_car"] =
      benchmark::Counter(double(cars), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FixedStepWithVehicleControllers)->Arg(60)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
