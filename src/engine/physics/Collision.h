#pragma once
// Contact reports for components: a component that also derives from ICollisionHandler gets
// OnCollisionEnter/Stay/Exit for the touching pairs of its object's rigidbody or colliders.
// Used by the vehicle sound model (collision thumps) and by game code that reacts to crashes.
#include <glm/vec3.hpp>

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

struct Collision {
  Collider* collider = nullptr;      // the other side's collider
  Rigidbody* rigidbody = nullptr;    // the other side's rigidbody, if it has one
  GameObject* gameObject = nullptr;  // the other side's object
  glm::vec3 point{0.f};              // world, m
  glm::vec3 normal{0.f};             // world, unit, pointing from the other side towards this one
  float impulse = 0.f;               // N s of the contact in this step
  glm::vec3 relativeVelocity{0.f};   // m/s, this side relative to the other at the point
};

class ICollisionHandler {
 public:
  virtual ~ICollisionHandler() = default;
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnCollisionStay(const Collision& /*collision*/) {}
  virtual void OnCollisionExit(const Collision& /*collision*/) {}
};

}  // namespace engine
