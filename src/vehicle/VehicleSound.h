#pragma once
// VehicleSound: the car's audio. Every frame it feeds the vehicle controller's revs, load, gear
// changes, tyre slip and speed into VehicleSoundModel and sets pitch and volume on the car's
// looping sources; collisions play a thump. The sources sit on child objects named
// "EngineSound", "SkidSound", "WindSound" and "CrashSound", so the game can switch the car's
// sounds off as a group. It also reports the simulated engine (gear, revs and the gearbox's
// shift points) that the HUD's gear gauge and the convoy's drivers read.
// The clips come from whoever builds the car (content generates them).
#include <memory>
#include <optional>
#include <string_view>

#include "audio/Clip.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/physics/Collision.h"
#include "vehicle/VehicleSoundModel.h"

namespace engine {
class AudioSource;
class GameObject;
}  // namespace engine

namespace vehicle {

class VehicleController;

inline constexpr std::string_view kEngineSoundName = "EngineSound";
inline constexpr std::string_view kSkidSoundName = "SkidSound";
inline constexpr std::string_view kWindSoundName = "WindSound";
inline constexpr std::string_view kCrashSoundName = "CrashSound";

class VehicleSound final : public engine::Component, public engine::ICollisionHandler {
 public:
  struct Clips {
    std::shared_ptr<const audio::Clip> engine;  // seamless loop
    std::shared_ptr<const audio::Clip> skid;    // seamless loop
    std::shared_ptr<const audio::Clip> wind;    // seamless loop
    std::shared_ptr<const audio::Clip> thump;   // one shot
  };
  // Creates the four sources (once) and gives them the clips; a missing clip leaves its
  // source silent.
  void SetClips(const Clips& clips);

  // The simulated engine, from the car's vehicle controller.
  int Gear() const;           // -1 reverse, 1..n
  float EngineRpm() const;    // rev/min
  float IdleRpm() const;      // rev/min
  float GearUpRpm() const;    // rev/min at which the gearbox shifts up
  float GearDownRpm() const;  // rev/min at which it shifts down

  const SoundLevels& Levels() const;
  float LastThumpVolume() const { return m_lastThump; }
  engine::AudioSource* Source(std::string_view name) const;

  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;

 private:
  VehicleController* Controller() const;

  std::optional<VehicleSoundModel> m_model;
  Clips m_clips;
  engine::Ref<engine::GameObject> m_engine, m_skid, m_wind, m_crash;
  float m_lastThump = 0.f;
};

}  // namespace vehicle
