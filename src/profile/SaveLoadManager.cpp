/*
 * Runs the save files through the engine's routines: Awake claims the single instance and starts
 * the start-up load, which hands a loaded profile to DataManager or saves the current one when no
 * file exists. Afterwards ILoadGame opens the main menu if the start-up scene is still active and
 * no load is under way. DataManager has to exist before the loader runs, or the profile stays
 * unloaded.
 */
#include "profile/SaveLoadManager.h"

#include "engine/GameObject.h"
#include "engine/World.h"
#include "platform/App.h"
#include "platform/Log.h"
#include "profile/DataManager.h"
#include "profile/SceneNames.h"

namespace profile {

void SaveLoadManager::Awake() {
  if (SaveLoadManager* existing = Instance(); existing && existing != this) {
    GetGameObject().GetWorld().Destroy(GetGameObject());
    return;
  }
  s_instance = this;
  StartRoutine(ILoadGame());
}

void SaveLoadManager::OnDestroy() {
  // A duplicate destroyed by Awake must not clear the reference to the surviving manager.
  if (Instance() == this) s_instance.Reset();
}

engine::Routine SaveLoadManager::ISaveGame(bool isQuit) {
  if (DataManager* data = DataManager::Instance()) {
    if (WriteProfile(data->GetDataFromCurrentGame())) ++m_savesWritten;
  } else {
    platform::LogError("profile: nothing saved, there is no DataManager");
  }
  co_await engine::WaitSeconds{1.f};
  if (isQuit) platform::App::Quit();
}

engine::Routine SaveLoadManager::ILoadGame() {
  CheckedExistSavedFile();
  DataManager* data = DataManager::Instance();
  if (!data) {
    platform::LogError("profile: no DataManager when the save loader started; the profile is not loaded");
  } else {
    switch (Decide()) {
      case StartAction::NewGame: StartRoutine(ISaveGame(false)); break;
      case StartAction::LoadCurrent:
        if (auto loaded = LoadProfile(newSaveGameName)) {
          data->SetDataToCurrentGame(std::move(*loaded));
          platform::LogInfo("LOAD!");
        }
        break;
      case StartAction::UpgradePrevious:
        if (auto loaded = LoadProfile(oldSaveGameName)) {
          data->SetDataToCurrentGame(std::move(*loaded));
          co_await data->IAddNewVersioningData();
          // Awaited, unlike the save for a new game, so the write and its one-second wait are over
          // before the log line and the menu fallback.
          co_await ISaveGame(false);
          platform::LogInfo("UPDATE!");
        }
        break;
    }
  }
  co_await engine::WaitSeconds{0};
  // Fallback: the start-up scene normally opens the main menu itself, behind its loading screen.
  engine::World& world = GetGameObject().GetWorld();
  const engine::Scene* active = world.ActiveScene();
  // A load already under way (SceneManagement opening the menu) must not be doubled.
  if (active && active->Name() == kInitializeMenuScene && !world.IsLoading() && world.HasSceneBuilder(kMainMenuScene))
    world.LoadSceneAsync(kMainMenuScene);
}

}  // namespace profile
