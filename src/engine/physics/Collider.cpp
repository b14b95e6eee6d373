/*
 * Holds the settings the shapes have in common and reports changes to the World's physics system.
 * Setters only store a value and call ShapeChanged; the system rebuilds the server collider later,
 * in its next Sync.
 */
#include "engine/physics/Collider.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

PhysicsSystem* Collider::System() const { return PhysicsSystem::Of(GetGameObject().GetWorld()); }

Rigidbody* Collider::AttachedRigidbody() const { return m_attachedTo.Get(); }

void Collider::OnEnable() {
  if (PhysicsSystem* s = System()) s->ColliderEnabled(*this);
}

void Collider::OnDisable() {
  if (PhysicsSystem* s = System()) s->ColliderDisabled(*this);
}

void Collider::ShapeChanged() {
  // A collider that is not listed needs no report, because its current values are read when it is
  // attached.
  if (!m_listed) return;
  if (PhysicsSystem* s = System()) s->ColliderChanged(*this);
}

void Collider::SetIsTrigger(bool trigger) {
  if (m_isTrigger == trigger) return;
  m_isTrigger = trigger;
  ShapeChanged();
}

void Collider::SetCenter(glm::vec3 center) {
  m_center = center;
  ShapeChanged();
}

void Collider::SetFriction(float friction) {
  // Negative values become 0.
  m_friction = std::max(friction, 0.f);
  ShapeChanged();
}

void Collider::SetWheelGrip(float grip) {
  m_wheelGrip = std::max(grip, 0.f);
  ShapeChanged();
}

}  // namespace engine
