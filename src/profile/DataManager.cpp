/*
 * Keeps one live profile holder: the first instance to wake registers itself, and a later one
 * destroys its own object.
 */
#include "profile/DataManager.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "platform/App.h"
#include "platform/Log.h"

namespace profile {

void DataManager::Awake() {
  if (DataManager* existing = Instance(); existing && existing != this) {
    GetGameObject().GetWorld().Destroy(GetGameObject());
    return;
  }
  s_instance = this;
}

void DataManager::Start() {
  if (Instance() != this) return;
  if (startAdvertising) startAdvertising();
}

void DataManager::OnDestroy() {
  // A duplicate being destroyed must not clear the reference to the live instance.
  if (Instance() == this) s_instance.Reset();
}

engine::Routine DataManager::IAddNewVersioningData() {
  if (AddNewVersioningData(platform::App::Version())) platform::LogInfo("ADDED NEW VERSIONING DATA!");
  co_await engine::WaitSeconds{0};
}

}  // namespace profile
