// Per-frame cost of the traffic: 50 active cars on the Jakarta lane network, with the spawner
// recycling them around a point that drives through the city.
#include "content/maps/MapLoader.h"
#include "content/maps/RoadLayout.h"
#include "traffic/TrafficSim.h"
#include "traffic/TrafficSpawnLogic.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

namespace {

struct Jakarta {
  content::maps::RoadLayout layout;
  Jakarta() {
    auto map = content::maps::LoadMapFile(content::maps::MapFilePath(1));
    if (map) content::maps::BuildRoadLayout(*map.map, layout, nullptr);
  }
};

traffic::ViewVolume ViewFrom(glm::vec3 eye, glm::vec3 forward) {
  glm::mat4 proj = glm::perspective(glm::radians(70.f), 16.f / 9.f, 0.3f, 650.f);
  return traffic::ViewVolume::FromViewProjection(proj * glm::lookAt(eye, eye + forward, {0, 1, 0}), eye, 650.f);
}

void BM_TrafficFrame(benchmark::State& state) {
  static Jakarta jakarta;
  const traffic::LaneNetwork& net = jakarta.layout.network;
  const int cars = static_cast<int>(state.range(0));
  traffic::TrafficSim sim(net, traffic::DefaultVehicleTypes(), cars);
  traffic::TrafficSpawnLogic logic(net);
  traffic::TrafficSpawnLogic::AssignTypes(sim, {});
  glm::vec3 centre(-250.f, 0.f, -900.f);
  traffic::Obstacle player{centre, {0, 0, 14.f}, 2.2f};
  for (int i = 0; i < 300; ++i) {  // warm up: fill the roads
    logic.Update(sim, centre, ViewFrom(centre, {0, 0, 1}), cars);
    sim.Step(1.f / 60.f, std::span<const traffic::Obstacle>(&player, 1));
  }
  for (auto _ : state) {
    centre.z += 14.f / 60.f;  // the player drives north at 50 km/h
    if (centre.z > 900.f) centre.z = -900.f;
    player.position = centre;
    logic.Update(sim, centre, ViewFrom(centre + glm::vec3(0, 2, 0), {0, 0, 1}), cars);
    sim.Step(1.f / 60.f, std::span<const traffic::Obstacle>(&player, 1));
  }
  state.counters["active"] = sim.ActiveCount();
  state.counters["lanes"] = net.LaneCount();
}

BENCHMARK(BM_TrafficFrame)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
