/*
 * Converts between metres along a chain of nodes and world positions, in both directions.
 * CachePositionsAndDistances has to succeed first, since it fills the arrays and sets the flag
 * that the position and progress queries test. From distance to place, GetRoutePosition finds the
 * segment with FindPoint and blends between its ends. From place to distance, GetProgress projects
 * onto a segment between the nodes as they stand now but answers in cached distances, so moving a
 * node shifts its answers and not those of GetRoutePosition.
 */
#include "escort/WaypointRoute.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/Transform.h"
#include "platform/Log.h"

namespace escort {

namespace {

float Clamp01(float t) { return std::clamp(t, 0.f, 1.f); }

glm::vec3 Lerp(glm::vec3 a, glm::vec3 b, float t) { return a + (b - a) * Clamp01(t); }
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

float InverseLerp(float a, float b, float v) { return a == b ? 0.f : Clamp01((v - a) / (b - a)); }

// Rounding down makes negative distances wrap as well: with a length of 10, 23 gives 3 and -3
// gives 7. The length must not be zero; the clamp catches rounding at the ends.
float Repeat(float v, float length) { return std::clamp(v - std::floor(v / length) * length, 0.f, length); }

// Below this a heading sample counts as no movement.
constexpr float kNoDirection = 1e-6f;  // m

}  // namespace

void WaypointRoute::Awake() { CachePositionsAndDistances(); }

// Everything is cleared before the checks, so a failed call leaves no points of an earlier route
// behind. A length given through SetLength is dropped too.
bool WaypointRoute::CachePositionsAndDistances() {
  m_numPoints = static_cast<int>(nodes.size());
  m_points.clear();
  m_distances.clear();
  m_length = 0;
  m_usable = false;
  const std::string& name = GetGameObject().Name();
  if (m_numPoints < 2) {
    platform::LogWarn("waypoint route '{}': {} node(s), a route needs two; it is not used", name, m_numPoints);
    return false;
  }
  for (int i = 0; i < m_numPoints; ++i)
    if (!nodes[static_cast<size_t>(i)]) {
      platform::LogWarn("waypoint route '{}': node {} is missing; the route is not used", name, i);
      return false;
    }
  const int n = m_numPoints;
  const bool closed = routeType == RouteType::ClosedCircuit;
  // The extra entry holds the way back to the first node. A square with 10 m sides gets the
  // distances 0, 10, 20, 30 and 40, the last one at node 0 again.
  const int entries = closed ? n + 1 : n;
  m_points.resize(static_cast<size_t>(entries));
  m_distances.resize(static_cast<size_t>(entries));
  float sum = 0;
  for (int i = 0; i < entries; ++i) {
    glm::vec3 a = nodes[static_cast<size_t>(i % n)]->GetTransform().Position();
    m_points[static_cast<size_t>(i)] = a;
    m_distances[static_cast<size_t>(i)] = sum;
    if (i + 1 < entries) sum += glm::distance(a, nodes[static_cast<size_t>((i + 1) % n)]->GetTransform().Position());
  }
  // Written as a negation so that a NaN sum is refused along with zero. A zero length would make
  // Repeat divide by zero.
  if (!(sum > 0)) {
    m_points.clear();
    m_distances.clear();
    platform::LogWarn("waypoint route '{}': every node is at the same place; the route is not used", name);
    return false;
  }
  m_usable = true;
  return true;
}

float WaypointRoute::Length() const {
  if (m_length != 0) return m_length;
  return m_distances.empty() ? 0.f : m_distances.back();
}

// With distances 0, 10 and 20, a dist of 12 gives 2 and a dist of 10 gives 1, so the segment
// searched for ends at the returned index.
int WaypointRoute::FindPoint(float dist) const {
  const int last = static_cast<int>(m_distances.size()) - 1;
  for (int i = 0; i <= last; ++i)
    if (m_distances[static_cast<size_t>(i)] >= dist) return i;
  return last;
}

glm::vec3 WaypointRoute::Fallback() const { return GetTransform().Position(); }

glm::vec3 WaypointRoute::GetRoutePosition(float dist) const {
  if (!m_usable) return Fallback();
  const float length = Length();
  const auto at = [this](int i) { return m_points[static_cast<size_t>(i)]; };
  const auto distanceAt = [this](int i) { return m_distances[static_cast<size_t>(i)]; };
  if (routeType == RouteType::ClosedCircuit) {
    const int n = m_numPoints;
    dist = Repeat(dist, length);
    const int point = FindPoint(dist);
    // At dist 0 the point is 0 and this wraps to the last node; the ratio then comes out as 1,
    // which lands on node 0. On the closing segment of four nodes the point is 4, and the spline
    // takes nodes 2, 3, 0 and 1.
    const int p1n = (point - 1 + n) % n;
    const float ratio = InverseLerp(distanceAt(p1n), distanceAt(point), dist);
    if (smoothRoute) {
      const int p0n = (point - 2 + n) % n;
      const int p2n = point % n;
      const int p3n = (point + 1) % n;
      return CatmullRom(at(p0n), at(p1n), at(p2n), at(p3n), ratio);
    }
    return Lerp(at(p1n), at(point), ratio);
  }
  const int last = static_cast<int>(m_points.size()) - 1;
  dist = std::clamp(dist, 0.f, length);
  int point = FindPoint(dist);
  // The spline reads two points before the segment's end and one after it, so this test also keeps
  // those indices inside the array.
  if (point >= 2 && point != last) {
    const float ratio = InverseLerp(distanceAt(point - 1), distanceAt(point), dist);
    if (smoothRoute) return CatmullRom(at(point - 2), at(point - 1), at(point), at(point + 1), ratio);
    return Lerp(at(point - 1), at(point), ratio);
  }
  if (point == 0) point = 1;
  const float ratio = InverseLerp(distanceAt(point - 1), distanceAt(point), dist);
  return Lerp(at(point - 1), at(point), ratio);
}

RoutePoint WaypointRoute::GetRoutePoint(float dist) const {
  RoutePoint p;
  p.position = GetRoutePosition(dist);
  const glm::vec3 delta = GetRoutePosition(dist + kHeadingSampleDistance) - p.position;
  const float len = glm::length(delta);
  // At the end of an open route both samples clamp to the same place, so the direction stays zero,
  // and dividing by the length is avoided.
  if (len > kNoDirection) p.direction = delta / len;
  return p;
}

// The curve passes through p1 at i = 0 and p2 at i = 1; p0 and p3 only shape the bend between
// them.
glm::vec3 WaypointRoute::CatmullRom(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float i) {
  return 0.5f * (2.f * p1 + (-p0 + p2) * i + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * i * i +
                 (-p0 + 3.f * p1 - 3.f * p2 + p3) * i * i * i);
}

glm::vec3 WaypointRoute::QuadraticBerzierCurve(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, float i) {
  const float u = 1.f - i;
  return u * u * p0 + 2.f * u * i * p1 + i * i * p2;
}

glm::vec3 WaypointRoute::NodePosition(int index) const {
  const auto& node = nodes[static_cast<size_t>(index)];
  if (node) return node->GetTransform().Position();
  return m_points[static_cast<size_t>(index)];
}

float WaypointRoute::GetDistancePosition(glm::vec3 pos) const {
  if (!m_usable) return glm::distance(pos, Fallback());
  return glm::distance(pos, NodePosition(m_numPoints - 1));
}

float WaypointRoute::GetProgressDistanceOnNode(int nodeIndex) const {
  if (m_distances.empty()) return 0;
  const int last = static_cast<int>(m_distances.size()) - 1;
  return m_distances[static_cast<size_t>(std::clamp(nodeIndex, 0, last))];
}

float WaypointRoute::GetProgress(glm::vec3 position, int& crntNearestNodeID, int prevNearestNodeID) const {
  crntNearestNodeID = prevNearestNodeID;
  if (!m_usable) return 0;
  const int n = m_numPoints;
  const float length = Length();
  const auto distanceAt = [this](int i) { return m_distances[static_cast<size_t>(i)]; };
  int prev = prevNearestNodeID;
  if (prev < 0 || prev >= n) {
    // Every position has a nearest node, however far the car strayed; ties keep the lower index.
    float best = std::numeric_limits<float>::infinity();
    for (int i = 0; i < n; ++i) {
      const glm::vec3 d = NodePosition(i) - position;
      const float sq = glm::dot(d, d);
      if (sq < best) {
        best = sq;
        prev = i;
      }
    }
  }
  crntNearestNodeID = prev;
  const bool closed = routeType == RouteType::ClosedCircuit;
  const glm::vec3 a = NodePosition(prev);
  // An open route has no segment after its last node and none before its first.
  const bool hasNext = closed || prev + 1 < n;
  const bool hasBefore = closed || prev > 0;
  if (hasNext) {
    const int next = (prev + 1) % n;
    const glm::vec3 ab = NodePosition(next) - a;
    const float sq = glm::dot(ab, ab);
    const float along = glm::dot(position - a, ab);
    // A positive value puts the position on the next node's side. An open route's first node takes
    // this branch even for a negative one, and Lerp then clamps the result to the start.
    if (sq > 0 && (along > 0 || !hasBefore)) {
      const float t = along / sq;
      // Node 0 is cached at distance 0, so the closing segment needs the lap length added: on a 40
      // m square, a quarter of the way from node 3 gives 32.5 rather than 22.5.
      const float wrap = next == 0 ? length : 0.f;
      if (t > 0.5f) crntNearestNodeID = next;
      return Lerp(distanceAt(prev), distanceAt(next) + wrap, t);
    }
  }
  if (!hasBefore) return distanceAt(prev);
  const int before = (prev - 1 + n) % n;
  const glm::vec3 b = NodePosition(before);
  const glm::vec3 ba = a - b;
  const float sq = glm::dot(ba, ba);
  const float wrap = prev == 0 ? length : 0.f;
  // Two nodes at one place leave no segment to measure on: the position counts as at the node.
  if (!(sq > 0)) return distanceAt(prev) + wrap;
  // Measured from the earlier node, so a position beyond an open route's end gives more than 1 and
  // is clamped to the last node's distance.
  const float t = glm::dot(ba, position - b) / sq;
  return Lerp(distanceAt(before), distanceAt(prev) + wrap, t);
}

}  // namespace escort
