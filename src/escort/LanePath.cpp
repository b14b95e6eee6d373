/*
 * Plans a drive over the lane network and answers questions about the resulting polyline.
 * PlanLanePath finds the cheapest chain of lanes with Dijkstra's algorithm, and AppendLane turns
 * each lane of the chain into points and one leg. The points and cumulative arrays grow in step,
 * so an index into one is valid for the other, and the lookups by distance search cumulative,
 * which must stay ascending. ExtendLanePath adds further legs to a finished path in the same way.
 * The two speed functions at the end stand apart from the path and work on plain numbers.
 */
#include "escort/LanePath.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

#include <glm/geometric.hpp>

namespace escort {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kSamePoint = 0.05f;  // m; consecutive points closer than this are one
constexpr float kGoalSlack = 8.f;    // m; lanes this much further from the goal than the nearest still end a path

// Appends the lane's centre line from s0 to s1 (m along it) to the path.
void AppendLane(const traffic::LaneNetwork& network, int lane, float s0, float s1, LanePath& path) {
  const traffic::Lane& l = network.At(lane);
  auto add = [&path](const glm::vec3& p) {
    if (!path.points.empty()) {
      const float step = glm::distance(path.points.back(), p);
      // Where one lane ends and the next begins the same point usually comes twice; dropping the
      // second avoids a segment of almost no length, whose direction would mean nothing.
      if (step < kSamePoint) return;
      path.cumulative.push_back(path.cumulative.back() + step);
    } else {
      path.cumulative.push_back(0.f);
    }
    path.points.push_back(p);
  };
  LanePath::Leg leg;
  leg.lane = lane;
  leg.startS = s0;
  leg.endS = s1;
  // Taken before the first point is added, so a gap between two lanes counts toward the new leg
  // and the legs join up without holes.
  leg.pathStart = path.Length();
  add(network.PoseAt(lane, s0).position);
  for (size_t i = 0; i < l.points.size() && i < l.cumulative.size(); ++i) {
    // Strictly between the two ends, because those are added separately as interpolated poses.
    if (l.cumulative[i] > s0 && l.cumulative[i] < s1) add(l.points[i]);
  }
  add(network.PoseAt(lane, s1).position);
  leg.pathEnd = path.Length();
  path.legs.push_back(leg);
}

}  // namespace

glm::vec3 LanePath::PointAt(float d) const {
  if (points.empty()) return glm::vec3(0.f);
  if (d <= 0.f || points.size() == 1) return points.front();
  // Finds the first point beyond d. As d is above 0 and cumulative starts at 0, the index is at
  // least 1. With cumulative 0, 4, 10 and d = 7 it is 2, the span is 6 and t is 0.5, halfway along
  // the second segment.
  auto it = std::upper_bound(cumulative.begin(), cumulative.end(), d);
  if (it == cumulative.end()) return points.back();
  const size_t i = static_cast<size_t>(it - cumulative.begin());
  const float span = cumulative[i] - cumulative[i - 1];
  const float t = span > 0.f ? (d - cumulative[i - 1]) / span : 0.f;
  return points[i - 1] + (points[i] - points[i - 1]) * t;
}

glm::vec3 LanePath::DirectionAt(float d) const {
  if (points.size() < 2) return {0.f, 0.f, 1.f};
  auto it = std::upper_bound(cumulative.begin(), cumulative.end(), d);
  // Past the end the last segment gives the direction; before the start the index is raised to 1,
  // so the first one does.
  size_t i =
      it == cumulative.end() ? points.size() - 1 : std::max<size_t>(1, static_cast<size_t>(it - cumulative.begin()));
  const glm::vec3 step = points[i] - points[i - 1];
  const float len = glm::length(step);
  return len > 0.f ? step / len : glm::vec3(0.f, 0.f, 1.f);
}

float LanePath::Project(const glm::vec3& p, float from, float to, float* offPath) const {
  float best = kInfinity, bestD = 0.f;
  for (size_t i = 1; i < points.size(); ++i) {
    // Segments that only overlap the window are searched whole, so the result can lie slightly
    // outside from..to. When no segment overlaps it, the result is 0 and offPath gets infinity.
    if (cumulative[i] < from || cumulative[i - 1] > to) continue;
    const glm::vec3 a = points[i - 1], ab = points[i] - a;
    const float lenSq = glm::dot(ab, ab);
    const float t = lenSq > 0.f ? std::clamp(glm::dot(p - a, ab) / lenSq, 0.f, 1.f) : 0.f;
    const float dist = glm::distance(p, a + ab * t);
    if (dist < best) {
      best = dist;
      bestD = cumulative[i - 1] + (cumulative[i] - cumulative[i - 1]) * t;
    }
  }
  if (offPath) *offPath = best;
  return bestD;
}

int LanePath::LegAt(float d) const {
  for (size_t i = 0; i < legs.size(); ++i) {
    // A distance exactly on the border of two legs belongs to the later one.
    if (d < legs[i].pathEnd) return static_cast<int>(i);
  }
  return legs.empty() ? -1 : static_cast<int>(legs.size()) - 1;
}

LanePath PlanLanePath(const traffic::LaneNetwork& network, const glm::vec3& from, const glm::vec3& heading,
                      const glm::vec3& goal) {
  LanePath path;
  float startS = 0.f;
  int start = network.NearestLane(from, heading, &startS);
  if (start == traffic::kNoLane) start = network.NearestLane(from, glm::vec3(0.f), &startS);
  if (start == traffic::kNoLane) return path;

  // Dijkstra over the lanes: dist is the drive to a lane's start.
  const size_t n = static_cast<size_t>(network.LaneCount());
  std::vector<float> dist(n, kInfinity);
  std::vector<int> via(n, traffic::kNoLane);
  using Entry = std::pair<float, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  const traffic::Lane& first = network.At(start);
  // The start lane is left at infinity and only its successors are seeded, with the rest of the
  // lane as cost. That lets the search reach the start lane again as an ordinary lane, for a goal
  // that lies behind the car.
  if (!first.blocked) {
    for (int next : first.next) {
      const float d = first.length - startS;
      if (d < dist[static_cast<size_t>(next)]) {
        dist[static_cast<size_t>(next)] = d;
        via[static_cast<size_t>(next)] = start;
        open.push({d, next});
      }
    }
  }
  while (!open.empty()) {
    auto [d, lane] = open.top();
    open.pop();
    // The queue keeps outdated entries when a lane gets a shorter distance; they are skipped here.
    if (d > dist[static_cast<size_t>(lane)]) continue;
    const traffic::Lane& l = network.At(lane);
    // A blocked lane can still be reached and hold the goal, but the search does not go on past
    // its end.
    if (l.blocked) continue;
    for (int next : l.next) {
      const float nd = d + l.length;
      if (nd < dist[static_cast<size_t>(next)]) {
        dist[static_cast<size_t>(next)] = nd;
        via[static_cast<size_t>(next)] = lane;
        open.push({nd, next});
      }
    }
  }

  // The goal lies on the nearest lane or on one nearly as near (the other carriageway of a road,
  // the next lane over): whichever is the shortest drive.
  float nearest = kInfinity;
  // The nearest distance is known only after all lanes are measured, so the choice needs a second
  // pass.
  std::vector<std::pair<int, float>> candidates;  // lane, distance of the goal from it
  for (int lane = 0; lane < network.LaneCount(); ++lane) {
    float d = kInfinity;
    network.Project(lane, goal, &d);
    nearest = std::min(nearest, d);
    candidates.push_back({lane, d});
  }
  int target = traffic::kNoLane;
  float goalS = 0.f, best = kInfinity;
  for (auto [lane, d] : candidates) {
    if (d > nearest + kGoalSlack) continue;
    const float s = network.Project(lane, goal);
    // A goal ahead on the start lane costs just the stretch between. One behind needs a way round:
    // from 80 m on a 100 m lane, over a 200 m lane back to its start and on to 30 m, the cost is
    // 20 + 200 + 30 = 250. Unreachable lanes cost infinity and never beat best.
    const float cost = lane == start && s >= startS ? s - startS : dist[static_cast<size_t>(lane)] + s;
    if (cost < best) {
      best = cost;
      target = lane;
      goalS = s;
    }
  }
  if (target == traffic::kNoLane) return path;
  if (target == start && goalS >= startS) {
    AppendLane(network, start, startS, goalS, path);
    return path;
  }

  // Built from the goal backwards and then reversed. The start lane is appended after the walk, so
  // it can stand at both ends of the chain when the drive loops round to it.
  std::vector<int> chain{target};
  // The start lane ends the walk back; a route that leaves it and comes round to it again
  // meets it as `via` of its first lane after the start.
  for (int lane = target; via[static_cast<size_t>(lane)] != start;) {
    lane = via[static_cast<size_t>(lane)];
    chain.push_back(lane);
  }
  chain.push_back(start);
  std::reverse(chain.begin(), chain.end());
  for (size_t i = 0; i < chain.size(); ++i) {
    const traffic::Lane& l = network.At(chain[i]);
    // The first lane is joined at startS and the last left at goalS; those between are driven in
    // full.
    const float s0 = i == 0 ? startS : 0.f;
    const float s1 = i + 1 == chain.size() ? goalS : l.length;
    AppendLane(network, chain[i], s0, s1, path);
  }
  return path;
}

void ExtendLanePath(const traffic::LaneNetwork& network, LanePath& path, float metres) {
  if (path.legs.empty()) return;
  const float until = path.Length() + metres;
  // A copy, because AppendLane pushes into path.legs and may move its storage.
  const LanePath::Leg last = path.legs.back();
  int lane = last.lane;
  // The rest of the goal's lane becomes a leg of its own, even if the lane is blocked at its end.
  // Whole lanes are added, so the path may end up longer than asked for.
  if (last.endS < network.At(lane).length - kSamePoint)
    AppendLane(network, lane, last.endS, network.At(lane).length, path);
  while (path.Length() < until) {
    const traffic::Lane& l = network.At(lane);
    // A dead end or closed lane ends the extension early, leaving the path shorter than requested.
    if (l.next.empty() || l.blocked) return;
    const glm::vec3 heading = network.PoseAt(lane, l.length).forward;
    int straightest = l.next.front();
    // Compares the heading at the lane's end with the chord over the first 10 m of each successor,
    // or all of a shorter one. If none has a usable chord, the first successor is taken.
    float bestTurn = kInfinity;
    for (int next : l.next) {
      const traffic::Lane& n = network.At(next);
      const glm::vec3 away =
          network.PoseAt(next, std::min(n.length, 10.f)).position - network.PoseAt(next, 0.f).position;
      const float len = glm::length(away);
      if (len <= 0.f) continue;
      const float turn = std::acos(std::clamp(glm::dot(heading, away / len), -1.f, 1.f));
      if (turn < bestTurn) {
        bestTurn = turn;
        straightest = next;
      }
    }
    lane = straightest;
    AppendLane(network, lane, 0.f, network.At(lane).length, path);
  }
}

// From v² = 2 · braking · gap: 10 m at 3.5 m/s² allows about 8.4 m/s. A negative gap counts as 0
// and gives 0.
float StoppingSpeedFor(float gap, float braking) { return std::sqrt(2.f * braking * std::max(gap, 0.f)); }

float BendSpeedFor(float turnRadians, float arcLength, float ahead, float lateralAccel, float braking) {
  const float turn = std::fabs(turnRadians);
  if (turn < 1e-3f) return kInfinity;
  // Radius is arc length over angle: 9 m through a right angle (1.57) gives about 5.7 m, which 3
  // m/s² of side acceleration allows at about 4.1 m/s.
  const float radius = std::max(arcLength, 0.1f) / turn;
  const float inBend = std::sqrt(lateralAccel * radius);
  // Adds the speed that braking can shed before the bend. With that bend 20 m ahead and 3.5 m/s²
  // of braking, about 12.5 m/s is allowed.
  return std::sqrt(inBend * inBend + 2.f * braking * std::max(ahead, 0.f));
}

}  // namespace escort
