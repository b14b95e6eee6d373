#pragma once
// The environment scenes "Environtment 1" (Jakarta), "Environtment 2" (the HIGHWAY and MOUNTAIN
// roads) and "Environtment 3" (Bandung): each is generated from its map file when it loads (the
// heavy part on a worker thread, objects made on the main thread over several frames).
//
// Scene layout, under the root "Environtment <n>" (which carries the EnvirontmentManager):
//   Roads, Buildings, Billboards, SideObjects (with the "CityLight" objects), Trees ("TreeT1"..),
//   Terrain, Colliders, TrafficManager (the lane network), Triggers (road triggers, toll gates,
//   "PayingTol" lanes, gas stations), TrafficLights, Markers (start points, escort chains).
// Game components owned by other layers (road trigger, toll gate, gas point) are attached
// through EnvironmentHooks, so this builder does not depend on them.

#include "content/maps/EnvironmentGeometry.h"
#include "engine/GameObject.h"
#include "engine/World.h"

#include <functional>
#include <string>
#include <vector>

namespace content::maps {

inline constexpr const char* kEnvironmentScenePrefix = "Environtment ";
inline constexpr int kEnvironmentCount = 3;

std::string EnvironmentSceneName(int environment);

struct EnvironmentHooks {
  // A road trigger volume (kind "RoadTrigger"): give it the scene swap (TriggerLoadScene).
  std::function<void(engine::GameObject& trigger, const TriggerVolume& volume)> roadTrigger;
  // A toll gate volume with the barrier arms of its paying lanes (TriggerTolPlang).
  std::function<void(engine::GameObject& gate, const TriggerVolume& volume, const std::vector<engine::GameObject*>& arms)>
      tollGate;
  // A gas station's trigger point (the gas panel).
  std::function<void(engine::GameObject& point, const TriggerVolume& volume)> gasStation;
};
EnvironmentHooks& Hooks();

// Registers the three environment scenes with the world.
void RegisterEnvironmentScenes(engine::World& world);

// Generation runs on a worker thread unless this is off (browser builds without threads).
void SetUseWorkerThread(bool use);

// Environments loaded from now on let their manager static-batch the buildings and roads
// again when it wakes (off unless set).
void SetManagerBatching(bool batch);

}  // namespace content::maps
