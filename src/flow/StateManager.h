#pragma once
// StateManager: remembers whether the garage has been opened in this run. False from start-up
// until the garage first opens, then true until the application ends. One live copy; a second
// destroys its own object when it wakes.
#include "engine/Component.h"
#include "engine/Ref.h"

namespace flow {

class StateManager : public engine::Behaviour {
 public:
  static StateManager* Instance() { return s_instance.Get(); }

  // The property the garage reads and writes.
  bool SetStartup() const { return m_isStatup; }
  void SetStartup(bool value) { m_isStatup = value; }

  void Awake() override;
  void OnDestroy() override;

 private:
  static inline engine::Ref<StateManager> s_instance;
  bool m_isStatup = false;
};

}  // namespace flow
