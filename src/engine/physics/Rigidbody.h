#pragma once
// Rigidbody: makes its object simulated (or kinematic: moved by the game, pushing others). The
// colliders on the object and below it (down to another Rigidbody) form its shape; the centre of
// mass is at the object's origin unless set. The physics step writes the pose back to the
// transform; moving the transform from game code teleports the body (or, kinematic, moves it).
// Steps run at 50 Hz and frames at their own rate, so a simulated body is drawn between its poses
// before and after the last step (by Time::FixedStepAlpha); game code, triggers and the state dump
// keep reading the simulated pose, and a teleport is drawn where it lands (see PhysicsSystem).
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "physics/Types.h"

namespace engine {

class PhysicsSystem;

// The principal moments of a solid box of `size` (m) and `mass` (kg), in kg m^2: what a car body
// of its collision size turns with.
inline glm::vec3 BoxInertia(glm::vec3 size, float mass) {
  const glm::vec3 s = size * size;
  return glm::vec3(s.y + s.z, s.x + s.z, s.x + s.y) * (mass / 12.f);
}

class Rigidbody final : public Component {
 public:
  float Mass() const { return m_mass; }
  void SetMass(float kg);
  float Drag() const { return m_drag; }  // 1/s
  void SetDrag(float perSecond);
  float AngularDrag() const { return m_angularDrag; }  // 1/s
  void SetAngularDrag(float perSecond);
  bool UseGravity() const { return m_useGravity; }
  void SetUseGravity(bool use);
  bool IsKinematic() const { return m_kinematic; }
  void SetIsKinematic(bool kinematic);
  glm::vec3 CenterOfMass() const { return m_centerOfMass; }  // m, local to the object
  void SetCenterOfMass(glm::vec3 local);
  glm::vec3 InertiaTensor() const;           // kg m^2
  void SetInertiaTensor(glm::vec3 moments);  // 0 = from the colliders' bounds
  bool ReportsCollisions() const { return m_reportCollisions; }
  void SetReportsCollisions(bool report);
  // Drawn between its last two step poses (default); off, it is drawn at the last step's pose.
  // Kinematic bodies are drawn where the game puts them either way.
  bool Interpolates() const { return m_interpolate; }
  void SetInterpolates(bool interpolate) { m_interpolate = interpolate; }
  // Where the body is drawn this frame (cameras that follow it read this, not the transform).
  physics::Pose DrawnPose() const;

  glm::vec3 Velocity() const;  // m/s
  void SetVelocity(glm::vec3 v);
  glm::vec3 AngularVelocity() const;  // rad/s
  void SetAngularVelocity(glm::vec3 w);
  glm::vec3 GetPointVelocity(glm::vec3 worldPoint) const;
  glm::vec3 WorldCenterOfMass() const;
  glm::vec3 Position() const;  // the body's pose (the object's, after a step)
  glm::quat Rotation() const;

  void AddForce(glm::vec3 force, physics::ForceMode mode = physics::ForceMode::Force);
  void AddRelativeForce(glm::vec3 localForce, physics::ForceMode mode = physics::ForceMode::Force);
  void AddForceAtPosition(glm::vec3 force, glm::vec3 worldPoint, physics::ForceMode mode = physics::ForceMode::Force);
  void AddTorque(glm::vec3 torque, physics::ForceMode mode = physics::ForceMode::Force);
  void AddRelativeTorque(glm::vec3 localTorque, physics::ForceMode mode = physics::ForceMode::Force);
  // Kinematic bodies travel there during the next step; others are placed there at once.
  void MovePosition(glm::vec3 position);
  void MoveRotation(glm::quat rotation);

  bool IsSleeping() const;
  void Sleep();
  void WakeUp();

  physics::BodyId BodyHandle() const { return m_body; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsSystem;
  PhysicsSystem* System() const;

  float m_mass = 1.f;           // kg
  float m_drag = 0.f;           // 1/s
  float m_angularDrag = 0.05f;  // 1/s
  bool m_useGravity = true;
  bool m_kinematic = false;
  bool m_reportCollisions = true;
  glm::vec3 m_centerOfMass{0.f};
  glm::vec3 m_inertia{0.f};

  bool m_interpolate = true;

  physics::BodyId m_body;
  uint64_t m_writtenStamp = 0;  // transform stamp right after the last pose write-back
  // The server's pose before and after the last step that wrote it back, and that step's number
  // (PhysicsSystem::StepCount()); drawing interpolates between them while it is the latest step.
  physics::Pose m_stepFrom, m_stepTo;
  uint64_t m_stepWritten = 0;
  // While the drawn pose is in the transform: the simulated local pose to put back, and the
  // transform's stamp right after the drawn pose went in (a later one: someone else moved it).
  glm::vec3 m_simulatedLocalPosition{0.f};
  glm::quat m_simulatedLocalRotation{1.f, 0.f, 0.f, 0.f};
  uint64_t m_drawnStamp = 0;
  bool m_drawn = false;
};

}  // namespace engine
