#pragma once
// WheelEffects: the tyre smoke, skid sound and skid-trail flag of one wheel of an AI car. The car
// controller drives it from the wheel's slip every physics step (CarController::Move). The skid
// trail itself is drawn by the world's tyre marks, a layer above: they read IsSkidding() and the
// wheel's ground hit here instead of being called, so this layer knows nothing of them.
// Sits on the wheel collider's object; the smoke and the sound are optional.
#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {
class AudioSource;
class ParticleSystem;
class WheelCollider;
struct WheelHit;
}  // namespace engine

namespace escort {

class WheelEffects final : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> skidSmoke;  // emits at the contact point while slipping
  engine::Ref<engine::AudioSource> skidSound;     // looping squeal
  int smokeParticles = 1;                         // particles per emitting step

  // One puff of smoke at the tyre's contact point; the skid trail is on from now on.
  void EmitTyreSmoke();
  void PlayAudio();
  void StopAudio();
  // The trail ends: the tyre marks stop drawing this wheel's line.
  void EndSkidTrail() { m_skidding = false; }

  bool IsPlayingAudio() const { return m_playingAudio; }
  // The tyre marks draw a line under this wheel while true.
  bool IsSkidding() const { return m_skidding; }
  // The wheel this sits on and its contact now, for the tyre marks; false when in the air.
  engine::WheelCollider* Wheel() const;
  bool GetGroundHit(engine::WheelHit& hit) const;
  int SmokePuffs() const { return m_smokePuffs; }

 private:
  bool m_skidding = false;
  bool m_playingAudio = false;
  int m_smokePuffs = 0;  // puffs emitted since the car was built
};

}  // namespace escort
