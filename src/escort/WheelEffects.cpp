/*
 * Keeps one wheel's skid flag, puff count and squeal state, and passes smoke and sound on to the
 * optional particle and audio components.
 */
#include "escort/WheelEffects.h"

#include "engine/GameObject.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/ParticleSystem.h"

namespace escort {

engine::WheelCollider* WheelEffects::Wheel() const { return GetGameObject().GetComponent<engine::WheelCollider>(); }

bool WheelEffects::GetGroundHit(engine::WheelHit& hit) const {
  const engine::WheelCollider* wheel = Wheel();
  return wheel && wheel->GetGroundHit(hit);
}

void WheelEffects::EmitTyreSmoke() {
  m_skidding = true;
  // Counted before the early return, so the total also rises on calls that emit no particles.
  ++m_smokePuffs;
  engine::ParticleSystem* smoke = skidSmoke.Get();
  if (!smoke || smokeParticles <= 0) return;
  engine::WheelHit hit;
  if (GetGroundHit(hit))
    smoke->EmitAt(hit.point, smokeParticles);
  else
    smoke->Emit(smokeParticles);
}

void WheelEffects::PlayAudio() {
  // Callers may repeat this on every step of a skid: Play is reached only on the change from
  // silent to playing.
  if (m_playingAudio) return;
  m_playingAudio = true;
  if (engine::AudioSource* sound = skidSound.Get()) sound->Play();
}

void WheelEffects::StopAudio() {
  if (!m_playingAudio) return;
  m_playingAudio = false;
  if (engine::AudioSource* sound = skidSound.Get()) sound->Stop();
}

}  // namespace escort
