/*
 * Reads a wheel's simulated state from the physics server and hands it to game code. Each getter
 * asks for the state by handle when called; without a system or a handle it gives zero, false or a
 * pose built from the object. Inputs and tuning are not sent from here, as the public fields are
 * read at the physics step.
 */
#include "engine/physics/WheelCollider.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

PhysicsSystem* WheelCollider::System() const { return PhysicsSystem::Of(GetGameObject().GetWorld()); }

// Null when no body is attached.
Rigidbody* WheelCollider::AttachedRigidbody() const { return m_attachedTo.Get(); }

void WheelCollider::OnEnable() {
  if (PhysicsSystem* s = System()) s->WheelEnabled(*this);
}

void WheelCollider::OnDisable() {
  if (PhysicsSystem* s = System()) s->WheelDisabled(*this);
}

float WheelCollider::Rpm() const {
  PhysicsSystem* s = System();
  return s && m_wheel ? s->Server().GetWheelState(m_wheel).rpm : 0.f;
}

float WheelCollider::AngularVelocity() const {
  PhysicsSystem* s = System();
  return s && m_wheel ? s->Server().GetWheelState(m_wheel).angularVelocity : 0.f;
}

bool WheelCollider::IsGrounded() const {
  PhysicsSystem* s = System();
  return s && m_wheel && s->Server().GetWheelState(m_wheel).grounded;
}

float WheelCollider::Compression() const {
  PhysicsSystem* s = System();
  return s && m_wheel ? s->Server().GetWheelState(m_wheel).compression : 0.f;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  PhysicsSystem* s = System();
  if (!s || !m_wheel) return false;
  // Fetched once, so the grounded test and the copied hit belong to the same state.
  const physics::WheelState st = s->Server().GetWheelState(m_wheel);
  if (!st.grounded) return false;
  hit.point = st.hit.point;
  hit.normal = st.hit.normal;
  hit.forwardDir = st.hit.forwardDir;
  hit.sidewaysDir = st.hit.sidewaysDir;
  hit.force = st.hit.force;
  hit.forwardSlip = st.hit.forwardSlip;
  hit.sidewaysSlip = st.hit.sidewaysSlip;
  // The server knows colliders by id; this finds the engine component. The pointer is raw and does
  // not keep the collider alive.
  hit.collider = s->ColliderFor(st.hit.collider);
  return true;
}

void WheelCollider::GetWorldPose(glm::vec3& position, glm::quat& rotation) const {
  PhysicsSystem* s = System();
  if (!s || !m_wheel) {
    const Transform& t = GetTransform();
    // No suspension drop, steer or spin here: an unrotated, unscaled object at (2, 1, 0) with
    // center (0, -0.5, 0) gives (2, 0.5, 0).
    position = t.TransformPoint(center);
    rotation = t.Rotation();
    return;
  }
  const physics::WheelState st = s->Server().GetWheelState(m_wheel);
  position = st.pose.position;
  rotation = st.pose.rotation;
}

}  // namespace engine
