/*
 * Stores lanes as polylines with running distances, so that a place on the road can be given as a
 * lane index and a distance s. AddLane fills the distance table that PoseAt reads to turn s into a
 * position and that Project uses to turn a position back into s; NearestLane runs Project over the
 * lanes and checks headings through PoseAt. Connect and AddConflict link lanes by index, so both
 * lanes must have been added first. CheckConnectivity walks those links once the graph is built.
 */
#include "traffic/LaneNetwork.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cassert>
#include <limits>

namespace traffic {

int LaneNetwork::AddLane(Lane lane) {
  assert(lane.points.size() >= 2);
  // Segments of 3 m and 4 m give {0, 3, 7}: one entry per point, the last equal to the lane
  // length.
  lane.cumulative.assign(lane.points.size(), 0.f);
  float total = 0.f;
  for (size_t i = 1; i < lane.points.size(); ++i) {
    total += glm::distance(lane.points[i - 1], lane.points[i]);
    lane.cumulative[i] = total;
  }
  lane.length = total;
  m_lanes.push_back(std::move(lane));
  return static_cast<int>(m_lanes.size()) - 1;
}

void LaneNetwork::Connect(int from, int to) {
  auto& next = At(from).next;
  // Both directions are written together, so checking next alone also keeps prev free of
  // duplicates. A doubled entry would make a random pick from next favour that lane.
  if (std::find(next.begin(), next.end(), to) != next.end()) return;
  next.push_back(to);
  At(to).prev.push_back(from);
}

void LaneNetwork::AddConflict(int a, int b) {
  if (a == b) return;
  auto& ca = At(a).conflicts;
  if (std::find(ca.begin(), ca.end(), b) != ca.end()) return;
  ca.push_back(b);
  At(b).conflicts.push_back(a);
}

LanePose LaneNetwork::PoseAt(int laneIndex, float s) const {
  const Lane& lane = At(laneIndex);
  s = std::clamp(s, 0.f, lane.length);
  // Binary search the segment holding s.
  auto it = std::upper_bound(lane.cumulative.begin(), lane.cumulative.end(), s);
  // upper_bound gives the first point beyond s, so the segment starts one before it. With {0, 3,
  // 7} and s = 5 that is segment 1 and t = (5 - 3) / 4 = 0.5.
  size_t seg = it == lane.cumulative.begin() ? 0 : static_cast<size_t>(it - lane.cumulative.begin()) - 1;
  // At s = length the search runs off the end; this steps back to the last real segment, where t
  // becomes 1. It relies on the two points AddLane asserts.
  seg = std::min(seg, lane.points.size() - 2);
  const glm::vec3& a = lane.points[seg];
  const glm::vec3& b = lane.points[seg + 1];
  float segLen = lane.cumulative[seg + 1] - lane.cumulative[seg];
  float t = segLen > 1e-5f ? (s - lane.cumulative[seg]) / segLen : 0.f;
  LanePose pose;
  pose.position = a + (b - a) * t;
  glm::vec3 d = b - a;
  float len = glm::length(d);
  pose.forward = len > 1e-5f ? d / len : glm::vec3(0.f, 0.f, 1.f);
  return pose;
}

float LaneNetwork::Project(int laneIndex, const glm::vec3& point, float* distanceOut) const {
  const Lane& lane = At(laneIndex);
  float best = std::numeric_limits<float>::max();
  float bestS = 0.f;
  for (size_t i = 0; i + 1 < lane.points.size(); ++i) {
    glm::vec3 a = lane.points[i];
    glm::vec3 d = lane.points[i + 1] - a;
    float len2 = glm::dot(d, d);
    float t = len2 > 1e-8f ? std::clamp(glm::dot(point - a, d) / len2, 0.f, 1.f) : 0.f;
    glm::vec3 q = a + d * t;
    float dist = glm::distance(q, point);
    // The strict comparison keeps the earlier segment on a tie, such as at a shared corner point.
    if (dist < best) {
      best = dist;
      bestS = lane.cumulative[i] + t * (lane.cumulative[i + 1] - lane.cumulative[i]);
    }
  }
  if (distanceOut) *distanceOut = best;
  return bestS;
}

int LaneNetwork::NearestLane(const glm::vec3& point, const glm::vec3& heading, float* sOut, float* distanceOut) const {
  int bestLane = kNoLane;
  float best = std::numeric_limits<float>::max();
  float bestS = 0.f;
  bool useHeading = glm::dot(heading, heading) > 1e-6f;
  for (int i = 0; i < LaneCount(); ++i) {
    float dist = 0.f;
    float s = Project(i, point, &dist);
    // Distance is tested first, so PoseAt runs just for lanes that would win. 0.5 is the cosine of
    // 60 degrees, which holds for a unit heading. If no lane passes, the result is kNoLane with s
    // = 0 and the largest float as distance.
    if (dist >= best) continue;
    if (useHeading && glm::dot(PoseAt(i, s).forward, heading) < 0.5f) continue;
    best = dist;
    bestS = s;
    bestLane = i;
  }
  if (sOut) *sOut = bestS;
  if (distanceOut) *distanceOut = best;
  return bestLane;
}

std::vector<LaneProblem> LaneNetwork::CheckConnectivity() const {
  std::vector<LaneProblem> problems;
  const int n = LaneCount();
  for (int i = 0; i < n; ++i) {
    if (At(i).next.empty()) problems.push_back({i, fmt::format("lane '{}' leads nowhere", At(i).label)});
    if (At(i).prev.empty())
      problems.push_back({i, fmt::format("lane '{}' cannot be reached (no lane leads into it)", At(i).label)});
  }
  // Dead ends would also show up as unreachable lanes or traps below, so they are reported alone
  // first. The n == 0 test protects the start at lane 0.
  if (!problems.empty() || n == 0) return problems;

  // Strong connectivity: everything reachable from lane 0 forwards and backwards.
  auto reach = [&](bool forward) {
    std::vector<char> seen(static_cast<size_t>(n), 0);
    std::vector<int> stack{0};
    seen[0] = 1;
    while (!stack.empty()) {
      int cur = stack.back();
      stack.pop_back();
      for (int nb : forward ? At(cur).next : At(cur).prev) {
        if (!seen[static_cast<size_t>(nb)]) {
          // Marking on push rather than on pop puts each lane on the stack once, so loops in the
          // graph end.
          seen[static_cast<size_t>(nb)] = 1;
          stack.push_back(nb);
        }
      }
    }
    return seen;
  };
  // If lane 0 reaches every lane and every lane reaches lane 0, any two lanes are joined by way of
  // lane 0, so two walks are enough.
  std::vector<char> fwd = reach(true);
  std::vector<char> bwd = reach(false);
  for (int i = 0; i < n; ++i) {
    if (!fwd[static_cast<size_t>(i)])
      problems.push_back({i, fmt::format("lane '{}' cannot be reached from lane '{}'", At(i).label, At(0).label)});
    else if (!bwd[static_cast<size_t>(i)])
      problems.push_back(
          {i, fmt::format("lane '{}' is a trap: lane '{}' cannot be reached from it", At(i).label, At(0).label)});
  }
  return problems;
}

}  // namespace traffic
