/*
 * Tracks the main camera's smoothed velocity and acceleration from frame to frame, turns the drop
 * rate into whole drops, and tests each random start point against the predicted camera path
 * before emitting there. Update drives it all: FallTime tells how far to lead the moving camera,
 * and ClosestApproach accepts or refuses a point. The motion estimate must be refreshed before
 * placement, since both steps use it.
 */
#include "world/sky/RainStreaks.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/render/Camera.h"

namespace world {
namespace {

constexpr int kApproachSteps = 16;
constexpr float kVelocitySmoothing = 0.12f;      // s
constexpr float kAccelerationSmoothing = 0.25f;  // s
constexpr float kMaxAcceleration = 25.f;         // m/s^2 believed of a camera

// Projects p onto the line and clamps to the ends, so a point beyond an end is measured to that
// end. A segment of almost no length counts as the point a, which avoids dividing by zero.
float SegmentDistance(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
  const glm::vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 1e-8f ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
  return glm::length(a + ab * t - p);
}

}  // namespace

// Solves v t + g t^2 / 2 = drop for t: with v = 14, g = 6 and drop = 12 it gives (-14 + sqrt(340))
// / 6, about 0.74 s. Without downward gravity it divides by the speed, and a drop that does not
// fall gets its whole lifetime.
float RainStreaks::FallTime(const engine::ParticleSystem& system, float drop) {
  const float v = -(system.GetGameObject().GetTransform().Forward() * system.startSpeed).y;  // m/s down
  const float g = -(system.gravity * system.gravityModifier).y;                              // m/s^2 down
  if (g > 1e-4f) return (-v + std::sqrt(std::max(0.f, v * v + 2.f * g * drop))) / g;
  return v > 1e-4f ? drop / v : system.lifetime;
}

float RainStreaks::ClosestApproach(const engine::ParticleSystem& system, glm::vec3 start, glm::vec3 camera,
                                   glm::vec3 cameraVelocity, glm::vec3 cameraAcceleration, float margin) {
  const glm::vec3 v0 = system.GetGameObject().GetTransform().Forward() * system.startSpeed;
  const glm::vec3 g = system.gravity * system.gravityModifier;
  const float life = std::max(system.lifetime, 1e-3f);
  float nearest = glm::length(start - camera);
  // Both ends of the life are sampled, so 16 steps make 17 samples.
  for (int i = 0; i <= kApproachSteps; ++i) {
    const float t = life * static_cast<float>(i) / kApproachSteps;
    const glm::vec3 v = v0 + g * t;
    const glm::vec3 head = start + v0 * t + 0.5f * g * t * t;
    const float speed = glm::length(v);
    const float len = system.startSize * system.lengthScale + speed * system.velocityScale;
    const glm::vec3 tail = speed > 1e-4f ? head - v / speed * len : head;
    // Between two samples the drop moves a little; the margin covers it.
    const float step = (speed + glm::length(cameraVelocity)) * life / kApproachSteps * 0.5f;
    const glm::vec3 eye = camera + cameraVelocity * t + 0.5f * cameraAcceleration * t * t;
    // step is half the way drop and camera can close between samples: at 14 and 20 m/s over a 1 s
    // life, 34 / 16 / 2, about 1.06 m.
    nearest = std::min(nearest, SegmentDistance(eye, head, tail) - step - 0.5f * margin * t * t);
  }
  return std::max(nearest, 0.f);
}

void RainStreaks::OnEnable() {
  // The camera may have moved anywhere while the rain was away.
  m_hasCamera = false;
  m_cameraVelocity = glm::vec3(0.f);
  m_accumulator = 0.f;
}

void RainStreaks::Update() {
  engine::ParticleSystem* system = drops.Get();
  engine::Camera* camera = engine::Camera::Main();
  const float dt = engine::Time::DeltaTime();
  if (!system || !camera || dt <= 0.f) return;
  system->rate = 0.f;
  system->followCamera = false;
  system->boxSize = glm::vec3(0.f);

  const engine::Transform& view = camera->GetGameObject().GetTransform();
  const glm::vec3 eye = view.Position();
  if (m_hasCamera) {
    // Dividing by dt makes the jump limit independent of frame rate: 70 m/s is 1.4 m in a 0.02 s
    // frame.
    const glm::vec3 step = (eye - m_lastCamera) / dt;
    if (glm::length(step) > maxCameraSpeed) {
      // A jump: start afresh where the camera now is.
      m_cameraVelocity = m_cameraAcceleration = glm::vec3(0.f);
    } else {
      const glm::vec3 before = m_cameraVelocity;
      // The weight is capped at 1 so that a frame longer than the smoothing time lands on the new
      // value instead of overshooting it.
      m_cameraVelocity = glm::mix(m_cameraVelocity, step, std::min(1.f, dt / kVelocitySmoothing));
      glm::vec3 accel = (m_cameraVelocity - before) / dt;
      if (glm::length(accel) > kMaxAcceleration) accel = glm::normalize(accel) * kMaxAcceleration;
      m_cameraAcceleration = glm::mix(m_cameraAcceleration, accel, std::min(1.f, dt / kAccelerationSmoothing));
    }
  }
  // Stored before the early return below, so the next step spans one frame even when no drop is
  // due.
  m_lastCamera = eye;
  m_hasCamera = true;

  // The fraction of a drop carries over: 14.4 due emits 14 and leaves 0.4, which keeps the rate
  // right at any frame length.
  m_accumulator += rate * dt;
  const int count = static_cast<int>(m_accumulator);
  m_accumulator -= static_cast<float>(count);
  if (count <= 0) return;

  // The box rides ahead of the view, and ahead of the motion by as far as the camera goes while
  // a drop falls to its height, so the drops are where the camera looks when they get there.
  glm::vec3 look = view.Forward();
  look.y = 0.f;
  look = glm::length(look) > 1e-4f ? glm::normalize(look) : glm::vec3(0.f, 0.f, 1.f);
  // A drop that dies before falling the full height leads the camera only by its lifetime.
  const float reach = std::min(FallTime(*system, height), system->lifetime);
  const glm::vec3 centre = eye + glm::vec3(0.f, height, 0.f) + look * ahead + m_cameraVelocity * reach;
  std::uniform_real_distribution<float> u(-0.5f, 0.5f);
  engine::Transform& emitter = system->GetGameObject().GetTransform();
  for (int i = 0; i < count; ++i) {
    bool placed = false;
    for (int attempt = 0; attempt < tries && !placed; ++attempt) {
      const glm::vec3 start = centre + glm::vec3(u(m_rng), u(m_rng), u(m_rng)) * boxSize;
      if (ClosestApproach(*system, start, eye, m_cameraVelocity, m_cameraAcceleration, steerMargin) < clearRadius)
        continue;
      emitter.SetPosition(start);
      system->Emit(1);
      placed = true;
    }
    // A drop without a clear point is counted and given up, not carried to the next frame, so the
    // rain thins rather than crossing the lens.
    if (!placed) ++m_leftOut;
  }
}

}  // namespace world
