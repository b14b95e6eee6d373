#pragma once
// TriggerLoadScene: a road trigger in an environment scene that swaps environments when the
// player's car drives through it: environment `loadIndex` is added and `unloadIndex` (if above
// 0) removed, behind the loading screen. Before the swap it has the drive's manager remove the
// traffic (IDriveManager) and tells the sky which environment comes (IEnvironmentSky). Fires once
// in its lifetime.

#include "engine/Component.h"

namespace flow {

class TriggerLoadScene : public engine::Behaviour {
 public:
  int loadIndex = 0;    // environment to load
  int unloadIndex = 0;  // environment to unload; 0 or less for none

  void OnTriggerEnter(engine::Collider& other) override;
  bool HasFired() const { return m_isLoading; }

 private:
  bool m_isLoading = false;
};

}  // namespace flow
