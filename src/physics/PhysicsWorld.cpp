#include "physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

#include <glm/glm.hpp>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <BulletCollision/CollisionShapes/btTriangleIndexVertexArray.h>

#include "physics/SlotTable.h"

namespace physics {
namespace {

// What a Bullet collision object stands for; stored in its user index.
enum ObjectKind : int { kKindNone = 0, kKindBody = 1, kKindTrigger = 2 };

constexpr float kSleepLinear = 0.05f;   // m/s under which a body may fall asleep
constexpr float kSleepAngular = 0.05f;  // rad/s
constexpr float kTouchDistance = 0.005f;  // m: contact points closer than this count as touching
constexpr float kHullMargin = 0.01f;      // m
// Rays against convex shapes use the GJK cast: the default sub-simplex cast is centimetres off on
// a ground box hundreds of metres wide, and misses it outright at a few kilometres.
constexpr unsigned kAccurateRays = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;

btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
btTransform ToBt(const Pose& p) { return btTransform(ToBt(glm::normalize(p.rotation)), ToBt(p.position)); }
Pose ToPose(const btTransform& t) { return {ToGlm(t.getOrigin()), ToGlm(t.getRotation())}; }

bool Finite(float v) { return std::isfinite(v); }
bool Finite(const glm::vec3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  return (std::uint64_t(a) << 32) | b;
}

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
  float motorTorque = 0.f;  // N m
  float brakeTorque = 0.f;  // N m
  float steerAngle = 0.f;   // degrees
  float angularVelocity = 0.f;  // rad/s
  float spinAngle = 0.f;    // rad
  float compression = 0.f;  // m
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
  std::vector<ColliderRec*> solids;                  // compound child order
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

// Child-level layer test inside compound bodies (a car whose colliders sit on different layers).
bool ChildShapesCollide(const btCollisionShape* s0, const btCollisionShape* s1) {
  const auto* c0 = static_cast<const ColliderRec*>(s0->getUserPointer());
  const auto* c1 = static_cast<const ColliderRec*>(s1->getUserPointer());
  if (!c0 || !c1) return true;
  return ((*c0->matrix)[c0->layer] >> c1->layer) & 1u;
}

// Which collider of a collision object a contact or ray hit belongs to. Compound children report
// their child index with part -1; a triangle mesh reports its own part and triangle instead.
ColliderRec* ResolveCollider(const btCollisionObject* o, int part, int index) {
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

// Smooths contacts on the inner edges of triangle meshes, so a box resting or sliding on a road
// mesh does not catch on the seams between triangles. The manifold order puts the mesh second.
bool AdjustMeshContact(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                       const btCollisionObjectWrapper* w1, int part1, int index1) {
  btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
  return true;
}

// Ray test over the world, exact on boxes. Bullet casts rays at convex shapes iteratively, which
// is centimetres off on a box hundreds of metres wide and can miss one kilometres wide (a flat
// ground, a road slab); boxes, alone or as compound children, get an analytic slab test here,
// everything else goes to Bullet's own per-object test.
bool RayBox(const btTransform& t, const btVector3& half, const btVector3& from, const btVector3& to,
            float& fraction, btVector3& normal) {
  const btTransform inv = t.inverse();
  const btVector3 p = inv * from;
  const btVector3 d = inv.getBasis() * (to - from);
  float tNear = -1e30f, tFar = 1e30f;
  int axis = -1;
  float sign = 1.f;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (std::fabs(p[i]) > half[i]) return false;
      continue;
    }
    float t1 = (-half[i] - p[i]) / d[i];
    float t2 = (half[i] - p[i]) / d[i];
    float s = -1.f;  // entering through the -i face
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1.f;
    }
    if (t1 > tNear) {
      tNear = t1;
      axis = i;
      sign = s;
    }
    tFar = std::min(tFar, t2);
    if (tNear > tFar) return false;
  }
  if (axis < 0 || tNear < 0.f || tNear > 1.f) return false;  // starting inside counts as no hit
  btVector3 n(0, 0, 0);
  n[axis] = sign;
  normal = t.getBasis() * n;
  fraction = tNear;
  return true;
}

struct ExactRayCallback : btBroadphaseRayCallback {
  ExactRayCallback(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result)
      : from(from), to(to), result(result) {
    fromTrans.setIdentity();
    fromTrans.setOrigin(from);
    toTrans.setIdentity();
    toTrans.setOrigin(to);
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      m_rayDirectionInverse[i] = dir[i] == 0.f ? btScalar(BT_LARGE_FLOAT) : 1.f / dir[i];
      m_signs[unsigned(i)] = m_rayDirectionInverse[i] < 0.f;
    }
    m_lambda_max = dir.dot(to - from);
  }

  void Report(const btCollisionObject* o, int child, float fraction, const btVector3& normal) {
    if (fraction >= result.m_closestHitFraction) return;
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    btCollisionWorld::LocalRayResult r(o, child >= 0 ? &info : nullptr, normal, fraction);
    result.addSingleResult(r, true);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    if (result.m_closestHitFraction == 0.f) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!result.needsCollision(const_cast<btCollisionObject*>(o)->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = o->getCollisionShape();
    float fraction;
    btVector3 normal;
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      const auto* box = static_cast<const btBoxShape*>(shape);
      if (RayBox(o->getWorldTransform(), box->getHalfExtentsWithMargin(), from, to, fraction, normal))
        Report(o, -1, fraction, normal);
      return true;
    }
    if (shape->isCompound()) {
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        const btCollisionShape* child = compound->getChildShape(i);
        const btTransform t = o->getWorldTransform() * compound->getChildTransform(i);
        if (child->getShapeType() == BOX_SHAPE_PROXYTYPE) {
          const auto* box = static_cast<const btBoxShape*>(child);
          if (RayBox(t, box->getHalfExtentsWithMargin(), from, to, fraction, normal)) Report(o, i, fraction, normal);
        } else {
          ChildRay adder(result, o, i);
          btCollisionObjectWrapper wrap(nullptr, child, o, t, -1, i);
          btCollisionWorld::rayTestSingleInternal(fromTrans, toTrans, &wrap, adder);
        }
      }
      return true;
    }
    btCollisionWorld::rayTestSingle(fromTrans, toTrans, const_cast<btCollisionObject*>(o), shape, o->getWorldTransform(), result);
    return true;
  }

  // Forwards hits inside one compound child, tagged with the child's index.
  struct ChildRay : btCollisionWorld::RayResultCallback {
    ChildRay(btCollisionWorld::RayResultCallback& user, const btCollisionObject* o, int child)
        : user(user), object(o), child(child) {
      m_closestHitFraction = user.m_closestHitFraction;
      m_flags = user.m_flags;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      btCollisionWorld::LocalShapeInfo info;
      info.m_shapePart = -1;
      info.m_triangleIndex = child;
      if (!r.m_localShapeInfo) r.m_localShapeInfo = &info;
      r.m_collisionObject = object;
      const btScalar f = user.addSingleResult(r, normalInWorldSpace);
      m_closestHitFraction = user.m_closestHitFraction;
      return f;
    }
    btCollisionWorld::RayResultCallback& user;
    const btCollisionObject* object;
    int child;
  };

  btVector3 from, to;
  btTransform fromTrans, toTrans;
  btCollisionWorld::RayResultCallback& result;
};

void ExactRayTest(btBroadphaseInterface& broadphase, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& result) {
  ExactRayCallback cb(from, to, result);
  broadphase.rayTest(from, to, cb);
}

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

}  // namespace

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

  Impl() {
    matrix.fill(kAllLayers);
    world.setGravity(btVector3(0.f, -9.81f, 0.f));
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setForceUpdateAllAabbs(false);
    gCompoundChildShapePairCallback = &ChildShapesCollide;
    gCompoundCompoundChildShapePairCallback = &ChildShapesCollide;
    gContactAddedCallback = &AdjustMeshContact;
  }

  ~Impl() {
    bodies.ForEach([&](BodyRec& b) {
      for (ColliderRec* c : b.triggers)
        if (c->triggerObject) world.removeCollisionObject(c->triggerObject.get());
      if (b.inWorld) world.removeRigidBody(b.rb.get());
    });
  }

  // --- shapes ---------------------------------------------------------------------------------

  btBvhTriangleMeshShape* AcquireMesh(const std::shared_ptr<const TriangleMeshData>& data) {
    MeshEntry& e = meshes[data.get()];
    if (!e.shape) {
      e.data = data;
      btIndexedMesh part;
      part.m_numTriangles = int(data->indices.size() / 3);
      part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(data->indices.data());
      part.m_triangleIndexStride = 3 * sizeof(std::uint32_t);
      part.m_numVertices = int(data->vertices.size());
      part.m_vertexBase = reinterpret_cast<const unsigned char*>(data->vertices.data());
      part.m_vertexStride = sizeof(glm::vec3);
      part.m_indexType = PHY_INTEGER;
      part.m_vertexType = PHY_FLOAT;
      e.array = std::make_unique<btTriangleIndexVertexArray>();
      e.array->addIndexedMesh(part, PHY_INTEGER);
      e.shape = std::make_unique<btBvhTriangleMeshShape>(e.array.get(), true, true);
      e.edges = std::make_unique<btTriangleInfoMap>();
      btGenerateInternalEdgeInfo(e.shape.get(), e.edges.get());
    }
    ++e.refs;
    return e.shape.get();
  }

  void ReleaseMesh(const TriangleMeshData* key) {
    auto it = meshes.find(key);
    if (it == meshes.end()) return;
    if (--it->second.refs <= 0) meshes.erase(it);
  }

  static std::string ValidateShape(const ShapeDesc& shape, BodyType type) {
    if (const auto* box = std::get_if<BoxShape>(&shape)) {
      if (!Finite(box->halfExtents)) return "box collider has a non-finite size";
    } else if (const auto* sphere = std::get_if<SphereShape>(&shape)) {
      if (!Finite(sphere->radius)) return "sphere collider has a non-finite radius";
    } else if (const auto* capsule = std::get_if<CapsuleShape>(&shape)) {
      if (!Finite(capsule->radius) || !Finite(capsule->height)) return "capsule collider has a non-finite size";
      if (capsule->axis < 0 || capsule->axis > 2) return "capsule collider axis must be 0, 1 or 2";
    } else if (const auto* hull = std::get_if<ConvexHullShape>(&shape)) {
      if (hull->points.empty()) return "convex collider has no points";
      for (const glm::vec3& p : hull->points)
        if (!Finite(p)) return "convex collider has a non-finite point";
    } else if (const auto* mesh = std::get_if<TriangleMeshShape>(&shape)) {
      if (type == BodyType::Dynamic) return "a triangle mesh collider needs a static or kinematic body (use a convex collider)";
      if (!mesh->mesh || mesh->mesh->indices.size() < 3) return "mesh collider has no triangles";
      if (mesh->mesh->indices.size() % 3 != 0) return "mesh collider index count is not a multiple of 3";
      const std::size_t n = mesh->mesh->vertices.size();
      for (std::uint32_t i : mesh->mesh->indices)
        if (i >= n) return "mesh collider index " + std::to_string(i) + " is past its " + std::to_string(n) + " vertices";
      for (const glm::vec3& v : mesh->mesh->vertices)
        if (!Finite(v)) return "mesh collider has a non-finite vertex";
      if (!Finite(mesh->scale)) return "mesh collider has a non-finite scale";
    }
    return {};
  }

  void BuildShape(ColliderRec& c, const ShapeDesc& shape) {
    constexpr float kMin = 1e-4f;
    if (const auto* box = std::get_if<BoxShape>(&shape)) {
      c.shape = std::make_unique<btBoxShape>(ToBt(glm::max(glm::abs(box->halfExtents), glm::vec3(kMin))));
    } else if (const auto* sphere = std::get_if<SphereShape>(&shape)) {
      c.shape = std::make_unique<btSphereShape>(std::max(std::fabs(sphere->radius), kMin));
    } else if (const auto* capsule = std::get_if<CapsuleShape>(&shape)) {
      const float r = std::max(std::fabs(capsule->radius), kMin);
      const float mid = std::max(std::fabs(capsule->height) - 2.f * r, 0.f);
      if (capsule->axis == 0) c.shape = std::make_unique<btCapsuleShapeX>(r, mid);
      else if (capsule->axis == 2) c.shape = std::make_unique<btCapsuleShapeZ>(r, mid);
      else c.shape = std::make_unique<btCapsuleShape>(r, mid);
    } else if (const auto* hull = std::get_if<ConvexHullShape>(&shape)) {
      auto s = std::make_unique<btConvexHullShape>(&hull->points[0].x, int(hull->points.size()), int(sizeof(glm::vec3)));
      s->optimizeConvexHull();
      s->setMargin(kHullMargin);
      c.shape = std::move(s);
    } else if (const auto* mesh = std::get_if<TriangleMeshShape>(&shape)) {
      btBvhTriangleMeshShape* bvh = AcquireMesh(mesh->mesh);
      c.meshKey = mesh->mesh.get();
      c.concave = true;
      // Always wrapped, so every collider owns a shape that can point back at it.
      c.shape = std::make_unique<btScaledBvhTriangleMeshShape>(bvh, ToBt(mesh->scale));
    }
    c.shape->setUserPointer(&c);
  }

  // --- bodies ---------------------------------------------------------------------------------

  btTransform ObjectTransform(const BodyRec& b) const { return b.rb->getWorldTransform() * b.offset.inverse(); }

  void UpdateLayerBits(BodyRec& b) {
    b.layerBits = 0;
    b.collideBits = 0;
    for (const ColliderRec* c : b.solids) {
      b.layerBits |= 1u << c->layer;
      b.collideBits |= matrix[c->layer];
    }
  }

  void AddToWorld(BodyRec& b) {
    world.addRigidBody(b.rb.get());
    b.inWorld = true;
    if (!b.useGravity || b.type != BodyType::Dynamic) b.rb->setGravity(btVector3(0, 0, 0));
    else b.rb->setGravity(world.getGravity());
  }

  void RemoveFromWorld(BodyRec& b) {
    if (b.inWorld) world.removeRigidBody(b.rb.get());
    b.inWorld = false;
  }

  // Rebuilds the Bullet shape, mass properties and flags of a body after its colliders, type or
  // centre of mass changed. Keeps the body's origin where it is.
  void Rebuild(BodyRec& b) {
    const btTransform object = b.rb ? ObjectTransform(b) : btTransform::getIdentity();
    const btVector3 linVel = b.rb ? b.rb->getLinearVelocity() : btVector3(0, 0, 0);
    const btVector3 angVel = b.rb ? b.rb->getAngularVelocity() : btVector3(0, 0, 0);
    RebuildAt(b, object);
    if (b.type == BodyType::Dynamic) {
      b.rb->setLinearVelocity(linVel);
      b.rb->setAngularVelocity(angVel);
    }
  }

  void RebuildAt(BodyRec& b, const btTransform& object) {
    RemoveFromWorld(b);
    b.compound.reset();
    btCollisionShape* shape = &emptyShape;
    const bool direct = b.type == BodyType::Static && b.solids.size() == 1;
    if (direct) {
      ColliderRec* c = b.solids.front();
      c->childIndex = 0;
      shape = c->shape.get();
      b.offset = ToBt(c->localPose);
    } else {
      const btVector3 com = b.type == BodyType::Dynamic ? ToBt(b.centerOfMass) : btVector3(0, 0, 0);
      b.offset = btTransform(btQuaternion::getIdentity(), com);
      if (!b.solids.empty()) {
        b.compound = std::make_unique<btCompoundShape>(b.solids.size() > 8, int(b.solids.size()));
        const btTransform toCom = b.offset.inverse();
        for (std::size_t i = 0; i < b.solids.size(); ++i) {
          b.solids[i]->childIndex = int(i);
          b.compound->addChildShape(toCom * ToBt(b.solids[i]->localPose), b.solids[i]->shape.get());
        }
        shape = b.compound.get();
      }
    }

    float mass = 0.f;
    btVector3 inertia(0, 0, 0);
    if (b.type == BodyType::Dynamic) {
      mass = std::max(b.mass, 1e-4f);
      if (glm::length(b.inertiaOverride) > 0.f) inertia = ToBt(b.inertiaOverride);
      else if (b.compound) b.compound->calculateLocalInertia(mass, inertia);
      else inertia = btVector3(1, 1, 1) * (0.1f * mass);
    }

    if (!b.rb) {
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
      b.rb = std::make_unique<btRigidBody>(info);
      b.rb->setUserIndex(kKindBody);
      b.rb->setUserPointer(&b);
    } else {
      b.rb->setCollisionShape(shape);
      b.rb->setMassProps(mass, inertia);
    }
    b.rb->updateInertiaTensor();
    const btTransform t = object * b.offset;
    b.rb->setWorldTransform(t);
    b.rb->setInterpolationWorldTransform(t);
    b.rb->setDamping(1.f - std::exp(-std::max(b.linearDrag, 0.f)), 1.f - std::exp(-std::max(b.angularDrag, 0.f)));
    b.rb->setSleepingThresholds(kSleepLinear, kSleepAngular);
    if (!b.solids.empty()) {
      b.rb->setFriction(b.solids.front()->friction);
      b.rb->setRestitution(b.solids.front()->restitution);
    }
    int flags = b.rb->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                              btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    for (const ColliderRec* c : b.solids)
      if (c->concave) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
    if (b.type == BodyType::Static) flags |= btCollisionObject::CF_STATIC_OBJECT;
    if (b.type == BodyType::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.rb->setCollisionFlags(flags);
    int rbFlags = b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY;
    b.rb->setFlags(rbFlags);
    if (b.type == BodyType::Kinematic || (b.type == BodyType::Dynamic && !b.canSleep))
      b.rb->forceActivationState(DISABLE_DEACTIVATION);
    else if (b.rb->getActivationState() == DISABLE_DEACTIVATION)
      b.rb->forceActivationState(ACTIVE_TAG);
    if (b.type != BodyType::Dynamic) {
      b.rb->setLinearVelocity(btVector3(0, 0, 0));
      b.rb->setAngularVelocity(btVector3(0, 0, 0));
    }
    UpdateLayerBits(b);
    AddToWorld(b);
    // Static bodies stay asleep so the world never refreshes their bounds; SetPose does it.
    if (b.type == BodyType::Static) b.rb->forceActivationState(ISLAND_SLEEPING);
    else b.rb->activate(true);
    RefreshTriggerList(b);
    PlaceTriggers(b);
  }

  void RefreshTriggerList(BodyRec& b) {
    auto it = std::find(movingWithTriggers.begin(), movingWithTriggers.end(), &b);
    const bool wanted = b.type != BodyType::Static && !b.triggers.empty();
    if (wanted && it == movingWithTriggers.end()) movingWithTriggers.push_back(&b);
    if (!wanted && it != movingWithTriggers.end()) movingWithTriggers.erase(it);
  }

  void PlaceTriggers(BodyRec& b) {
    if (b.triggers.empty()) return;
    const btTransform object = ObjectTransform(b);
    for (ColliderRec* c : b.triggers) {
      const btTransform t = object * ToBt(c->localPose);
      c->triggerObject->setWorldTransform(t);
      c->triggerObject->setInterpolationWorldTransform(t);
      if (b.type == BodyType::Static) world.updateSingleAabb(c->triggerObject.get());
    }
  }

  void AddTriggerObject(ColliderRec& c) {
    c.triggerObject = std::make_unique<btCollisionObject>();
    c.triggerObject->setCollisionShape(c.shape.get());
    c.triggerObject->setUserIndex(kKindTrigger);
    c.triggerObject->setUserPointer(&c);
    int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= c.body->type == BodyType::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    c.triggerObject->setCollisionFlags(flags);
    c.triggerObject->forceActivationState(DISABLE_DEACTIVATION);
    world.addCollisionObject(c.triggerObject.get());
  }

  void UpdateTriggerFlags(BodyRec& b) {
    for (ColliderRec* c : b.triggers) {
      world.removeCollisionObject(c->triggerObject.get());
      int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
      flags |= b.type == BodyType::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
      c->triggerObject->setCollisionFlags(flags);
      world.addCollisionObject(c->triggerObject.get());
    }
  }

  // Ends every trigger and contact pair a collider is in.
  void EndPairsOf(const ColliderRec& c, std::vector<TriggerEvent>* exits) {
    std::vector<TriggerEvent>& out = exits ? *exits : triggerEvents;
    for (auto it = triggerPairs.begin(); it != triggerPairs.end();) {
      if (it->second.a == c.id || it->second.b == c.id) {
        out.push_back({EventPhase::Exit, it->second.a, it->second.b});
        it = triggerPairs.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = contactPairs.begin(); it != contactPairs.end();) {
      if (it->second.event.a == c.id || it->second.event.b == c.id) {
        ContactEvent e = it->second.event;
        e.phase = EventPhase::Exit;
        e.impulse = 0.f;
        contactEvents.push_back(e);
        it = contactPairs.erase(it);
      } else {
        ++it;
      }
    }
  }

  void DestroyCollider(ColliderRec& c, std::vector<TriggerEvent>* exits, bool rebuild) {
    EndPairsOf(c, exits);
    BodyRec& b = *c.body;
    if (c.trigger) {
      world.removeCollisionObject(c.triggerObject.get());
      b.triggers.erase(std::find(b.triggers.begin(), b.triggers.end(), &c));
      RefreshTriggerList(b);
    } else {
      b.solids.erase(std::find(b.solids.begin(), b.solids.end(), &c));
      if (rebuild) Rebuild(b);
    }
    const TriangleMeshData* mesh = c.meshKey;
    const ColliderId id = c.id;
    c.shape.reset();
    c.triggerObject.reset();
    colliders.Erase(id);
    if (mesh) ReleaseMesh(mesh);
  }

  // --- wheels ---------------------------------------------------------------------------------

  struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
    WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* self, std::uint32_t mask)
        : ClosestRayResultCallback(from, to), self(self), mask(mask) {
      m_flags = kAccurateRays;
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (o == self || o->getUserIndex() != kKindBody) return false;
      return (static_cast<const BodyRec*>(o->getUserPointer())->layerBits & mask) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      const int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
      const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      ColliderRec* c = ResolveCollider(r.m_collisionObject, part, index);
      if (!c || !((mask >> c->layer) & 1u)) return m_closestHitFraction;
      hitCollider = c;
      return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const btCollisionObject* self;
    std::uint32_t mask;
    ColliderRec* hitCollider = nullptr;
  };

  // Effective mass of a body at a point along a direction: what an impulse there has to move.
  static float EffectiveMass(const btRigidBody& rb, const btVector3& rel, const btVector3& dir) {
    const btVector3 arm = rel.cross(dir);
    const float inv = rb.getInvMass() + arm.dot(rb.getInvInertiaTensorWorld() * arm);
    return inv > 1e-9f ? 1.f / inv : 1e9f;
  }

  struct WheelFrame {
    btVector3 mount, up, fwd;
    float reach = 0.f;
    const btCollisionObject* hitObject = nullptr;
    ColliderRec* hitCollider = nullptr;
    btVector3 point, normal;
    float fraction = 1.f;
  };

  void StepWheels(BodyRec& b, float dt) {
    btRigidBody& rb = *b.rb;
    const bool dynamic = b.type == BodyType::Dynamic;
    if (dynamic && !rb.isActive()) {
      bool driven = false;
      for (const WheelRec* w : b.wheels) driven = driven || w->motorTorque != 0.f;
      if (!driven) return;  // a parked car sleeps with its wheels
      rb.activate(true);
    }
    const btTransform object = ObjectTransform(b);
    const btMatrix3x3& basis = object.getBasis();
    const btVector3 com = rb.getCenterOfMassPosition();

    // Pass 1: where each wheel stands.
    frames.resize(b.wheels.size());
    int grounded = 0;
    for (std::size_t i = 0; i < b.wheels.size(); ++i) {
      WheelRec* w = b.wheels[i];
      WheelFrame& f = frames[i];
      const WheelSettings& s = w->settings;
      f.mount = object * ToBt(w->mount.position);
      f.up = (basis * ToBt(w->mount.up)).normalized();
      const btVector3 fwd0 = (basis * ToBt(w->mount.forward)).normalized();
      const btVector3 right0 = f.up.cross(fwd0);  // +x right, +y up, +z forward
      const float steer = glm::radians(w->steerAngle);
      f.fwd = fwd0 * std::cos(steer) + right0 * std::sin(steer);
      f.reach = s.suspensionDistance + s.radius;
      WheelRay ray(f.mount, f.mount - f.up * f.reach, &rb, s.layerMask);
      ExactRayTest(broadphase, f.mount, f.mount - f.up * f.reach, ray);
      f.hitCollider = ray.hasHit() ? ray.hitCollider : nullptr;
      if (f.hitCollider) {
        f.hitObject = ray.m_collisionObject;
        f.point = ray.m_hitPointWorld;
        f.normal = ray.m_hitNormalWorld.length2() > 1e-12f ? ray.m_hitNormalWorld.normalized() : f.up;
        f.fraction = ray.m_closestHitFraction;
        ++grounded;
      }
    }
    const float sharing = float(std::max(grounded, 1));

    // Pass 2: suspension and tyre forces.
    for (std::size_t i = 0; i < b.wheels.size(); ++i) {
      WheelRec* w = b.wheels[i];
      const WheelFrame& f = frames[i];
      const WheelSettings& s = w->settings;
      const WheelInputs inputs{w->motorTorque, w->brakeTorque};
      if (!f.hitCollider) {
        w->grounded = false;
        w->compression = 0.f;
        w->hit = WheelHit{};
        StepAirborneWheel(s, inputs, dt, w->angularVelocity);
        w->spinAngle = std::fmod(w->spinAngle + w->angularVelocity * dt, 6.28318531f);
        continue;
      }
      const btVector3& up = f.up;
      const float dist = f.fraction * f.reach;
      const float overshoot = f.reach - dist - s.suspensionDistance;  // > 0: past the bump stop
      const float compression = std::clamp(f.reach - dist, 0.f, s.suspensionDistance);
      const btVector3& point = f.point;
      const btVector3& normal = f.normal;

      const btRigidBody* ground = btRigidBody::upcast(f.hitObject);
      btVector3 rel = rb.getVelocityInLocalPoint(point - com);
      if (ground && !ground->isStaticObject())
        rel -= ground->getVelocityInLocalPoint(point - ground->getCenterOfMassPosition());
      const float compressionSpeed = -rel.dot(up);

      btVector3 fwdGround = f.fwd - normal * f.fwd.dot(normal);
      if (fwdGround.length2() < 1e-8f) fwdGround = f.fwd;
      fwdGround.normalize();
      const btVector3 rightGround = normal.cross(fwdGround);
      const btVector3 tyrePoint = point + up * s.forceAppPointDistance;

      float suspension = 0.f;
      TyreResult tyre;
      if (dynamic) {
        const float upMass = EffectiveMass(rb, point - com, up) / sharing;
        suspension = SuspensionForce(s, compression, compressionSpeed, upMass, dt);
        if (overshoot > 0.f && compressionSpeed > 0.f) suspension += upMass * compressionSpeed / dt;

        WheelContact contact;
        contact.load = suspension * std::max(up.dot(normal), 0.f);
        contact.forwardVelocity = rel.dot(fwdGround);
        contact.sidewaysVelocity = rel.dot(rightGround);
        contact.friction = f.hitCollider->wheelGrip;
        contact.forwardMass = EffectiveMass(rb, tyrePoint - com, fwdGround) / sharing;
        contact.sidewaysMass = EffectiveMass(rb, tyrePoint - com, rightGround) / sharing;
        tyre = StepGroundedWheel(s, inputs, contact, dt, w->angularVelocity);

        const btVector3 tyreForce = fwdGround * tyre.forwardForce + rightGround * tyre.sidewaysForce;
        rb.applyForce(up * suspension, point - com);
        rb.applyForce(tyreForce, tyrePoint - com);
        if (ground && ground->getInvMass() > 0.f) {
          auto* g = const_cast<btRigidBody*>(ground);
          g->activate(true);
          g->applyForce(-(up * suspension + tyreForce), point - g->getCenterOfMassPosition());
        }
      } else {
        w->angularVelocity = rel.dot(fwdGround) / s.radius;  // moved by the game: just roll along
      }

      w->grounded = true;
      w->compression = compression;
      WheelHit& hit = w->hit;
      hit.point = ToGlm(point);
      hit.normal = ToGlm(normal);
      hit.forwardDir = ToGlm(fwdGround);
      hit.sidewaysDir = ToGlm(rightGround);
      hit.force = suspension;
      hit.forwardSlip = tyre.forwardSlip;
      hit.sidewaysSlip = tyre.sidewaysSlip;
      hit.forwardForce = tyre.forwardForce;
      hit.sidewaysForce = tyre.sidewaysForce;
      hit.collider = f.hitCollider->id;
      hit.body = f.hitCollider->body->id;
      hit.colliderUserData = f.hitCollider->userData;
      w->spinAngle = std::fmod(w->spinAngle + w->angularVelocity * dt, 6.28318531f);
    }
  }

  std::vector<WheelFrame> frames;  // scratch for StepWheels

  // --- pairs ----------------------------------------------------------------------------------

  void CollectPairs() {
    std::unordered_map<std::uint64_t, TriggerPair> triggersNow;
    std::vector<std::uint64_t> triggerOrder;
    std::unordered_map<std::uint64_t, ContactPair> contactsNow;
    std::vector<std::uint64_t> contactOrder;

    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const int points = m->getNumContacts();
      if (points == 0) continue;
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      const bool trigger = o0->getUserIndex() == kKindTrigger || o1->getUserIndex() == kKindTrigger;

      int deepest = -1;
      float depth = kTouchDistance;
      float impulse = 0.f;
      for (int p = 0; p < points; ++p) {
        const btManifoldPoint& pt = m->getContactPoint(p);
        impulse += pt.m_appliedImpulse;
        if (pt.getDistance() < depth) {
          depth = pt.getDistance();
          deepest = p;
        }
      }
      if (deepest < 0) continue;
      if (trigger && depth > 0.f) continue;
      const btManifoldPoint& pt = m->getContactPoint(deepest);
      ColliderRec* c0 = ResolveCollider(o0, pt.m_partId0, pt.m_index0);
      ColliderRec* c1 = ResolveCollider(o1, pt.m_partId1, pt.m_index1);
      if (!c0 || !c1) continue;
      const std::uint64_t key = PairKey(c0->id.index, c1->id.index);

      if (trigger) {
        if (triggersNow.emplace(key, TriggerPair{c0->id, c1->id}).second) triggerOrder.push_back(key);
        continue;
      }
      if (!c0->body->reportContacts && !c1->body->reportContacts) continue;
      auto [it, fresh] = contactsNow.try_emplace(key);
      ContactEvent& e = it->second.event;
      if (fresh) {
        contactOrder.push_back(key);
        e.a = c0->id;
        e.b = c1->id;
        e.bodyA = c0->body->id;
        e.bodyB = c1->body->id;
        e.point = ToGlm(pt.getPositionWorldOnB());
        e.normal = ToGlm(pt.m_normalWorldOnB);
        const btRigidBody* r0 = btRigidBody::upcast(o0);
        const btRigidBody* r1 = btRigidBody::upcast(o1);
        const btVector3 p = pt.getPositionWorldOnB();
        btVector3 v(0, 0, 0);
        if (r0) v += r0->getVelocityInLocalPoint(p - r0->getCenterOfMassPosition());
        if (r1) v -= r1->getVelocityInLocalPoint(p - r1->getCenterOfMassPosition());
        e.relativeVelocity = ToGlm(v);
      }
      // Keep a, b in the order the pair was first seen in this step.
      e.impulse += impulse;
    }

    for (std::uint64_t key : triggerOrder) {
      const TriggerPair& pair = triggersNow[key];
      const bool known = triggerPairs.count(key) != 0;
      triggerEvents.push_back({known ? EventPhase::Stay : EventPhase::Enter, pair.a, pair.b});
    }
    for (const auto& [key, pair] : triggerPairs)
      if (!triggersNow.count(key)) triggerEvents.push_back({EventPhase::Exit, pair.a, pair.b});
    triggerPairs.swap(triggersNow);

    for (std::uint64_t key : contactOrder) {
      ContactEvent e = contactsNow[key].event;
      e.phase = contactPairs.count(key) ? EventPhase::Stay : EventPhase::Enter;
      contactEvents.push_back(e);
    }
    for (const auto& [key, pair] : contactPairs) {
      if (contactsNow.count(key)) continue;
      ContactEvent e = pair.event;
      e.phase = EventPhase::Exit;
      e.impulse = 0.f;
      contactEvents.push_back(e);
    }
    contactPairs.swap(contactsNow);
  }
};

// --- PhysicsWorld -------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : m_impl(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(const glm::vec3& gravity) {
  m_impl->world.setGravity(ToBt(gravity));
  m_impl->bodies.ForEach([&](BodyRec& b) {
    if (b.type == BodyType::Dynamic && b.useGravity) b.rb->setGravity(ToBt(gravity));
  });
}

glm::vec3 PhysicsWorld::Gravity() const { return ToGlm(m_impl->world.getGravity()); }

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
  if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return;
  auto& m = m_impl->matrix;
  const std::uint32_t before = m[a];
  if (collide) {
    m[a] |= 1u << b;
    m[b] |= 1u << a;
  } else {
    m[a] &= ~(1u << b);
    m[b] &= ~(1u << a);
  }
  if (m[a] == before) return;
  // Re-insert everything so the broadphase forgets pairs the new matrix forbids.
  m_impl->bodies.ForEach([&](BodyRec& body) {
    m_impl->UpdateLayerBits(body);
    if (body.inWorld) {
      m_impl->RemoveFromWorld(body);
      m_impl->AddToWorld(body);
    }
    m_impl->UpdateTriggerFlags(body);
  });
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  if (a < 0 || b < 0 || a >= kLayerCount || b >= kLayerCount) return false;
  return (m_impl->matrix[a] >> b) & 1u;
}

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
  auto [id, b] = m_impl->bodies.Emplace();
  b->id = id;
  b->type = desc.type;
  b->mass = Finite(desc.mass) && desc.mass > 0.f ? desc.mass : 1.f;
  b->centerOfMass = Finite(desc.centerOfMass) ? desc.centerOfMass : glm::vec3(0.f);
  b->inertiaOverride = Finite(desc.inertiaTensor) ? glm::max(desc.inertiaTensor, glm::vec3(0.f)) : glm::vec3(0.f);
  b->linearDrag = desc.linearDrag;
  b->angularDrag = desc.angularDrag;
  b->useGravity = desc.useGravity;
  b->canSleep = desc.canSleep;
  b->reportContacts = desc.reportContacts;
  b->userData = desc.userData;
  Pose pose = desc.pose;
  if (!Finite(pose.position)) pose.position = glm::vec3(0.f);
  m_impl->RebuildAt(*b, ToBt(pose));
  return id;
}

void PhysicsWorld::DestroyBody(BodyId id, std::vector<TriggerEvent>* exits) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b) return;
  for (WheelRec* w : std::vector<WheelRec*>(b->wheels)) RemoveWheel(w->id);
  while (!b->triggers.empty()) m_impl->DestroyCollider(*b->triggers.back(), exits, false);
  while (!b->solids.empty()) m_impl->DestroyCollider(*b->solids.back(), exits, false);
  m_impl->RemoveFromWorld(*b);
  auto& list = m_impl->movingWithTriggers;
  list.erase(std::remove(list.begin(), list.end(), b), list.end());
  m_impl->bodies.Erase(id);
}

bool PhysicsWorld::IsValid(BodyId id) const { return m_impl->bodies.Get(id) != nullptr; }

BodyType PhysicsWorld::GetBodyType(BodyId id) const {
  const BodyRec* b = m_impl->bodies.Get(id);
  return b ? b->type : BodyType::Static;
}

void PhysicsWorld::SetBodyType(BodyId id, BodyType type) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b || b->type == type) return;
  for (const ColliderRec* c : b->solids)
    if (c->concave && type == BodyType::Dynamic) return;  // a concave mesh cannot be simulated
  b->type = type;
  m_impl->Rebuild(*b);
  m_impl->UpdateTriggerFlags(*b);
}

std::uint64_t PhysicsWorld::BodyUserData(BodyId id) const {
  const BodyRec* b = m_impl->bodies.Get(id);
  return b ? b->userData : 0;
}

Pose PhysicsWorld::GetPose(BodyId id) const {
  const BodyRec* b = m_impl->bodies.Get(id);
  return b ? ToPose(m_impl->ObjectTransform(*b)) : Pose{};
}

void PhysicsWorld::SetPose(BodyId id, const Pose& pose) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b || !Finite(pose.position)) return;
  const btTransform t = ToBt(pose) * b->offset;
  b->rb->setWorldTransform(t);
  b->rb->setInterpolationWorldTransform(t);
  if (b->type == BodyType::Static) m_impl->world.updateSingleAabb(b->rb.get());
  else b->rb->activate(true);
  m_impl->PlaceTriggers(*b);
}

void PhysicsWorld::MoveKinematic(BodyId id, const Pose& pose) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b || !Finite(pose.position)) return;
  if (b->type != BodyType::Kinematic) {
    SetPose(id, pose);
    return;
  }
  b->rb->setWorldTransform(ToBt(pose) * b->offset);
  m_impl->PlaceTriggers(*b);
}

glm::vec3 PhysicsWorld::LinearVelocity(BodyId id) const {
  const BodyRec* b = m_impl->bodies.Get(id);
  return b ? ToGlm(b->rb->getLinearVelocity()) : glm::vec3(0.f);
}

glm::vec3 PhysicsWorld::AngularVelocity(BodyId id) const {
  const BodyRec* b = m_impl->bodies.Get(id);
  return b ? ToGlm(b->rb->getAngularVelocity()) : glm::vec3(0.f);
}

void PhysicsWorld::SetLinearVelocity(BodyId id, const glm::vec3& v) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b || b->type != BodyType::Dynamic || !Finite(v)) return;
  b->rb->setLinearVelocity(ToBt(v));
  if (glm::length(v) > 0.f) b->rb->activate(true);
}

void PhysicsWorld::SetAngularVelocity(BodyId id, const glm::vec3& w) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b || b->type != BodyType::Dynamic || !Finite(w)) return;
  b->rb->setAngularVelocity(ToBt(w));
  if (glm::length(w) > 0.f) b->rb->activate(true);
}

glm::vec3 PhysicsWorld::PointVelocity(BodyId id, const glm::vec3& worldPoint) const {
  const BodyRec* b = m_impl->bodies.Get(id);
  if (!b) return glm::vec3(0.f);
  return ToGlm(b->rb->getVelocityInLocalPoint(ToBt(worldPoint) - b->rb->getCenterOfMassPosition()));
}

glm::vec3 PhysicsWorld::WorldCenterOfMass(BodyId id) const {
  const BodyRec* b = m_impl->bodies.Get(id);
  return b ? ToGlm(b->rb->getCenterOfMassPosition()) : glm::vec3(0.f);
}

void PhysicsWorld::AddForce(BodyId id, const glm::vec3& force, ForceMode mode) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b || b->type != BodyType::Dynamic || !Finite(force)) return;
  b->rb->activate(true);
  switch (mode) {
    case ForceMode::Force: b->rb->applyCentralForce(ToBt(force)); break;
    case ForceMode::Acceleration: b->rb->applyCentralForce(ToBt(force * b->mass)); break;
    case ForceMode::Impulse: b->rb->applyCentralImpulse(ToBt(force)); break;
    case ForceMode::VelocityChange: b->rb->applyCentralImpulse(ToBt(force * b->mass)); break;
  }
}

void PhysicsWorld::AddForceAtPosition(BodyId id, const glm::vec3& force, const glm::vec3& worldPoint, ForceMode mode) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b || b->type != BodyType::Dynamic || !Finite(force) || !Finite(worldPoint)) return;
  b->rb->activate(true);
  const btVector3 rel = ToBt(worldPoint) - b->rb->getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: b->rb->applyForce(ToBt(force), rel); break;
    case ForceMode::Acceleration: b->rb->applyForce(ToBt(force * b->mass), rel); break;
    case ForceMode::Impulse: b->rb->applyImpulse(ToBt(force), rel); break;
    case ForceMode::VelocityChange: b->rb->applyImpulse(ToBt(force * b->mass), rel); break;
  }
}

void PhysicsWorld::AddTorque(BodyId id, const glm::vec3& torque, ForceMode mode) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b || b->type != BodyType::Dynamic || !Finite(torque)) return;
  b->rb->activate(true);
  const btVector3 t = ToBt(torque);
  const btMatrix3x3 inertia = b->rb->getInvInertiaTensorWorld().inverse();
  switch (mode) {
    case ForceMode::Force: b->rb->applyTorque(t); break;
    case ForceMode::Acceleration: b->rb->applyTorque(inertia * t); break;
    case ForceMode::Impulse: b->rb->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: b->rb->applyTorqueImpulse(inertia * t); break;
  }
}

float PhysicsWorld::Mass(BodyId id) const {
  const BodyRec* b = m_impl->bodies.Get(id);
  return b ? b->mass : 0.f;
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b || !Finite(mass) || mass <= 0.f) return;
  b->mass = mass;
  if (b->type == BodyType::Dynamic) m_impl->Rebuild(*b);
}

glm::vec3 PhysicsWorld::CenterOfMass(BodyId id) const {
  const BodyRec* b = m_impl->bodies.Get(id);
  return b ? b->centerOfMass : glm::vec3(0.f);
}

void PhysicsWorld::SetCenterOfMass(BodyId id, const glm::vec3& local) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b || !Finite(local)) return;
  b->centerOfMass = local;
  if (b->type == BodyType::Dynamic) m_impl->Rebuild(*b);
}

glm::vec3 PhysicsWorld::InertiaTensor(BodyId id) const {
  const BodyRec* b = m_impl->bodies.Get(id);
  if (!b) return glm::vec3(0.f);
  const btVector3 inv = b->rb->getInvInertiaDiagLocal();
  auto invert = [](float v) { return v > 0.f ? 1.f / v : 0.f; };
  return {invert(inv.x()), invert(inv.y()), invert(inv.z())};
}

void PhysicsWorld::SetInertiaTensor(BodyId id, const glm::vec3& moments) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b || !Finite(moments)) return;
  b->inertiaOverride = glm::max(moments, glm::vec3(0.f));
  if (b->type == BodyType::Dynamic) m_impl->Rebuild(*b);
}

void PhysicsWorld::SetDrag(BodyId id, float linearDrag, float angularDrag) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b) return;
  b->linearDrag = std::max(linearDrag, 0.f);
  b->angularDrag = std::max(angularDrag, 0.f);
  b->rb->setDamping(1.f - std::exp(-b->linearDrag), 1.f - std::exp(-b->angularDrag));
}

void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b) return;
  b->useGravity = useGravity;
  if (b->type == BodyType::Dynamic) {
    b->rb->setGravity(useGravity ? m_impl->world.getGravity() : btVector3(0, 0, 0));
    b->rb->activate(true);
  }
}

void PhysicsWorld::SetReportContacts(BodyId id, bool report) {
  if (BodyRec* b = m_impl->bodies.Get(id)) b->reportContacts = report;
}

bool PhysicsWorld::IsSleeping(BodyId id) const {
  const BodyRec* b = m_impl->bodies.Get(id);
  return b && b->type == BodyType::Dynamic && b->rb->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::Sleep(BodyId id) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b || b->type != BodyType::Dynamic || !b->canSleep) return;
  b->rb->setLinearVelocity(btVector3(0, 0, 0));
  b->rb->setAngularVelocity(btVector3(0, 0, 0));
  b->rb->forceActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::WakeUp(BodyId id) {
  if (BodyRec* b = m_impl->bodies.Get(id)) b->rb->activate(true);
}

ColliderId PhysicsWorld::AddCollider(BodyId bodyId, const ColliderDesc& desc, std::string* error) {
  BodyRec* b = m_impl->bodies.Get(bodyId);
  if (!b) {
    if (error) *error = "collider added to a body that does not exist";
    return {};
  }
  std::string problem = Impl::ValidateShape(desc.shape, b->type);
  if (problem.empty() && (!Finite(desc.localPose.position) || desc.layer >= kLayerCount))
    problem = desc.layer >= kLayerCount ? "collider layer must be 0..31" : "collider has a non-finite position";
  if (!problem.empty()) {
    if (error) *error = problem;
    return {};
  }
  auto [id, c] = m_impl->colliders.Emplace();
  c->id = id;
  c->body = b;
  c->localPose = desc.localPose;
  c->trigger = desc.isTrigger;
  c->friction = desc.friction;
  c->restitution = desc.restitution;
  c->wheelGrip = desc.wheelGrip;
  c->layer = desc.layer;
  c->userData = desc.userData;
  c->matrix = &m_impl->matrix;
  m_impl->BuildShape(*c, desc.shape);
  if (c->trigger) {
    b->triggers.push_back(c);
    m_impl->AddTriggerObject(*c);
    m_impl->RefreshTriggerList(*b);
    m_impl->PlaceTriggers(*b);
  } else {
    b->solids.push_back(c);
    m_impl->Rebuild(*b);
  }
  return id;
}

void PhysicsWorld::RemoveCollider(ColliderId id, std::vector<TriggerEvent>* exits) {
  ColliderRec* c = m_impl->colliders.Get(id);
  if (c) m_impl->DestroyCollider(*c, exits, true);
}

bool PhysicsWorld::IsValid(ColliderId id) const { return m_impl->colliders.Get(id) != nullptr; }

BodyId PhysicsWorld::ColliderBody(ColliderId id) const {
  const ColliderRec* c = m_impl->colliders.Get(id);
  return c ? c->body->id : BodyId{};
}

std::uint64_t PhysicsWorld::ColliderUserData(ColliderId id) const {
  const ColliderRec* c = m_impl->colliders.Get(id);
  return c ? c->userData : 0;
}

bool PhysicsWorld::IsTrigger(ColliderId id) const {
  const ColliderRec* c = m_impl->colliders.Get(id);
  return c && c->trigger;
}

void PhysicsWorld::SetColliderLayer(ColliderId id, std::uint8_t layer) {
  ColliderRec* c = m_impl->colliders.Get(id);
  if (!c || layer >= kLayerCount || c->layer == layer) return;
  c->layer = layer;
  if (c->trigger) {
    m_impl->world.removeCollisionObject(c->triggerObject.get());
    m_impl->world.addCollisionObject(c->triggerObject.get());
  } else {
    m_impl->Rebuild(*c->body);
  }
}

void PhysicsWorld::SetColliderLocalPose(ColliderId id, const Pose& localPose) {
  ColliderRec* c = m_impl->colliders.Get(id);
  if (!c || !Finite(localPose.position)) return;
  c->localPose = localPose;
  BodyRec& b = *c->body;
  if (c->trigger) {
    m_impl->PlaceTriggers(b);
  } else if (b.compound && c->childIndex >= 0) {
    b.compound->updateChildTransform(c->childIndex, b.offset.inverse() * ToBt(localPose), true);
    if (b.type == BodyType::Static) m_impl->world.updateSingleAabb(b.rb.get());
  } else {
    m_impl->Rebuild(b);
  }
}

Pose PhysicsWorld::ColliderLocalPose(ColliderId id) const {
  const ColliderRec* c = m_impl->colliders.Get(id);
  return c ? c->localPose : Pose{};
}

WheelId PhysicsWorld::AddWheel(BodyId bodyId, const WheelSettings& settings, const WheelMount& mount) {
  BodyRec* b = m_impl->bodies.Get(bodyId);
  if (!b) return {};
  auto [id, w] = m_impl->wheels.Emplace();
  w->id = id;
  w->body = b;
  w->settings = settings;
  w->mount = mount;
  b->wheels.push_back(w);
  if (b->wheels.size() == 1) m_impl->withWheels.push_back(b);
  return id;
}

void PhysicsWorld::RemoveWheel(WheelId id) {
  WheelRec* w = m_impl->wheels.Get(id);
  if (!w) return;
  BodyRec* b = w->body;
  b->wheels.erase(std::find(b->wheels.begin(), b->wheels.end(), w));
  if (b->wheels.empty()) {
    auto& list = m_impl->withWheels;
    list.erase(std::remove(list.begin(), list.end(), b), list.end());
  }
  m_impl->wheels.Erase(id);
}

bool PhysicsWorld::IsValid(WheelId id) const { return m_impl->wheels.Get(id) != nullptr; }

const WheelSettings& PhysicsWorld::GetWheelSettings(WheelId id) const {
  static const WheelSettings kNone{};
  const WheelRec* w = m_impl->wheels.Get(id);
  return w ? w->settings : kNone;
}

void PhysicsWorld::SetWheelSettings(WheelId id, const WheelSettings& settings) {
  if (WheelRec* w = m_impl->wheels.Get(id)) w->settings = settings;
}

void PhysicsWorld::SetWheelMount(WheelId id, const WheelMount& mount) {
  if (WheelRec* w = m_impl->wheels.Get(id)) w->mount = mount;
}

void PhysicsWorld::SetWheelInputs(WheelId id, float motorTorque, float brakeTorque, float steerAngle) {
  WheelRec* w = m_impl->wheels.Get(id);
  if (!w) return;
  // Callers may ask for "infinite" torque (a handbrake scaled by the largest float): clamp it to
  // a finite figure that still locks or spins any wheel; NaN counts as nothing.
  static constexpr float kMaxTorque = 1e9f;  // N m
  auto sane = [](float v) { return std::isnan(v) ? 0.f : std::clamp(v, -kMaxTorque, kMaxTorque); };
  w->motorTorque = sane(motorTorque);
  w->brakeTorque = std::max(sane(brakeTorque), 0.f);
  w->steerAngle = Finite(steerAngle) ? std::clamp(steerAngle, -89.f, 89.f) : 0.f;
}

WheelState PhysicsWorld::GetWheelState(WheelId id) const {
  WheelState out;
  const WheelRec* w = m_impl->wheels.Get(id);
  if (!w) return out;
  out.grounded = w->grounded;
  out.hit = w->hit;
  out.angularVelocity = w->angularVelocity;
  out.rpm = w->angularVelocity * 60.f / 6.28318531f;
  out.compression = w->compression;
  out.steerAngle = w->steerAngle;
  out.motorTorque = w->motorTorque;
  out.brakeTorque = w->brakeTorque;

  // The pose follows the body where it is now, not where the last step measured it.
  const Pose body = GetPose(w->body->id);
  const glm::vec3 up = glm::normalize(w->mount.up);
  const glm::vec3 forward = glm::normalize(w->mount.forward);
  const glm::vec3 right = glm::cross(up, forward);
  const float drop = w->settings.suspensionDistance - w->compression;
  const glm::vec3 centreLocal = w->mount.position - up * drop;
  out.pose.position = body.position + body.rotation * centreLocal;
  const glm::quat steer = glm::angleAxis(glm::radians(w->steerAngle), up);
  const glm::quat spin = glm::angleAxis(w->spinAngle, right);  // rolling forwards turns the top forwards
  out.pose.rotation = body.rotation * steer * spin;
  return out;
}

void PhysicsWorld::Step(float dt) {
  if (!(dt > 0.f)) return;
  Impl& impl = *m_impl;
  for (BodyRec* b : impl.movingWithTriggers) impl.PlaceTriggers(*b);
  for (BodyRec* b : impl.withWheels) impl.StepWheels(*b, dt);
  impl.world.stepSimulation(dt, 0, dt);
  impl.CollectPairs();
}

std::vector<TriggerEvent> PhysicsWorld::TakeTriggerEvents() {
  std::vector<TriggerEvent> out;
  out.swap(m_impl->triggerEvents);
  return out;
}

std::vector<ContactEvent> PhysicsWorld::TakeContactEvents() {
  std::vector<ContactEvent> out;
  out.swap(m_impl->contactEvents);
  return out;
}

namespace {

struct QueryFilter {
  std::uint32_t mask = kAllLayers;
  QueryTriggers triggers = QueryTriggers::Ignore;
  const btCollisionObject* ignore = nullptr;

  bool Object(const btCollisionObject* o) const {
    if (o == ignore) return false;
    if (o->getUserIndex() == kKindTrigger) {
      if (triggers == QueryTriggers::Ignore) return false;
      const auto* c = static_cast<const ColliderRec*>(o->getUserPointer());
      return (mask >> c->layer) & 1u;
    }
    if (o->getUserIndex() != kKindBody) return false;
    return (static_cast<const BodyRec*>(o->getUserPointer())->layerBits & mask) != 0;
  }
};

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(const btVector3& from, const btVector3& to, QueryFilter f) : ClosestRayResultCallback(from, to), filter(f) {
    m_flags = kAccurateRays;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRec* c = ResolveCollider(r.m_collisionObject, part, index);
    if (!c || !((filter.mask >> c->layer) & 1u)) return m_closestHitFraction;
    collider = c;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  QueryFilter filter;
  ColliderRec* collider = nullptr;
};

struct AllRay : btCollisionWorld::RayResultCallback {
  AllRay(const btVector3& from, const btVector3& to, QueryFilter f) : from(from), to(to), filter(f) {
    m_flags = kAccurateRays;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRec* c = ResolveCollider(r.m_collisionObject, part, index);
    if (!c || !((filter.mask >> c->layer) & 1u)) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({c, r.m_hitFraction, n});
    return m_closestHitFraction;
  }
  struct Hit {
    ColliderRec* collider;
    float fraction;
    btVector3 normal;
  };
  btVector3 from, to;
  QueryFilter filter;
  std::vector<Hit> hits;
};

struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
  ClosestSweep(const btVector3& from, const btVector3& to, QueryFilter f) : ClosestConvexResultCallback(from, to), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRec* c = ResolveCollider(r.m_hitCollisionObject, part, index);
    if (!c || !((filter.mask >> c->layer) & 1u)) return m_closestHitFraction;
    collider = c;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  QueryFilter filter;
  ColliderRec* collider = nullptr;
};

RaycastHit MakeHit(const ColliderRec& c, const btVector3& point, btVector3 normal, float distance) {
  RaycastHit hit;
  hit.point = ToGlm(point);
  if (normal.length2() > 0.f) normal.normalize();
  hit.normal = ToGlm(normal);
  hit.distance = distance;
  hit.collider = c.id;
  hit.body = c.body->id;
  hit.userData = c.userData;
  return hit;
}

}  // namespace

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                std::uint32_t layerMask, QueryTriggers triggers, BodyId ignore) const {
  const float len = glm::length(direction);
  if (!(len > 0.f) || !(maxDistance > 0.f) || !Finite(origin)) return std::nullopt;
  maxDistance = std::min(maxDistance, 1e7f);
  const glm::vec3 dir = direction / len;
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + dir * maxDistance);
  QueryFilter filter{layerMask, triggers, nullptr};
  if (const BodyRec* b = m_impl->bodies.Get(ignore)) filter.ignore = b->rb.get();
  ClosestRay cb(from, to, filter);
  ExactRayTest(m_impl->broadphase, from, to, cb);
  if (!cb.hasHit() || !cb.collider) return std::nullopt;
  return MakeHit(*cb.collider, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * maxDistance);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                 std::uint32_t layerMask, QueryTriggers triggers) const {
  std::vector<RaycastHit> out;
  const float len = glm::length(direction);
  if (!(len > 0.f) || !(maxDistance > 0.f) || !Finite(origin)) return out;
  maxDistance = std::min(maxDistance, 1e7f);
  const glm::vec3 dir = direction / len;
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + dir * maxDistance);
  AllRay cb(from, to, QueryFilter{layerMask, triggers, nullptr});
  ExactRayTest(m_impl->broadphase, from, to, cb);
  std::sort(cb.hits.begin(), cb.hits.end(), [](const AllRay::Hit& a, const AllRay::Hit& b) { return a.fraction < b.fraction; });
  for (const AllRay::Hit& h : cb.hits) {
    const bool seen = std::any_of(out.begin(), out.end(), [&](const RaycastHit& o) { return o.collider == h.collider->id; });
    if (seen) continue;  // a mesh reports every triangle it crosses: keep the nearest per collider
    out.push_back(MakeHit(*h.collider, from.lerp(to, h.fraction), h.normal, h.fraction * maxDistance));
  }
  return out;
}

std::optional<RaycastHit> PhysicsWorld::SphereCast(const glm::vec3& origin, float radius, const glm::vec3& direction,
                                                   float maxDistance, std::uint32_t layerMask, BodyId ignore) const {
  const float len = glm::length(direction);
  if (!(len > 0.f) || !(maxDistance > 0.f) || !(radius > 0.f) || !Finite(origin)) return std::nullopt;
  maxDistance = std::min(maxDistance, 1e7f);
  const glm::vec3 dir = direction / len;
  btSphereShape sphere(radius);
  const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * maxDistance));
  QueryFilter filter{layerMask, QueryTriggers::Ignore, nullptr};
  if (const BodyRec* b = m_impl->bodies.Get(ignore)) filter.ignore = b->rb.get();
  ClosestSweep cb(from.getOrigin(), to.getOrigin(), filter);
  m_impl->world.convexSweepTest(&sphere, from, to, cb, 0.f);
  if (!cb.hasHit() || !cb.collider) return std::nullopt;
  return MakeHit(*cb.collider, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * maxDistance);
}

std::size_t PhysicsWorld::BodyCount() const { return m_impl->bodies.Count(); }
std::size_t PhysicsWorld::ColliderCount() const { return m_impl->colliders.Count(); }
std::size_t PhysicsWorld::WheelCount() const { return m_impl->wheels.Count(); }

}  // namespace physics
