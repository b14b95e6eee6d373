/*
 * Computes sound levels from plain numbers, without touching any audio source. Target maps one
 * input to the levels it calls for, and Step moves the stored levels towards them at a separate
 * pace for each sound. ThumpVolume stands apart: it reads only the tuning and leaves the stored
 * levels alone.
 */
#include "vehicle/VehicleSoundModel.h"

#include <algorithm>
#include <cmath>

namespace vehicle {
namespace {
constexpr float kShiftDip = 0.55f;    // engine volume while a gear changes
constexpr float kPitchTime = 0.05f;   // s to follow the revs
constexpr float kVolumeTime = 0.08f;  // s
constexpr float kThumpFloor = 0.08f;  // of thumpImpulse: lighter touches make no sound

// Covers the fraction dt / seconds of the gap: 0.02 s at 0.05 s closes 40 percent. The cap at 1
// makes a long frame land on the target instead of overshooting it.
float Follow(float current, float target, float dt, float seconds) {
  return current + (target - current) * std::min(1.f, dt / seconds);
}
}  // namespace

VehicleSoundModel::VehicleSoundModel(const SoundTuning& sound, const EngineTuning& engine)
    : m_sound(sound), m_engine(engine) {}

SoundLevels VehicleSoundModel::Target(const SoundInput& in) const {
  SoundLevels t;
  const SoundTuning& s = m_sound;
  t.enginePitch = std::clamp(in.rpm / s.loopRpm, s.minPitch, s.maxPitch);
  const float revs = std::clamp((in.rpm - m_engine.idleRpm) / (m_engine.maxRpm - m_engine.idleRpm), 0.f, 1.f);
  // Load outweighs revs: half revs at full load give 0.175 + 0.65 = 0.825.
  const float effort = std::clamp(0.35f * revs + 0.65f * std::clamp(in.load, 0.f, 1.f), 0.f, 1.f);
  t.engineVolume = s.idleVolume + (s.fullVolume - s.idleVolume) * effort;
  if (in.shifting) t.engineVolume *= kShiftDip;

  const float speed = std::fabs(in.speed);
  // Silent up to skidSlip and full at twice that: with skidSlip 0.4, a slip of 0.6 gives 0.5.
  const float squeal = std::clamp((in.slip - s.skidSlip) / s.skidSlip, 0.f, 1.f);
  t.skidVolume = speed > 1.f ? squeal : 0.f;
  t.skidPitch = 0.85f + 0.25f * std::clamp(in.slip / (3.f * s.skidSlip), 0.f, 1.f);

  // The floor of 0.1 keeps the divisor positive even if windFullSpeed is not above windSpeed.
  const float wind = std::clamp((speed - s.windSpeed) / std::max(s.windFullSpeed - s.windSpeed, 0.1f), 0.f, 1.f);
  t.windVolume = 0.8f * wind * wind;
  t.windPitch = 0.7f + 0.6f * wind;
  return t;
}

const SoundLevels& VehicleSoundModel::Step(const SoundInput& in, float dt) {
  const SoundLevels t = Target(in);
  // The first step jumps straight to the target, so the sound does not glide in from the default
  // levels.
  if (!m_started) {
    m_levels = t;
    m_started = true;
    return m_levels;
  }
  m_levels.enginePitch = Follow(m_levels.enginePitch, t.enginePitch, dt, kPitchTime);
  // The dip comes at once and goes smoothly.
  m_levels.engineVolume = t.engineVolume < m_levels.engineVolume && in.shifting
                              ? t.engineVolume
                              : Follow(m_levels.engineVolume, t.engineVolume, dt, kVolumeTime);
  m_levels.skidPitch = Follow(m_levels.skidPitch, t.skidPitch, dt, kVolumeTime);
  m_levels.skidVolume = Follow(m_levels.skidVolume, t.skidVolume, dt, kVolumeTime);
  m_levels.windPitch = Follow(m_levels.windPitch, t.windPitch, dt, 0.3f);
  m_levels.windVolume = Follow(m_levels.windVolume, t.windVolume, dt, 0.3f);
  return m_levels;
}

float VehicleSoundModel::ThumpVolume(float impulse) const {
  const float x = impulse / m_sound.thumpImpulse;
  if (x < kThumpFloor) return 0.f;
  // The square root lifts weak hits: a quarter of thumpImpulse gives 0.5, and anything from
  // thumpImpulse up gives 1.
  return std::clamp(std::sqrt(x), 0.f, 1.f);
}

}  // namespace vehicle
