/*
 * Passes a body's settings, velocities, forces and pose changes to the physics server of its
 * World, addressed by the handle m_body. Setters for stored settings write the member first and
 * then tell the server if a system and a body exist, so the member holds the value either way.
 * Velocities, forces and sleep have no member here: without a body those setters do nothing and
 * the getters return zero. Pose getters fall back to the transform. Nothing here assigns m_body;
 * the friend PhysicsSystem has access to it.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/PhysicsSystem.h"

namespace engine {

// Looked up on every call rather than cached; null when the World has no PhysicsSystem, so each
// caller tests it.
PhysicsSystem* Rigidbody::System() const { return PhysicsSystem::Of(GetGameObject().GetWorld()); }

void Rigidbody::OnEnable() {
  if (PhysicsSystem* s = System()) s->RigidbodyEnabled(*this);
}

void Rigidbody::OnDisable() {
  if (PhysicsSystem* s = System()) s->RigidbodyDisabled(*this);
}

void Rigidbody::SetMass(float kg) {
  // Written as a negated comparison so that NaN is refused too; a refused mass leaves the old one
  // in force.
  if (!(kg > 0.f)) return;
  m_mass = kg;
  if (PhysicsSystem* s = System(); s && m_body) s->Server().SetMass(m_body, kg);
}

void Rigidbody::SetDrag(float perSecond) {
  // Negative drag becomes 0. The server takes both drags in one call, so the angular one is sent
  // again unchanged.
  m_drag = std::max(perSecond, 0.f);
  if (PhysicsSystem* s = System(); s && m_body) s->Server().SetDrag(m_body, m_drag, m_angularDrag);
}

void Rigidbody::SetAngularDrag(float perSecond) {
  m_angularDrag = std::max(perSecond, 0.f);
  if (PhysicsSystem* s = System(); s && m_body) s->Server().SetDrag(m_body, m_drag, m_angularDrag);
}

void Rigidbody::SetUseGravity(bool use) {
  m_useGravity = use;
  if (PhysicsSystem* s = System(); s && m_body) s->Server().SetUseGravity(m_body, use);
}

void Rigidbody::SetIsKinematic(bool kinematic) {
  if (m_kinematic == kinematic) return;
  m_kinematic = kinematic;
  if (PhysicsSystem* s = System(); s && m_body)
    s->Server().SetBodyType(m_body, kinematic ? physics::BodyType::Kinematic : physics::BodyType::Dynamic);
}

void Rigidbody::SetCenterOfMass(glm::vec3 local) {
  m_centerOfMass = local;
  if (PhysicsSystem* s = System(); s && m_body) s->Server().SetCenterOfMass(m_body, local);
}

glm::vec3 Rigidbody::InertiaTensor() const {
  PhysicsSystem* s = System();
  // With a body this is the server's value, which can differ from m_inertia: a stored 0 asks for
  // moments from the colliders' bounds. Without a body that raw 0 comes back.
  return s && m_body ? s->Server().InertiaTensor(m_body) : m_inertia;
}

void Rigidbody::SetInertiaTensor(glm::vec3 moments) {
  m_inertia = moments;
  if (PhysicsSystem* s = System(); s && m_body) s->Server().SetInertiaTensor(m_body, moments);
}

void Rigidbody::SetReportsCollisions(bool report) {
  m_reportCollisions = report;
  if (PhysicsSystem* s = System(); s && m_body) s->Server().SetReportContacts(m_body, report);
}

glm::vec3 Rigidbody::Velocity() const {
  PhysicsSystem* s = System();
  return s && m_body ? s->Server().LinearVelocity(m_body) : glm::vec3(0.f);
}

void Rigidbody::SetVelocity(glm::vec3 v) {
  // Not remembered: a velocity set before the body exists is lost.
  if (PhysicsSystem* s = System(); s && m_body) s->Server().SetLinearVelocity(m_body, v);
}

glm::vec3 Rigidbody::AngularVelocity() const {
  PhysicsSystem* s = System();
  return s && m_body ? s->Server().AngularVelocity(m_body) : glm::vec3(0.f);
}

void Rigidbody::SetAngularVelocity(glm::vec3 w) {
  if (PhysicsSystem* s = System(); s && m_body) s->Server().SetAngularVelocity(m_body, w);
}

glm::vec3 Rigidbody::GetPointVelocity(glm::vec3 worldPoint) const {
  PhysicsSystem* s = System();
  return s && m_body ? s->Server().PointVelocity(m_body, worldPoint) : glm::vec3(0.f);
}

glm::vec3 Rigidbody::WorldCenterOfMass() const {
  PhysicsSystem* s = System();
  return s && m_body ? s->Server().WorldCenterOfMass(m_body) : GetTransform().TransformPoint(m_centerOfMass);
}

glm::vec3 Rigidbody::Position() const {
  PhysicsSystem* s = System();
  // Read from the server because during the Render phase the transform can hold the interpolated
  // pose instead.
  return s && m_body ? s->Server().GetPose(m_body).position : GetTransform().Position();
}

glm::quat Rigidbody::Rotation() const {
  PhysicsSystem* s = System();
  return s && m_body ? s->Server().GetPose(m_body).rotation : GetTransform().Rotation();
}

physics::Pose Rigidbody::DrawnPose() const {
  PhysicsSystem* s = System();
  return s ? s->DrawnPose(GetTransform()) : physics::Pose{GetTransform().Position(), GetTransform().Rotation()};
}

void Rigidbody::AddForce(glm::vec3 force, physics::ForceMode mode) {
  if (PhysicsSystem* s = System(); s && m_body) s->Server().AddForce(m_body, force, mode);
}

void Rigidbody::AddRelativeForce(glm::vec3 localForce, physics::ForceMode mode) {
  // The local vector is turned into world space once, at the call. With the body turned +90
  // degrees about Y, local (0, 0, 1) pushes along world (1, 0, 0).
  AddForce(Rotation() * localForce, mode);
}

void Rigidbody::AddForceAtPosition(glm::vec3 force, glm::vec3 worldPoint, physics::ForceMode mode) {
  if (PhysicsSystem* s = System(); s && m_body) s->Server().AddForceAtPosition(m_body, force, worldPoint, mode);
}

void Rigidbody::AddTorque(glm::vec3 torque, physics::ForceMode mode) {
  if (PhysicsSystem* s = System(); s && m_body) s->Server().AddTorque(m_body, torque, mode);
}

void Rigidbody::AddRelativeTorque(glm::vec3 localTorque, physics::ForceMode mode) {
  AddTorque(Rotation() * localTorque, mode);
}

void Rigidbody::MovePosition(glm::vec3 position) {
  PhysicsSystem* s = System();
  if (!s || !m_body) return;
  // Starting from the server's pose keeps the body's rotation; only the position is replaced.
  physics::Pose pose = s->Server().GetPose(m_body);
  pose.position = position;
  if (m_kinematic)
    s->Server().MoveKinematic(m_body, pose);
  else
    s->Server().SetPose(m_body, pose);
  // The transform takes the target at once, even for a kinematic body that has yet to travel
  // there.
  GetTransform().SetPosition(position);
  // Must be read after SetPosition, which changes the stamp; an earlier stamp would make this move
  // look like a separate one the server has not been given.
  m_writtenStamp = GetTransform().ChangeStamp();
}

void Rigidbody::MoveRotation(glm::quat rotation) {
  PhysicsSystem* s = System();
  if (!s || !m_body) return;
  physics::Pose pose = s->Server().GetPose(m_body);
  // The mirror of MovePosition: the server's position is kept and only the rotation is replaced.
  pose.rotation = rotation;
  if (m_kinematic)
    s->Server().MoveKinematic(m_body, pose);
  else
    s->Server().SetPose(m_body, pose);
  GetTransform().SetRotation(rotation);
  m_writtenStamp = GetTransform().ChangeStamp();
}

bool Rigidbody::IsSleeping() const {
  PhysicsSystem* s = System();
  // False without a body, so false does not prove that the object is being simulated.
  return s && m_body && s->Server().IsSleeping(m_body);
}

void Rigidbody::Sleep() {
  if (PhysicsSystem* s = System(); s && m_body) s->Server().Sleep(m_body);
}

void Rigidbody::WakeUp() {
  if (PhysicsSystem* s = System(); s && m_body) s->Server().WakeUp(m_body);
}

}  // namespace engine
