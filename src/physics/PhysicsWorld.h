#pragma once
// The physics server: rigid bodies, colliders, triggers, ray-cast wheels and queries, on Bullet.
// No engine knowledge: the engine's physics system owns one PhysicsWorld, mirrors components into
// it by handle and steps it from the fixed step.
//
// API summary
//   Bodies:    CreateBody(BodyDesc) / DestroyBody; pose, velocity, forces, mass, centre of mass,
//              drag, gravity, sleeping, kinematic moves (MoveKinematic) and teleports (SetPose).
//   Colliders: AddCollider(body, ColliderDesc) / RemoveCollider; box, sphere, capsule, convex hull,
//              triangle mesh (static or kinematic bodies only); trigger flag; layer; user data.
//   Layers:    SetLayerCollision(a, b, collide) – the collision matrix; queries take layer masks.
//   Wheels:    AddWheel(body, WheelSettings, mount) / RemoveWheel; SetWheelInputs (torques, steer);
//              GetWheelState (rpm, ground hit with slips and force, compression, world pose).
//   Step:      Step(dt) runs wheels, then one Bullet step, then collects trigger and contact pairs;
//              TakeTriggerEvents / TakeContactEvents hand them over. Removing a collider or body
//              reports Exit for every trigger pair it was in, at once, through the exits argument.
//   Queries:   Raycast, RaycastAll, SphereCast.
//
// Files (one class, split by job; PhysicsWorld_internal.h holds what the parts share)
//   PhysicsWorld.cpp           the Bullet world's set-up, gravity, the layer matrix, Step
//   PhysicsWorld_shapes.cpp    collider shapes, the shared triangle-mesh cache, the collider API
//   PhysicsWorld_bodies.cpp    bodies and their Bullet rebuild, the body API
//   PhysicsWorld_triggers.cpp  trigger objects, trigger and contact pairs, TakeTrigger/ContactEvents
//   PhysicsWorld_wheels.cpp    the wheel step (suspension and tyre forces) and the wheel API
//   PhysicsWorld_queries.cpp   the ray test exact on boxes, Raycast, RaycastAll, SphereCast
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "physics/Shapes.h"
#include "physics/Types.h"
#include "physics/WheelModel.h"

namespace physics {

struct BodyDesc {
  BodyType type = BodyType::Dynamic;
  Pose pose;                     // of the body's origin (the object's origin), world
  float mass = 1.f;              // kg, dynamic bodies only
  glm::vec3 centerOfMass{0.f};   // m, relative to the body's origin
  glm::vec3 inertiaTensor{0.f};  // kg m^2, principal moments; 0 = from the colliders' bounds
  float linearDrag = 0.f;        // 1/s: velocity falls by exp(-drag * t)
  float angularDrag = 0.05f;     // 1/s
  bool useGravity = true;
  bool canSleep = true;
  bool reportContacts = false;  // collect ContactEvents for pairs with this body
  std::uint64_t userData = 0;
};

struct ColliderDesc {
  ShapeDesc shape = BoxShape{};
  Pose localPose;  // relative to the body's origin
  bool isTrigger = false;
  float friction = 0.6f;  // Coulomb coefficient for body contacts
  float restitution = 0.f;
  float wheelGrip = 1.f;   // multiplier on a wheel's tyre grip on this surface
  std::uint8_t layer = 0;  // 0..31
  std::uint64_t userData = 0;
};

// Where a wheel sits on its body, relative to the body's origin. The suspension hangs along -up
// from the mount point (the top of its travel); forward is the rolling direction at zero steer.
// The wheel's right is cross(up, forward): with the engine's axes (+x right, +y up, +z forward)
// that is +x, and a positive steer angle turns towards it.
struct WheelMount {
  glm::vec3 position{0.f};           // m
  glm::vec3 up{0.f, 1.f, 0.f};       // unit
  glm::vec3 forward{0.f, 0.f, 1.f};  // unit, perpendicular to up
};

struct WheelHit {
  glm::vec3 point{0.f};        // world, m
  glm::vec3 normal{0.f};       // world, unit
  glm::vec3 forwardDir{0.f};   // world, unit: the tyre's rolling direction on the ground
  glm::vec3 sidewaysDir{0.f};  // world, unit: the tyre's right on the ground
  float force = 0.f;           // N, suspension force pressing the tyre down
  float forwardSlip = 0.f;     // see TyreResult
  float sidewaysSlip = 0.f;
  float forwardForce = 0.f;   // N, tyre force along forwardDir
  float sidewaysForce = 0.f;  // N, tyre force along sidewaysDir
  ColliderId collider;
  BodyId body;
  std::uint64_t colliderUserData = 0;
};

struct WheelState {
  bool grounded = false;
  WheelHit hit;                 // valid while grounded
  float angularVelocity = 0.f;  // rad/s, positive rolling forwards
  float rpm = 0.f;              // revolutions per minute
  float compression = 0.f;      // m, 0 = fully extended
  float steerAngle = 0.f;       // degrees, positive steers right
  float motorTorque = 0.f;      // N m
  float brakeTorque = 0.f;      // N m
  Pose pose;                    // world pose of the wheel centre, spin and steer included
};

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  void SetGravity(const glm::vec3& gravity);  // m/s^2
  glm::vec3 Gravity() const;
  // The collision matrix (symmetric); every pair of layers collides by default.
  void SetLayerCollision(int a, int b, bool collide);
  bool LayersCollide(int a, int b) const;

  BodyId CreateBody(const BodyDesc& desc);
  // Destroys the body with its colliders and wheels; Exit events of its trigger pairs go to exits.
  void DestroyBody(BodyId body, std::vector<TriggerEvent>* exits = nullptr);
  bool IsValid(BodyId body) const;
  BodyType GetBodyType(BodyId body) const;
  void SetBodyType(BodyId body, BodyType type);
  std::uint64_t BodyUserData(BodyId body) const;

  Pose GetPose(BodyId body) const;
  void SetPose(BodyId body, const Pose& pose);        // teleport: no velocity from the move
  void MoveKinematic(BodyId body, const Pose& pose);  // kinematic: reach pose in the next step
  glm::vec3 LinearVelocity(BodyId body) const;        // m/s of the centre of mass
  glm::vec3 AngularVelocity(BodyId body) const;       // rad/s
  void SetLinearVelocity(BodyId body, const glm::vec3& v);
  void SetAngularVelocity(BodyId body, const glm::vec3& w);
  glm::vec3 PointVelocity(BodyId body, const glm::vec3& worldPoint) const;  // m/s
  glm::vec3 WorldCenterOfMass(BodyId body) const;

  void AddForce(BodyId body, const glm::vec3& force, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(BodyId body, const glm::vec3& force, const glm::vec3& worldPoint,
                          ForceMode mode = ForceMode::Force);
  void AddTorque(BodyId body, const glm::vec3& torque, ForceMode mode = ForceMode::Force);

  float Mass(BodyId body) const;
  void SetMass(BodyId body, float mass);
  glm::vec3 CenterOfMass(BodyId body) const;
  void SetCenterOfMass(BodyId body, const glm::vec3& local);
  glm::vec3 InertiaTensor(BodyId body) const;                    // kg m^2
  void SetInertiaTensor(BodyId body, const glm::vec3& moments);  // 0 = from the colliders
  void SetDrag(BodyId body, float linearDrag, float angularDrag);
  void SetUseGravity(BodyId body, bool useGravity);
  void SetReportContacts(BodyId body, bool report);
  bool IsSleeping(BodyId body) const;
  void Sleep(BodyId body);
  void WakeUp(BodyId body);

  // Returns no handle and says why in error when the shape is unusable (empty hull, bad mesh
  // indices, a triangle mesh on a dynamic body, non-finite sizes).
  ColliderId AddCollider(BodyId body, const ColliderDesc& desc, std::string* error = nullptr);
  void RemoveCollider(ColliderId collider, std::vector<TriggerEvent>* exits = nullptr);
  bool IsValid(ColliderId collider) const;
  BodyId ColliderBody(ColliderId collider) const;
  std::uint64_t ColliderUserData(ColliderId collider) const;
  bool IsTrigger(ColliderId collider) const;
  void SetColliderLayer(ColliderId collider, std::uint8_t layer);
  // Moves a collider on its body without ending its trigger or contact pairs.
  void SetColliderLocalPose(ColliderId collider, const Pose& localPose);
  Pose ColliderLocalPose(ColliderId collider) const;

  WheelId AddWheel(BodyId body, const WheelSettings& settings, const WheelMount& mount);
  void RemoveWheel(WheelId wheel);
  bool IsValid(WheelId wheel) const;
  const WheelSettings& GetWheelSettings(WheelId wheel) const;
  void SetWheelSettings(WheelId wheel, const WheelSettings& settings);
  void SetWheelMount(WheelId wheel, const WheelMount& mount);
  // Torques in N m (motor positive forwards, brake >= 0), steer in degrees (positive right).
  void SetWheelInputs(WheelId wheel, float motorTorque, float brakeTorque, float steerAngle);
  WheelState GetWheelState(WheelId wheel) const;

  // One simulation step of dt seconds; dt <= 0 does nothing.
  void Step(float dt);
  std::vector<TriggerEvent> TakeTriggerEvents();
  std::vector<ContactEvent> TakeContactEvents();

  std::optional<RaycastHit> Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                    std::uint32_t layerMask = kAllLayers,
                                    QueryTriggers triggers = QueryTriggers::Ignore, BodyId ignore = {}) const;
  // Every hit along the ray, nearest first.
  std::vector<RaycastHit> RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                     std::uint32_t layerMask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::Ignore) const;
  // A sphere swept along the ray; distance is how far its centre travelled before touching.
  std::optional<RaycastHit> SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                       float maxDistance, std::uint32_t layerMask = kAllLayers,
                                       BodyId ignore = {}) const;

  std::size_t BodyCount() const;
  std::size_t ColliderCount() const;
  std::size_t WheelCount() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace physics
