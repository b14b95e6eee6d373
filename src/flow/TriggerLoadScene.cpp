/*
 * Reacts to the player's car entering the trigger: traffic goes first, then the sky changes, then
 * the environment swap is requested.
 */
#include "flow/TriggerLoadScene.h"

#include "engine/GameObject.h"
#include "engine/physics/Collider.h"
#include "flow/IDriveManager.h"
#include "flow/IEnvironmentSky.h"
#include "flow/SceneManagement.h"
#include "platform/Log.h"
#include "vehicle/PlayerTag.h"

namespace flow {

void TriggerLoadScene::OnTriggerEnter(engine::Collider& other) {
  if (m_isLoading || !other.GetGameObject().CompareTag(vehicle::kPlayerTag)) return;
  // Set before the calls and not cleared here, so a second collider of the car or a later pass
  // cannot request another swap.
  m_isLoading = true;
  if (IDriveManager* drive = IDriveManager::Instance()) drive->DestroyTrafficManager();
  if (IEnvironmentSky* sky = IEnvironmentSky::Instance()) sky->ChangeSkybox(loadIndex);
  if (SceneManagement* scenes = SceneManagement::Instance()) {
    scenes->StartLoadingLevel("", LoadMode::ENVIUNVI, loadIndex, unloadIndex);
  } else {
    platform::LogError("road trigger '{}': no SceneManagement to swap environments", Name());
  }
}

}  // namespace flow
