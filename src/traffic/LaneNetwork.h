#pragma once
// The traffic lane graph: directed lanes (polylines with a speed limit) joined end to start
// through junction connectors. Built by the map generator from a map's road data, read by
// the traffic simulation and the spawner. Plain data, no engine objects.

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace traffic {

inline constexpr int kNoLane = -1;

struct Lane {
  std::vector<glm::vec3> points;  // centre line, metres, in driving order
  std::vector<float> cumulative;  // distance from the start to each point, metres
  float length = 0.f;             // metres
  float width = 3.5f;             // metres
  float speedLimit = 13.9f;       // m/s
  int road = -1;                  // index of the map road, -1 for a junction connector
  int junction = -1;              // index of the junction this connector crosses, else -1
  int laneIndex = 0;              // 0 is the lane next to the centre line / median
  int left = kNoLane;             // neighbour lane in the same direction, outer side
  int right = kNoLane;            // neighbour lane in the same direction, inner side
  int signalJunction = -1;        // junction whose signal controls the end of this lane, else -1
  int signalApproach = -1;        // the approach (phase) of that junction this lane belongs to
  float tollStopAt = -1.f;        // metres from the start where cars stop at a toll booth, else -1
  bool blocked = false;           // set by the game: the end of the lane is closed
  std::vector<int> next;          // lanes that start where this one ends
  std::vector<int> prev;          // lanes that end where this one starts
  std::vector<int> conflicts;     // junction connectors that cross or merge with this one
  std::string label;              // "road 3 fwd 1" style name for messages
};

struct LanePose {
  glm::vec3 position{0.f};
  glm::vec3 forward{0.f, 0.f, 1.f};
};

// A problem found by the connectivity check.
struct LaneProblem {
  int lane = kNoLane;
  std::string message;
};

class LaneNetwork {
 public:
  int AddLane(Lane lane);  // computes lengths; returns the new lane's index
  void Connect(int from, int to);
  void AddConflict(int a, int b);

  int LaneCount() const { return static_cast<int>(m_lanes.size()); }
  const Lane& At(int index) const { return m_lanes[static_cast<size_t>(index)]; }
  Lane& At(int index) { return m_lanes[static_cast<size_t>(index)]; }
  const std::vector<Lane>& Lanes() const { return m_lanes; }

  // Position and driving direction at distance s (metres, clamped) along a lane.
  LanePose PoseAt(int lane, float s) const;
  // Closest lane to a point; optionally only lanes whose direction is within 60 degrees of
  // `heading` (a unit vector; zero vector disables the test). Returns kNoLane when empty.
  int NearestLane(const glm::vec3& point, const glm::vec3& heading, float* sOut = nullptr,
                  float* distanceOut = nullptr) const;
  // Distance along a lane of the point on it nearest to `point`.
  float Project(int lane, const glm::vec3& point, float* distanceOut = nullptr) const;

  // Every lane must have a way on and a way in, and every lane must be reachable from every
  // other one (one strongly connected graph). Returns the problems found, empty when sound.
  std::vector<LaneProblem> CheckConnectivity() const;

  int SignalJunctionCount() const { return m_signalJunctions; }
  void SetSignalJunctionCount(int n) { m_signalJunctions = n; }

 private:
  std::vector<Lane> m_lanes;
  int m_signalJunctions = 0;
};

}  // namespace traffic
