// PhysicsWorld's bodies: creation, the Bullet rebuild after a change of colliders, type or mass,
// and the body API (pose, velocity, forces, mass properties, drag, sleeping).
#include <algorithm>
#include <cmath>

#include "physics/PhysicsWorld_internal.h"

namespace physics {
namespace {

constexpr float kSleepLinear = 0.05f;   // m/s under which a body may fall asleep
constexpr float kSleepAngular = 0.05f;  // rad/s

Pose ToPose(const btTransform& t) { return {ToGlm(t.getOrigin()), ToGlm(t.getRotation())}; }

}  // namespace

// Merges the layers of the solid colliders into one pair of masks for the whole body; triggers do
// not count. Solids on layers 0 and 3 give layerBits 9, and collideBits is the union of matrix
// rows 0 and 3. With no solids both stay 0.
void PhysicsWorld::Impl::UpdateLayerBits(BodyRec& b) {
  b.layerBits = 0;
  b.collideBits = 0;
  for (const ColliderRec* c : b.solids) {
    b.layerBits |= 1u << c->layer;
    b.collideBits |= matrix[c->layer];
  }
}

// Gravity is set by hand on each insertion because RebuildAt gives the body
// BT_DISABLE_WORLD_GRAVITY, which stops Bullet from applying the world's value itself.
void PhysicsWorld::Impl::AddToWorld(BodyRec& b) {
  world.addRigidBody(b.rb.get());
  b.inWorld = true;
  if (!b.useGravity || b.type != BodyType::Dynamic)
    b.rb->setGravity(btVector3(0, 0, 0));
  else
    b.rb->setGravity(world.getGravity());
}

// Also called for a new body whose rb is still null; inWorld is what keeps that case from being
// dereferenced.
void PhysicsWorld::Impl::RemoveFromWorld(BodyRec& b) {
  if (b.inWorld) world.removeRigidBody(b.rb.get());
  b.inWorld = false;
}

// Rebuilds the Bullet shape, mass properties and flags of a body after its colliders, type or
// centre of mass changed. Keeps the body's origin where it is.
void PhysicsWorld::Impl::Rebuild(BodyRec& b) {
  // The pose must be read before RebuildAt, which replaces b.offset, the link between the Bullet
  // transform and the body's origin.
  const btTransform object = b.rb ? ObjectTransform(b) : btTransform::getIdentity();
  const btVector3 linVel = b.rb ? b.rb->getLinearVelocity() : btVector3(0, 0, 0);
  const btVector3 angVel = b.rb ? b.rb->getAngularVelocity() : btVector3(0, 0, 0);
  RebuildAt(b, object);
  // RebuildAt zeroes the velocities of the other types, so only a dynamic body gets back what was
  // saved.
  if (b.type == BodyType::Dynamic) {
    b.rb->setLinearVelocity(linVel);
    b.rb->setAngularVelocity(angVel);
  }
}

// Builds everything Bullet needs from the record and puts the body's origin at object. It serves
// both the first build, when rb does not exist yet, and later ones, which reuse the same
// btRigidBody. The body leaves the world first and returns only once shape, mass, flags and layer
// bits are all current.
void PhysicsWorld::Impl::RebuildAt(BodyRec& b, const btTransform& object) {
  RemoveFromWorld(b);
  // An existing rb still points at the compound freed here, so nothing before setCollisionShape
  // may use its shape.
  b.compound.reset();
  btCollisionShape* shape = &emptyShape;
  // A static body with one solid uses that shape directly, and the collider's local pose moves
  // into b.offset. Every other body with solids gets a compound.
  const bool direct = b.type == BodyType::Static && b.solids.size() == 1;
  if (direct) {
    ColliderRec* c = b.solids.front();
    c->childIndex = 0;
    shape = c->shape.get();
    b.offset = ToBt(c->localPose);
  } else {
    // Bullet takes a rigid body's transform as its centre of mass, so a dynamic body's frame is
    // shifted there and its children are shifted back. With centerOfMass (0, -0.5, 0), a collider
    // at the origin becomes a child at (0, 0.5, 0).
    const btVector3 com = b.type == BodyType::Dynamic ? ToBt(b.centerOfMass) : btVector3(0, 0, 0);
    b.offset = btTransform(btQuaternion::getIdentity(), com);
    if (!b.solids.empty()) {
      // The first argument turns on the compound's bounding-volume tree: 8 solids are tested one
      // by one, 9 use the tree.
      b.compound = std::make_unique<btCompoundShape>(b.solids.size() > 8, int(b.solids.size()));
      const btTransform toCom = b.offset.inverse();
      for (std::size_t i = 0; i < b.solids.size(); ++i) {
        b.solids[i]->childIndex = int(i);
        b.compound->addChildShape(toCom * ToBt(b.solids[i]->localPose), b.solids[i]->shape.get());
      }
      shape = b.compound.get();
    }
  }

  // Mass stays 0 for static and kinematic bodies, which is how Bullet marks a body that forces
  // cannot move.
  float mass = 0.f;
  btVector3 inertia(0, 0, 0);
  if (b.type == BodyType::Dynamic) {
    mass = std::max(b.mass, 1e-4f);
    // One positive moment is enough to replace the computed inertia. A component left at 0 then
    // has zero inverse inertia, so torques cannot turn the body about that axis. Without an
    // override or solids, a 50 kg body gets 5 kg m^2 on each axis.
    if (glm::length(b.inertiaOverride) > 0.f)
      inertia = ToBt(b.inertiaOverride);
    else if (b.compound)
      b.compound->calculateLocalInertia(mass, inertia);
    else
      inertia = btVector3(1, 1, 1) * (0.1f * mass);
  }

  if (!b.rb) {
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserIndex(kKindBody);
    // Bullet keeps this raw pointer, so the record must stay at the same address for as long as rb
    // lives.
    b.rb->setUserPointer(&b);
  } else {
    b.rb->setCollisionShape(shape);
    b.rb->setMassProps(mass, inertia);
  }
  b.rb->updateInertiaTensor();
  const btTransform t = object * b.offset;
  b.rb->setWorldTransform(t);
  // Bullet derives a kinematic body's velocity from the gap between these two transforms; setting
  // both makes the placement a jump without speed.
  b.rb->setInterpolationWorldTransform(t);
  // Bullet scales velocity by (1 - damping)^dt, so this form yields exp(-drag * dt). Drag 0.5
  // gives damping of about 0.393, and a 0.02 s step keeps about 99% of the speed.
  b.rb->setDamping(1.f - std::exp(-std::max(b.linearDrag, 0.f)), 1.f - std::exp(-std::max(b.angularDrag, 0.f)));
  b.rb->setSleepingThresholds(kSleepLinear, kSleepAngular);
  // Bullet holds one friction and one restitution per object, so the first solid's values stand
  // for the whole body.
  if (!b.solids.empty()) {
    b.rb->setFriction(b.solids.front()->friction);
    b.rb->setRestitution(b.solids.front()->restitution);
  }
  // Must follow the mass set-up, because Bullet flags a zero-mass body as static and a kinematic
  // one has to lose that flag. The material callback flag is what makes Bullet call
  // AdjustMeshContact, so it is set only when a solid is concave.
  int flags =
      b.rb->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                                    btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  for (const ColliderRec* c : b.solids)
    if (c->concave) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  if (b.type == BodyType::Static) flags |= btCollisionObject::CF_STATIC_OBJECT;
  if (b.type == BodyType::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  b.rb->setCollisionFlags(flags);
  int rbFlags = b.rb->getFlags() | BT_DISABLE_WORLD_GRAVITY;
  b.rb->setFlags(rbFlags);
  // A kinematic body must stay awake, since Bullet skips sleeping ones when it works out their
  // velocities. Leaving DISABLE_DEACTIVATION takes the force call; setActivationState and activate
  // do not override that state.
  if (b.type == BodyType::Kinematic || (b.type == BodyType::Dynamic && !b.canSleep))
    b.rb->forceActivationState(DISABLE_DEACTIVATION);
  else if (b.rb->getActivationState() == DISABLE_DEACTIVATION)
    b.rb->forceActivationState(ACTIVE_TAG);
  // Otherwise a body turned static would go on reporting its old motion through LinearVelocity and
  // AngularVelocity.
  if (b.type != BodyType::Dynamic) {
    b.rb->setLinearVelocity(btVector3(0, 0, 0));
    b.rb->setAngularVelocity(btVector3(0, 0, 0));
  }
  // The bits must be current before the body enters the broadphase, the order SetLayerCollision
  // keeps too.
  UpdateLayerBits(b);
  AddToWorld(b);
  // Static bodies stay asleep so the world never refreshes their bounds; SetPose does it.
  if (b.type == BodyType::Static)
    b.rb->forceActivationState(ISLAND_SLEEPING);
  else
    b.rb->activate(true);
  RefreshTriggerList(b);
  PlaceTriggers(b);
}

// Replaces unusable values instead of failing: a mass that is not finite and positive becomes 1, a
// non-finite position becomes the origin, and negative moments become 0, so (-1, 2, 3) is stored
// as (0, 2, 3). The body starts with the empty shape, as it has no colliders yet.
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
  // Iterates over a copy because RemoveWheel may change b->wheels. The two loops after it end only
  // because DestroyCollider takes each collider off its list.
  for (WheelRec* w : std::vector<WheelRec*>(b->wheels)) RemoveWheel(w->id);
  while (!b->triggers.empty()) m_impl->DestroyCollider(*b->triggers.back(), exits, false);
  while (!b->solids.empty()) m_impl->DestroyCollider(*b->solids.back(), exits, false);
  m_impl->RemoveFromWorld(*b);
  // Step walks this list of raw pointers, so the record must be off it before Erase.
  auto& list = m_impl->movingWithTriggers;
  list.erase(std::remove(list.begin(), list.end(), b), list.end());
  m_impl->bodies.Erase(id);
}

bool PhysicsWorld::IsValid(BodyId id) const { return m_impl->bodies.Get(id) != nullptr; }

BodyType PhysicsWorld::GetBodyType(BodyId id) const {
  const BodyRec* b = m_impl->bodies.Get(id);
  return b ? b->type : BodyType::Static;
}

// Does nothing if a solid is concave and the new type is dynamic; GetBodyType tells the caller
// whether the change took place. Otherwise the pose is kept, though the Bullet frame may move to
// or from the centre of mass.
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

// Writes both transforms so that no velocity is derived from the jump; a dynamic body keeps the
// velocity it had. A non-finite position is ignored.
void PhysicsWorld::SetPose(BodyId id, const Pose& pose) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b || !Finite(pose.position)) return;
  const btTransform t = ToBt(pose) * b->offset;
  b->rb->setWorldTransform(t);
  b->rb->setInterpolationWorldTransform(t);
  // Static bodies sleep and the world updates only the bounds of active objects, so without this
  // call queries and contacts would still find the body at its old place.
  if (b->type == BodyType::Static)
    m_impl->world.updateSingleAabb(b->rb.get());
  else
    b->rb->activate(true);
  m_impl->PlaceTriggers(*b);
}

void PhysicsWorld::MoveKinematic(BodyId id, const Pose& pose) {
  BodyRec* b = m_impl->bodies.Get(id);
  if (!b || !Finite(pose.position)) return;
  if (b->type != BodyType::Kinematic) {
    SetPose(id, pose);
    return;
  }
  // Leaves the interpolation transform behind on purpose: the next step turns the gap into
  // velocity, so 0.1 m in a 0.02 s step pushes other bodies at 5 m/s.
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
  // Setting zero does not wake a sleeping body.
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
  // Bullet wants the offset from the centre of mass in world axes and returns v + w x r. With v
  // (0, 0, 10), w (0, 2, 0) and r (1, 0, 0) the result is (0, 0, 8).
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
  // Forces build up until the next step, while impulses change the velocity at once. For a 2 kg
  // body, a value of 10 and a 0.02 s step, the cases add 0.1, 0.2, 5 and 10 m/s in this order.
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
  // The lever arm runs from the centre of mass, not the body's origin, so a force through the
  // centre adds no spin.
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
  // Bullet stores the inverse tensor, so it is inverted back to turn an angular acceleration into
  // a torque: 2 rad/s^2 about an axis with 5 kg m^2 needs 10 N m.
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
  // Inertia computed from the colliders depends on the mass, hence the full rebuild. Other types
  // only store the value and use it if they become dynamic.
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
  // The rebuild shifts the children and the Bullet frame together, so the colliders stay where
  // they are in the world.
  if (b->type == BodyType::Dynamic) m_impl->Rebuild(*b);
}

// Reports the moments in use, computed or overridden; 0 stands for an infinite moment, as on
// static and kinematic bodies.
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
  // All zeros drops the override and returns to the moments from the colliders.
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
  // Other types only keep the setting, which AddToWorld applies on the rebuild that makes them
  // dynamic. Waking lets a resting body react to the change.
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
  // The type check matters because RebuildAt parks static bodies in ISLAND_SLEEPING as well.
  return b && b->type == BodyType::Dynamic && b->rb->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::Sleep(BodyId id) {
  BodyRec* b = m_impl->bodies.Get(id);
  // The canSleep test is needed because the forced state below would override
  // DISABLE_DEACTIVATION.
  if (!b || b->type != BodyType::Dynamic || !b->canSleep) return;
  // Cleared so that the body does not resume its old motion when it wakes.
  b->rb->setLinearVelocity(btVector3(0, 0, 0));
  b->rb->setAngularVelocity(btVector3(0, 0, 0));
  b->rb->forceActivationState(ISLAND_SLEEPING);
}

void PhysicsWorld::WakeUp(BodyId id) {
  if (BodyRec* b = m_impl->bodies.Get(id)) b->rb->activate(true);
}

}  // namespace physics
