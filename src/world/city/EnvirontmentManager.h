#pragma once
// The manager of one environment scene (a road map). When it wakes it hands the scene's traffic
// manager to the drive scene (GameManager.SetTrafficVolume; without a drive the environment being
// ready only hides the loading screen), static-batches the buildings and roads, collects the
// building and billboard renderers, the city lights and the car lights, and one frame later
// switches them to the look of the time of day (DayNightCycles.IsNightTime; without a sky clock
// it is day). The sky controller calls LightUpCities at the end of every sky blend.

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/render/MeshRenderer.h"
#include "render/Material.h"
#include "traffic/components/TrafficRoadNetwork.h"

#include <array>
#include <vector>

namespace world {

inline constexpr const char* kCityLightTag = "CityLight";
inline constexpr const char* kCarLightTag = "CarLight";
inline constexpr const char* kUntaggedTag = "Untagged";

class EnvirontmentManager : public engine::Behaviour {
 public:
  static EnvirontmentManager* Instance();

  bool isBatchingBuilding = true;
  bool isBatchingRoad = true;
  engine::Ref<engine::GameObject> buildingTrans;
  engine::Ref<engine::GameObject> roadTrans;
  engine::Ref<engine::GameObject> billboardTrans;
  engine::Ref<engine::GameObject> sideObjectTrans;
  // [0] building by day, [1] building by night, [2] billboard by day, [3] billboard by night.
  std::array<render::MaterialPtr, 4> buildingMats;
  engine::Ref<traffic::TrafficRoadNetwork> tsMainManager;

  std::vector<engine::Ref<engine::MeshRenderer>> buildingRends;
  std::vector<engine::Ref<engine::MeshRenderer>> billboardRends;
  std::vector<engine::Ref<engine::GameObject>> cityLights;
  std::vector<engine::Ref<engine::GameObject>> carLights;

  void LightUpCities(bool isOn);

  void Awake() override;
  void OnDestroy() override;

 private:
  void HandOverTraffic();
  engine::Routine ILightUp();
  void Collect();
  // The windows of the buildings wear the day or night building material ([0] or [1]).
  bool IsWindowMaterial(const render::MaterialPtr& material) const;
  bool HasWindows(const engine::MeshRenderer& renderer) const;
};

}  // namespace world
