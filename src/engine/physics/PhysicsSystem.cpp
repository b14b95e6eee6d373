/*
 * Keeps the physics server and the components of one World in step. Enabling or changing a
 * component only lists and marks it; Sync later attaches marked colliders and wheels to the
 * nearest body above them and sends moved transforms to the server. FixedStep syncs, steps, writes
 * the poses back and then delivers trigger and contact events. Change stamps, recorded whenever
 * the system reads or writes a transform, tell moves by game code from its own. Around rendering,
 * BeforeRender puts bodies at poses between two steps and AfterRender puts the simulated ones
 * back.
 */
#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/Diagnostics.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {
namespace {

// Which system serves which World. Tests make several Worlds one after another; the game one.
std::vector<std::pair<const World*, PhysicsSystem*>>& Registry() {
  static std::vector<std::pair<const World*, PhysicsSystem*>> registry;
  return registry;
}

physics::Pose WorldPose(const Transform& t) { return {t.Position(), t.Rotation()}; }

// The pose of a point and orientation of `t` (offset by a local centre) in the frame of `frame`.
physics::Pose PoseIn(const Transform& frame, const Transform& t, glm::vec3 localCenter) {
  const glm::quat inv = glm::inverse(frame.Rotation());
  // The centre is scaled by the object, but the result is not divided by the frame's scale, so it
  // stays in metres. With an unrotated frame at (10, 0, 0), an object at (12, 0, 0) with scale 2
  // and centre (0, 1, 0) gives (2, 2, 0).
  const glm::vec3 worldCenter = t.Position() + t.Rotation() * (localCenter * t.LossyScale());
  return {inv * (worldCenter - frame.Position()), inv * t.Rotation()};
}

bool SamePose(const physics::Pose& a, const physics::Pose& b) {
  // A quaternion and its negative are the same rotation, hence the absolute dot product. The
  // tolerances are 0.1 mm and about 0.16 degrees.
  return glm::length(a.position - b.position) < 1e-4f && std::fabs(glm::dot(a.rotation, b.rotation)) > 0.999999f;
}

template <class T>
void EraseRef(std::vector<Ref<T>>& list, T& item) {
  const Ref<T> ref(item);
  list.erase(std::remove(list.begin(), list.end(), ref), list.end());
}

void SendTrigger(physics::EventPhase phase, Collider& self, Collider& other) {
  auto send = [&](GameObject& go) {
    switch (phase) {
      case physics::EventPhase::Enter: go.SendTriggerEnter(other); break;
      case physics::EventPhase::Stay: go.SendTriggerStay(other); break;
      case physics::EventPhase::Exit: go.SendTriggerExit(other); break;
    }
  };
  GameObject& own = self.GetGameObject();
  send(own);
  // When the collider sits on the rigidbody's own object, that object has already been told and
  // must not get the event twice.
  if (Rigidbody* rb = self.AttachedRigidbody())
    if (&rb->GetGameObject() != &own) send(rb->GetGameObject());
}

void SendCollision(physics::EventPhase phase, GameObject& go, const Collision& collision) {
  // The count is read again on each pass and components are fetched by index, so a handler that
  // adds or removes components leaves no stale iterator behind.
  for (int i = 0; i < go.ComponentCount(); ++i) {
    Component* c = go.ComponentAt(i);
    if (!c || !c->IsActiveAndEnabled()) continue;
    auto* handler = dynamic_cast<ICollisionHandler*>(c);
    if (!handler) continue;
    switch (phase) {
      case physics::EventPhase::Enter: handler->OnCollisionEnter(collision); break;
      case physics::EventPhase::Stay: handler->OnCollisionStay(collision); break;
      case physics::EventPhase::Exit: handler->OnCollisionExit(collision); break;
    }
  }
}

}  // namespace

PhysicsSystem::PhysicsSystem(World& world) : m_world(world) {
  Registry().push_back({&world, this});
  world.AddSystem(this);
  // Pick up what was enabled before the system existed.
  for (Rigidbody* rb : world.FindObjectsOfType<Rigidbody>())
    if (rb->IsActiveAndEnabled()) RigidbodyEnabled(*rb);
  // Colliders and wheels are only listed and marked here. The first Sync attaches them, when all
  // the bodies created above exist, so the order within the scene does not matter.
  for (Collider* c : world.FindObjectsOfType<Collider>())
    if (c->IsActiveAndEnabled()) ColliderEnabled(*c);
  for (WheelCollider* w : world.FindObjectsOfType<WheelCollider>())
    if (w->IsActiveAndEnabled()) WheelEnabled(*w);
}

PhysicsSystem::~PhysicsSystem() {
  // The components outlive the system, so their ids and flags are reset. A leftover m_listed would
  // keep a later system from adding the collider or wheel to its list, and a leftover m_body would
  // make RigidbodyEnabled return early.
  for (auto& ref : m_colliders)
    if (Collider* c = ref.Get()) {
      c->m_collider = {};
      c->m_ownBody = {};
      c->m_attachedTo = nullptr;
      c->m_listed = false;
    }
  for (auto& ref : m_wheels)
    if (WheelCollider* w = ref.Get()) {
      w->m_wheel = {};
      w->m_attachedTo = nullptr;
      w->m_listed = false;
    }
  for (auto& ref : m_bodies)
    if (Rigidbody* rb = ref.Get()) rb->m_body = {};
  m_world.RemoveSystem(this);
  auto& reg = Registry();
  reg.erase(std::remove_if(reg.begin(), reg.end(), [&](const auto& e) { return e.second == this; }), reg.end());
}

PhysicsSystem* PhysicsSystem::Of(const World& world) {
  const auto& reg = Registry();
  // The newest system of a World is found first.
  for (auto it = reg.rbegin(); it != reg.rend(); ++it)
    if (it->first == &world) return it->second;
  return nullptr;
}

Collider* PhysicsSystem::ColliderFor(physics::ColliderId id) const {
  // Gives null both for an unknown id and for a component that is gone; event delivery depends on
  // this to skip pairs that lost a side.
  auto it = m_byCollider.find(id.Key());
  return it == m_byCollider.end() ? nullptr : it->second.Get();
}

Rigidbody* PhysicsSystem::RigidbodyFor(physics::BodyId id) const {
  auto it = m_byBody.find(id.Key());
  return it == m_byBody.end() ? nullptr : it->second.Get();
}

// ---------------------------------------------------------------- registration

void PhysicsSystem::RigidbodyEnabled(Rigidbody& rb) {
  if (rb.m_body) return;
  const Transform& t = rb.GetTransform();
  physics::BodyDesc d;
  d.type = rb.m_kinematic ? physics::BodyType::Kinematic : physics::BodyType::Dynamic;
  d.pose = WorldPose(t);
  d.mass = rb.m_mass;
  d.centerOfMass = rb.m_centerOfMass;
  d.inertiaTensor = rb.m_inertia;
  d.linearDrag = rb.m_drag;
  d.angularDrag = rb.m_angularDrag;
  d.useGravity = rb.m_useGravity;
  d.reportContacts = rb.m_reportCollisions;
  rb.m_body = m_server.CreateBody(d);
  // The body was created at this pose, so recording the stamp keeps the next SyncTransforms from
  // sending it again as a move.
  rb.m_writtenStamp = t.ChangeStamp();
  m_byBody[rb.m_body.Key()] = Ref<Rigidbody>(rb);
  m_bodies.push_back(Ref<Rigidbody>(rb));
  // Colliders below may so far be static or belong to a body higher up; marking them makes the
  // next Sync search again and find this one.
  MarkSubtree(rb);
}

void PhysicsSystem::RigidbodyDisabled(Rigidbody& rb) {
  if (!rb.m_body) return;
  // Colliders and wheels are detached while the body still exists. Being marked as well, they go
  // to the next enabled body above at the next Sync; a collider that finds none becomes static, a
  // wheel stays unattached.
  for (auto& ref : m_colliders)
    if (Collider* c = ref.Get(); c && c->m_attachedTo.Get() == &rb) {
      DetachCollider(*c);
      c->m_needsAttach = true;
      m_attachPending = true;
    }
  for (auto& ref : m_wheels)
    if (WheelCollider* w = ref.Get(); w && w->m_attachedTo.Get() == &rb) {
      DetachWheel(*w);
      w->m_needsAttach = true;
      m_attachPending = true;
    }
  std::vector<physics::TriggerEvent> exits;
  m_server.DestroyBody(rb.m_body, &exits);
  Deliver(exits);
  m_byBody.erase(rb.m_body.Key());
  rb.m_body = {};
  EraseRef(m_bodies, rb);
}

void PhysicsSystem::ColliderEnabled(Collider& c) {
  if (!c.m_listed) {
    c.m_listed = true;
    m_colliders.push_back(Ref<Collider>(c));
  }
  // Attaching is put off until Sync, so several changes before it cost one rebuild, and components
  // enabled together can find each other in any order.
  c.m_needsAttach = true;
  m_attachPending = true;
}

void PhysicsSystem::ColliderDisabled(Collider& c) {
  // Detaching happens at once, not at the next Sync, so the other colliders get their exit events
  // during this call.
  DetachCollider(c);
  c.m_needsAttach = false;
  if (c.m_listed) {
    c.m_listed = false;
    EraseRef(m_colliders, c);
  }
}

void PhysicsSystem::ColliderChanged(Collider& c) {
  if (!c.m_listed) return;
  c.m_needsAttach = true;
  m_attachPending = true;
}

void PhysicsSystem::WheelEnabled(WheelCollider& w) {
  if (!w.m_listed) {
    w.m_listed = true;
    m_wheels.push_back(Ref<WheelCollider>(w));
  }
  w.m_needsAttach = true;
  m_attachPending = true;
}

void PhysicsSystem::WheelDisabled(WheelCollider& w) {
  DetachWheel(w);
  w.m_needsAttach = false;
  if (w.m_listed) {
    w.m_listed = false;
    EraseRef(m_wheels, w);
  }
}

void PhysicsSystem::MarkSubtree(Rigidbody& rb) {
  // Disabled colliders are not listed and stay unmarked; they are marked when they are enabled.
  // One that has a nearer body of its own is marked too and simply ends up on that body again.
  for (Collider* c : rb.GetGameObject().GetComponentsInChildren<Collider>())
    if (c->m_listed) c->m_needsAttach = true;
  for (WheelCollider* w : rb.GetGameObject().GetComponentsInChildren<WheelCollider>())
    if (w->m_listed) w->m_needsAttach = true;
  m_attachPending = true;
}

Rigidbody* PhysicsSystem::FindBodyFor(const Component& c) const {
  // The walk starts at the component's own object. A rigidbody that is disabled or has no server
  // body yet is passed over: with a disabled one on a door and an enabled one on the car above it,
  // a collider on the door goes to the car.
  for (const Transform* t = &c.GetTransform(); t; t = t->Parent())
    if (Rigidbody* rb = t->GetGameObject().GetComponent<Rigidbody>())
      if (rb->IsActiveAndEnabled() && rb->m_body) return rb;
  return nullptr;
}

// ---------------------------------------------------------------- attachment

void PhysicsSystem::AttachCollider(Collider& c) {
  // Cleared before the attempt, so a shape the server refuses is not tried again, and not warned
  // about again, on every Sync; a later change marks it anew.
  c.m_needsAttach = false;
  const Transform& t = c.GetTransform();
  GameObject& go = c.GetGameObject();
  // The scale, layer and stamp used for this build are remembered, and SyncTransforms compares
  // against them to see what has changed since.
  c.m_scale = t.LossyScale();
  c.m_layer = std::clamp(go.Layer(), 0, physics::kLayerCount - 1);
  c.m_stamp = t.ChangeStamp();

  physics::ColliderDesc desc;
  desc.shape = c.BuildShape(c.m_scale);
  desc.isTrigger = c.m_isTrigger;
  desc.friction = c.m_friction;
  desc.wheelGrip = c.m_wheelGrip;
  desc.layer = static_cast<std::uint8_t>(c.m_layer);

  std::string error;
  Rigidbody* rb = FindBodyFor(c);
  if (rb) {
    // A body has one pose for all its colliders, so each collider's place is given relative to the
    // rigidbody's object.
    desc.localPose = PoseIn(rb->GetTransform(), t, c.m_center);
    c.m_collider = m_server.AddCollider(rb->m_body, desc, &error);
    if (c.m_collider) c.m_attachedTo = Ref<Rigidbody>(*rb);
  } else {
    physics::BodyDesc body;
    body.type = physics::BodyType::Static;
    body.pose = WorldPose(t);
    c.m_ownBody = m_server.CreateBody(body);
    // The static body already has the object's position and rotation, so only the scaled centre is
    // left: centre (0, 1, 0) at scale 2 is 2 m up.
    desc.localPose.position = c.m_center * c.m_scale;
    c.m_collider = m_server.AddCollider(c.m_ownBody, desc, &error);
    // A static body without its collider has no use, so it is destroyed again and the collider
    // holds no ids at all.
    if (!c.m_collider) {
      m_server.DestroyBody(c.m_ownBody);
      c.m_ownBody = {};
    }
  }
  if (!c.m_collider) {
    Warn("physics: collider on '{}' left out: {}", go.Name(), error);
    return;
  }
  // From here on server hits and events can be traced back to this component.
  m_byCollider[c.m_collider.Key()] = Ref<Collider>(c);
}

void PhysicsSystem::DetachCollider(Collider& c) {
  // Detaching twice, or before any attach, does nothing.
  if (!c.m_collider && !c.m_ownBody) return;
  std::vector<physics::TriggerEvent> exits;
  if (c.m_collider) m_server.RemoveCollider(c.m_collider, &exits);
  if (c.m_ownBody) m_server.DestroyBody(c.m_ownBody, &exits);
  Deliver(exits);  // while the collider can still be looked up
  m_byCollider.erase(c.m_collider.Key());
  c.m_collider = {};
  c.m_ownBody = {};
  c.m_attachedTo = nullptr;
}

void PhysicsSystem::AttachWheel(WheelCollider& w) {
  w.m_needsAttach = false;
  Rigidbody* rb = FindBodyFor(w);
  if (!rb) {
    // The flag keeps later attempts from repeating the warning. The wheel stays listed, and a
    // rigidbody enabled above it marks it for another try.
    if (!w.m_warnedNoBody) Warn("physics: wheel collider on '{}' has no rigidbody above it", w.GetGameObject().Name());
    w.m_warnedNoBody = true;
    return;
  }
  const Transform& t = w.GetTransform();
  const physics::Pose p = PoseIn(rb->GetTransform(), t, w.center);
  // The mount is the wheel object's centre with its own up (y) and forward (z) axes, all in the
  // body's frame.
  physics::WheelMount mount{p.position, p.rotation * glm::vec3(0, 1, 0), p.rotation * glm::vec3(0, 0, 1)};
  w.m_wheel = m_server.AddWheel(rb->m_body, w.settings, mount);
  w.m_attachedTo = Ref<Rigidbody>(*rb);
}

void PhysicsSystem::DetachWheel(WheelCollider& w) {
  if (w.m_wheel) m_server.RemoveWheel(w.m_wheel);
  w.m_wheel = {};
  w.m_attachedTo = nullptr;
}

// ---------------------------------------------------------------- stepping

void PhysicsSystem::Compact() {
  // References to destroyed components test false and are dropped.
  auto dead = [](const auto& ref) { return !ref; };
  m_bodies.erase(std::remove_if(m_bodies.begin(), m_bodies.end(), dead), m_bodies.end());
  m_colliders.erase(std::remove_if(m_colliders.begin(), m_colliders.end(), dead), m_colliders.end());
  m_wheels.erase(std::remove_if(m_wheels.begin(), m_wheels.end(), dead), m_wheels.end());
}

void PhysicsSystem::Sync() {
  if (m_attachPending) {
    // Cleared before the loops, because detaching can run exit hooks that enable or change
    // colliders. What they mark sets the flag again and is handled in this pass or the next Sync.
    m_attachPending = false;
    Compact();
    // Looping by index stays valid when such a hook adds a collider to the list; an iterator would
    // not.
    for (size_t i = 0; i < m_colliders.size(); ++i)
      if (Collider* c = m_colliders[i].Get(); c && c->m_needsAttach) {
        DetachCollider(*c);
        AttachCollider(*c);
      }
    for (size_t i = 0; i < m_wheels.size(); ++i)
      if (WheelCollider* w = m_wheels[i].Get(); w && w->m_needsAttach) {
        DetachWheel(*w);
        AttachWheel(*w);
      }
  }
  // Runs even with nothing to attach, since transforms, layers and wheel inputs change without any
  // notice to the system.
  SyncTransforms();
}

void PhysicsSystem::SyncTransforms() {
  for (auto& ref : m_bodies) {
    Rigidbody* rb = ref.Get();
    if (!rb || !rb->m_body) continue;
    const Transform& t = rb->GetTransform();
    // WriteBack records the stamp of its own writes, so a differing stamp means something else
    // moved the object since.
    if (t.ChangeStamp() == rb->m_writtenStamp) continue;
    rb->m_writtenStamp = t.ChangeStamp();
    // A kinematic body is moved to its new pose through MoveKinematic, while a dynamic one is set
    // there directly, as a teleport.
    if (rb->m_kinematic)
      m_server.MoveKinematic(rb->m_body, WorldPose(t));
    else
      m_server.SetPose(rb->m_body, WorldPose(t));
  }

  for (size_t i = 0; i < m_colliders.size(); ++i) {
    Collider* c = m_colliders[i].Get();
    if (!c || !c->m_collider) continue;
    const Transform& t = c->GetTransform();
    const int layer = std::clamp(c->GetGameObject().Layer(), 0, physics::kLayerCount - 1);
    // The layer is compared before the stamp test, because it is checked on its own and can differ
    // while the transform's stamp is unchanged.
    if (layer != c->m_layer) {
      c->m_layer = layer;
      m_server.SetColliderLayer(c->m_collider, static_cast<std::uint8_t>(layer));
    }
    if (t.ChangeStamp() == c->m_stamp) continue;
    c->m_stamp = t.ChangeStamp();
    // Scale is built into the shape, so a new scale needs a new collider. AttachCollider also
    // takes the current pose, which leaves nothing more to do for this one.
    if (glm::length(t.LossyScale() - c->m_scale) > 1e-5f) {
      DetachCollider(*c);
      AttachCollider(*c);
      continue;
    }
    if (c->m_ownBody) {
      m_server.SetPose(c->m_ownBody, WorldPose(t));
    } else if (Rigidbody* rb = c->m_attachedTo.Get(); rb && &rb->GetGameObject() != &c->GetGameObject()) {
      // Only a collider on an object below the body can shift relative to it. Its stamp also
      // changes when the whole body moves, so the poses are compared and the server is told only
      // about a real shift.
      const physics::Pose local = PoseIn(rb->GetTransform(), t, c->m_center);
      if (!SamePose(local, m_server.ColliderLocalPose(c->m_collider)))
        m_server.SetColliderLocalPose(c->m_collider, local);
    }
  }

  for (auto& ref : m_wheels) {
    WheelCollider* w = ref.Get();
    if (!w || !w->m_wheel) continue;
    Rigidbody* rb = w->m_attachedTo.Get();
    if (!rb) continue;
    // The wheel's fields are read directly and carry no change notice, so mount, settings and
    // inputs are sent on every Sync.
    const physics::Pose p = PoseIn(rb->GetTransform(), w->GetTransform(), w->center);
    m_server.SetWheelMount(w->m_wheel, {p.position, p.rotation * glm::vec3(0, 1, 0), p.rotation * glm::vec3(0, 0, 1)});
    m_server.SetWheelSettings(w->m_wheel, w->settings);
    m_server.SetWheelInputs(w->m_wheel, w->motorTorque, w->brakeTorque, w->steerAngle);
  }
}

void PhysicsSystem::WriteBack() {
  for (auto& ref : m_bodies) {
    Rigidbody* rb = ref.Get();
    // Kinematic bodies are driven by their transform and get nothing back. A sleeping body has not
    // moved; skipping it also leaves its m_stepWritten behind, so Interpolating draws it as it
    // stands.
    if (!rb || !rb->m_body || rb->m_kinematic || m_server.IsSleeping(rb->m_body)) continue;
    Transform& t = rb->GetTransform();
    const physics::Pose p = m_server.GetPose(rb->m_body);
    t.SetPositionAndRotation(p.position, p.rotation);
    // Read after the write, so that the next SyncTransforms does not take this move for a
    // teleport.
    rb->m_writtenStamp = t.ChangeStamp();
    rb->m_stepTo = p;
    rb->m_stepWritten = m_steps;
  }
}

void PhysicsSystem::FixedStep(float dt) {
  // Written this way round, the test also turns away a NaN, which dt <= 0 would let through.
  if (!(dt > 0.f)) return;
  Compact();
  Sync();
  // Where the bodies start this step, a teleport just applied included: drawing starts from here.
  for (auto& ref : m_bodies)
    if (Rigidbody* rb = ref.Get(); rb && rb->m_body && !rb->m_kinematic) rb->m_stepFrom = m_server.GetPose(rb->m_body);
  m_server.Step(dt);
  // Counted before WriteBack, which stamps each body it writes with this number; Interpolating
  // then recognises the bodies of the latest step.
  ++m_steps;
  WriteBack();
  // Events go out after the write back, so handlers see the transforms as they are after the step.
  std::vector<physics::TriggerEvent> triggers = m_server.TakeTriggerEvents();
  Deliver(triggers);
  DeliverContacts(m_server.TakeContactEvents());
}

// ---------------------------------------------------------------- drawing between steps

bool PhysicsSystem::Interpolating(const Rigidbody& rb) const {
  // These bodies are drawn at their transform as it is.
  if (!rb.m_interpolate || !rb.m_body || rb.m_kinematic) return false;
  // Written back by the latest step (not asleep through it, not created or made dynamic since).
  if (m_steps == 0 || rb.m_stepWritten != m_steps) return false;
  // Not moved by game code since: a teleport or a reset is drawn where it lands.
  if (rb.GetTransform().ChangeStamp() != rb.m_writtenStamp) return false;
  return SamePose(m_server.GetPose(rb.m_body), rb.m_stepTo);  // MovePosition/MoveRotation
}

physics::Pose PhysicsSystem::Interpolated(const Rigidbody& rb) const {
  // Alpha 0 is the start of the latest step and 1 its end: a body that went from x = 2 to x = 4 is
  // drawn at 2.5 for alpha 0.25. Drawing therefore runs behind the simulation by up to one step.
  const float alpha = m_world.GetClock().FixedStepAlpha();
  return {glm::mix(rb.m_stepFrom.position, rb.m_stepTo.position, alpha),
          glm::slerp(rb.m_stepFrom.rotation, rb.m_stepTo.rotation, alpha)};
}

// Finds the nearest interpolated body at or above t and carries t along with it as if rigidly
// fixed to it; without one the transform's own pose is returned.
physics::Pose PhysicsSystem::DrawnPose(const Transform& t) const {
  const physics::Pose own = WorldPose(t);
  for (const Transform* up = &t; up; up = up->Parent()) {
    const Rigidbody* rb = up->GetGameObject().GetComponent<Rigidbody>();
    if (!rb || !rb->m_body) continue;
    if (rb->m_drawn) return own;  // inside the Render phase: the drawn poses are in place
    // A body drawn as simulated still rides on an interpolated one above it, if any.
    if (!Interpolating(*rb)) continue;
    const physics::Pose drawn = Interpolated(*rb);
    // The rotation that takes the simulated pose to the drawn one. The offset from the body is
    // turned by it and added to the drawn position: with no turn, a body simulated at x = 4 and
    // drawn at 2.5 puts a camera at x = 5 at 3.5.
    const glm::quat turn = drawn.rotation * glm::inverse(up->Rotation());
    return {drawn.position + turn * (own.position - up->Position()), turn * own.rotation};
  }
  return own;
}

void PhysicsSystem::BeforeRender() {
  m_drawn.clear();
  // Chosen before any moves: moving one body's transform changes the stamps of those below it.
  for (auto& ref : m_bodies)
    if (Rigidbody* rb = ref.Get(); rb && Interpolating(*rb)) m_drawn.push_back(ref);
  for (auto& ref : m_drawn) {
    Rigidbody& rb = *ref;
    Transform& t = rb.GetTransform();
    // The local pose is saved because moving a body higher up does not alter it, whereas the world
    // pose may already have changed earlier in this loop.
    rb.m_simulatedLocalPosition = t.LocalPosition();
    rb.m_simulatedLocalRotation = t.LocalRotation();
    const physics::Pose p = Interpolated(rb);
    t.SetPositionAndRotation(p.position, p.rotation);
    rb.m_drawn = true;
  }
  // Stamps are taken only after all the moves, since moving a body also changes the stamps of
  // drawn bodies below it, which would then look moved by game code.
  for (auto& ref : m_drawn) ref->m_drawnStamp = ref->GetTransform().ChangeStamp();
}

void PhysicsSystem::AfterRender() {
  // A body moved while it was drawn keeps that move (the next step applies it as a teleport);
  // the others get their simulated pose back and count as written back, so the next step does
  // not take the restore for a teleport. Stamps are compared before any is restored, for the
  // same reason as above.
  std::size_t kept = 0;
  for (auto& ref : m_drawn) {
    Rigidbody* rb = ref.Get();
    if (!rb) continue;
    rb->m_drawn = false;
    // Only bodies whose stamp is unchanged are kept for restoring; the list is compacted in place.
    if (rb->GetTransform().ChangeStamp() == rb->m_drawnStamp) m_drawn[kept++] = ref;
  }
  m_drawn.resize(kept);
  for (auto& ref : m_drawn)
    ref->GetTransform().RestoreLocalPose(ref->m_simulatedLocalPosition, ref->m_simulatedLocalRotation);
  // A separate pass again: restoring one body changes the stamps below it, so they are final only
  // when all are restored.
  for (auto& ref : m_drawn) ref->m_writtenStamp = ref->GetTransform().ChangeStamp();
  m_drawn.clear();
}

void PhysicsSystem::Deliver(std::vector<physics::TriggerEvent>& events) {
  for (const physics::TriggerEvent& e : events) {
    // Events carry ids, not pointers, so each side is looked up at the moment it is needed and a
    // collider removed by an earlier hook comes back as null.
    Collider* a = ColliderFor(e.a);
    Collider* b = ColliderFor(e.b);
    if (!a || !b) continue;  // one side went away earlier in this delivery
    SendTrigger(e.phase, *a, *b);
    a = ColliderFor(e.a);  // the first side's hooks may have switched either collider off
    b = ColliderFor(e.b);
    if (a && b) SendTrigger(e.phase, *b, *a);
  }
}

void PhysicsSystem::DeliverContacts(const std::vector<physics::ContactEvent>& events) {
  for (const physics::ContactEvent& e : events) {
    Collider* a = ColliderFor(e.a);
    Collider* b = ColliderFor(e.b);
    if (!a || !b) continue;
    // Builds the report as seen from self. The first side gets the event's normal and relative
    // velocity unchanged and the second gets them negated: normal y = 1 and velocity y = -3 become
    // -1 and 3. The impulse is a magnitude shared by both.
    auto side = [&](Collider& self, Collider& other, float sign) {
      Collision col;
      col.collider = &other;
      col.rigidbody = other.AttachedRigidbody();
      col.gameObject = &other.GetGameObject();
      col.point = e.point;
      col.normal = e.normal * sign;
      col.impulse = e.impulse;
      col.relativeVelocity = e.relativeVelocity * sign;
      GameObject& own = self.GetGameObject();
      SendCollision(e.phase, own, col);
      if (Rigidbody* rb = self.AttachedRigidbody(); rb && &rb->GetGameObject() != &own)
        SendCollision(e.phase, rb->GetGameObject(), col);
    };
    side(*a, *b, 1.f);
    side(*b, *a, -1.f);
  }
}

}  // namespace engine
