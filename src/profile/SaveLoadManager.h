#pragma once
// SaveLoadManager: reads the profile when the game starts (upgrading one left by the previous
// release, or saving the default profile on a first start) and writes it whenever a part of the
// game starts ISaveGame. Sits on a persistent object of the start-up scene, after DataManager.
// A second copy destroys its own object when it wakes.

#include "engine/Component.h"
#include "engine/Ref.h"
#include "profile/SaveGameFiles.h"

namespace profile {

class SaveLoadManager : public engine::Behaviour, public SaveGameFiles {
 public:
  static SaveLoadManager* Instance() { return s_instance.Get(); }

  void Awake() override;
  void OnDestroy() override;

  // Writes DataManager's current profile, waits one second of game time, then ends the
  // application when isQuit. Callers start it on their own object and do not wait for it.
  engine::Routine ISaveGame(bool isQuit);
  // The start-up load; started by the manager itself when it wakes.
  engine::Routine ILoadGame();

  int SavesWritten() const { return m_savesWritten; }

 private:
  static inline engine::Ref<SaveLoadManager> s_instance;
  int m_savesWritten = 0;
};

}  // namespace profile
