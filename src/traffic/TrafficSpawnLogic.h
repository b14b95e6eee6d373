#pragma once
// The spawner's bookkeeping, without engine objects: keeps the wanted number of pooled
// cars active on the lanes around a point, recycling cars that fall behind, and never puts
// a car where the camera can see it appear. Update() never allocates.

#include "traffic/LaneNetwork.h"
#include "traffic/TrafficSim.h"
#include "traffic/ViewVolume.h"

#include <glm/vec3.hpp>

#include <span>
#include <vector>

namespace traffic {

struct SpawnSettings {
  float spawnRadius = 230.f;       // metres: cars appear within this distance of the centre
  float minSpawnDistance = 60.f;   // metres: ... and no closer than this
  float despawnRadius = 320.f;     // metres: cars farther than this are recycled
  float clearance = 14.f;          // metres of free lane needed ahead and behind a new car
  float viewMargin = 6.f;          // metres added to a car's radius for the view test
  int triesPerUpdate = 32;
};

class TrafficSpawnLogic {
public:
  explicit TrafficSpawnLogic(const LaneNetwork& network, float sampleSpacing = 12.f);

  SpawnSettings& Settings() { return m_settings; }
  int SampleCount() const { return static_cast<int>(m_samples.size()); }

  // Gives each pooled car its vehicle type, in proportion to the weights (one per type; an
  // empty span uses each type's own frequency).
  static void AssignTypes(TrafficSim& sim, std::span<const float> frequencies, uint32_t seed = 7u);

  // Recycles and spawns so that `activeTarget` cars (capped at the pool) are around `centre`.
  // Returns how many cars were put on the road.
  int Update(TrafficSim& sim, const glm::vec3& centre, const ViewVolume& view, int activeTarget);

private:
  struct Sample {
    int lane;
    float s;
    glm::vec3 position;
  };
  bool TrySpawn(TrafficSim& sim, const glm::vec3& centre, const ViewVolume& view, int car);

  const LaneNetwork& m_network;
  SpawnSettings m_settings;
  std::vector<Sample> m_samples;   // sorted by grid cell
  std::vector<int> m_cellStart;    // first sample of each cell, size cells + 1
  glm::vec3 m_origin{0.f};
  float m_cellSize = 64.f;         // metres
  int m_cellsX = 1;
  int m_cellsZ = 1;
  engine::Random m_rng;
  int m_nextCar = 0;
};

}  // namespace traffic
