#pragma once
// Component: behaviour attached to a GameObject. Override the hooks you need:
//   Awake()      once, when the object is first active in a loaded scene (also if disabled)
//   OnEnable()   each time it becomes active and enabled;  OnDisable() the reverse
//   Start()      once, before its first FixedUpdate/Update
//   FixedUpdate() every fixed step (after physics and trigger delivery), Update(), LateUpdate()
//   OnDestroy()  once, when destroyed (only if Awake ran)
//   OnTriggerEnter/Stay/Exit(Collider&)  delivered by the physics wrapper
// Hooks of one phase run in component creation order. Behaviour adds Enabled()/SetEnabled().
// Routines: StartRoutine(IThing()) -> RoutineHandle; StopRoutine(h); StopAllRoutines().
#include <cstdint>
#include <string>

#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;  // defined by the physics wrapper
class World;

class Component : public Object {
 public:
  ~Component() override;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnTriggerStay(Collider& /*other*/) {}
  virtual void OnTriggerExit(Collider& /*other*/) {}

  GameObject& GetGameObject() const { return *m_gameObject; }
  Transform& GetTransform() const;
  const std::string& Name() const;  // the object's name

  // True between OnEnable and OnDisable: the object is active in a loaded scene and, for a
  // Behaviour, the component is enabled.
  bool IsActiveAndEnabled() const { return m_on; }
  bool IsPendingDestroy() const { return m_destroying || m_destroyQueued; }

  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

 protected:
  Component() = default;

 private:
  friend class GameObject;
  friend class World;
  friend class Behaviour;
  friend class RoutineScheduler;

  // Brings the hook state in line with the object's and the component's flags: Awake, OnEnable
  // and OnDisable each fire once per transition, however hooks re-enter.
  void Reconcile();

  GameObject* m_gameObject = nullptr;
  uint32_t m_worldIndex = 0;    // position in the World's update list
  uint32_t m_routineCount = 0;  // live routines owned
  bool m_enabled = true;
  bool m_awoken = false;
  bool m_on = false;
  bool m_started = false;
  bool m_startQueued = false;
  bool m_destroying = false;
  bool m_destroyQueued = false;
};

class Behaviour : public Component {
 public:
  bool Enabled() const { return m_enabled; }
  void SetEnabled(bool enabled);
};

}  // namespace engine
