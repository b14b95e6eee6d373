// PhysicsWorld's triggers and pairs: the trigger objects that follow their bodies, and the trigger
// and contact pairs gathered from Bullet's manifolds after each step, handed over as events.
#include <algorithm>
#include <utility>

#include "physics/PhysicsWorld_internal.h"

namespace physics {
namespace {

// Gathers trigger and contact pairs once per step and turns them into Enter, Stay and Exit events.
// Each trigger collider has its own Bullet object that PlaceTriggers moves with its body.
// CollectPairs builds this step's pairs from the manifolds, compares them with triggerPairs and
// contactPairs from the step before, then swaps the new maps in. EndPairsOf ends pairs between
// steps, so the next comparison finds nothing left to end. Events pile up in two vectors until
// they are taken.
constexpr float kTouchDistance = 0.005f;  // m: contact points closer than this count as touching

// The smaller index goes in the high half, so (7, 3) and (3, 7) share one key whichever way round
// Bullet lists the objects. Generations are left out: a pair that outlived its collider would
// match a new collider in the same slot.
std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  return (std::uint64_t(a) << 32) | b;
}

}  // namespace

// Safe to repeat, because it adds or removes the body only when its membership is out of date. It
// has to run again after a change to the body's type or its trigger list.
void PhysicsWorld::Impl::RefreshTriggerList(BodyRec& b) {
  auto it = std::find(movingWithTriggers.begin(), movingWithTriggers.end(), &b);
  const bool wanted = b.type != BodyType::Static && !b.triggers.empty();
  if (wanted && it == movingWithTriggers.end()) movingWithTriggers.push_back(&b);
  if (!wanted && it != movingWithTriggers.end()) movingWithTriggers.erase(it);
}

void PhysicsWorld::Impl::PlaceTriggers(BodyRec& b) {
  if (b.triggers.empty()) return;
  const btTransform object = ObjectTransform(b);
  for (ColliderRec* c : b.triggers) {
    const btTransform t = object * ToBt(c->localPose);
    c->triggerObject->setWorldTransform(t);
    c->triggerObject->setInterpolationWorldTransform(t);
    // Static bodies are never in movingWithTriggers, so their broadphase box is refreshed here,
    // together with the move.
    if (b.type == BodyType::Static) world.updateSingleAabb(c->triggerObject.get());
  }
}

void PhysicsWorld::Impl::AddTriggerObject(ColliderRec& c) {
  c.triggerObject = std::make_unique<btCollisionObject>();
  // Bullet only borrows the shape, so c.shape must outlive this object.
  c.triggerObject->setCollisionShape(c.shape.get());
  c.triggerObject->setUserIndex(kKindTrigger);
  c.triggerObject->setUserPointer(&c);
  // Bullet still makes manifolds for such an object, which CollectPairs needs, but the solver
  // applies no forces from them.
  int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
  flags |=
      c.body->type == BodyType::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
  c.triggerObject->setCollisionFlags(flags);
  // Bullet skips pairs in which both objects sleep. An awake trigger keeps its manifold with a
  // sleeping body, so the pair goes on as Stay.
  c.triggerObject->forceActivationState(DISABLE_DEACTIVATION);
  world.addCollisionObject(c.triggerObject.get());
}

// Removing and adding the object again gives it a fresh broadphase proxy that fits the new flags.
// The flags must match those AddTriggerObject sets.
void PhysicsWorld::Impl::UpdateTriggerFlags(BodyRec& b) {
  for (ColliderRec* c : b.triggers) {
    world.removeCollisionObject(c->triggerObject.get());
    int flags = btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= b.type == BodyType::Static ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
    c->triggerObject->setCollisionFlags(flags);
    world.addCollisionObject(c->triggerObject.get());
  }
}

// Ends every trigger and contact pair a collider is in.
void PhysicsWorld::Impl::EndPairsOf(const ColliderRec& c, std::vector<TriggerEvent>* exits) {
  // Only trigger exits can be redirected to the caller's list; contact exits go to contactEvents
  // either way.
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
      // Point, normal and velocity keep the values of the last step in which the pair touched.
      e.impulse = 0.f;
      contactEvents.push_back(e);
      it = contactPairs.erase(it);
    } else {
      ++it;
    }
  }
}

void PhysicsWorld::Impl::CollectPairs() {
  std::unordered_map<std::uint64_t, TriggerPair> triggersNow;
  // Hash map order is unspecified, so this list keeps Enter and Stay events in manifold order.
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

    // Distances are negative when shapes overlap. With 0.002, -0.01 and 0.004 the second point
    // wins; with 0.008 alone deepest stays -1 and the manifold is skipped.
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
    // Solids may touch across a small gap, but a trigger needs a distance of zero or less: 0.003
    // counts for solids only.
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
    // One collider pair can span several manifolds. The first sets the point, normal and velocity,
    // and each adds its impulse.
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
      // An object that is not a rigid body counts as standing still. A body falling at 3 m/s onto
      // such a floor gives (0, -3, 0) when it is a.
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
  // The swap must follow both loops, which still read the previous step's pairs.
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

std::vector<TriggerEvent> PhysicsWorld::TakeTriggerEvents() {
  std::vector<TriggerEvent> out;
  // Swapping with an empty vector hands each event out once and leaves the store ready for the
  // next step.
  out.swap(m_impl->triggerEvents);
  return out;
}

std::vector<ContactEvent> PhysicsWorld::TakeContactEvents() {
  std::vector<ContactEvent> out;
  out.swap(m_impl->contactEvents);
  return out;
}

}  // namespace physics
