/*
 * Puts the two persistent profile objects into the engine world and, for the state dump, turns the
 * profile held by the DataManager instance into JSON.
 */
#include "profile/ProfileManagers.h"

#include "engine/World.h"
#include "profile/DataManager.h"
#include "profile/ProfileJson.h"
#include "profile/SaveLoadManager.h"

namespace profile {

ProfileManagers CreateProfileManagers(engine::World& world) {
  ProfileManagers managers;
  engine::GameObject& dataObject = world.CreateObject("DataManager");
  world.DontDestroyOnLoad(dataObject);
  managers.data = &dataObject.AddComponent<DataManager>();
  engine::GameObject& saveObject = world.CreateObject("SaveLoadManager");
  world.DontDestroyOnLoad(saveObject);
  managers.saveLoad = &saveObject.AddComponent<SaveLoadManager>();
  return managers;
}

nlohmann::json ProfileStateSection() {
  const DataManager* data = DataManager::Instance();
  // nullptr converts to a JSON null, not to an empty object.
  if (!data) return nullptr;
  return PlayerDataToJson(data->GetDataFromCurrentGame());
}

}  // namespace profile
