#include "traffic/TrafficSpawnLogic.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace traffic {
namespace {

constexpr float kRewalkDistance = 8.f;  // metres
constexpr float kRewalkTurn = 0.966f;   // cosine of 15 degrees

}  // namespace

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
  m_laneSamples = raw;
  m_laneSampleStart.assign(static_cast<size_t>(network.LaneCount()) + 1, 0);
  for (const Sample& sample : raw) ++m_laneSampleStart[static_cast<size_t>(sample.lane) + 1];
  for (size_t i = 1; i < m_laneSampleStart.size(); ++i) m_laneSampleStart[i] += m_laneSampleStart[i - 1];
  BuildRoadTables();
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

void TrafficSpawnLogic::BuildRoadTables() {
  const LaneNetwork& net = m_network;
  const int lanes = net.LaneCount();
  auto direction = [&](int lane) {
    const Lane& l = net.At(lane);
    if (l.points.size() < 2) return glm::vec3(0.f);
    glm::vec3 d = l.points.back() - l.points.front();
    d.y = 0.f;
    const float len = glm::length(d);
    return len > 1e-3f ? d / len : glm::vec3(0.f);
  };
  // Lanes by road, to find each lane's other side.
  int roads = 0, junctions = 0;
  for (const Lane& l : net.Lanes()) {
    roads = std::max(roads, l.road + 1);
    junctions = std::max(junctions, l.junction + 1);
  }
  std::vector<std::vector<int>> byRoad(static_cast<size_t>(roads));
  for (int i = 0; i < lanes; ++i)
    if (net.At(i).road >= 0 && net.At(i).junction < 0) byRoad[static_cast<size_t>(net.At(i).road)].push_back(i);
  m_twinStart.assign(static_cast<size_t>(lanes) + 1, 0);
  for (int i = 0; i < lanes; ++i) {
    const Lane& l = net.At(i);
    if (l.road >= 0 && l.junction < 0) {
      const glm::vec3 d = direction(i);
      for (int other : byRoad[static_cast<size_t>(l.road)]) {
        if (glm::dot(direction(other), d) > -0.5f || net.At(other).points.empty()) continue;
        m_twins.emplace_back(other, net.Project(i, net.At(other).points.front()));
      }
    }
    m_twinStart[static_cast<size_t>(i) + 1] = static_cast<int>(m_twins.size());
  }
  // Lanes into each junction: the side roads whose cars cross or join the roads ahead.
  std::vector<std::vector<int>> into(static_cast<size_t>(junctions));
  for (int i = 0; i < lanes; ++i) {
    const Lane& l = net.At(i);
    if (l.junction >= 0) continue;
    for (int n : l.next) {
      const int j = net.At(n).junction;
      if (j < 0) continue;
      std::vector<int>& list = into[static_cast<size_t>(j)];
      if (std::find(list.begin(), list.end(), i) == list.end()) list.push_back(i);
    }
  }
  m_intoJunctionStart.assign(static_cast<size_t>(junctions) + 1, 0);
  for (int j = 0; j < junctions; ++j) {
    m_intoJunction.insert(m_intoJunction.end(), into[static_cast<size_t>(j)].begin(),
                          into[static_cast<size_t>(j)].end());
    m_intoJunctionStart[static_cast<size_t>(j) + 1] = static_cast<int>(m_intoJunction.size());
  }
  // Scratch for Update, so that it never allocates.
  size_t links = 0;
  for (const Lane& l : net.Lanes()) links += l.next.size() + l.prev.size();
  m_reach.assign(static_cast<size_t>(lanes), Reach{});
  m_reached.reserve(static_cast<size_t>(lanes));
  m_walkDistance.assign(static_cast<size_t>(lanes), 0.f);
  m_heap.reserve(links + static_cast<size_t>(lanes) + 16);
  m_junctionSeen.assign(static_cast<size_t>(junctions), 0);
  m_toward.reserve(m_laneSamples.size());
  m_along.reserve(m_laneSamples.size());
}

void TrafficSpawnLogic::Seed(int lane, float distance) {
  float& known = m_walkDistance[static_cast<size_t>(lane)];
  if (distance >= known || m_heap.size() >= m_heap.capacity()) return;
  known = distance;
  m_heap.emplace_back(distance, lane);
  std::push_heap(m_heap.begin(), m_heap.end(), std::greater<>());
}

// Shortest distances along the lanes from the seeds (Dijkstra). Forward: the distance is the
// road from the traveller to a lane's start (negative for the lane it is on), so a car at s is
// base + s ahead. Backward: the distance is from a lane's end to the traveller, so a car at s
// on it is that plus the rest of its lane behind.
void TrafficSpawnLogic::Walk(bool forward, float limit) {
  while (!m_heap.empty()) {
    std::pop_heap(m_heap.begin(), m_heap.end(), std::greater<>());
    const auto [distance, lane] = m_heap.back();
    m_heap.pop_back();
    if (distance > m_walkDistance[static_cast<size_t>(lane)]) continue;  // a longer way found earlier
    const Lane& l = m_network.At(lane);
    Reach& reach = m_reach[static_cast<size_t>(lane)];
    if (reach.sign == 0) {
      reach = {forward ? distance : -(distance + l.length), 1};
      m_reached.push_back(lane);
    }
    const float further = distance + l.length;
    if (further >= limit) continue;
    for (int other : forward ? l.next : l.prev) Seed(other, further);
  }
}

// The lane the traveller drives on: the nearest within reach going its way (within 60
// degrees). Only lanes with samples in the grid cells round it are looked at, not the network.
int TrafficSpawnLogic::NearestLaneAhead(const glm::vec3& position, const glm::vec3& heading, float& s) const {
  if (m_samples.empty()) return kNoLane;
  const float reach = m_settings.laneReach;
  const int cx0 =
      std::clamp(static_cast<int>(std::floor((position.x - reach - m_origin.x) / m_cellSize)), 0, m_cellsX - 1);
  const int cx1 =
      std::clamp(static_cast<int>(std::floor((position.x + reach - m_origin.x) / m_cellSize)), 0, m_cellsX - 1);
  const int cz0 =
      std::clamp(static_cast<int>(std::floor((position.z - reach - m_origin.z) / m_cellSize)), 0, m_cellsZ - 1);
  const int cz1 =
      std::clamp(static_cast<int>(std::floor((position.z + reach - m_origin.z) / m_cellSize)), 0, m_cellsZ - 1);
  int best = kNoLane;
  float bestDistance = reach;
  for (int cz = cz0; cz <= cz1; ++cz) {
    for (int cx = cx0; cx <= cx1; ++cx) {
      const int cell = cz * m_cellsX + cx;
      int last = kNoLane;
      for (int k = m_cellStart[static_cast<size_t>(cell)]; k < m_cellStart[static_cast<size_t>(cell) + 1]; ++k) {
        const int lane = m_samples[static_cast<size_t>(k)].lane;
        if (lane == last || lane == best) continue;  // a cell holds each lane's samples together
        last = lane;
        float distance = 0.f;
        const float along = m_network.Project(lane, position, &distance);
        if (distance >= bestDistance || glm::dot(m_network.PoseAt(lane, along).forward, heading) < 0.5f) continue;
        best = lane;
        bestDistance = distance;
        s = along;
      }
    }
  }
  return best;
}

void TrafficSpawnLogic::FindRoadsAhead(const Traveller& traveller) {
  glm::vec3 heading(traveller.heading.x, 0.f, traveller.heading.z);
  const float headingLength = glm::length(heading);
  heading = headingLength > 1e-2f ? heading / headingLength : glm::vec3(0.f);
  // The roads ahead change little from one frame to the next: walk them again once the
  // traveller has gone a few metres or turned.
  if (m_hasWalked && glm::distance(traveller.position, m_walkedFrom) < kRewalkDistance &&
      glm::dot(heading, m_walkedHeading) > kRewalkTurn)
    return;
  m_hasWalked = true;
  m_walkedFrom = traveller.position;
  m_walkedHeading = heading;
  for (int lane : m_reached) m_reach[static_cast<size_t>(lane)] = Reach{};
  m_reached.clear();
  m_onRoads = false;
  if (headingLength <= 1e-2f || m_network.LaneCount() == 0) return;
  float s0 = 0.f;
  const int own = NearestLaneAhead(traveller.position, heading, s0);
  if (own == kNoLane) return;
  m_onRoads = true;
  // The traveller's lane and the lanes beside it going its way: it may take any of them.
  std::array<std::pair<int, float>, 8> seeds{};
  size_t seedCount = 0;
  seeds[seedCount++] = {own, s0};
  for (int side = 0; side < 2; ++side) {
    int lane = side == 0 ? m_network.At(own).left : m_network.At(own).right;
    while (lane != kNoLane && lane != own && seedCount < seeds.size()) {
      seeds[seedCount++] = {lane, m_network.Project(lane, traveller.position)};
      lane = side == 0 ? m_network.At(lane).left : m_network.At(lane).right;
    }
  }
  const float inf = std::numeric_limits<float>::max();
  std::fill(m_walkDistance.begin(), m_walkDistance.end(), inf);
  for (size_t i = 0; i < seedCount; ++i) Seed(seeds[i].first, -seeds[i].second);
  Walk(true, m_settings.meetReach);
  const size_t ahead = m_reached.size();
  // The other side of the roads ahead comes toward the traveller; base + t - s on a twin
  // starting t metres along a lane whose start is base ahead.
  for (size_t i = 0; i < ahead; ++i) {
    const int lane = m_reached[i];
    const float base = m_reach[static_cast<size_t>(lane)].base;
    for (int k = m_twinStart[static_cast<size_t>(lane)]; k < m_twinStart[static_cast<size_t>(lane) + 1]; ++k) {
      const auto [twin, start] = m_twins[static_cast<size_t>(k)];
      Reach& reach = m_reach[static_cast<size_t>(twin)];
      if (reach.sign == 0) {
        reach = {base + start, -1};
        m_reached.push_back(twin);
      } else if (reach.sign < 0) {
        reach.base = std::min(reach.base, base + start);
      }
    }
  }
  // Side roads into the junctions ahead: their cars turn onto or cross the traveller's way.
  std::fill(m_junctionSeen.begin(), m_junctionSeen.end(), 0);
  for (size_t i = 0; i < ahead; ++i) {
    const int lane = m_reached[i];
    const int j = m_network.At(lane).junction;
    if (j < 0 || m_junctionSeen[static_cast<size_t>(j)]) continue;
    m_junctionSeen[static_cast<size_t>(j)] = 1;
    const float toJunction = m_reach[static_cast<size_t>(lane)].base;
    for (int k = m_intoJunctionStart[static_cast<size_t>(j)]; k < m_intoJunctionStart[static_cast<size_t>(j) + 1];
         ++k) {
      const int side = m_intoJunction[static_cast<size_t>(k)];
      Reach& reach = m_reach[static_cast<size_t>(side)];
      if (reach.sign != 0) continue;
      reach = {toJunction + m_network.At(side).length, -1};
      m_reached.push_back(side);
    }
  }
  // Behind, on the roads that lead to the traveller's lanes: cars going its way catch it up
  // while it is slower than they are.
  std::fill(m_walkDistance.begin(), m_walkDistance.end(), inf);
  for (size_t i = 0; i < seedCount; ++i)
    for (int back : m_network.At(seeds[i].first).prev) Seed(back, seeds[i].second);
  Walk(false, m_settings.behindReach);
}

bool TrafficSpawnLogic::GapToMeet(int lane, float s, float& gap) const {
  if (lane < 0 || lane >= static_cast<int>(m_reach.size())) return false;
  const Reach& reach = m_reach[static_cast<size_t>(lane)];
  if (reach.sign == 0) return false;
  gap = reach.base + static_cast<float>(reach.sign) * s;
  return true;
}

bool TrafficSpawnLogic::IsComingToward(int lane) const {
  return lane >= 0 && lane < static_cast<int>(m_reach.size()) && m_reach[static_cast<size_t>(lane)].sign < 0;
}

bool TrafficSpawnLogic::IsStillToMeet(const CarState& car) const {
  float gap = 0.f;
  // A car going the traveller's way that pulls away beyond the reach is not met any more.
  return GapToMeet(car.lane, car.s, gap) && gap > 0.f && gap <= m_settings.meetReach * 1.2f;
}

void TrafficSpawnLogic::CollectMeetingPoints(const Traveller& traveller, const ViewVolume& view) {
  const SpawnSettings& st = m_settings;
  m_toward.clear();
  m_along.clear();
  const glm::vec2 centre(traveller.position.x, traveller.position.z);
  for (int lane : m_reached) {
    const Lane& l = m_network.At(lane);
    // Cars are put on the road at 60% of the limit: a slower traveller is caught up from behind.
    const bool caughtUp = traveller.speed < l.speedLimit * 0.6f;
    for (int k = m_laneSampleStart[static_cast<size_t>(lane)]; k < m_laneSampleStart[static_cast<size_t>(lane) + 1];
         ++k) {
      const Sample& sample = m_laneSamples[static_cast<size_t>(k)];
      float gap = 0.f;
      GapToMeet(lane, sample.s, gap);
      const bool toward = IsComingToward(lane);
      if (gap > st.meetReach || (toward && gap < 0.f) || (!toward && gap < 0.f && (!caughtUp || -gap > st.behindReach)))
        continue;
      if (glm::distance(glm::vec2(sample.position.x, sample.position.z), centre) < st.minSpawnDistance) continue;
      if (view.CanSee(sample.position, st.viewMargin)) continue;
      (toward ? m_toward : m_along).push_back(k);
    }
  }
}

bool TrafficSpawnLogic::ClearOfObstacles(const TrafficSim& sim, const Sample& s, int car) const {
  const float half = sim.Types()[static_cast<size_t>(sim.Car(car).type)].length * 0.5f;
  for (const Obstacle& o : m_keepClear) {
    const float reach = half + o.Reach() + m_settings.clearance;
    const glm::vec2 d(o.position.x - s.position.x, o.position.z - s.position.z);
    if (d.x * d.x + d.y * d.y < reach * reach) return false;
  }
  return true;
}

bool TrafficSpawnLogic::Place(TrafficSim& sim, const Sample& s, int car) {
  const SpawnSettings& st = m_settings;
  if (!ClearOfObstacles(sim, s, car)) return false;
  if (sim.FreeSpaceAhead(s.lane, s.s, st.clearance) < st.clearance ||
      sim.FreeSpaceBehind(s.lane, s.s, st.clearance) < st.clearance)
    return false;
  return sim.Activate(car, s.lane, s.s, m_network.At(s.lane).speedLimit * 0.6f);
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
    if (Place(sim, s, car)) return true;
  }
  return false;
}

bool TrafficSpawnLogic::TrySpawnToMeet(TrafficSim& sim, const ViewVolume& view, int car) {
  const SpawnSettings& st = m_settings;
  const float radius = sim.Types()[static_cast<size_t>(sim.Car(car).type)].length * 0.5f + st.viewMargin;
  for (int attempt = 0; attempt < st.triesPerUpdate; ++attempt) {
    const bool toward = !m_toward.empty() && (m_along.empty() || m_rng.Uniform() < st.towardShare);
    const std::vector<int>& points = toward ? m_toward : m_along;
    const Sample& s =
        m_laneSamples[static_cast<size_t>(points[static_cast<size_t>(m_rng.Below(static_cast<int>(points.size())))])];
    if (view.CanSee(s.position, radius)) continue;
    if (Place(sim, s, car)) return true;
  }
  return false;
}

int TrafficSpawnLogic::Update(TrafficSim& sim, const Traveller& traveller, const ViewVolume& view, int activeTarget) {
  const SpawnSettings& st = m_settings;
  const glm::vec3& centre = traveller.position;
  activeTarget = std::clamp(activeTarget, 0, sim.Capacity());
  FindRoadsAhead(traveller);
  // Recycle cars left behind: far away and out of sight (or very far). A car the traveller is
  // still to meet stays, however far ahead.
  for (int i = 0; i < sim.Capacity(); ++i) {
    const CarState& c = sim.Car(i);
    if (!c.active || (m_onRoads && IsStillToMeet(c))) continue;
    float d = glm::distance(c.position, centre);
    if (d > st.despawnRadius && (!view.CanSee(c.position, 6.f) || d > st.despawnRadius * 1.6f)) sim.Deactivate(i);
  }
  // Too many (the active number was lowered): drop the farthest unseen cars first, those still
  // to be met last.
  while (sim.ActiveCount() > activeTarget) {
    int worst = -1;
    float worstScore = -1.f;
    for (int i = 0; i < sim.Capacity(); ++i) {
      const CarState& c = sim.Car(i);
      if (!c.active) continue;
      float score = glm::distance(c.position, centre) + (view.CanSee(c.position, 6.f) ? 0.f : 1e5f) +
                    (m_onRoads && IsStillToMeet(c) ? 0.f : 1e4f);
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
  bool collected = false;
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
    if (m_onRoads && !collected) {
      CollectMeetingPoints(traveller, view);
      collected = true;
    }
    // Where the traveller meets them; round it when the roads ahead have no room out of sight.
    const bool toMeet = m_onRoads && (!m_toward.empty() || !m_along.empty());
    if (!(toMeet && TrySpawnToMeet(sim, view, car)) && !TrySpawn(sim, centre, view, car)) break;
    ++spawned;
  }
  return spawned;
}

}  // namespace traffic
