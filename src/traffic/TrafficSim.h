#pragma once
// The traffic simulation: a fixed pool of kinematic cars that follow the lane network,
// keep a safe gap to whatever is ahead (intelligent-driver car following), change lanes
// around slow cars, wait at red lights, closed lanes and toll booths, give way inside
// junctions, and obey a force-stop flag. Pure logic: the spawner component copies the
// resulting poses onto the car objects. Step() never allocates.

#include "engine/Random.h"
#include "traffic/LaneNetwork.h"
#include "traffic/TrafficLights.h"
#include "traffic/VehicleType.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace traffic {

// Something that is not a traffic car but must not be driven into (the player, the convoy).
struct Obstacle {
  glm::vec3 position{0.f};
  glm::vec3 velocity{0.f};  // m/s
  float radius = 1.2f;      // metres
  // Half its length (m) when it is longer than it is wide (a bus); 0 reads as the radius.
  float halfLength = 0.f;
  float Reach() const { return halfLength > radius ? halfLength : radius; }
};

struct CarState {
  bool active = false;
  int type = 0;
  int lane = kNoLane;
  float s = 0.f;                   // metres along the lane
  float speed = 0.f;               // m/s
  float desiredSpeed = 0.f;        // m/s, the driver's own preference on a free road
  int next = kNoLane;              // lane chosen for after this one
  int next2 = kNoLane;             // and the one after
  float lateral = 0.f;             // metres to the right of the lane centre, left over from a lane change
  float laneChangeCooldown = 0.f;  // seconds
  float waitTimer = 0.f;           // seconds waited at a toll booth
  bool tollDone = false;
  bool forceStop = false;  // the car model's force-stop flag: stop and stay stopped
  bool navigation = true;  // the navigation component is switched on
  bool ai = true;          // the traffic AI component is switched on
  engine::Random rng;      // its own draws, so runs repeat exactly
  glm::vec3 position{0.f};
  glm::vec3 forward{0.f, 0.f, 1.f};
  int laneNextCar = -1;  // next car further along the same lane (internal)
};

struct TrafficTuning {
  float minGap = 2.5f;         // metres kept to a stopped leader
  float timeHeadway = 1.3f;    // seconds
  float lookAhead = 90.f;      // metres searched for leaders and stop lines
  float forceStopDecel = 9.f;  // m/s^2
  float tollWait = 1.5f;       // seconds at a toll booth
  float laneChangeTime = 2.f;  // seconds to drift into the new lane
  bool signalsRunning = true;
};

class TrafficSim {
 public:
  TrafficSim(const LaneNetwork& network, std::vector<VehicleType> types, int capacity);

  const LaneNetwork& Network() const { return m_network; }
  const std::vector<VehicleType>& Types() const { return m_types; }
  TrafficTuning& Tuning() { return m_tuning; }

  int Capacity() const { return static_cast<int>(m_cars.size()); }
  int ActiveCount() const { return m_activeCount; }
  CarState& Car(int i) { return m_cars[static_cast<size_t>(i)]; }
  const CarState& Car(int i) const { return m_cars[static_cast<size_t>(i)]; }
  void SetCarType(int car, int type) { Car(car).type = type; }

  // Puts pooled car `car` on a lane at s with a speed (m/s). Returns false if already active.
  bool Activate(int car, int lane, float s, float speed);
  void Deactivate(int car);
  // Puts an active car back on the lane nearest to its current position (after someone
  // else moved it, e.g. a pull-over), keeping its heading.
  void Resnap(int car, const glm::vec3& position, const glm::vec3& forward);

  // Free road ahead on a lane at s: distance to the first car ahead (metres, capped).
  float FreeSpaceAhead(int lane, float s, float cap) const;
  // Distance from s back to the nearest car behind on the lane (metres, capped).
  float FreeSpaceBehind(int lane, float s, float cap) const;

  void Step(float dt, std::span<const Obstacle> obstacles = {});

  // One crossing controller per signalled junction (index = Lane::signalJunction).
  std::vector<TrafficLights>& Signals() { return m_signals; }
  const std::vector<TrafficLights>& Signals() const { return m_signals; }
  bool IsOpen(int lane) const;  // may a car leave the end of this lane now

 private:
  void RebuildLaneLists();
  void UpdateSignals(float dt);
  float LeaderGap(int car, float& leaderSpeed) const;
  float StopLineGap(int car, std::span<const Obstacle> obstacles = {}) const;
  // Whether an obstacle is on a lane (within its half width and its own reach of the centre line),
  // now or where its velocity takes it within kObstacleLookAhead.
  bool ObstacleOnLane(int lane, std::span<const Obstacle> obstacles) const;
  float ObstacleGap(int car, std::span<const Obstacle> obstacles, float& obstacleSpeed) const;
  void TryLaneChange(int car, float currentGap, std::span<const Obstacle> obstacles);
  // Whether an obstacle stands in the stretch of a lane from `behind` m back to `ahead` m on.
  bool ObstacleInStretch(int lane, float s, float behind, float ahead, std::span<const Obstacle> obstacles) const;
  void Advance(int car, float dt);
  int ChooseNext(int lane, engine::Random& rng) const;
  void UpdatePose(int car);

  const LaneNetwork& m_network;
  std::vector<VehicleType> m_types;
  std::vector<CarState> m_cars;
  std::vector<int> m_laneHead;  // first (rearmost) car on each lane, -1 if none
  std::vector<TrafficLights> m_signals;
  TrafficTuning m_tuning;
  int m_activeCount = 0;
};

}  // namespace traffic
