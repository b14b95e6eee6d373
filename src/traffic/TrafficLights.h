#pragma once
// TrafficLights: the crossing controller of one signalled junction. It opens one approach at a
// time and keeps the others blocked, switching to the next existing approach every `trafficTime`
// seconds; during the first interval every existing approach is blocked. The traffic simulation
// keeps one per junction (TrafficSim::Signals) and stops its cars at a blocked approach's stop
// line; the junction's signal heads (TrafficSignalHead) show red while their approach is blocked.
//   TrafficLights lights;  lights.trafficWays = {true, false, true, true};  lights.Start();
//   lights.Update(dt);     lights.IsBlocked(2);  lights.OpenApproach();
#include <vector>

namespace traffic {

class TrafficLights {
 public:
  // ---- configured per junction (the map and the lane network say what exists)
  bool trafficRunning = true;     // cycles only while this is set
  float trafficTime = 12.f;       // seconds each approach stays open
  std::vector<bool> trafficWays;  // which approaches (by index) exist

  // Takes the configuration: every existing approach blocked, the first switch one interval away.
  void Start();
  // Advances the ring by `dt` seconds while running.
  void Update(float dt);

  // The open approach (an index into trafficWays), or -1 while all are blocked.
  int OpenApproach() const;
  // Whether approach j's block is in place: it exists and is not the open one.
  bool IsBlocked(int approach) const;
  int ApproachCount() const { return m_trafficLength; }
  float TimeLeft() const { return m_trafficTempTime; }  // s until the next switch

 private:
  int m_trafficIndex = -1;  // position of the open approach in m_trafficList
  int m_trafficLength = 0;
  float m_trafficTempTime = 12.f;  // s
  std::vector<int> m_trafficList;  // indices of the existing approaches, ascending
};

}  // namespace traffic
