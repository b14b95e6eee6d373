#pragma once
// The car's sound as numbers: engine loop pitch and volume from the revs and the load, a dip while
// a gear changes, tyre squeal from slip, wind from speed, and how loud a collision thumps. Pure;
// VehicleSound feeds it every frame and applies the levels to the car's audio sources.
#include "vehicle/VehicleTuning.h"

namespace vehicle {

struct SoundInput {
  float rpm = 0.f;        // rev/min
  float load = 0.f;       // 0..1, the engine's effort
  bool shifting = false;  // a gear change is under way
  float speed = 0.f;      // m/s, either direction
  float slip = 0.f;       // largest tyre slip of the grounded wheels
};

struct SoundLevels {
  float enginePitch = 1.f;
  float engineVolume = 0.f;
  float skidPitch = 1.f;
  float skidVolume = 0.f;
  float windPitch = 1.f;
  float windVolume = 0.f;
};

class VehicleSoundModel {
 public:
  VehicleSoundModel(const SoundTuning& sound, const EngineTuning& engine);

  // Moves the levels towards what the input asks for, smoothed over dt seconds.
  const SoundLevels& Step(const SoundInput& input, float dt);
  const SoundLevels& Levels() const { return m_levels; }
  // Volume 0..1 of a collision thump for a contact impulse (N s); 0 for a touch.
  float ThumpVolume(float impulse) const;

  // What the levels would settle at for a steady input (no smoothing).
  SoundLevels Target(const SoundInput& input) const;

 private:
  SoundTuning m_sound;
  EngineTuning m_engine;
  SoundLevels m_levels;
  bool m_started = false;
};

}  // namespace vehicle
