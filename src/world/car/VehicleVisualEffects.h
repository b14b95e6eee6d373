#pragma once
// VehicleVisualEffects: the police car's equipment. Every frame of a drive it reads the HUD's
// equipment buttons by name and works the car model's named children: the steering wheel that
// follows the front wheels, the light bar with its three strobe patterns, the three siren
// tones and the horn, head lamps with two beams, brake lamps, turn signals and hazard lights,
// wipers, mirrors, fuel burn while a pedal is pressed, the engine starter and the driver's-seat
// look-around. It tells the HUD which controls are lit (ICarHud) and reads the drive's flags
// through CarDrive. The HUD reaches it as the car's ICarCockpit: ShowHideMirror on a camera
// change, LampIndex and DashboardCarTransform; the garage calls ChangeSkin.
// On the garage display car isForMainMenu is set and the per-frame work is skipped.
#include <array>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "render/Texture.h"
#include "world/car/ICarCockpit.h"

namespace engine {
class AudioSource;
class LensFlare;
class MeshRenderer;
class Projector;
class Transform;
}  // namespace engine

namespace world {

class VehicleControls;
class VehicleStandardInput;
class WiperAnimator;

enum class SignalState { Off, Left, Right, Hazard };
std::string_view SignalName(SignalState s);  // "off", "left", "right", "hazard"

class VehicleVisualEffects : public engine::Behaviour, public ICarCockpit {
 public:
  // Light-bar step period of each pattern, seconds.
  static constexpr std::array<float, 3> kSirineTime{0.3f, 0.1f, 0.2f};
  static constexpr float kPatternSeconds = 5.f;    // each pattern runs this long
  static constexpr float kSeinOnSeconds = 0.18f;   // signal lamp lit, then as long dark
  static constexpr float kFuelStartRate = 0.2f;    // litres per second
  static constexpr float kFuelMaxRate = 1.f;       // litres per second
  static constexpr float kLookAroundLimit = 45.f;  // degrees each way

  bool isForMainMenu = false;
  // The car's controller and input; taken from the same car when created unless given.
  std::shared_ptr<VehicleControls> vehicleControls;

  // The binding step: finds every named child, lens flare, projector, wiper and the sounds of
  // the car model and puts all lit lamps out. Run once the model's children exist (Awake runs
  // it when it has not run); a missing child is logged once and its effect skipped.
  void Bind();
  bool IsBound() const { return m_bound; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  ~VehicleVisualEffects() override;

  // Calls from the HUD and the garage.
  int LampIndex() const override { return m_lightIndex; }
  engine::Transform* DashboardCarTransform() const override;
  void ShowHideMirror(int index) override;
  void ShowHideLensFlares(bool isShow);
  void ChangeSkin(render::TexturePtr texture);

  // The twelve effects, in the order the frame runs them.
  void SteerEffect();
  void SirineEffect();
  void ClaxonEffect();
  void LightEffect();
  void ResetVehicle();
  void BrakeEffect();
  void SeinEffect();
  void WiperEffect();
  void MirrorEffect();
  void FuelEffect();
  void StarterEffect();
  void DashboardEffect();

  // Read-outs for the HUD seams, the state dump and tests.
  bool IsSirine() const { return m_isSirine; }
  int SirineIndex() const { return m_sirineIndex; }
  int StroboIndex() const { return m_stroboIndex; }
  SignalState Signal() const;
  bool IsWiper() const { return m_isWiper; }
  float SteerDegree() const { return m_steerDegree; }
  float FuelConsumeRate() const { return m_fuelConsumeRate; }
  float OrbitViewX() const { return m_orbitViewX; }
  // Lit state of the six strobe lamps in m_stroboOnObjs order (L3 L2 L1 R3 R2 R1).
  std::array<bool, 6> StroboLit() const;
  nlohmann::json StateJson() const;

 private:
  using ObjRef = engine::Ref<engine::GameObject>;
  void SetSeinLamp(int side, bool lit);
  void SetStrobo(int index, bool lit);  // index into m_stroboOnObjs; the unlit lamp is its mirror
  void StepPattern();
  static void Show(const ObjRef& obj, bool shown);
  static bool IsShown(const ObjRef& obj);
  engine::AudioSource* Sound(int index) const;

  bool m_bound = false;
  float m_steerDegree = 720.f;   // degrees, full left to full right lock
  glm::vec3 m_steerAngles{0.f};  // degrees
  ObjRef m_steerWheelObj;
  bool m_isSirine = false;
  bool m_isSirineChange = false;
  int m_sirineIndex = 0;
  int m_stroboIndex = 0;
  float m_sirineTimer = 0.f;            // s
  float m_sirineChangeTimer = 0.f;      // s
  float m_seinTimer = 0.f;              // s
  std::array<float, 3> m_sirineTime{};  // s
  std::array<ObjRef, 6> m_stroboOffObjs;
  std::array<ObjRef, 6> m_stroboOnObjs;
  std::array<engine::Ref<engine::AudioSource>, 3> m_sirineSounds;
  engine::Ref<engine::AudioSource> m_claxonSound;
  int m_lightIndex = 0;
  bool m_isLighting = false;
  bool m_isLightingSetupDone = false;
  ObjRef m_lightOffObj, m_lightOnObj;
  std::vector<engine::Ref<engine::LensFlare>> m_lightFlares;
  std::vector<engine::Ref<engine::Projector>> m_lightProjectors;
  ObjRef m_brakeOffObj, m_brakeOnObj;
  std::array<bool, 3> m_isSeins{};  // left, right, hazard
  int m_seinIndex = 0;
  std::array<ObjRef, 2> m_seinOffObjs;
  std::array<ObjRef, 2> m_seinOnObjs;
  engine::Ref<engine::AudioSource> m_seinSound;
  bool m_isWiper = false;
  std::vector<engine::Ref<WiperAnimator>> m_wiperAnimControls;
  std::array<ObjRef, 3> m_spionOnObjs;
  ObjRef m_dashboardObj;
  std::vector<engine::Ref<engine::LensFlare>> m_lensFlares;
  engine::Ref<engine::MeshRenderer> m_bodyRenderer;
  float m_fuelConsumeRate = kFuelStartRate;   // litres per second
  float m_fuelMaxConsumeRate = kFuelMaxRate;  // litres per second
  engine::Ref<VehicleStandardInput> m_vehicleStandardInput;
  glm::vec3 m_defaultViewRot{0.f};  // degrees
  float m_orbitViewX = 0.f;         // degrees
  void ReleaseDump();
  static inline const VehicleVisualEffects* s_dumpOwner = nullptr;  // whose "player" section is in the dump
};

}  // namespace world
