#pragma once
// WiperSweep: a windscreen wiper arm that sweeps up and back about its pivot while isWiping is
// set. PlayStopWiper follows isWiping: set, it sweeps (on from where it is, if already sweeping)
// with the wiper's sound when its object has one; clear, it stops at rest. A cycle that ends with
// isWiping cleared stops itself there.
// On the car model's "WiperL" and "WiperR"; the car's equipment switches them.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "world/car/WiperAnimator.h"

namespace world {

class WiperSweep final : public WiperAnimator {
 public:
  float sweepDegrees = -95.f;       // degrees at the top of the sweep (sign: towards the roof)
  float cycleSeconds = 1.2f;        // s, up and back
  glm::vec3 axis{0.f, 0.8f, 0.6f};  // local pivot axis, about the windscreen's normal

  void Awake() override;
  void Update() override;
  void PlayStopWiper() override;

  bool IsRunning() const { return m_running; }
  float Angle() const { return m_angle; }  // degrees from rest

 private:
  void Apply();
  glm::quat m_rest{1.f, 0.f, 0.f, 0.f};
  bool m_running = false;
  float m_phase = 0.f;  // 0..1 of the cycle
  float m_angle = 0.f;  // degrees
};

}  // namespace world
