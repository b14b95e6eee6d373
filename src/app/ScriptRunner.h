#pragma once
// Plays a parsed script inside the main loop: at the start of every frame it runs the steps
// that are due and stops at the first one that has to wait (wait, frames, press, hold, until).
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/Script.h"
#include "app/ScriptHooks.h"
#include "platform/Result.h"

namespace app {

class ScriptRunner {
 public:
  // What the runner needs from the game.
  struct Context {
    std::function<nlohmann::json()> collectState;  // a fresh state dump
    std::function<platform::Status(const std::string& file)> writeDump;
    std::function<void(const std::string& key, int value)> setPref;
    const ScriptHooks* hooks = nullptr;
  };

  enum class State { Running, Finished, Failed };

  ScriptRunner(Script script, Context context);

  // Runs the steps due now. `unscaledTime` is in seconds, `frame` counts frames.
  State Tick(double unscaledTime, std::int64_t frame);

  State GetState() const { return m_state; }
  // "script FILE:LINE: ..." once the state is Failed.
  const std::string& Failure() const { return m_failure; }

 private:
  // One step: true when it is done, false when it has to wait for a later frame.
  bool RunStep(const ScriptStep& step, double unscaledTime, std::int64_t frame);
  bool Fail(const ScriptStep& step, const std::string& why);
  bool CallHook(const ScriptStep& step, const std::function<platform::Status()>& call, bool available);
  std::string Describe(const nlohmann::json& state, const ScriptStep& step) const;

  Script m_script;
  Context m_context;
  std::size_t m_next = 0;
  State m_state = State::Running;
  std::string m_failure;

  // Progress of the step that is waiting.
  bool m_stepStarted = false;
  double m_stepStartTime = 0.0;  // seconds, unscaled
  std::int64_t m_stepStartFrame = 0;
};

}  // namespace app
