#pragma once
// The spawner's bookkeeping, without engine objects: keeps the wanted number of pooled
// cars active on the lanes around a point, recycling cars that fall behind, and never puts
// a car where the camera can see it appear. Update() never allocates.
//
// Given where the player drives, the cars go where the player will meet them: along the roads
// ahead (the lanes the player's lane leads to, within a reach along the network), just beyond
// what the camera sees or out of the picture round a corner, coming toward the player (the
// other side of those roads, and the side roads into their junctions) or going its way (ahead,
// or behind a player slower than the traffic). A car the player may still meet is kept however
// far it is; one it has passed is recycled once far enough behind. Without a heading, or with
// no road near, the cars go anywhere out of sight around the point.

#include "traffic/LaneNetwork.h"
#include "traffic/TrafficSim.h"
#include "traffic/ViewVolume.h"

#include <glm/vec3.hpp>

#include <span>
#include <utility>
#include <vector>

namespace traffic {

struct SpawnSettings {
  float spawnRadius = 230.f;      // metres: cars placed around the centre appear within this distance of it
  float minSpawnDistance = 60.f;  // metres: ... and no car appears closer than this
  float despawnRadius = 320.f;    // metres: cars farther than this are recycled, unless still to be met
  float meetReach = 900.f;        // metres along the roads ahead within which cars are placed to be met
  float behindReach = 250.f;      // metres back along the player's road for cars that catch a slow player up
  float towardShare = 0.7f;       // share of the cars placed to be met that come toward the player
  float laneReach = 30.f;         // metres from the centre to the nearest lane for the player to be on the roads
  float clearance = 14.f;         // metres of free lane needed ahead and behind a new car
  float viewMargin = 6.f;         // metres added to a car's radius for the view test
  int triesPerUpdate = 32;
};

// Where the player is and goes: the point the traffic is kept around (metres), the direction it
// drives (unit, horizontal; zero when unknown) and its speed (m/s).
struct Traveller {
  glm::vec3 position{0.f};
  glm::vec3 heading{0.f};
  float speed = 0.f;
};

class TrafficSpawnLogic {
 public:
  explicit TrafficSpawnLogic(const LaneNetwork& network, float sampleSpacing = 12.f);

  SpawnSettings& Settings() { return m_settings; }
  int SampleCount() const { return static_cast<int>(m_samples.size()); }

  // Gives each pooled car its vehicle type, in proportion to the weights (one per type; an
  // empty span uses each type's own frequency).
  static void AssignTypes(TrafficSim& sim, std::span<const float> frequencies, uint32_t seed = 7u);

  // Recycles and spawns so that `activeTarget` cars (capped at the pool) are around the
  // traveller, placed where it will meet them. Returns how many cars were put on the road.
  int Update(TrafficSim& sim, const Traveller& traveller, const ViewVolume& view, int activeTarget);
  // The same without a heading: cars anywhere out of sight around `centre`.
  int Update(TrafficSim& sim, const glm::vec3& centre, const ViewVolume& view, int activeTarget) {
    return Update(sim, Traveller{centre, glm::vec3(0.f), 0.f}, view, activeTarget);
  }

  // Things that are not traffic cars (the player, a standing convoy) that no car may be placed on:
  // a new car keeps its clearance from each. The span is read by the following Updates and must
  // stay valid until it is set again.
  void SetKeepClear(std::span<const Obstacle> obstacles) { m_keepClear = obstacles; }

  // Road still between the traveller of the last Update and a point on a lane (metres): how far
  // the two have yet to go to meet, for a car there going its lane's way; negative once they
  // have passed each other (or the car is behind, going the player's way); nothing when the
  // lane is on none of the roads the player drives toward.
  bool GapToMeet(int lane, float s, float& gap) const;
  // True when a car there drives toward the traveller (the other side of the road ahead, or a
  // side road into a junction ahead), false when it goes the traveller's way.
  bool IsComingToward(int lane) const;

 private:
  struct Sample {
    int lane;
    float s;
    glm::vec3 position;
  };
  // Along the roads from the traveller: gap(s) = base + sign * s on each lane it reaches.
  struct Reach {
    float base = 0.f;
    signed char sign = 0;  // +1 the car goes the traveller's way, -1 it comes toward it, 0 not reached
  };
  void BuildRoadTables();
  int NearestLaneAhead(const glm::vec3& position, const glm::vec3& heading, float& s) const;
  void FindRoadsAhead(const Traveller& traveller);
  void Walk(bool forward, float limit);
  void Seed(int lane, float distance);
  void CollectMeetingPoints(const Traveller& traveller, const ViewVolume& view);
  bool IsStillToMeet(const CarState& car) const;
  bool TrySpawn(TrafficSim& sim, const glm::vec3& centre, const ViewVolume& view, int car);
  bool TrySpawnToMeet(TrafficSim& sim, const ViewVolume& view, int car);
  bool Place(TrafficSim& sim, const Sample& s, int car);

  bool ClearOfObstacles(const TrafficSim& sim, const Sample& s, int car) const;

  const LaneNetwork& m_network;
  SpawnSettings m_settings;
  std::span<const Obstacle> m_keepClear;
  std::vector<Sample> m_samples;       // sorted by grid cell
  std::vector<int> m_cellStart;        // first sample of each cell, size cells + 1
  std::vector<Sample> m_laneSamples;   // the same, in lane order
  std::vector<int> m_laneSampleStart;  // first of each lane in m_laneSamples, size lanes + 1
  // The other side of each lane's road: lanes of the same road going the other way, with the
  // distance along this lane where each one starts (metres).
  std::vector<int> m_twinStart;  // size lanes + 1
  std::vector<std::pair<int, float>> m_twins;
  // Lanes (not junction connectors) that lead into each junction.
  std::vector<int> m_intoJunctionStart;  // size junctions + 1
  std::vector<int> m_intoJunction;
  glm::vec3 m_origin{0.f};
  float m_cellSize = 64.f;  // metres
  int m_cellsX = 1;
  int m_cellsZ = 1;
  engine::Random m_rng;
  int m_nextCar = 0;

  // Scratch of one Update, sized once.
  std::vector<Reach> m_reach;         // per lane
  std::vector<int> m_reached;         // lanes with a reach
  std::vector<float> m_walkDistance;  // per lane, metres
  std::vector<std::pair<float, int>> m_heap;
  std::vector<char> m_junctionSeen;  // per junction
  std::vector<int> m_toward;         // meeting points (m_laneSamples indices) coming toward
  std::vector<int> m_along;          // ... and going the traveller's way
  bool m_onRoads = false;
  bool m_hasWalked = false;
  glm::vec3 m_walkedFrom{0.f};  // where the roads ahead were last found
  glm::vec3 m_walkedHeading{0.f};
};

}  // namespace traffic
