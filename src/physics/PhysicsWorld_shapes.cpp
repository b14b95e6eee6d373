// PhysicsWorld's colliders: shape validation, the Bullet shapes, the triangle-mesh cache that
// colliders of one mesh share, and the collider API.
#include <algorithm>
#include <cmath>

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include "physics/PhysicsWorld_internal.h"

namespace physics {
namespace {

// Bullet adds this margin outside the hull's points, so a larger value makes the collider fatter
// than its points.
constexpr float kHullMargin = 0.01f;  // m

}  // namespace

// Meshes are cached by the address of their data. The first call builds the Bullet shape, later
// calls share it, and each call adds one reference that a ReleaseMesh must give back.
btBvhTriangleMeshShape* PhysicsWorld::Impl::AcquireMesh(const std::shared_ptr<const TriangleMeshData>& data) {
  MeshEntry& e = meshes[data.get()];
  if (!e.shape) {
    // Bullet keeps pointers into the index and vertex arrays instead of copying them, so the entry
    // must hold the data for as long as the shape exists. This also keeps the address used as the
    // key from being reused.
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
    // The two flags ask for quantised bounds in the tree and for the tree to be built now.
    e.shape = std::make_unique<btBvhTriangleMeshShape>(e.array.get(), true, true);
    e.edges = std::make_unique<btTriangleInfoMap>();
    // The edge map records how neighbouring triangles meet, which Bullet's edge utility needs to
    // correct contact normals on edges inside a surface.
    btGenerateInternalEdgeInfo(e.shape.get(), e.edges.get());
  }
  ++e.refs;
  return e.shape.get();
}

void PhysicsWorld::Impl::ReleaseMesh(const TriangleMeshData* key) {
  auto it = meshes.find(key);
  if (it == meshes.end()) return;
  // The last release frees the shape, so a collider's scaled wrapper must be gone before this is
  // called.
  if (--it->second.refs <= 0) meshes.erase(it);
}

// Returns an empty string for a usable shape, otherwise the reason. Zero and negative sizes pass,
// because BuildShape makes them usable.
std::string PhysicsWorld::Impl::ValidateShape(const ShapeDesc& shape, BodyType type) {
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
    // Bullet's triangle mesh shape is meant for objects the simulation does not push around; it
    // has no volume to derive an inertia from.
    if (type == BodyType::Dynamic)
      return "a triangle mesh collider needs a static or kinematic body (use a convex collider)";
    if (!mesh->mesh || mesh->mesh->indices.size() < 3) return "mesh collider has no triangles";
    if (mesh->mesh->indices.size() % 3 != 0) return "mesh collider index count is not a multiple of 3";
    // Bullet reads vertices through raw pointers without a range check, so an index past the end
    // has to be caught here.
    const std::size_t n = mesh->mesh->vertices.size();
    for (std::uint32_t i : mesh->mesh->indices)
      if (i >= n) return "mesh collider index " + std::to_string(i) + " is past its " + std::to_string(n) + " vertices";
    for (const glm::vec3& v : mesh->mesh->vertices)
      if (!Finite(v)) return "mesh collider has a non-finite vertex";
    if (!Finite(mesh->scale)) return "mesh collider has a non-finite scale";
  }
  return {};
}

// Expects a shape that ValidateShape has accepted; for instance, it takes the address of a hull's
// first point without checking that there is one.
void PhysicsWorld::Impl::BuildShape(ColliderRec& c, const ShapeDesc& shape) {
  constexpr float kMin = 1e-4f;
  if (const auto* box = std::get_if<BoxShape>(&shape)) {
    // Half extents of (-2, 0, 1) become (2, 0.0001, 1): signs are dropped and a flat side gets a
    // small thickness.
    c.shape = std::make_unique<btBoxShape>(ToBt(glm::max(glm::abs(box->halfExtents), glm::vec3(kMin))));
  } else if (const auto* sphere = std::get_if<SphereShape>(&shape)) {
    c.shape = std::make_unique<btSphereShape>(std::max(std::fabs(sphere->radius), kMin));
  } else if (const auto* capsule = std::get_if<CapsuleShape>(&shape)) {
    const float r = std::max(std::fabs(capsule->radius), kMin);
    // The given height includes both round caps, while Bullet wants only the length between their
    // centres. Height 2 with radius 0.5 gives 1; height 0.8 gives 0, which is a sphere.
    const float mid = std::max(std::fabs(capsule->height) - 2.f * r, 0.f);
    if (capsule->axis == 0)
      c.shape = std::make_unique<btCapsuleShapeX>(r, mid);
    else if (capsule->axis == 2)
      c.shape = std::make_unique<btCapsuleShapeZ>(r, mid);
    else
      c.shape = std::make_unique<btCapsuleShape>(r, mid);
  } else if (const auto* hull = std::get_if<ConvexHullShape>(&shape)) {
    auto s = std::make_unique<btConvexHullShape>(&hull->points[0].x, int(hull->points.size()), int(sizeof(glm::vec3)));
    // Reduces the points to those on the hull, so later collision tests have fewer to go through.
    s->optimizeConvexHull();
    s->setMargin(kHullMargin);
    c.shape = std::move(s);
  } else if (const auto* mesh = std::get_if<TriangleMeshShape>(&shape)) {
    // This takes a reference on the shared mesh; meshKey is what lets DestroyCollider give it
    // back.
    btBvhTriangleMeshShape* bvh = AcquireMesh(mesh->mesh);
    c.meshKey = mesh->mesh.get();
    c.concave = true;
    // Always wrapped, so every collider owns a shape that can point back at it.
    c.shape = std::make_unique<btScaledBvhTriangleMeshShape>(bvh, ToBt(mesh->scale));
  }
  c.shape->setUserPointer(&c);
}

// The order matters: pairs end while the record is intact, the collider leaves its body and the
// world, and only then are its shape, its record and its mesh reference let go.
void PhysicsWorld::Impl::DestroyCollider(ColliderRec& c, std::vector<TriggerEvent>* exits, bool rebuild) {
  EndPairsOf(c, exits);
  BodyRec& b = *c.body;
  if (c.trigger) {
    world.removeCollisionObject(c.triggerObject.get());
    b.triggers.erase(std::find(b.triggers.begin(), b.triggers.end(), &c));
    RefreshTriggerList(b);
  } else {
    b.solids.erase(std::find(b.solids.begin(), b.solids.end(), &c));
    // The rebuild comes before the shape is freed, as the body's present Bullet shape may still
    // point to it. A caller passing false has to deal with the body itself.
    if (rebuild) Rebuild(b);
  }
  // Copied out because erasing the record ends the life of both fields.
  const TriangleMeshData* mesh = c.meshKey;
  const ColliderId id = c.id;
  c.shape.reset();
  c.triggerObject.reset();
  colliders.Erase(id);
  if (mesh) ReleaseMesh(mesh);
}

ColliderId PhysicsWorld::AddCollider(BodyId bodyId, const ColliderDesc& desc, std::string* error) {
  BodyRec* b = m_impl->bodies.Get(bodyId);
  if (!b) {
    if (error) *error = "collider added to a body that does not exist";
    return {};
  }
  // Everything is checked before a slot is taken, so a refused collider leaves the world unchanged
  // and returns an empty id.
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
  // A pointer, not a copy, so the broadphase filter sees later changes to the layer matrix.
  c->matrix = &m_impl->matrix;
  m_impl->BuildShape(*c, desc.shape);
  if (c->trigger) {
    b->triggers.push_back(c);
    // The trigger object has to exist before PlaceTriggers can move it to the body's pose.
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
  // An unknown id also gives 0, so a caller that stores 0 itself needs IsValid to tell the two
  // apart.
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
    // Overlap pairs are filtered when they form, so the object is taken out and put back to have
    // its pairs judged by the new layer, which is already set.
    m_impl->world.removeCollisionObject(c->triggerObject.get());
    m_impl->world.addCollisionObject(c->triggerObject.get());
  } else {
    // A solid's layer is part of its body's combined layer bits, so the whole body is redone.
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
    // Child transforms are relative to the Bullet body frame, not the body's origin, so the offset
    // is taken out first. With an offset of (0, 1, 0) and no rotation, a collider at the origin
    // becomes a child at (0, -1, 0).
    b.compound->updateChildTransform(c->childIndex, b.offset.inverse() * ToBt(localPose), true);
    // The changed child may alter the bounds of a body that does not move by itself, so the
    // broadphase is told at once.
    if (b.type == BodyType::Static) m_impl->world.updateSingleAabb(b.rb.get());
  } else {
    m_impl->Rebuild(b);
  }
}

Pose PhysicsWorld::ColliderLocalPose(ColliderId id) const {
  const ColliderRec* c = m_impl->colliders.Get(id);
  // This is the pose as it was given; its rotation is normalised only on conversion to Bullet.
  return c ? c->localPose : Pose{};
}

}  // namespace physics
