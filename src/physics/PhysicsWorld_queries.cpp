// PhysicsWorld's queries: ray casts, all hits along a ray, sphere casts, and the ray test that is
// exact on boxes, which the wheels use as well.
#include <algorithm>
#include <cmath>

#include "physics/PhysicsWorld_internal.h"

namespace physics {
namespace {

// Ray test over the world, exact on boxes. Bullet casts rays at convex shapes iteratively, which
// is centimetres off on a box hundreds of metres wide and can miss one kilometres wide (a flat
// ground, a road slab); boxes, alone or as compound children, get an analytic slab test here,
// everything else goes to Bullet's own per-object test.
bool RayBox(const btTransform& t, const btVector3& half, const btVector3& from, const btVector3& to, float& fraction,
            btVector3& normal) {
  // The ray is moved into the box's own frame, where the box is axis aligned and each axis can be
  // tested as a pair of parallel planes. The direction d is left unnormalised, so every t below is
  // already a fraction of the way from from to to. The outputs are written only on a hit.
  const btTransform inv = t.inverse();
  const btVector3 p = inv * from;
  const btVector3 d = inv.getBasis() * (to - from);
  // Starting this wide lets the first slab the ray really crosses set both limits; axis stays -1
  // if the ray is parallel to all three.
  float tNear = -1e30f, tFar = 1e30f;
  int axis = -1;
  float sign = 1.f;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this pair of faces would divide by almost zero. It misses if it runs
    // outside them, and otherwise the axis puts no limit on it.
    if (std::fabs(d[i]) < 1e-12f) {
      if (std::fabs(p[i]) > half[i]) return false;
      continue;
    }
    float t1 = (-half[i] - p[i]) / d[i];
    float t2 = (half[i] - p[i]) / d[i];
    float s = -1.f;  // entering through the -i face
    // A ray travelling towards negative i meets the +i face first. With half 1, p 5 and d -10, t1
    // is 0.6 and t2 is 0.4, so they swap and the normal points to +i.
    if (t1 > t2) {
      std::swap(t1, t2);
      s = 1.f;
    }
    // The ray is inside the box only once it is inside all three slabs, so the latest entry is the
    // real one and its face gives the normal.
    if (t1 > tNear) {
      tNear = t1;
      axis = i;
      sign = s;
    }
    tFar = std::min(tFar, t2);
    // Leaving one slab before entering another means the ray passes by the box.
    if (tNear > tFar) return false;
  }
  if (axis < 0 || tNear < 0.f || tNear > 1.f) return false;  // starting inside counts as no hit
  btVector3 n(0, 0, 0);
  n[axis] = sign;
  // A normal is a direction, so it takes the box's rotation but not its position.
  normal = t.getBasis() * n;
  fraction = tNear;
  return true;
}

// The broadphase hands process each object whose bounds the ray may cross. Boxes go through RayBox
// and Report, other shapes through Bullet's test, and both end in the caller's result, whose
// closest fraction is the shared limit on what still counts.
struct ExactRayCallback : btBroadphaseRayCallback {
  ExactRayCallback(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback& result)
      : from(from), to(to), result(result) {
    fromTrans.setIdentity();
    fromTrans.setOrigin(from);
    toTrans.setIdentity();
    toTrans.setOrigin(to);
    // from and to must differ, since a zero-length ray has no direction to normalise.
    btVector3 dir = (to - from).normalized();
    for (int i = 0; i < 3; ++i) {
      // The broadphase tree multiplies by these inverses in its bounds test; a huge number stands
      // in for the division by zero on an axis the ray does not move along.
      m_rayDirectionInverse[i] = dir[i] == 0.f ? btScalar(BT_LARGE_FLOAT) : 1.f / dir[i];
      m_signs[unsigned(i)] = m_rayDirectionInverse[i] < 0.f;
    }
    // The direction has unit length, so this limit is the ray's length: 20 for a ray from the
    // origin to (0, -20, 0).
    m_lambda_max = dir.dot(to - from);
  }

  void Report(const btCollisionObject* o, int child, float fraction, const btVector3& normal) {
    // Only a strictly nearer hit is passed on, and on a tie the first one stays. A callback that
    // leaves its closest fraction at 1, as AllRay does, still receives every box hit short of the
    // ray's end.
    if (fraction >= result.m_closestHitFraction) return;
    btCollisionWorld::LocalShapeInfo info;
    // Part -1 with the child's index is the form ResolveCollider looks up in the body's solids. A
    // box that is the whole shape passes child -1 and sends no shape info.
    info.m_shapePart = -1;
    info.m_triangleIndex = child;
    btCollisionWorld::LocalRayResult r(o, child >= 0 ? &info : nullptr, normal, fraction);
    result.addSingleResult(r, true);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    // Nothing can be nearer than a hit at the very start of the ray.
    if (result.m_closestHitFraction == 0.f) return false;
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!result.needsCollision(const_cast<btCollisionObject*>(o)->getBroadphaseHandle())) return true;
    const btCollisionShape* shape = o->getCollisionShape();
    float fraction;
    btVector3 normal;
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      // Bullet stores a box's extents with the margin taken off, so the margin is added back to
      // get the real faces.
      const auto* box = static_cast<const btBoxShape*>(shape);
      if (RayBox(o->getWorldTransform(), box->getHalfExtentsWithMargin(), from, to, fraction, normal))
        Report(o, -1, fraction, normal);
      return true;
    }
    if (shape->isCompound()) {
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      // Children are tested one by one because the loop index is what later identifies the
      // collider; it matches the order of BodyRec's solids.
      for (int i = 0; i < compound->getNumChildShapes(); ++i) {
        const btCollisionShape* child = compound->getChildShape(i);
        const btTransform t = o->getWorldTransform() * compound->getChildTransform(i);
        if (child->getShapeType() == BOX_SHAPE_PROXYTYPE) {
          const auto* box = static_cast<const btBoxShape*>(child);
          if (RayBox(t, box->getHalfExtentsWithMargin(), from, to, fraction, normal)) Report(o, i, fraction, normal);
        } else {
          // Bullet's single-shape test does not know which child it was given, so the adder
          // supplies the index before the hit reaches the caller.
          ChildRay adder(result, o, i);
          btCollisionObjectWrapper wrap(nullptr, child, o, t, -1, i);
          btCollisionWorld::rayTestSingleInternal(fromTrans, toTrans, &wrap, adder);
        }
      }
      return true;
    }
    btCollisionWorld::rayTestSingle(fromTrans, toTrans, const_cast<btCollisionObject*>(o), shape,
                                    o->getWorldTransform(), result);
    return true;
  }

  // Forwards hits inside one compound child, tagged with the child's index.
  struct ChildRay : btCollisionWorld::RayResultCallback {
    // The limit and flags are copied so that Bullet's test of this child skips hits behind the
    // closest one so far and uses the caller's ray settings.
    ChildRay(btCollisionWorld::RayResultCallback& user, const btCollisionObject* o, int child)
        : user(user), object(o), child(child) {
      m_closestHitFraction = user.m_closestHitFraction;
      m_flags = user.m_flags;
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
      btCollisionWorld::LocalShapeInfo info;
      info.m_shapePart = -1;
      info.m_triangleIndex = child;
      // Convex children arrive without shape info and get the child index. A mesh child keeps its
      // own part and triangle, and ResolveCollider then picks the body's concave collider.
      if (!r.m_localShapeInfo) r.m_localShapeInfo = &info;
      r.m_collisionObject = object;
      const btScalar f = user.addSingleResult(r, normalInWorldSpace);
      // The limit is read back because the caller may have refused the hit, in which case it has
      // not moved and farther hits still count.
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

// A first test per object, before any shape is looked at. A body passes if any of its solid layers
// is in the mask: with colliders on layers 0 and 3 and a mask of only layer 3 it passes, and
// AcceptedCollider then drops hits on the layer 0 collider.
struct QueryFilter {
  std::uint32_t mask = kAllLayers;
  QueryTriggers triggers = QueryTriggers::Ignore;
  const btCollisionObject* ignore = nullptr;

  bool Object(const btCollisionObject* o) const {
    // This compares with the ignored body's rigid body. Its triggers are separate collision
    // objects and still follow the triggers setting.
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

// The collider a query's hit belongs to (the triangle's part of a compound or mesh), or null when
// the filter's layer mask leaves it out.
ColliderRec* AcceptedCollider(const btCollisionObject* object, const btCollisionWorld::LocalShapeInfo* shape,
                              const QueryFilter& filter) {
  const int part = shape ? shape->m_shapePart : -1;
  const int index = shape ? shape->m_triangleIndex : -1;
  ColliderRec* c = ResolveCollider(object, part, index);
  return c && ((filter.mask >> c->layer) & 1u) ? c : nullptr;
}

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(const btVector3& from, const btVector3& to, QueryFilter f)
      : ClosestRayResultCallback(from, to), filter(f) {
    m_flags = kAccurateRays;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    ColliderRec* c = AcceptedCollider(r.m_collisionObject, r.m_localShapeInfo, filter);
    // Returning the unchanged fraction makes a refused hit count for nothing, so a collider behind
    // it can still be found.
    if (!c) return m_closestHitFraction;
    // The collider is recorded together with the base class's point and normal, so the three
    // always describe the same hit.
    collider = c;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  QueryFilter filter;
  ColliderRec* collider = nullptr;
};

// Collects every accepted hit, unsorted and possibly several per collider; RaycastAll sorts and
// thins them.
struct AllRay : btCollisionWorld::RayResultCallback {
  AllRay(const btVector3& from, const btVector3& to, QueryFilter f) : from(from), to(to), filter(f) {
    m_flags = kAccurateRays;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    ColliderRec* c = AcceptedCollider(r.m_collisionObject, r.m_localShapeInfo, filter);
    if (!c) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    hits.push_back({c, r.m_hitFraction, n});
    // The fraction is never lowered, since a lower one would make Bullet skip everything behind
    // this hit.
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

// The sweep counterpart of ClosestRay, with the same order: filter by collider first, then let the
// base class store the hit.
struct ClosestSweep : btCollisionWorld::ClosestConvexResultCallback {
  ClosestSweep(const btVector3& from, const btVector3& to, QueryFilter f)
      : ClosestConvexResultCallback(from, to), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    ColliderRec* c = AcceptedCollider(r.m_hitCollisionObject, r.m_localShapeInfo, filter);
    if (!c) return m_closestHitFraction;
    collider = c;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  QueryFilter filter;
  ColliderRec* collider = nullptr;
};

RaycastHit MakeHit(const ColliderRec& c, const btVector3& point, btVector3 normal, float distance) {
  RaycastHit hit;
  hit.point = ToGlm(point);
  // Normalising a zero vector would give NaN, so a zero normal is passed on as it is.
  if (normal.length2() > 0.f) normal.normalize();
  hit.normal = ToGlm(normal);
  hit.distance = distance;
  hit.collider = c.id;
  hit.body = c.body->id;
  hit.userData = c.userData;
  return hit;
}

}  // namespace

void ExactRayTest(btBroadphaseInterface& broadphase, const btVector3& from, const btVector3& to,
                  btCollisionWorld::RayResultCallback& result) {
  ExactRayCallback cb(from, to, result);
  broadphase.rayTest(from, to, cb);
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance,
                                                std::uint32_t layerMask, QueryTriggers triggers, BodyId ignore) const {
  const float len = glm::length(direction);
  // The negated comparisons also turn away NaN, which would slip through a test such as len <= 0.
  if (!(len > 0.f) || !(maxDistance > 0.f) || !Finite(origin)) return std::nullopt;
  // The cap turns an infinite distance into a finite end point.
  maxDistance = std::min(maxDistance, 1e7f);
  const glm::vec3 dir = direction / len;
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + dir * maxDistance);
  QueryFilter filter{layerMask, triggers, nullptr};
  // If the handle finds no body, ignore stays null and nothing is left out.
  if (const BodyRec* b = m_impl->bodies.Get(ignore)) filter.ignore = b->rb.get();
  ClosestRay cb(from, to, filter);
  ExactRayTest(m_impl->broadphase, from, to, cb);
  if (!cb.hasHit() || !cb.collider) return std::nullopt;
  // The ray is maxDistance long, so a fraction of 0.25 on a ray of 200 is a distance of 50.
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
  // Hits arrive in broadphase order, not by distance. The loop below keeps the first hit per
  // collider, which is the nearest only after this sort.
  std::sort(cb.hits.begin(), cb.hits.end(),
            [](const AllRay::Hit& a, const AllRay::Hit& b) { return a.fraction < b.fraction; });
  for (const AllRay::Hit& h : cb.hits) {
    const bool seen =
        std::any_of(out.begin(), out.end(), [&](const RaycastHit& o) { return o.collider == h.collider->id; });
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
  // Sphere casts take no trigger setting and always pass through triggers.
  QueryFilter filter{layerMask, QueryTriggers::Ignore, nullptr};
  if (const BodyRec* b = m_impl->bodies.Get(ignore)) filter.ignore = b->rb.get();
  ClosestSweep cb(from.getOrigin(), to.getOrigin(), filter);
  m_impl->world.convexSweepTest(&sphere, from, to, cb, 0.f);
  if (!cb.hasHit() || !cb.collider) return std::nullopt;
  // The distance is how far the sphere's centre travels, not how far away the contact point is. A
  // sphere of radius 0.5 dropped from 10 above flat ground reports about 9.5.
  return MakeHit(*cb.collider, cb.m_hitPointWorld, cb.m_hitNormalWorld, cb.m_closestHitFraction * maxDistance);
}

}  // namespace physics
