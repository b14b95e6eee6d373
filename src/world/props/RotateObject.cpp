/*
 * Starts one endless spin tween and, when asked, one endless bob, and keeps their ids so that
 * disabling cancels exactly these two.
 */
#include "world/props/RotateObject.h"

#include <glm/vec3.hpp>

namespace world {

void RotateObject::OnEnable() {
  OnDisable();  // never two spins at once
  const glm::vec3 axis = isRight ? glm::vec3(0.f, 1.f, 0.f) : glm::vec3(0.f, -1.f, 0.f);
  m_spin = engine::Tween::RotateAround(GetGameObject(), axis, rotateDegree, rotateTime)
               .SetLoops(-1, engine::LoopType::Incremental)
               .Id();
  if (isUpDown)
    m_bob = engine::Tween::MoveLocalY(GetGameObject(), yValue, yTime).SetLoops(-1, engine::LoopType::PingPong).Id();
}

void RotateObject::OnDisable() {
  if (m_spin) engine::Tween::Cancel(m_spin);
  if (m_bob) engine::Tween::Cancel(m_bob);
  // With the ids cleared, a repeated call, such as the one OnEnable makes, cancels nothing.
  m_spin = {};
  m_bob = {};
}

}  // namespace world
