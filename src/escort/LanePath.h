#pragma once
// LanePath: a drive over the traffic lane network from a point to a goal, as one polyline with
// the lanes it runs along. The autopilot plans one (PlanLanePath) and steers along it; the
// lanes say where signals and toll booths stop the car. Plain data, no engine objects.
#include <vector>

#include <glm/vec3.hpp>

#include "traffic/LaneNetwork.h"

namespace escort {

struct LanePath {
  struct Leg {
    int lane = traffic::kNoLane;
    float startS = 0.f;     // m along the lane where the path joins it
    float endS = 0.f;       // m along the lane where the path leaves it
    float pathStart = 0.f;  // m along the path where this leg begins
    float pathEnd = 0.f;    // m along the path where it ends
  };
  std::vector<Leg> legs;
  std::vector<glm::vec3> points;  // centre line, in driving order
  std::vector<float> cumulative;  // m from the path's start to each point

  bool Empty() const { return points.size() < 2; }
  float Length() const { return cumulative.empty() ? 0.f : cumulative.back(); }
  // The point at distance d (m, clamped) along the path and the driving direction there.
  glm::vec3 PointAt(float d) const;
  glm::vec3 DirectionAt(float d) const;
  // Distance along the path of the point on it nearest to `p`, searched from `from` to `to` (m);
  // `offPath` gets how far p is from that point (m).
  float Project(const glm::vec3& p, float from, float to, float* offPath = nullptr) const;
  // The leg the distance d lies on (the last one past the end); -1 for an empty path.
  int LegAt(float d) const;
};

// The shortest drive along the lanes from `from` (joining the nearest lane whose direction is
// within 60 degrees of `heading`, any lane when none is) to the point nearest `goal` of a lane
// near it: of the lanes within a few metres of the nearest, the one the drive reaches soonest
// (a goal between two carriageways is met on the near one). Lanes whose end is closed (blocked)
// are not driven through. Empty when no lane leads there.
LanePath PlanLanePath(const traffic::LaneNetwork& network, const glm::vec3& from, const glm::vec3& heading,
                      const glm::vec3& goal);

// Carries the path on past its end for `metres` along the lanes, taking the straightest way at
// each lane's end, so a car driving through its goal (a road trigger) has road ahead to aim at.
void ExtendLanePath(const traffic::LaneNetwork& network, LanePath& path, float metres);

// The highest speed (m/s) at which a car `ahead` metres before a bend of `turnRadians` over
// `arcLength` metres can still slow down to take it with the given side and braking accelerations.
float BendSpeedFor(float turnRadians, float arcLength, float ahead, float lateralAccel, float braking);
// The highest speed (m/s) from which a car can stop within `gap` metres braking at `braking` m/s^2.
float StoppingSpeedFor(float gap, float braking);

}  // namespace escort
