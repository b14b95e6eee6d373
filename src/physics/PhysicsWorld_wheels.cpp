// PhysicsWorld's ray-cast wheels: the wheel API and the wheel step (suspension and tyre forces)
// that runs before each Bullet step.
#include <algorithm>
#include <cmath>

#include "physics/PhysicsWorld_internal.h"

namespace physics {

// Holds each wheel up with a ray cast from its mount and turns the hit into forces on the body.
// StepWheels first casts all of a body's rays into the shared frames buffer, because the number of
// grounded wheels decides how much mass each one carries in the second pass. Setters only store
// values in the wheel's record for the next step to read; the step writes its results there, and
// GetWheelState reads them back. AddWheel and RemoveWheel keep withWheels listing exactly the
// bodies that have wheels.
struct PhysicsWorld::Impl::WheelRay : btCollisionWorld::ClosestRayResultCallback {
  WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* self, std::uint32_t mask)
      : ClosestRayResultCallback(from, to), self(self), mask(mask) {
    m_flags = kAccurateRays;
  }
  // Rejects whole objects before any shape is tested: the wheel's own body, objects of other kinds
  // such as triggers, and bodies with no layer in the mask.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self || o->getUserIndex() != kKindBody) return false;
    return (static_cast<const BodyRec*>(o->getUserPointer())->layerBits & mask) != 0;
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    const int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_shapePart : -1;
    const int index = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    ColliderRec* c = ResolveCollider(r.m_collisionObject, part, index);
    // A body can hold colliders on different layers, so the one actually hit is checked again.
    // Returning the unchanged fraction ignores this hit and lets the search go on.
    if (!c || !((mask >> c->layer) & 1u)) return m_closestHitFraction;
    // Bullet reports only hits no farther than the closest so far, so the last collider stored
    // belongs to the nearest hit.
    hitCollider = c;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  const btCollisionObject* self;
  std::uint32_t mask;
  ColliderRec* hitCollider = nullptr;
};

// Effective mass of a body at a point along a direction: what an impulse there has to move.
float PhysicsWorld::Impl::EffectiveMass(const btRigidBody& rb, const btVector3& rel, const btVector3& dir) {
  // The inverse mass grows with the lever arm. A push through the centre of mass has no arm, so a
  // 1000 kg body counts as 1000 kg; off centre it counts as less. Bodies with no inverse mass get
  // 1e9 instead of a division by zero.
  const btVector3 arm = rel.cross(dir);
  const float inv = rb.getInvMass() + arm.dot(rb.getInvInertiaTensorWorld() * arm);
  return inv > 1e-9f ? 1.f / inv : 1e9f;
}

void PhysicsWorld::Impl::StepWheels(BodyRec& b, float dt) {
  btRigidBody& rb = *b.rb;
  const bool dynamic = b.type == BodyType::Dynamic;
  if (dynamic && !rb.isActive()) {
    bool driven = false;
    // Only motor torque wakes a sleeping body; braking or steering alone does not.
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
    // Positive angles steer right: 30 degrees gives about 0.87 forward plus 0.5 right.
    f.fwd = fwd0 * std::cos(steer) + right0 * std::sin(steer);
    // The ray runs to the bottom of the tyre at full droop: 0.3 m of travel and a 0.35 m radius
    // reach 0.65 m.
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
  // Grounded wheels split the body's effective mass evenly. If each reckoned with all of it, four
  // wheels would together correct the same motion four times over.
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
      // Clears the last hit, so the wheel's state reports no ground it has already left.
      w->hit = WheelHit{};
      StepAirborneWheel(s, inputs, dt, w->angularVelocity);
      // Wrapping at a full turn keeps the angle small enough for float precision.
      w->spinAngle = std::fmod(w->spinAngle + w->angularVelocity * dt, 6.28318531f);
      continue;
    }
    const btVector3& up = f.up;
    const float dist = f.fraction * f.reach;
    // With a reach of 0.65 and travel of 0.3, a hit at fraction 0.8 leaves 0.13 m of compression
    // and no overshoot. At 0.4 the ray is 0.39 m short, so compression stops at 0.3 and overshoot
    // is 0.09.
    const float overshoot = f.reach - dist - s.suspensionDistance;  // > 0: past the bump stop
    const float compression = std::clamp(f.reach - dist, 0.f, s.suspensionDistance);
    const btVector3& point = f.point;
    const btVector3& normal = f.normal;

    const btRigidBody* ground = btRigidBody::upcast(f.hitObject);
    btVector3 rel = rb.getVelocityInLocalPoint(point - com);
    if (ground && !ground->isStaticObject())
      rel -= ground->getVelocityInLocalPoint(point - ground->getCenterOfMassPosition());
    // Positive while the body moves down towards the ground.
    const float compressionSpeed = -rel.dot(up);

    // Lays the heading flat on the ground plane. If the heading points almost along the normal,
    // nothing usable is left and the unprojected one is used.
    btVector3 fwdGround = f.fwd - normal * f.fwd.dot(normal);
    if (fwdGround.length2() < 1e-8f) fwdGround = f.fwd;
    fwdGround.normalize();
    const btVector3 rightGround = normal.cross(fwdGround);
    // Raising this point towards the height of the centre of mass shortens the lever arm, so tyre
    // forces roll and pitch the body less.
    const btVector3 tyrePoint = point + up * s.forceAppPointDistance;

    float suspension = 0.f;
    TyreResult tyre;
    if (dynamic) {
      const float upMass = EffectiveMass(rb, point - com, up) / sharing;
      suspension = SuspensionForce(s, compression, compressionSpeed, upMass, dt);
      // Past the bump stop, this adds the force that cancels the closing speed within one step:
      // 250 kg at 0.5 m/s and 0.02 s gives 6250 N. It comes on top of SuspensionForce, whose
      // maximum does not limit it.
      if (overshoot > 0.f && compressionSpeed > 0.f) suspension += upMass * compressionSpeed / dt;

      WheelContact contact;
      // Tyre grip depends on this load, so the suspension force has to be worked out first.
      contact.load = suspension * std::max(up.dot(normal), 0.f);
      contact.forwardVelocity = rel.dot(fwdGround);
      contact.sidewaysVelocity = rel.dot(rightGround);
      contact.friction = f.hitCollider->wheelGrip;
      contact.forwardMass = EffectiveMass(rb, tyrePoint - com, fwdGround) / sharing;
      contact.sidewaysMass = EffectiveMass(rb, tyrePoint - com, rightGround) / sharing;
      // Also updates the wheel's angular velocity in place.
      tyre = StepGroundedWheel(s, inputs, contact, dt, w->angularVelocity);

      const btVector3 tyreForce = fwdGround * tyre.forwardForce + rightGround * tyre.sidewaysForce;
      // Bullet only accumulates these forces until its next step, so later wheels in this loop
      // still see the same body velocity.
      rb.applyForce(up * suspension, point - com);
      rb.applyForce(tyreForce, tyrePoint - com);
      // Movable ground gets the equal and opposite force, and is woken first because a sleeping
      // body would not respond to it.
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

WheelId PhysicsWorld::AddWheel(BodyId bodyId, const WheelSettings& settings, const WheelMount& mount) {
  BodyRec* b = m_impl->bodies.Get(bodyId);
  if (!b) return {};
  auto [id, w] = m_impl->wheels.Emplace();
  w->id = id;
  w->body = b;
  w->settings = settings;
  w->mount = mount;
  b->wheels.push_back(w);
  // True only for the first wheel, so the body enters the list once.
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
  // Must come last: it destroys the record that the code above still looks up in the body's list.
  m_impl->wheels.Erase(id);
}

bool PhysicsWorld::IsValid(WheelId id) const { return m_impl->wheels.Get(id) != nullptr; }

// An unknown handle gets shared defaults. Otherwise the reference points into the wheel's record
// and is valid only until the wheel is removed.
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
  // NaN is tested first because clamp would pass it through; infinity becomes 1e9.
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
  // An airborne wheel has zero compression and hangs at full travel. With 0.3 m of travel and 0.13
  // m of compression the centre sits 0.17 m below the mount.
  const float drop = w->settings.suspensionDistance - w->compression;
  const glm::vec3 centreLocal = w->mount.position - up * drop;
  out.pose.position = body.position + body.rotation * centreLocal;
  const glm::quat steer = glm::angleAxis(glm::radians(w->steerAngle), up);
  const glm::quat spin = glm::angleAxis(w->spinAngle, right);  // rolling forwards turns the top forwards
  // Applied right to left: the wheel spins about its axle, then steers, then turns with the body.
  // Steering before spinning would leave the axle out of line with the steered wheel.
  out.pose.rotation = body.rotation * steer * spin;
  return out;
}

}  // namespace physics
