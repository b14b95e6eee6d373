#pragma once
// DataManager: the one live holder of the player profile, on a persistent object of the start-up
// scene. Its operations (ProfileRules) are the only way the rest of the game changes coins,
// points, fuel and ownership. A second copy destroys its own object when it wakes.
#include <functional>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "profile/ProfileRules.h"

namespace profile {

class DataManager : public engine::Behaviour, public ProfileRules {
 public:
  // The live instance, or null.
  static DataManager* Instance() { return s_instance.Get(); }

  // Run on the manager's first frame: switches advertising on. Set by whoever builds the
  // start-up scene, once the advertising manager exists.
  std::function<void()> startAdvertising;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Upgrade of a profile from an earlier release, then one frame's wait.
  engine::Routine IAddNewVersioningData();

 private:
  static inline engine::Ref<DataManager> s_instance;
};

}  // namespace profile
