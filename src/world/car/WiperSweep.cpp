#include "world/car/WiperSweep.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/audio/AudioSource.h"

namespace world {

void WiperSweep::Awake() { m_rest = GetGameObject().GetTransform().LocalRotation(); }

void WiperSweep::PlayStopWiper() {
  engine::AudioSource* sound = GetGameObject().GetComponent<engine::AudioSource>();
  if (isWiping) {
    // Switched on again while the last sweep still runs: it sweeps on, the motor keeps humming.
    if (!m_running) m_phase = 0.f;
    m_running = true;
    if (sound && !sound->IsPlaying()) sound->Play();
    return;
  }
  if (m_running) {
    m_running = false;
    m_phase = 0.f;
    m_angle = 0.f;
    Apply();
    if (sound) sound->Stop();
  }
}

void WiperSweep::Update() {
  if (!m_running || cycleSeconds <= 0.f) return;
  m_phase += engine::Time::DeltaTime() / cycleSeconds;
  if (m_phase >= 1.f) {
    m_phase -= std::floor(m_phase);
    if (!isWiping) {
      PlayStopWiper();  // end of the sweep: rest there
      return;
    }
  }
  // Up and back as half a cosine each way: slow at both ends like a real arm.
  m_angle = sweepDegrees * 0.5f * (1.f - std::cos(m_phase * 2.f * 3.14159265f));
  Apply();
}

void WiperSweep::Apply() {
  const glm::vec3 a = glm::length(axis) > 0.f ? glm::normalize(axis) : glm::vec3(0.f, 0.f, 1.f);
  GetGameObject().GetTransform().SetLocalRotation(m_rest * glm::angleAxis(glm::radians(m_angle), a));
}

}  // namespace world
