#pragma once
// The game's state dump: one JSON object describing the running game, written by `dump FILE`
// and --dump-state, and read by the script steps `until` and `expect`. Its core fields are made
// here; the layers' own sections come from the engine's section registry (engine/StateDump.h).
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Result.h"

namespace engine {
class World;
}
namespace platform {
class Preferences;
}

namespace app {

// frame, time, unscaledTime, timeScale, activeScene, scenes, objects, prefs, and every section
// registered with the engine's state-section registry.
nlohmann::json CollectState(const engine::World& world, const platform::Preferences& prefs);

// Writes a dump atomically, pretty-printed.
platform::Status WriteStateDump(const std::string& file, const nlohmann::json& state);

}  // namespace app
