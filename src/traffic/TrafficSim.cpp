/*
 * Drives a fixed pool of cars along the lane network by choosing an acceleration for each and
 * integrating it. Step first updates the signals and rebuilds the per-lane car lists, then takes
 * each car in turn: it measures the gaps to the leader, stop line and obstacles, brakes for the
 * most demanding, moves the car along its lanes and derives its pose. The lists, linked through
 * the cars themselves and sorted by s, are shared by the gap searches, the give-way test and lane
 * changes. Code that puts a car on another lane outside the normal advance must therefore rebuild
 * them.
 */
#include "traffic/TrafficSim.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace traffic {
namespace {

// Stands for "nothing ahead"; the gap functions return it, and gaps of at least half of it are
// treated as a free road.
constexpr float kFar = 1e6f;

// Looking along +z, +x is on the right of the picture.
glm::vec3 RightOf(const glm::vec3& forward) { return {forward.z, 0.f, -forward.x}; }

// Intelligent-driver acceleration toward v0 behind something `gap` metres ahead moving at
// `leaderSpeed`.
float IdmAcceleration(float v, float v0, float gap, float leaderSpeed, float accel, float decel,
                      const TrafficTuning& t) {
  // The fourth power leaves acceleration nearly whole until close to v0: at half of v0 the term is
  // 0.0625, at v0 it is 1 and the pull is gone. The guard avoids dividing by a v0 near zero.
  float freeTerm = v0 > 0.1f ? std::pow(v / v0, 4.f) : 1.f;
  if (gap >= kFar * 0.5f) return accel * (1.f - freeTerm);
  // Wanted gap: the standstill gap, the headway distance and a closing-speed term. At 10 m/s
  // behind a stopped car, with accel and decel both 2, it is 2.5 + 13 + 100 / 4 = 40.5 m. The max
  // stops a faster leader from pulling it below minGap.
  float sStar = t.minGap + std::max(0.f, v * t.timeHeadway + v * (v - leaderSpeed) / (2.f * std::sqrt(accel * decel)));
  // Gaps can come in negative when bodies overlap; squaring would lose the sign, so they are
  // floored to a small positive value that gives very hard braking.
  float g = std::max(gap, 0.1f);
  return accel * (1.f - freeTerm - (sStar / g) * (sStar / g));
}

}  // namespace

// The network is held by reference and must outlive the simulation. List heads and signals are
// sized here, so lanes and junctions have to be complete beforehand.
TrafficSim::TrafficSim(const LaneNetwork& network, std::vector<VehicleType> types, int capacity)
    : m_network(network), m_types(std::move(types)) {
  assert(!m_types.empty());
  m_cars.resize(static_cast<size_t>(std::max(capacity, 0)));
  // Each pool slot has its own random state, so draws made for one car do not shift those of
  // another.
  for (size_t i = 0; i < m_cars.size(); ++i)
    m_cars[i].rng = engine::Random::FromState(0x1234567u + 7919u * static_cast<uint32_t>(i + 1));
  m_laneHead.assign(static_cast<size_t>(network.LaneCount()), -1);
  int junctions = network.SignalJunctionCount();
  m_signals.resize(static_cast<size_t>(junctions));
  for (const Lane& lane : network.Lanes()) {
    if (lane.signalJunction >= 0 && lane.signalJunction < junctions) {
      std::vector<bool>& ways = m_signals[static_cast<size_t>(lane.signalJunction)].trafficWays;
      // Approaches are discovered from the lanes, and the indices may have holes: lanes on
      // approaches 0 and 3 give {true, false, false, true}.
      if (lane.signalApproach >= static_cast<int>(ways.size()))
        ways.resize(static_cast<size_t>(lane.signalApproach) + 1, false);
      if (lane.signalApproach >= 0) ways[static_cast<size_t>(lane.signalApproach)] = true;
    }
  }
  // Start copies the existing approaches into its ring, so it has to wait until all lanes have
  // been scanned.
  for (TrafficLights& lights : m_signals) lights.Start();
}

bool TrafficSim::Activate(int car, int lane, float s, float speed) {
  CarState& c = Car(car);
  if (c.active) return false;
  const VehicleType& type = m_types[static_cast<size_t>(std::clamp(c.type, 0, static_cast<int>(m_types.size()) - 1))];
  c.active = true;
  c.lane = lane;
  c.s = std::clamp(s, 0.f, m_network.At(lane).length);
  // Spreads the drivers' preferred speeds: a draw of 0.4 gives 0.95 of the type's maximum.
  c.desiredSpeed = type.maxSpeed * (0.85f + 0.25f * c.rng.Uniform());
  c.speed = std::min(speed, c.desiredSpeed);
  // Two lanes are drawn in advance so that LeaderGap can look past the lane end along the route
  // the car will really take.
  c.next = ChooseNext(lane, c.rng);
  c.next2 = c.next == kNoLane ? kNoLane : ChooseNext(c.next, c.rng);
  c.lateral = 0.f;
  c.laneChangeCooldown = 2.f;
  c.waitTimer = 0.f;
  // A car placed beyond the booth counts as having paid, or it would treat a line behind it as
  // still to come.
  c.tollDone = m_network.At(lane).tollStopAt >= 0.f && c.s > m_network.At(lane).tollStopAt;
  c.forceStop = false;
  c.navigation = true;
  c.ai = true;
  ++m_activeCount;
  UpdatePose(car);
  // Rebuilt at once, so that FreeSpaceAhead and FreeSpaceBehind see this car before the next Step.
  RebuildLaneLists();
  return true;
}

void TrafficSim::Deactivate(int car) {
  CarState& c = Car(car);
  if (!c.active) return;
  c.active = false;
  c.lane = kNoLane;
  --m_activeCount;
  RebuildLaneLists();
}

void TrafficSim::Resnap(int car, const glm::vec3& position, const glm::vec3& forward) {
  CarState& c = Car(car);
  if (!c.active) return;
  float s = 0.f;
  int lane = m_network.NearestLane(position, forward, &s);
  // No lane agrees with the heading, for instance after the car was turned across the road, so the
  // closest lane of any direction is taken.
  if (lane == kNoLane) lane = m_network.NearestLane(position, glm::vec3(0.f), &s);
  if (lane == kNoLane) return;
  c.lane = lane;
  c.s = s;
  c.next = ChooseNext(lane, c.rng);
  c.next2 = c.next == kNoLane ? kNoLane : ChooseNext(c.next, c.rng);
  LanePose pose = m_network.PoseAt(lane, s);
  // The sideways offset keeps the car about where it was left; Step then shrinks it to zero
  // instead of letting the car jump to the centre line.
  c.lateral = glm::dot(position - pose.position, RightOf(pose.forward));
  c.lateral = std::clamp(c.lateral, -4.f, 4.f);
  UpdatePose(car);
  RebuildLaneLists();
}

int TrafficSim::ChooseNext(int lane, engine::Random& rng) const {
  const auto& next = m_network.At(lane).next;
  if (next.empty()) return kNoLane;
  return next[static_cast<size_t>(rng.Below(static_cast<int>(next.size())))];
}

bool TrafficSim::IsOpen(int laneIndex) const {
  const Lane& lane = m_network.At(laneIndex);
  if (lane.blocked) return false;
  if (lane.signalJunction < 0 || lane.signalJunction >= static_cast<int>(m_signals.size())) return true;
  return !m_signals[static_cast<size_t>(lane.signalJunction)].IsBlocked(lane.signalApproach);
}

// Insertion sort into one linked list per lane, rearmost car first. It uses only links stored in
// the cars, so nothing is allocated.
void TrafficSim::RebuildLaneLists() {
  std::fill(m_laneHead.begin(), m_laneHead.end(), -1);
  for (int i = 0; i < Capacity(); ++i) {
    CarState& c = Car(i);
    c.laneNextCar = -1;
    if (!c.active || c.lane == kNoLane) continue;
    // Points at the link to be rewritten, whether the lane head or a car's laneNextCar, so
    // inserting at the front needs no special case. On equal s the car with the higher index goes
    // ahead.
    int* link = &m_laneHead[static_cast<size_t>(c.lane)];
    while (*link != -1 && Car(*link).s <= c.s) link = &Car(*link).laneNextCar;
    c.laneNextCar = *link;
    *link = i;
  }
}

void TrafficSim::UpdateSignals(float dt) {
  if (!m_tuning.signalsRunning) return;
  for (TrafficLights& lights : m_signals) lights.Update(dt);
}

float TrafficSim::FreeSpaceAhead(int lane, float s, float cap) const {
  for (int i = m_laneHead[static_cast<size_t>(lane)]; i != -1; i = Car(i).laneNextCar) {
    // The list ascends in s, so the first car beyond s is the nearest. The distance is taken to
    // the car's centre, without subtracting vehicle lengths.
    if (Car(i).s > s) return std::min(cap, Car(i).s - s);
  }
  return cap;
}

float TrafficSim::FreeSpaceBehind(int lane, float s, float cap) const {
  float best = cap;
  for (int i = m_laneHead[static_cast<size_t>(lane)]; i != -1; i = Car(i).laneNextCar) {
    // A car exactly at s counts as behind, giving 0, while FreeSpaceAhead skips it.
    if (Car(i).s <= s) best = std::min(best, s - Car(i).s);
  }
  return best;
}

float TrafficSim::LeaderGap(int car, float& leaderSpeed) const {
  const CarState& c = Car(car);
  const float myHalf = m_types[static_cast<size_t>(c.type)].length * 0.5f;
  leaderSpeed = 0.f;
  for (int i = c.laneNextCar; i != -1; i = Car(i).laneNextCar) {
    const CarState& l = Car(i);
    leaderSpeed = l.speed;
    // From bumper to bumper: s marks car centres, so half of each length comes off.
    return l.s - c.s - myHalf - m_types[static_cast<size_t>(l.type)].length * 0.5f;
  }
  // Nobody ahead on this lane: look into the lanes the car will take.
  float offset = m_network.At(c.lane).length - c.s;
  int lanes[2] = {c.next, c.next2};
  for (int lane : lanes) {
    if (lane == kNoLane || offset > m_tuning.lookAhead) break;
    int head = m_laneHead[static_cast<size_t>(lane)];
    if (head != -1) {
      const CarState& l = Car(head);
      leaderSpeed = l.speed;
      // The head is the rearmost car and so the nearest one. At s = 80 on a 100 m lane, with a car
      // 5 m into the next and both 4.5 m long, the gap is 20 + 5 - 2.25 - 2.25 = 20.5 m.
      return offset + l.s - myHalf - m_types[static_cast<size_t>(l.type)].length * 0.5f;
    }
    offset += m_network.At(lane).length;
  }
  return kFar;
}

namespace {
// s: how far ahead a moving obstacle's path is taken into account at a junction.
constexpr float kObstacleLookAhead = 1.5f;

// Works on the ground plane, ignoring height. A segment of no length falls back to the distance to
// its start point.
float SquaredDistanceToSegment2D(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
  const glm::vec2 ab(b.x - a.x, b.z - a.z), ap(p.x - a.x, p.z - a.z);
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 1e-6f ? std::clamp(glm::dot(ap, ab) / len2, 0.f, 1.f) : 0.f;
  const glm::vec2 d = ap - ab * t;
  return glm::dot(d, d);
}
}  // namespace

bool TrafficSim::ObstacleOnLane(int laneIndex, std::span<const Obstacle> obstacles) const {
  const Lane& lane = m_network.At(laneIndex);
  for (const Obstacle& o : obstacles) {
    // A 3.5 m lane and a reach of 1.2 m give 2.95 m from the centre line. The path is sampled at
    // 0, 0.75 and 1.5 s, so at 10 m/s the samples lie 7.5 m apart.
    const float reach = lane.width * 0.5f + o.Reach();
    for (float t : {0.f, kObstacleLookAhead * 0.5f, kObstacleLookAhead}) {
      const glm::vec3 p = o.position + o.velocity * t;
      for (size_t i = 1; i < lane.points.size(); ++i)
        if (SquaredDistanceToSegment2D(p, lane.points[i - 1], lane.points[i]) < reach * reach) return true;
    }
  }
  return false;
}

float TrafficSim::StopLineGap(int car, std::span<const Obstacle> obstacles) const {
  const CarState& c = Car(car);
  const VehicleType& type = m_types[static_cast<size_t>(c.type)];
  const Lane& lane = m_network.At(c.lane);
  const float front = c.s + type.length * 0.5f;
  float gap = kFar;
  // A stop line is only honoured while the car can still stop for it; a car already too
  // close to brake comfortably goes through, as drivers do at an amber light.
  auto consider = [&](float stopAt) {
    // The follow law keeps minGap to a leader; a stop line is met half a metre short.
    float g = stopAt - front + m_tuning.minGap - 0.5f;
    // With minGap at 2.5 this drops a line once the front is more than half a metre past it, so a
    // car that has crossed does not brake for it.
    if (g < m_tuning.minGap - 1.f) return;
    float need = c.speed * c.speed / (2.f * std::max(g, 0.05f));
    // Compares the braking needed, v² / 2g, with 2.2 times the type's own rate. At 10 m/s with g =
    // 5 that is 10 m/s², too much for a type with a rate of 3 (limit 6.6), so the car drives on.
    // From 6 m upwards the line holds whatever the speed.
    if (need > type.deceleration * 2.2f && g < 6.f) return;
    gap = std::min(gap, std::max(g, 0.f));
  };
  if (lane.tollStopAt >= 0.f && !c.tollDone) consider(lane.tollStopAt);
  if (!IsOpen(c.lane)) consider(lane.length - 1.f);
  // Give way: do not enter a junction connector that crosses one in use.
  if (c.next != kNoLane && lane.junction < 0) {
    const Lane& next = m_network.At(c.next);
    for (int other : next.conflicts) {
      if (m_laneHead[static_cast<size_t>(other)] != -1) {
        consider(lane.length - 1.f);
        break;
      }
    }
    // Nor one the player or a convoy is crossing: a column is let through whole. Only looked at
    // near the line, where it matters.
    if (!obstacles.empty() && next.junction >= 0 && lane.length - front < 60.f) {
      bool blocked = ObstacleOnLane(c.next, obstacles);
      for (size_t k = 0; !blocked && k < next.conflicts.size(); ++k)
        blocked = ObstacleOnLane(next.conflicts[k], obstacles);
      if (blocked) consider(lane.length - 1.f);
    }
  }
  return gap;
}

float TrafficSim::ObstacleGap(int car, std::span<const Obstacle> obstacles, float& obstacleSpeed) const {
  const CarState& c = Car(car);
  const VehicleType& type = m_types[static_cast<size_t>(c.type)];
  const float halfLane = m_network.At(c.lane).width * 0.5f;
  float gap = kFar;
  obstacleSpeed = 0.f;
  for (const Obstacle& o : obstacles) {
    glm::vec3 rel = o.position - c.position;
    rel.y = 0.f;
    float along = glm::dot(rel, c.forward);
    if (along <= 0.f || along > m_tuning.lookAhead) continue;
    glm::vec3 side = rel - c.forward * along;
    // Sideways tolerance for an obstacle: with a 3.5 m lane and a radius of 1.2 m, up to 2.47 m.
    // It is measured from the car's straight heading, not along the bend of the lane.
    if (glm::length(side) > halfLane + o.radius * 0.6f) continue;
    float g = along - o.Reach() - type.length * 0.5f;
    if (g < gap) {
      gap = g;
      // Only motion along the car's heading counts, so an oncoming or crossing obstacle is treated
      // as standing still.
      obstacleSpeed = std::max(0.f, glm::dot(o.velocity, c.forward));
    }
  }
  return gap;
}

bool TrafficSim::ObstacleInStretch(int lane, float s, float behind, float ahead,
                                   std::span<const Obstacle> obstacles) const {
  const LanePose pose = m_network.PoseAt(lane, s);
  const float halfLane = m_network.At(lane).width * 0.5f;
  for (const Obstacle& o : obstacles) {
    glm::vec3 rel = o.position - pose.position;
    rel.y = 0.f;
    const float along = glm::dot(rel, pose.forward);
    // The window is widened by the obstacle's reach at both ends, so one whose centre lies just
    // outside but whose body extends in still counts.
    if (along < -(behind + o.Reach()) || along > ahead + o.Reach()) continue;
    if (glm::length(rel - pose.forward * along) <= halfLane + o.radius * 0.6f) return true;
  }
  return false;
}

void TrafficSim::TryLaneChange(int car, float currentGap, std::span<const Obstacle> obstacles) {
  CarState& c = Car(car);
  const Lane& lane = m_network.At(c.lane);
  // No changes on connectors or within 30 m of the lane end, where the car should already be lined
  // up for the junction.
  if (lane.junction >= 0 || lane.length - c.s < 30.f) return;
  int candidates[2] = {lane.right, lane.left};
  for (int target : candidates) {
    if (target == kNoLane) continue;
    const Lane& t = m_network.At(target);
    // Neighbouring lanes differ in length on curves, so s is scaled: 50 m along a 100 m lane
    // becomes 55 m on a 110 m one.
    float s = c.s * t.length / std::max(lane.length, 0.1f);
    float ahead = FreeSpaceAhead(target, s, 120.f);
    float behind = FreeSpaceBehind(target, s, 120.f);
    // The new lane must offer 10 m more than the present gap, and behind it 1.2 seconds of
    // driving, at least 10 m: at 15 m/s that is 18 m.
    if (ahead < currentGap + 10.f || behind < std::max(10.f, c.speed * 1.2f)) continue;
    // Not into the player's car or a convoy driving in that lane.
    const float half = m_types[static_cast<size_t>(c.type)].length * 0.5f;
    // Obstacles are not in the lane lists, so the two free-space checks above cannot see them.
    if (ObstacleInStretch(target, s, std::max(10.f, c.speed * 1.2f) + half, currentGap + 10.f + half, obstacles))
      continue;
    glm::vec3 oldPos = c.position;
    c.lane = target;
    c.s = s;
    // The lanes drawn earlier follow the old lane and may not connect to this one, so the route is
    // drawn again.
    c.next = ChooseNext(target, c.rng);
    c.next2 = c.next == kNoLane ? kNoLane : ChooseNext(c.next, c.rng);
    LanePose pose = m_network.PoseAt(target, s);
    // Keeps the car in place while its lane switches: a new centre 3.5 m to its left gives a
    // lateral of +3.5, which Step then works off as the visible drift.
    c.lateral = std::clamp(glm::dot(oldPos - pose.position, RightOf(pose.forward)), -5.f, 5.f);
    c.laneChangeCooldown = 6.f;
    c.tollDone = t.tollStopAt >= 0.f && s > t.tollStopAt;
    // Cars handled later in the same Step must find this one in its new lane.
    RebuildLaneLists();
    return;
  }
}

void TrafficSim::Advance(int car, float dt) {
  CarState& c = Car(car);
  c.s += c.speed * dt;
  int guard = 0;
  // One step can cross several short connectors, so the remainder is carried over: 20.4 m on a 20
  // m lane becomes 0.4 m on the next. The guard bounds the loop when lanes have almost no length.
  while (c.s > m_network.At(c.lane).length && guard++ < 8) {
    int next = c.next != kNoLane ? c.next : ChooseNext(c.lane, c.rng);
    if (next == kNoLane) {
      c.s = m_network.At(c.lane).length;
      c.speed = 0.f;
      return;
    }
    c.s -= m_network.At(c.lane).length;
    c.lane = next;
    // The second choice moves up rather than being redrawn, so the car takes the lane whose
    // traffic it was already watching.
    c.next = c.next2 != kNoLane ? c.next2 : ChooseNext(next, c.rng);
    c.next2 = c.next == kNoLane ? kNoLane : ChooseNext(c.next, c.rng);
    c.tollDone = false;
    c.waitTimer = 0.f;
  }
}

void TrafficSim::UpdatePose(int car) {
  CarState& c = Car(car);
  const Lane& lane = m_network.At(c.lane);
  LanePose here = m_network.PoseAt(c.lane, c.s);
  // The heading is the chord from 2 m behind to 2 m ahead, which rounds off the polyline's corners
  // so the car does not snap round at each point. Both ends are clamped to the lane, so the chord
  // shortens near its ends.
  glm::vec3 a = m_network.PoseAt(c.lane, std::max(0.f, c.s - 2.f)).position;
  glm::vec3 b = m_network.PoseAt(c.lane, std::min(lane.length, c.s + 2.f)).position;
  glm::vec3 d = b - a;
  float len = glm::length(d);
  c.forward = len > 1e-4f ? d / len : here.forward;
  c.position = here.position + RightOf(c.forward) * c.lateral;
}

void TrafficSim::Step(float dt, std::span<const Obstacle> obstacles) {
  if (dt <= 0.f) return;
  UpdateSignals(dt);
  RebuildLaneLists();
  for (int i = 0; i < Capacity(); ++i) {
    CarState& c = Car(i);
    // A car with navigation off stays where it is but remains in the lane lists, so others queue
    // behind it.
    if (!c.active || !c.navigation) continue;
    const VehicleType& type = m_types[static_cast<size_t>(c.type)];
    const Lane& lane = m_network.At(c.lane);
    float v0 = std::min(c.desiredSpeed, lane.speedLimit);
    float accel;
    if (c.forceStop) {
      accel = -m_tuning.forceStopDecel;
    } else if (!c.ai) {
      // Without the AI the car follows its lane at its preferred speed and reacts to no leader,
      // light or obstacle.
      accel = IdmAcceleration(c.speed, v0, kFar, 0.f, type.acceleration, type.deceleration, m_tuning);
    } else {
      float leaderSpeed = 0.f;
      float leaderGap = LeaderGap(i, leaderSpeed);
      float stopGap = StopLineGap(i, obstacles);
      float obstacleSpeed = 0.f;
      float obstacleGap = ObstacleGap(i, obstacles, obstacleSpeed);
      accel = IdmAcceleration(c.speed, v0, leaderGap, leaderSpeed, type.acceleration, type.deceleration, m_tuning);
      // Each constraint gives its own acceleration and the lowest wins, so satisfying the
      // strictest satisfies the others.
      accel =
          std::min(accel, IdmAcceleration(c.speed, v0, stopGap, 0.f, type.acceleration, type.deceleration, m_tuning));
      accel = std::min(accel, IdmAcceleration(c.speed, v0, obstacleGap, obstacleSpeed, type.acceleration,
                                              type.deceleration, m_tuning));
      // Toll booth: wait once stopped at it, then go on.
      if (lane.tollStopAt >= 0.f && !c.tollDone && c.speed < 0.1f &&
          lane.tollStopAt - (c.s + type.length * 0.5f) < 1.5f) {
        c.waitTimer += dt;
        if (c.waitTimer >= m_tuning.tollWait) c.tollDone = true;
      }
      c.laneChangeCooldown -= dt;
      // Worth trying only behind a clearly slower leader: with v0 = 13.9 that means below 9.73
      // m/s. An obstacle ahead rules a change out.
      if (c.laneChangeCooldown <= 0.f && leaderGap < 45.f && leaderSpeed < 0.7f * v0 && obstacleGap >= kFar * 0.5f) {
        TryLaneChange(i, leaderGap, obstacles);
      }
    }
    // Very small gaps make the car-following term huge; this caps braking at the force-stop rate.
    accel = std::max(accel, -m_tuning.forceStopDecel);
    c.speed = std::max(0.f, c.speed + accel * dt);
    if (c.forceStop && c.speed < 0.05f) c.speed = 0.f;
    Advance(i, dt);
    // Drifts one lane width in laneChangeTime: 3.5 m in 2 s is 1.75 m/s, or 0.035 m in a 0.02 s
    // step. An offset smaller than one step becomes zero, otherwise it would swing from side to
    // side.
    float settle = m_network.At(c.lane).width / std::max(m_tuning.laneChangeTime, 0.1f) * dt;
    c.lateral = std::abs(c.lateral) <= settle ? 0.f : c.lateral - std::copysign(settle, c.lateral);
    UpdatePose(i);
  }
}

}  // namespace traffic
