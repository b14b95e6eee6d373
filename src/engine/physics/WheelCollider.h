#pragma once
// WheelCollider: a ray-cast wheel of the Rigidbody above it. Its object (plus center) marks the
// top of the suspension travel; the suspension hangs along the object's -up and the wheel rolls
// along its forward. Game code writes motorTorque, brakeTorque and steerAngle (read at the next
// physics step) and reads rpm, the ground hit with its slips, and the pose for the visual wheel.
// Used by the player's vehicle controller and by the AI car controller of the convoy.
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "physics/Types.h"
#include "physics/WheelModel.h"

namespace engine {

class Collider;
class PhysicsSystem;
class Rigidbody;

struct WheelHit {
  glm::vec3 point{0.f};          // world, m
  glm::vec3 normal{0.f};         // world, unit
  glm::vec3 forwardDir{0.f};     // world, unit: rolling direction on the ground
  glm::vec3 sidewaysDir{0.f};    // world, unit: the tyre's right on the ground
  float force = 0.f;             // N, suspension force
  float forwardSlip = 0.f;       // (tyre surface speed - ground speed) / ground speed
  float sidewaysSlip = 0.f;      // sideways speed / ground speed, + = sliding right
  Collider* collider = nullptr;  // what the tyre stands on
};

class WheelCollider final : public Behaviour {
 public:
  // Tuning; changes apply at the next physics step.
  physics::WheelSettings settings;
  glm::vec3 center{0.f};  // m, in the object's local space

  // Inputs, read at every physics step.
  float motorTorque = 0.f;  // N m, positive drives forwards
  float brakeTorque = 0.f;  // N m, >= 0
  float steerAngle = 0.f;   // degrees, positive steers right

  float Rpm() const;              // revolutions per minute, positive rolling forwards
  float AngularVelocity() const;  // rad/s
  bool IsGrounded() const;
  bool GetGroundHit(WheelHit& hit) const;  // false (and hit untouched) when in the air
  float Compression() const;               // m, 0 = fully extended
  // World pose of the wheel centre with steer and spin, for the visual wheel.
  void GetWorldPose(glm::vec3& position, glm::quat& rotation) const;

  Rigidbody* AttachedRigidbody() const;
  physics::WheelId Handle() const { return m_wheel; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsSystem;
  PhysicsSystem* System() const;

  physics::WheelId m_wheel;
  Ref<Rigidbody> m_attachedTo;
  bool m_needsAttach = false;
  bool m_listed = false;
  bool m_warnedNoBody = false;
};

}  // namespace engine
