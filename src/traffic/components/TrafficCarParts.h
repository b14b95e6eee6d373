#pragma once
// The three switchable parts of a traffic car. Anything that takes a car over for a while (the
// siren pull-over, a crash) switches them off and on again; the spawner reads them every frame.
//   TrafficCarModel: the car body; forceStop makes it stop and stay stopped (toll gates).
//   TrafficNavigation: following the lanes. Off: the spawner leaves the car where it is and,
//     when it comes back on, puts it on the nearest lane from wherever it was moved to.
//   TrafficAI: keeping distance, lights, giving way, lane changes. Off: the car drives its lane
//     at its own pace and heeds nothing.

#include "engine/Component.h"

namespace traffic {

class TrafficCarModel : public engine::Behaviour {
 public:
  int vehicleType = 0;  // index into the spawner's vehicle types
  int poolIndex = -1;   // the car's slot in its spawner's pool
  bool forceStop = false;

  bool IsForceStop() const { return forceStop; }
  void SetForceStop(bool stop) { forceStop = stop; }
  float Speed() const { return m_speed; }  // m/s, as last driven
  void SetSpeedFromSimulation(float speed) { m_speed = speed; }
  // Asks the spawner to take the car off the road and back into the pool (a wreck).
  void RequestRecycle() { m_recycle = true; }
  bool TakeRecycleRequest() {
    bool r = m_recycle;
    m_recycle = false;
    return r;
  }

 private:
  float m_speed = 0.f;
  bool m_recycle = false;
};

class TrafficNavigation : public engine::Behaviour {};

class TrafficAI : public engine::Behaviour {};

}  // namespace traffic
