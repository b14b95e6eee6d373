#pragma once
// What the app needs from the profile layer at start-up and for the state dump.
#include <nlohmann/json.hpp>

namespace engine {
class World;
}

namespace profile {

class DataManager;
class SaveLoadManager;

struct ProfileManagers {
  DataManager* data = nullptr;
  SaveLoadManager* saveLoad = nullptr;
};

// Creates the persistent "DataManager" and then the "SaveLoadManager" object, in that order, so
// the save loader finds the profile holder when it starts loading. Call from the first scene's
// builder; the objects survive scene changes.
ProfileManagers CreateProfileManagers(engine::World& world);

// The state dump's "profile" section: the current profile in the shape of `patroli save dump`,
// or null before DataManager exists.
nlohmann::json ProfileStateSection();

}  // namespace profile
