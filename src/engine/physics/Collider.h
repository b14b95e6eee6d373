#pragma once
// Collider: a physics shape on an object. It belongs to the nearest enabled Rigidbody on its
// object or above it; without one it is static where its object is. A trigger collider reports
// OnTriggerEnter/Stay/Exit(Collider&) to the components of its object (and of its rigidbody's
// object) instead of colliding. Its layer is its object's layer. The shapes are in Colliders.h.
#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "physics/Shapes.h"
#include "physics/Types.h"

namespace engine {

class PhysicsSystem;
class Rigidbody;

class Collider : public Behaviour {
 public:
  bool IsTrigger() const { return m_isTrigger; }
  void SetIsTrigger(bool trigger);
  glm::vec3 Center() const { return m_center; }  // m, in the object's local space
  void SetCenter(glm::vec3 center);
  float Friction() const { return m_friction; }
  void SetFriction(float friction);
  float WheelGrip() const { return m_wheelGrip; }  // tyre grip multiplier on this surface
  void SetWheelGrip(float grip);

  Rigidbody* AttachedRigidbody() const;
  physics::ColliderId Handle() const { return m_collider; }

  // The shape in metres for an object of the given world scale.
  virtual physics::ShapeDesc BuildShape(glm::vec3 scale) const = 0;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  // Subclasses call this when a shape parameter changed.
  void ShapeChanged();

 private:
  friend class PhysicsSystem;
  PhysicsSystem* System() const;

  bool m_isTrigger = false;
  glm::vec3 m_center{0.f};
  float m_friction = 0.6f;
  float m_wheelGrip = 1.f;

  physics::ColliderId m_collider;
  physics::BodyId m_ownBody;  // static body of a collider without a rigidbody
  Ref<Rigidbody> m_attachedTo;
  bool m_needsAttach = false;
  bool m_listed = false;
  uint64_t m_stamp = 0;
  glm::vec3 m_scale{1.f};
  int m_layer = 0;
};

}  // namespace engine
