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
// Drawing between steps: each step keeps every written-back body's pose from before and after it.
// For the Render phase only (BeforeRender to AfterRender) an interpolating body's transform holds
// its drawn pose, lerp/slerp(before, after, Time::FixedStepAlpha()), so its children, lights and
// shadow go with it; then the simulated local pose is put back bit for bit, so Update, LateUpdate,
// FixedUpdate, triggers and the state dump only ever see simulated poses. A body moved by game
// code since its last step (transform or MovePosition: a teleport, a reset), one created or made
// dynamic since, a sleeping one and a kinematic one are drawn where they are, not interpolated.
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
class Transform;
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
  void BeforeRender() override;  // interpolating bodies' transforms take their drawn poses
  void AfterRender() override;   // and their simulated poses back
  // Where `t` is drawn this frame: moved with the drawn pose of the nearest Rigidbody at or above
  // it, or its own pose. Cameras following a body read it in LateUpdate, so that they move with
  // what is drawn rather than with the last step.
  physics::Pose DrawnPose(const Transform& t) const;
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
  bool Interpolating(const Rigidbody& rb) const;
  physics::Pose Interpolated(const Rigidbody& rb) const;
  void Deliver(std::vector<physics::TriggerEvent>& events);
  void DeliverContacts(const std::vector<physics::ContactEvent>& events);
  void Compact();

  World& m_world;
  physics::PhysicsWorld m_server;
  std::vector<Ref<Rigidbody>> m_bodies;
  std::vector<Ref<Collider>> m_colliders;
  std::vector<Ref<WheelCollider>> m_wheels;
  std::vector<Ref<Rigidbody>> m_drawn;                            // bodies whose drawn pose is in their transform now
  std::unordered_map<std::uint64_t, Ref<Collider>> m_byCollider;  // server collider key
  std::unordered_map<std::uint64_t, Ref<Rigidbody>> m_byBody;     // server body key
  bool m_attachPending = false;
  std::uint64_t m_steps = 0;
};

}  // namespace engine
