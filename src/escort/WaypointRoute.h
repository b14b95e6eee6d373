#pragma once
// WaypointRoute: a hand-laid path through the scene, an ordered list of node objects, that turns a
// distance travelled along it into a world position and a heading. The random AI cars' progress
// trackers ask it for points a little ahead of the car to steer at.
//   GetRoutePosition(dist) / GetRoutePoint(dist)  position (and unit heading, or zero) at dist metres
//   GetDistancePosition(pos)                      metres from pos to the last node (as it is now)
//   GetProgress(pos, nearestOut, prevNearest)     metres along the route of a world position
//   GetProgressDistanceOnNode(i), Length()        cached distances
// A closed circuit leads from its last node back to its first and wraps distances; an open route
// clamps them. Between nodes the path is a Catmull-Rom spline (smoothRoute) or straight lines; an
// open route's first and last segments are always straight, lacking a neighbour on one side.
//
// The node positions and the distance from the first node to each are cached once, when the route
// wakes (or CachePositionsAndDistances is called again); queries read those two arrays alone, so
// moving a node afterwards changes no position query. A route with a missing node, fewer than two
// nodes or no length is unusable: it says so once in the log, IsUsable() is false and its queries
// answer the route object's own position with no heading instead of inventing a path.
#include <vector>

#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace escort {

enum class RouteType { ClosedCircuit = 0, OpenRoute = 1 };

struct RoutePoint {
  glm::vec3 position{0.f};   // m, world
  glm::vec3 direction{0.f};  // unit heading of the route there, or zero where it has none
};

class WaypointRoute : public engine::Behaviour {
 public:
  // How far ahead GetRoutePoint samples the route for its heading.
  static constexpr float kHeadingSampleDistance = 0.1f;  // m

  // ---- configured by the scene builder (before the route wakes)
  std::vector<engine::Ref<engine::GameObject>> nodes;  // in travel order
  RouteType routeType = RouteType::ClosedCircuit;
  bool smoothRoute = true;

  void Awake() override;

  // Reads the node positions and fills the cached points and distances; false (and logged) when
  // the route is unusable.
  bool CachePositionsAndDistances();
  bool IsUsable() const { return m_usable; }

  glm::vec3 GetRoutePosition(float dist) const;
  RoutePoint GetRoutePoint(float dist) const;
  static glm::vec3 CatmullRom(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float i);
  static glm::vec3 QuadraticBerzierCurve(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, float i);
  float GetDistancePosition(glm::vec3 pos) const;
  // distances[nodeIndex], the index clamped to the cached entries.
  float GetProgressDistanceOnNode(int nodeIndex) const;
  // Metres along the route of `position`, measured on the segment at the node prevNearestNodeID
  // (-1 or out of range: the node nearest to it). crntNearestNodeID receives the node the position
  // is now nearest to along the route.
  float GetProgress(glm::vec3 position, int& crntNearestNodeID, int prevNearestNodeID) const;

  // m; taken from the cached distances until set.
  float Length() const;
  void SetLength(float metres) { m_length = metres; }

  int NumPoints() const { return m_numPoints; }
  const std::vector<glm::vec3>& Points() const { return m_points; }
  const std::vector<float>& Distances() const { return m_distances; }

 private:
  // Index of the first cached distance at or past dist; the last entry when none is.
  int FindPoint(float dist) const;
  glm::vec3 NodePosition(int index) const;  // the node as it is now, the cached point if it is gone
  glm::vec3 Fallback() const;               // what an unusable route answers

  int m_numPoints = 0;
  std::vector<glm::vec3> m_points;  // m, world; a closed circuit repeats its first node at the end
  std::vector<float> m_distances;   // m from the first node to each point
  float m_length = 0;               // m; 0 = the last cached distance
  bool m_usable = false;
};

}  // namespace escort
