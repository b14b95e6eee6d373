#pragma once
// IDriveManager: the drive scene's manager as the flow components see it. The road trigger
// removes the traffic before an environment swap and the sound manager switches the player car's
// sounds with the starter. drive::GameManager implements it and registers itself while it lives;
// outside a drive these calls are skipped.
#include "engine/Seam.h"

namespace flow {

class IDriveManager : public engine::Seam<IDriveManager> {
 public:
  // Removes the traffic cars and their spawner (and the escort objects).
  virtual void DestroyTrafficManager() = 0;
  // Switches the engine flag and every sound of the player car on or off.
  virtual void DisableCarPlayerAudio(bool isOn) = 0;

 protected:
  ~IDriveManager() = default;
};

}  // namespace flow
