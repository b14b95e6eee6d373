#pragma once
// The environment scenes "Environtment 1" (Jakarta), "Environtment 2" (the HIGHWAY and MOUNTAIN
// roads) and "Environtment 3" (Bandung): each is generated from its map file when it loads (the
// heavy part on a worker thread, objects made on the main thread over several frames).
//
// Scene layout, under the root "Environtment <n>" (which carries the EnvirontmentManager):
//   Roads, Buildings, Billboards, SideObjects (with the "CityLight" objects), Trees ("TreeT1"..),
//   Terrain, Colliders, TrafficManager (the lane network), Triggers (road triggers, toll gates,
//   "PayingTol" lanes, gas stations), TrafficLights, Markers (start points, escort chains),
//   AIRoutes (the random AI cars' waypoint routes, one per map route).
// Road triggers carry the scene swap (flow::TriggerLoadScene); each toll gate carries its
// barrier arms (TollGateArms) and the gate itself (ui::TriggerTolPlang), which swings them.

#include "content/maps/EnvironmentGeometry.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/World.h"

#include <string>
#include <vector>

namespace content::maps {

inline constexpr int kEnvironmentCount = 3;

// flow::kEnvirontmentPrefix + the index.
std::string EnvironmentSceneName(int environment);

// The barrier arms ("Plang") of a toll gate's paying lanes, on the gate's trigger object. Each arm
// is its own object hinged at its pivot, so the gate can swing it.
class TollGateArms : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> arms;
};

// Registers the three environment scenes with the world.
void RegisterEnvironmentScenes(engine::World& world);

// Generation runs on a worker thread unless this is off (browser builds without threads).
void SetUseWorkerThread(bool use);

// Environments loaded from now on let their manager static-batch the buildings and roads
// again when it wakes (off unless set).
void SetManagerBatching(bool batch);

}  // namespace content::maps
