#include "traffic/TrafficSpawnLogic.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace traffic {

TrafficSpawnLogic::TrafficSpawnLogic(const LaneNetwork& network, float sampleSpacing) : m_network(network) {
  glm::vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
  std::vector<Sample> raw;
  for (int i = 0; i < network.LaneCount(); ++i) {
    const Lane& lane = network.At(i);
    if (lane.junction >= 0 || lane.length < 20.f) continue;  // never spawn inside a junction
    for (float s = 8.f; s < lane.length - 8.f; s += sampleSpacing) {
      Sample sample{i, s, network.PoseAt(i, s).position};
      lo = glm::min(lo, sample.position);
      hi = glm::max(hi, sample.position);
      raw.push_back(sample);
    }
  }
  if (raw.empty()) {
    m_cellStart.assign(2, 0);
    return;
  }
  m_origin = lo;
  m_cellsX = std::max(1, static_cast<int>(std::ceil((hi.x - lo.x) / m_cellSize)) + 1);
  m_cellsZ = std::max(1, static_cast<int>(std::ceil((hi.z - lo.z) / m_cellSize)) + 1);
  auto cellOf = [&](const glm::vec3& p) {
    int cx = std::clamp(static_cast<int>((p.x - m_origin.x) / m_cellSize), 0, m_cellsX - 1);
    int cz = std::clamp(static_cast<int>((p.z - m_origin.z) / m_cellSize), 0, m_cellsZ - 1);
    return cz * m_cellsX + cx;
  };
  std::vector<int> counts(static_cast<size_t>(m_cellsX * m_cellsZ) + 1, 0);
  for (const Sample& s : raw) ++counts[static_cast<size_t>(cellOf(s.position)) + 1];
  for (size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
  m_cellStart = counts;
  m_samples.resize(raw.size());
  for (const Sample& s : raw) m_samples[static_cast<size_t>(counts[static_cast<size_t>(cellOf(s.position))]++)] = s;
}

void TrafficSpawnLogic::AssignTypes(TrafficSim& sim, std::span<const float> frequencies, uint32_t seed) {
  const auto& types = sim.Types();
  float total = 0.f;
  for (size_t t = 0; t < types.size(); ++t)
    total += std::max(0.f, t < frequencies.size() ? frequencies[t] : types[t].frequency);
  engine::Random rng = engine::Random::FromState(seed ? seed : 1u);
  for (int car = 0; car < sim.Capacity(); ++car) {
    int chosen = 0;
    if (total > 0.f) {
      float pick = rng.Uniform() * total;
      for (size_t t = 0; t < types.size(); ++t) {
        float w = std::max(0.f, t < frequencies.size() ? frequencies[t] : types[t].frequency);
        chosen = static_cast<int>(t);
        if (pick < w) break;
        pick -= w;
      }
    }
    sim.SetCarType(car, chosen);
  }
}

bool TrafficSpawnLogic::TrySpawn(TrafficSim& sim, const glm::vec3& centre, const ViewVolume& view, int car) {
  if (m_samples.empty()) return false;
  const SpawnSettings& st = m_settings;
  int cx0 = static_cast<int>(std::floor((centre.x - st.spawnRadius - m_origin.x) / m_cellSize));
  int cx1 = static_cast<int>(std::floor((centre.x + st.spawnRadius - m_origin.x) / m_cellSize));
  int cz0 = static_cast<int>(std::floor((centre.z - st.spawnRadius - m_origin.z) / m_cellSize));
  int cz1 = static_cast<int>(std::floor((centre.z + st.spawnRadius - m_origin.z) / m_cellSize));
  cx0 = std::clamp(cx0, 0, m_cellsX - 1);
  cx1 = std::clamp(cx1, 0, m_cellsX - 1);
  cz0 = std::clamp(cz0, 0, m_cellsZ - 1);
  cz1 = std::clamp(cz1, 0, m_cellsZ - 1);
  const float radius = sim.Types()[static_cast<size_t>(sim.Car(car).type)].length * 0.5f + st.viewMargin;
  for (int attempt = 0; attempt < st.triesPerUpdate; ++attempt) {
    int cx = cx0 + m_rng.Below(cx1 - cx0 + 1);
    int cz = cz0 + m_rng.Below(cz1 - cz0 + 1);
    int cell = cz * m_cellsX + cx;
    int begin = m_cellStart[static_cast<size_t>(cell)];
    int end = m_cellStart[static_cast<size_t>(cell) + 1];
    if (begin == end) continue;
    const Sample& s = m_samples[static_cast<size_t>(begin + m_rng.Below(end - begin))];
    float d = glm::distance(glm::vec2(s.position.x, s.position.z), glm::vec2(centre.x, centre.z));
    if (d < st.minSpawnDistance || d > st.spawnRadius) continue;
    if (view.CanSee(s.position, radius)) continue;
    if (sim.FreeSpaceAhead(s.lane, s.s, st.clearance) < st.clearance ||
        sim.FreeSpaceBehind(s.lane, s.s, st.clearance) < st.clearance)
      continue;
    const Lane& lane = m_network.At(s.lane);
    return sim.Activate(car, s.lane, s.s, lane.speedLimit * 0.6f);
  }
  return false;
}

int TrafficSpawnLogic::Update(TrafficSim& sim, const glm::vec3& centre, const ViewVolume& view, int activeTarget) {
  const SpawnSettings& st = m_settings;
  activeTarget = std::clamp(activeTarget, 0, sim.Capacity());
  // Recycle cars left behind: far away and out of sight (or very far).
  for (int i = 0; i < sim.Capacity(); ++i) {
    const CarState& c = sim.Car(i);
    if (!c.active) continue;
    float d = glm::distance(c.position, centre);
    if (d > st.despawnRadius && (!view.CanSee(c.position, 6.f) || d > st.despawnRadius * 1.6f))
      sim.Deactivate(i);
  }
  // Too many (the active number was lowered): drop the farthest unseen cars first.
  while (sim.ActiveCount() > activeTarget) {
    int worst = -1;
    float worstScore = -1.f;
    for (int i = 0; i < sim.Capacity(); ++i) {
      const CarState& c = sim.Car(i);
      if (!c.active) continue;
      float score = glm::distance(c.position, centre) + (view.CanSee(c.position, 6.f) ? 0.f : 1e5f);
      if (score > worstScore) {
        worstScore = score;
        worst = i;
      }
    }
    if (worst < 0) break;
    sim.Deactivate(worst);
  }
  int spawned = 0;
  int budget = 8;  // cars placed per update, spreads the work over frames
  while (sim.ActiveCount() < activeTarget && budget-- > 0) {
    int car = -1;
    for (int k = 0; k < sim.Capacity(); ++k) {
      int i = (m_nextCar + k) % sim.Capacity();
      if (!sim.Car(i).active) {
        car = i;
        break;
      }
    }
    if (car < 0) break;
    m_nextCar = (car + 1) % sim.Capacity();
    if (!TrySpawn(sim, centre, view, car)) break;
    ++spawned;
  }
  return spawned;
}

}  // namespace traffic
