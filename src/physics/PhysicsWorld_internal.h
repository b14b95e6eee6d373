#pragma once
// PhysicsWorld's private half, shared by its PhysicsWorld*.cpp files and included by nothing
// else: the records behind the handles, the conversions to Bullet, the broadphase filter and
// the Impl that owns the Bullet world. Which file defines which Impl function is noted below.
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>
#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include "physics/PhysicsWorld.h"
#include "physics/SlotTable.h"

namespace physics {

// What a Bullet collision object stands for; stored in its user index.
enum ObjectKind : int { kKindNone = 0, kKindBody = 1, kKindTrigger = 2 };

// Rays against convex shapes use the GJK cast: the default sub-simplex cast is centimetres off on
// a ground box hundreds of metres wide, and misses it outright at a few kilometres.
constexpr unsigned kAccurateRays = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;

inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
inline btTransform ToBt(const Pose& p) { return btTransform(ToBt(glm::normalize(p.rotation)), ToBt(p.position)); }

inline bool Finite(float v) { return std::isfinite(v); }
inline bool Finite(const glm::vec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

struct BodyRec;

struct ColliderRec {
  ColliderId id;
  BodyRec* body = nullptr;
  Pose localPose;
  bool trigger = false;
  bool concave = false;
  float friction = 0.6f;
  float restitution = 0.f;
  float wheelGrip = 1.f;
  std::uint8_t layer = 0;
  std::uint64_t userData = 0;
  const std::array<std::uint32_t, kLayerCount>* matrix = nullptr;  // the owning world's layer matrix
  std::unique_ptr<btCollisionShape> shape;
  const TriangleMeshData* meshKey = nullptr;
  std::unique_ptr<btCollisionObject> triggerObject;
  int childIndex = -1;
};

struct WheelRec {
  WheelId id;
  BodyRec* body = nullptr;
  WheelSettings settings;
  WheelMount mount;
  float motorTorque = 0.f;      // N m
  float brakeTorque = 0.f;      // N m
  float steerAngle = 0.f;       // degrees
  float angularVelocity = 0.f;  // rad/s
  float spinAngle = 0.f;        // rad
  float compression = 0.f;      // m
  bool grounded = false;
  WheelHit hit;
};

struct BodyRec {
  BodyId id;
  BodyType type = BodyType::Dynamic;
  float mass = 1.f;
  glm::vec3 centerOfMass{0.f};
  glm::vec3 inertiaOverride{0.f};
  float linearDrag = 0.f;
  float angularDrag = 0.f;
  bool useGravity = true;
  bool canSleep = true;
  bool reportContacts = false;
  std::uint64_t userData = 0;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  btTransform offset = btTransform::getIdentity();  // from the body's origin to the Bullet body frame
  std::vector<ColliderRec*> solids;                 // compound child order
  std::vector<ColliderRec*> triggers;
  std::vector<WheelRec*> wheels;
  std::uint32_t layerBits = 0;    // layers of the solid colliders
  std::uint32_t collideBits = 0;  // layers those collide with
  bool inWorld = false;
};

// Broadphase filter: layer matrix, and no pairs that can never matter (two bodies that cannot
// move, a trigger against its own body).
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    return Allowed(o0, o1);
  }

  static bool Allowed(const btCollisionObject* o0, const btCollisionObject* o1) {
    Info a = Describe(o0);
    Info b = Describe(o1);
    if (!a.body || !b.body || a.body == b.body) return false;
    if (!(a.layerBits & b.collideBits) || !(b.layerBits & a.collideBits)) return false;
    if (a.trigger || b.trigger) return a.body->type != BodyType::Static || b.body->type != BodyType::Static;
    return a.body->type == BodyType::Dynamic || b.body->type == BodyType::Dynamic;
  }

  struct Info {
    const BodyRec* body = nullptr;
    bool trigger = false;
    std::uint32_t layerBits = 0;
    std::uint32_t collideBits = 0;
  };

  static Info Describe(const btCollisionObject* o) {
    Info info;
    if (o->getUserIndex() == kKindBody) {
      const auto* body = static_cast<const BodyRec*>(o->getUserPointer());
      info.body = body;
      info.layerBits = body->layerBits;
      info.collideBits = body->collideBits;
    } else if (o->getUserIndex() == kKindTrigger) {
      const auto* col = static_cast<const ColliderRec*>(o->getUserPointer());
      info.body = col->body;
      info.trigger = true;
      info.layerBits = 1u << col->layer;
      info.collideBits = (*col->matrix)[col->layer];
    }
    return info;
  }
};

// Which collider of a collision object a contact or ray hit belongs to. Compound children report
// their child index with part -1; a triangle mesh reports its own part and triangle instead.
inline ColliderRec* ResolveCollider(const btCollisionObject* o, int part, int index) {
  if (o->getUserIndex() == kKindTrigger) return static_cast<ColliderRec*>(o->getUserPointer());
  if (o->getUserIndex() != kKindBody) return nullptr;
  auto* body = static_cast<BodyRec*>(o->getUserPointer());
  if (body->solids.empty()) return nullptr;
  if (body->solids.size() == 1) return body->solids.front();
  if (part == -1 && index >= 0 && std::size_t(index) < body->solids.size()) return body->solids[std::size_t(index)];
  for (ColliderRec* c : body->solids)
    if (c->concave) return c;
  return body->solids.front();
}

// Ray test over the world that is exact on boxes (PhysicsWorld_queries.cpp); the wheels use it too.
void ExactRayTest(btBroadphaseInterface& broadphase, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& result);

struct MeshEntry {
  std::shared_ptr<const TriangleMeshData> data;
  std::unique_ptr<btTriangleIndexVertexArray> array;
  std::unique_ptr<btBvhTriangleMeshShape> shape;
  std::unique_ptr<btTriangleInfoMap> edges;
  int refs = 0;
};

struct TriggerPair {
  ColliderId a;
  ColliderId b;
};

struct ContactPair {
  ContactEvent event;
};

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btEmptyShape emptyShape;
  PairFilter filter;
  std::array<std::uint32_t, kLayerCount> matrix{};

  SlotTable<BodyRec, BodyId> bodies;
  SlotTable<ColliderRec, ColliderId> colliders;
  SlotTable<WheelRec, WheelId> wheels;
  std::unordered_map<const TriangleMeshData*, MeshEntry> meshes;

  std::unordered_map<std::uint64_t, TriggerPair> triggerPairs;
  std::unordered_map<std::uint64_t, ContactPair> contactPairs;
  std::vector<TriggerEvent> triggerEvents;
  std::vector<ContactEvent> contactEvents;
  std::vector<BodyRec*> movingWithTriggers;  // non-static bodies carrying trigger colliders
  std::vector<BodyRec*> withWheels;

  // PhysicsWorld.cpp: the world's set-up and tear-down.
  Impl();
  ~Impl();

  // PhysicsWorld_shapes.cpp: the shared triangle-mesh cache, collider shapes, collider removal.
  btBvhTriangleMeshShape* AcquireMesh(const std::shared_ptr<const TriangleMeshData>& data);
  void ReleaseMesh(const TriangleMeshData* key);
  static std::string ValidateShape(const ShapeDesc& shape, BodyType type);
  void BuildShape(ColliderRec& c, const ShapeDesc& shape);
  void DestroyCollider(ColliderRec& c, std::vector<TriggerEvent>* exits, bool rebuild);

  // PhysicsWorld_bodies.cpp: a body's place in the world and its Bullet rebuild. Every part asks
  // where a body's origin is, so ObjectTransform stays inline here.
  btTransform ObjectTransform(const BodyRec& b) const { return b.rb->getWorldTransform() * b.offset.inverse(); }
  void UpdateLayerBits(BodyRec& b);
  void AddToWorld(BodyRec& b);
  void RemoveFromWorld(BodyRec& b);
  void Rebuild(BodyRec& b);
  void RebuildAt(BodyRec& b, const btTransform& object);

  // PhysicsWorld_triggers.cpp: trigger objects, and the trigger and contact pairs of each step.
  void RefreshTriggerList(BodyRec& b);
  void PlaceTriggers(BodyRec& b);
  void AddTriggerObject(ColliderRec& c);
  void UpdateTriggerFlags(BodyRec& b);
  void EndPairsOf(const ColliderRec& c, std::vector<TriggerEvent>* exits);
  void CollectPairs();

  // PhysicsWorld_wheels.cpp: the ray-cast wheels, stepped before each Bullet step.
  struct WheelRay;
  static float EffectiveMass(const btRigidBody& rb, const btVector3& rel, const btVector3& dir);

  struct WheelFrame {
    btVector3 mount, up, fwd;
    float reach = 0.f;
    const btCollisionObject* hitObject = nullptr;
    ColliderRec* hitCollider = nullptr;
    btVector3 point, normal;
    float fraction = 1.f;
  };

  void StepWheels(BodyRec& b, float dt);

  std::vector<WheelFrame> frames;  // scratch for StepWheels
};

}  // namespace physics
