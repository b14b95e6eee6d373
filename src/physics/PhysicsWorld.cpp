// PhysicsWorld's core: the Bullet world's set-up, gravity, the layer matrix and the step.
// The rest of the class is in the PhysicsWorld_*.cpp files (see PhysicsWorld.h).
#include "physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include "physics/PhysicsWorld_internal.h"

namespace physics {
namespace {

// Child-level layer test inside compound bodies (a car whose colliders sit on different layers).
bool ChildShapesCollide(const btCollisionShape* s0, const btCollisionShape* s1) {
  const auto* c0 = static_cast<const ColliderRec*>(s0->getUserPointer());
  const auto* c1 = static_cast<const ColliderRec*>(s1->getUserPointer());
  if (!c0 || !c1) return true;
  return ((*c0->matrix)[c0->layer] >> c1->layer) & 1u;
}

// Smooths contacts on the inner edges of triangle meshes, so a box resting or sliding on a road
// mesh does not catch on the seams between triangles. The manifold order puts the mesh second.
bool AdjustMeshContact(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                       const btCollisionObjectWrapper* w1, int part1, int index1) {
  btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
  return true;
}

}  // namespace

PhysicsWorld::Impl::Impl() {
  matrix.fill(kAllLayers);
  world.setGravity(btVector3(0.f, -9.81f, 0.f));
  world.getPairCache()->setOverlapFilterCallback(&filter);
  world.setForceUpdateAllAabbs(false);
  gCompoundChildShapePairCallback = &ChildShapesCollide;
  gCompoundCompoundChildShapePairCallback = &ChildShapesCollide;
  gContactAddedCallback = &AdjustMeshContact;
}

PhysicsWorld::Impl::~Impl() {
  bodies.ForEach([&](BodyRec& b) {
    for (ColliderRec* c : b.triggers)
      if (c->triggerObject) world.removeCollisionObject(c->triggerObject.get());
    if (b.inWorld) world.removeRigidBody(b.rb.get());
  });
}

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

void PhysicsWorld::Step(float dt) {
  if (!(dt > 0.f)) return;
  Impl& impl = *m_impl;
  for (BodyRec* b : impl.movingWithTriggers) impl.PlaceTriggers(*b);
  for (BodyRec* b : impl.withWheels) impl.StepWheels(*b, dt);
  impl.world.stepSimulation(dt, 0, dt);
  impl.CollectPairs();
}

std::size_t PhysicsWorld::BodyCount() const { return m_impl->bodies.Count(); }
std::size_t PhysicsWorld::ColliderCount() const { return m_impl->colliders.Count(); }
std::size_t PhysicsWorld::WheelCount() const { return m_impl->wheels.Count(); }

}  // namespace physics
