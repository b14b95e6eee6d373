#include "app/GameStateDump.h"

#include "engine/StateDump.h"
#include "engine/World.h"
#include "platform/FileSystem.h"
#include "platform/Preferences.h"

namespace app {

nlohmann::json CollectState(const engine::World& world, const platform::Preferences& prefs) {
  const engine::Clock& clock = world.GetClock();
  // Sections of the layers first; the core fields below are the app's and win over a section
  // that happens to share a name.
  nlohmann::json state = engine::StateDump::Collect();
  if (!state.is_object()) state = nlohmann::json::object();
  state["frame"] = clock.frameCount;
  state["time"] = clock.time;
  state["unscaledTime"] = clock.unscaledTime;
  state["timeScale"] = clock.timeScale;
  const engine::Scene* active = world.ActiveScene();
  state["activeScene"] = active ? nlohmann::json(active->Name()) : nlohmann::json(nullptr);
  state["scenes"] = world.LoadedSceneNames();
  state["objects"] = world.ObjectCount();
  nlohmann::json prefValues = nlohmann::json::object();
  for (const auto& [key, value] : prefs.Entries()) prefValues[key] = value;
  state["prefs"] = std::move(prefValues);
  return state;
}

platform::Status WriteStateDump(const std::string& file, const nlohmann::json& state) {
  // Replace invalid UTF-8 (a preference key typed by hand, say) rather than fail the dump.
  return platform::WriteFileAtomic(file, state.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace app
