#pragma once
// TriggerLoadScene: a road trigger in an environment scene that swaps environments when the
// player's car drives through it: environment `loadIndex` is added and `unloadIndex` (if above
// 0) removed, behind the loading screen. Fires once in its lifetime.
#include <functional>

#include "engine/Component.h"

namespace flow {

class TriggerLoadScene : public engine::Behaviour {
 public:
  int loadIndex = 0;    // environment to load
  int unloadIndex = 0;  // environment to unload; 0 or less for none

  // The drive scene's managers hook in here until they exist as classes of their own: removing
  // the traffic and escort objects before the swap, and telling the sky which environment comes.
  static inline std::function<void()> destroyTrafficManager;
  static inline std::function<void(int loadIndex)> changeSkybox;

  void OnTriggerEnter(engine::Collider& other) override;
  bool HasFired() const { return m_isLoading; }

 private:
  bool m_isLoading = false;
};

}  // namespace flow
