/*
 * Claims the single instance on waking and releases it on destruction, unless the object being
 * destroyed is a duplicate.
 */
#include "flow/StateManager.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace flow {

void StateManager::Awake() {
  if (StateManager* existing = Instance(); existing && existing != this) {
    GetGameObject().GetWorld().Destroy(GetGameObject());
    return;
  }
  s_instance = this;
}

void StateManager::OnDestroy() {
  if (Instance() == this) s_instance.Reset();
}

}  // namespace flow
