#pragma once
// The environment's traffic manager: holds the lane network of the loaded map for the spawner
// (the game hands it to GameManager.SetTrafficVolume). Built by the environment scene.

#include "engine/Component.h"
#include "traffic/LaneNetwork.h"

#include <memory>

namespace traffic {

class TrafficRoadNetwork : public engine::Behaviour {
 public:
  std::shared_ptr<const LaneNetwork> network;  // set by the scene builder
  const LaneNetwork* Network() const { return network.get(); }
};

}  // namespace traffic
