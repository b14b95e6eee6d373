#pragma once
// PhysicsSystem: the engine's side of the physics server. The app (or a test) creates one per
// World; it registers itself as a system and then, at every fixed step, in this order:
//   1. applies what changed since the last step: colliders, wheels and bodies enabled or
//      disabled, objects moved or re-layered by game code, wheel inputs;
//   2. steps the server once by the fixed step (so never while the time scale is 0);
//   3. writes the poses of awake dynamic bodies back to their transforms;
//   4. delivers trigger events (OnTriggerEnter/Stay/Exit to the components of both sides) and
//      contact events (ICollisionHandler), before the components' FixedUpdate.
// Disabling or destroying a collider delivers the Exit of its trigger pairs at once.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Ref.h"
#include "engine/System.h"
#include "physics/PhysicsWorld.h"

namespace engine {

class Collider;
class Component;
class Rigidbody;
class WheelCollider;
class World;

class PhysicsSystem final : public ISystem {
 public:
  explicit PhysicsSystem(World& world);
  ~PhysicsSystem() override;
  PhysicsSystem(const PhysicsSystem&) = delete;
  PhysicsSystem& operator=(const PhysicsSystem&) = delete;

  // The system of a World, or null when none was created.
  static PhysicsSystem* Of(const World& world);

  physics::PhysicsWorld& Server() { return m_server; }
  World& GetWorld() const { return m_world; }

  void FixedStep(float dt) override;
  // Brings the server up to date with the scene now (queries call it).
  void Sync();

  Collider* ColliderFor(physics::ColliderId id) const;
  Rigidbody* RigidbodyFor(physics::BodyId id) const;
  std::uint64_t StepCount() const { return m_steps; }

  // Called by the components.
  void RigidbodyEnabled(Rigidbody& rb);
  void RigidbodyDisabled(Rigidbody& rb);
  void ColliderEnabled(Collider& c);
  void ColliderDisabled(Collider& c);
  void ColliderChanged(Collider& c);
  void WheelEnabled(WheelCollider& w);
  void WheelDisabled(WheelCollider& w);

 private:
  void AttachCollider(Collider& c);
  void DetachCollider(Collider& c);
  void AttachWheel(WheelCollider& w);
  void DetachWheel(WheelCollider& w);
  Rigidbody* FindBodyFor(const Component& c) const;
  void MarkSubtree(Rigidbody& rb);
  void SyncTransforms();
  void WriteBack();
  void Deliver(std::vector<physics::TriggerEvent>& events);
  void DeliverContacts(const std::vector<physics::ContactEvent>& events);
  void Compact();

  World& m_world;
  physics::PhysicsWorld m_server;
  std::vector<Ref<Rigidbody>> m_bodies;
  std::vector<Ref<Collider>> m_colliders;
  std::vector<Ref<WheelCollider>> m_wheels;
  std::unordered_map<std::uint64_t, Ref<Collider>> m_byCollider;  // server collider key
  std::unordered_map<std::uint64_t, Ref<Rigidbody>> m_byBody;     // server body key
  bool m_attachPending = false;
  std::uint64_t m_steps = 0;
};

}  // namespace engine
