#pragma once
// RainStreaks: places the drive's rain drops round the main camera. Drops start in a box above
// the camera, ahead of where it looks and where it is going, and never on a path that comes
// within clearRadius of the lens over their life: a drop falling right past the lens is drawn as
// a streak across the whole picture, a bar instead of rain. It sits on the rain object beside the
// ParticleSystem that moves and draws the drops (whose own emission it keeps off) and emits the
// drops itself, one start point each. The sky rig makes it.
#include <random>

#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/render/ParticleSystem.h"

namespace world {

class RainStreaks : public engine::Behaviour {
 public:
  engine::Ref<engine::ParticleSystem> drops;
  float rate = 900.f;                  // drops per second
  glm::vec3 boxSize{30.f, 2.f, 30.f};  // m, where drops start (x and z across, y up)
  float height = 12.f;                 // m, box centre above the camera
  float ahead = 9.f;                   // m, box centre ahead of the camera along its view
  float clearRadius = 2.f;             // m, nearest any streak comes to the lens
  float maxCameraSpeed = 70.f;         // m/s; a faster step is a jump (a teleport), not motion
  float steerMargin = 3.f;             // m/s^2 the camera may swerve off its predicted path
  int tries = 4;                       // start points drawn per drop before it is left out

  // Nearest a streak comes to a camera over the drop's life (m), less the room the camera has to
  // swerve (margin * t^2 / 2) off its path camera + velocity t + acceleration t^2 / 2. The
  // streak runs from the drop back along its velocity, size * lengthScale + speed * velocityScale
  // long, as the renderer draws it.
  static float ClosestApproach(const engine::ParticleSystem& system, glm::vec3 start, glm::vec3 camera,
                               glm::vec3 cameraVelocity, glm::vec3 cameraAcceleration = glm::vec3(0.f),
                               float margin = 0.f);
  // Seconds a drop takes to fall a height (m).
  static float FallTime(const engine::ParticleSystem& system, float drop);

  int LeftOut() const { return m_leftOut; }  // drops not emitted: no clear start point found
  glm::vec3 CameraVelocity() const { return m_cameraVelocity; }
  void Seed(unsigned seed) { m_rng.seed(seed); }

  void OnEnable() override;
  void Update() override;

 private:
  float m_accumulator = 0.f;
  bool m_hasCamera = false;
  glm::vec3 m_lastCamera{0.f};
  glm::vec3 m_cameraVelocity{0.f};      // m/s, smoothed
  glm::vec3 m_cameraAcceleration{0.f};  // m/s^2, smoothed
  int m_leftOut = 0;
  std::mt19937 m_rng{424242u};
};

}  // namespace world
