/*
 * Turns flag changes on a component and its object into hook calls. Attaching, activity changes
 * and SetEnabled lead to Reconcile, which compares the wanted state with the recorded one and
 * fires only the difference. Routines go to the World's scheduler with the component as owner.
 */
#include "engine/Component.h"

#include "engine/Diagnostics.h"
#include "engine/GameObject.h"
#include "engine/World.h"

namespace engine {

Component::~Component() = default;

Transform& Component::GetTransform() const { return m_gameObject->GetTransform(); }
const std::string& Component::Name() const { return m_gameObject->Name(); }

void Component::Reconcile() {
  GameObject& go = *m_gameObject;
  World& world = go.GetWorld();
  World::BusyScope busy(world);  // a hook that destroys this component must not free it under us
  auto live = [&] { return go.m_activeInHierarchy && !m_destroying; };
  if (live() && !m_awoken) {
    // Set before the call, so that a nested Reconcile from inside Awake does not run it again.
    m_awoken = true;
    Awake();
  }
  // Flags are read afresh because Awake may have deactivated the object or disabled this
  // component.
  bool want = live() && m_enabled && m_awoken;
  if (want && !m_on) {
    m_on = true;
    if (!m_started && !m_startQueued) world.QueueStart(*this);
    OnEnable();
  } else if (!want && m_on) {
    m_on = false;
    OnDisable();
  }
  // Disabling the component alone leaves its routines running.
  if (!live() && m_routineCount > 0) world.Routines().StopAll(this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
  if (!m_gameObject->ActiveInHierarchy() || m_destroying) {
    Warn("routine not started on '{}': the object is inactive", m_gameObject->Name());
    return {};
  }
  World& world = m_gameObject->GetWorld();
  World::BusyScope busy(world);  // the routine's first run may destroy its owner
  return world.Routines().Start(std::move(routine), this);
}

void Component::StopRoutine(RoutineHandle handle) { m_gameObject->GetWorld().Routines().Stop(handle); }

void Component::StopAllRoutines() {
  if (m_routineCount > 0) m_gameObject->GetWorld().Routines().StopAll(this);
}

void Behaviour::SetEnabled(bool enabled) {
  if (m_enabled == enabled) return;
  m_enabled = enabled;
  Reconcile();
}

}  // namespace engine
