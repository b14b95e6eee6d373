#pragma once
// GameManager: the drive scene's manager. When the drive scene wakes it picks the player's car out
// of the car models in the scene's car container (the stored choice when the profile owns it, else
// the first car owned), turns the other models into inert props, puts the chosen skin on the car
// (again only an owned one, or the livery), points the HUD, camera and minimap at it, applies the
// shadow setting, fills the tank with the drive's 20 litres and keeps the engine silent until the
// starter is used. Each environment scene that arrives asks it for traffic (SetTrafficVolume);
// the road trigger asks it to remove the traffic before an environment swap. It also holds the
// drive's two shared flags: the siren is sounding, the engine is running.
//
// One per drive scene, reached through Instance() (taken when it wakes, no duplicate check). The
// flow components reach it as their IDriveManager. The HUD and the minimap live in layers above
// this one and take the car as ICarTargets; the escort mission is reached as IEscortObjects.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "flow/IDriveManager.h"

namespace engine {
class AudioSource;
class Light;
}  // namespace engine
namespace traffic {
class TrafficRoadNetwork;
class TrafficSpawner;
}  // namespace traffic

namespace drive {

class GameManager : public engine::Behaviour, public flow::IDriveManager {
 public:
  static constexpr float kStartFuel = 20.f;            // litres in the tank at the start of a drive
  static constexpr int kActiveCarsWhileStarting = 30;  // traffic cars in force while the spawner sets up
  static constexpr int kLiverySkin = 4;                // skin slot of the custom livery
  // Shader and colour the cars not chosen get on their body's second material.
  static constexpr const char* kPropShader = "Mobile/Color Specular";

  // One row of the traffic density table ("Traffic" 0..3).
  struct TrafficDensity {
    int cars = 0;       // total traffic cars
    int frequency = 0;  // spawn frequency given to every vehicle type; 0 = leave the template's
  };
  // The row for a stored "Traffic" value; values outside the table take the stored default's row.
  static TrafficDensity DensityFor(int traffic);

  // The live instance, or null.
  static GameManager* Instance() { return s_instance.Get(); }

  // ---- configured by the drive scene
  bool isTesting = false;
  std::vector<bool> testingCar;                       // with isTesting: first true entry is the car
  engine::Ref<engine::GameObject> carGarageTrans;     // container; child i is car model i
  engine::Ref<engine::GameObject> vehicleCameraObj;   // the camera rig; the spawner rides on it
  engine::Ref<engine::Component> vehicleCamera;       // the vehicle package's camera; it follows the car
  std::string spawnerObj;                             // template name of the traffic spawner
  std::vector<engine::Ref<engine::Light>> skyLights;  // the sky's sun and moon
  // Components implementing ICarTarget (the HUD, the minimap) that take the chosen car.
  std::vector<engine::Ref<engine::Component>> carTargets;

  // ---- state
  engine::Ref<engine::GameObject> carPlayerTrans;                 // the chosen car
  engine::Ref<traffic::TrafficSpawner> tsTrafficSpawner;          // spawner of the current environment
  std::vector<engine::Ref<engine::AudioSource>> carPlayerAudios;  // every source in the chosen car

  bool IsSirineOn() const { return m_isSirineOn; }
  void SetIsSirineOn(bool on) { m_isSirineOn = on; }
  bool IsCarStarting() const { return m_isCarStarting; }
  void SetIsCarStarting(bool on) { m_isCarStarting = on; }
  int CarIndex() const { return m_carIndex; }
  const std::vector<engine::Ref<engine::GameObject>>& CarList() const { return m_carListObjs; }

  void Awake() override;
  void OnDestroy() override;

  void SetSelectedCar();
  void SetTargetForComponent();
  void SetShadowSetting();
  void SetCarFuel();
  void DisableCarPlayerAudio(bool isOn) override;
  void SetTrafficVolume(traffic::TrafficRoadNetwork* network);
  void DestroyTrafficManager() override;
  void SetCarRainDrop(bool isShow);

  // "drive" section of the state dump.
  nlohmann::json DumpState() const;

 private:
  int ChooseCarIndex(int carCount) const;
  int ChooseSkinIndex() const;  // of the chosen car
  void MakeInertProp(engine::GameObject& car);

  static inline engine::Ref<GameManager> s_instance;
  bool m_isSirineOn = false;
  bool m_isCarStarting = false;
  std::vector<engine::Ref<engine::GameObject>> m_carListObjs;
  int m_carIndex = 0;
};

}  // namespace drive
