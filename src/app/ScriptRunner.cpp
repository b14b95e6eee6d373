/*
 * Plays a parsed script against the running game, one Tick per frame. Tick works through the steps
 * in order, and RunStep reports whether the current one is done: instant steps chain within a
 * tick, while waiting steps return false and are called again on the next one with their start
 * time and frame kept. Work outside the runner goes through the hooks and the functions in the
 * context. Fail records the message and moves the state off Running, which ends the script for
 * good.
 */
#include "app/ScriptRunner.h"

#include <fmt/core.h>

namespace app {
namespace {

using Kind = ScriptStep::Kind;
using json = nlohmann::json;

// Time steps add up in floating point; a wait of 1 s over 60 steps of 1/60 s must end on the
// 60th step, not the 61st.
constexpr double kTimeSlack = 1e-6;  // seconds

// One line of JSON for a message; bytes that are not UTF-8 are replaced rather than thrown on.
std::string Shorten(const json& value) {
  constexpr std::size_t kMax = 200;
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() > kMax) text = text.substr(0, kMax) + "...";
  return text;
}

// "expect /frame == 120" as the step reads, with the value as it was understood.
std::string Condition(const ScriptStep& step) {
  return fmt::format("{} {} {} {}", StepKeyword(step.kind), step.name, CompareOpText(step.op), Shorten(step.value));
}

// The result points into state, so it is valid only as long as that object lives; null means
// nothing is there.
const json* Lookup(const json& state, const std::string& pointer) {
  json::json_pointer ptr(pointer);
  return state.contains(ptr) ? &state.at(ptr) : nullptr;
}

}  // namespace

ScriptRunner::ScriptRunner(Script script, Context context)
    : m_script(std::move(script)), m_context(std::move(context)) {}

ScriptRunner::State ScriptRunner::Tick(double unscaledTime, std::int64_t frame) {
  while (m_state == State::Running) {
    // Running out of steps ends the script just as quit does.
    if (m_next >= m_script.steps.size()) {
      m_state = State::Finished;
      break;
    }
    const ScriptStep& step = m_script.steps[m_next];
    if (step.kind == Kind::Quit) {
      m_state = State::Finished;
      break;
    }
    if (!RunStep(step, unscaledTime, frame)) break;
    if (m_state != State::Running) break;
    ++m_next;
    // Makes the next RunStep call record a fresh start, possibly still in this tick.
    m_stepStarted = false;
  }
  return m_state;
}

// Returns false so that a step can fail with a single return, which also stops Tick's loop.
bool ScriptRunner::Fail(const ScriptStep& step, const std::string& why) {
  m_state = State::Failed;
  m_failure = fmt::format("script {}:{}: {}", m_script.file, step.line, why);
  return false;
}

// available is worked out by the caller before call runs, so an empty std::function is reported as
// a failure and not invoked.
bool ScriptRunner::CallHook(const ScriptStep& step, const std::function<platform::Status()>& call, bool available) {
  if (!available) return Fail(step, fmt::format("{} not available in this build", StepKeyword(step.kind)));
  if (auto status = call(); !status) {
    if (step.name.empty()) return Fail(step, fmt::format("{}: {}", StepKeyword(step.kind), status.Message()));
    return Fail(step, fmt::format("{} {}: {}", StepKeyword(step.kind), step.name, status.Message()));
  }
  return true;
}

std::string ScriptRunner::Describe(const json& state, const ScriptStep& step) const {
  const json* actual = Lookup(state, step.name);
  std::string why;
  Compare(actual, step.op, step.value, &why);
  std::string text =
      actual ? fmt::format("actual {}", Shorten(*actual)) : fmt::format("actual: nothing at {}", step.name);
  if (actual && !why.empty()) text += fmt::format(" ({})", why);
  return text;
}

bool ScriptRunner::RunStep(const ScriptStep& step, double unscaledTime, std::int64_t frame) {
  // Stands in when the context has no table: its hooks are empty, so button, tap and similar steps
  // fail as unavailable instead of following a null pointer.
  const ScriptHooks empty;
  const ScriptHooks& hooks = m_context.hooks ? *m_context.hooks : empty;
  bool first = !m_stepStarted;
  if (first) {
    m_stepStarted = true;
    m_stepStartTime = unscaledTime;
    m_stepStartFrame = frame;
  }
  double elapsed = unscaledTime - m_stepStartTime + kTimeSlack;
  auto button = [&](bool down) {
    return CallHook(
        step, [&] { return hooks.button(step.name, down); }, static_cast<bool>(hooks.button));
  };

  switch (step.kind) {
    case Kind::Wait: return elapsed >= step.seconds;
    // A step begun on frame 10 with frames 3 is done on frame 13; frames 0 is done at once.
    case Kind::Frames: return frame - m_stepStartFrame >= step.frames;
    case Kind::Down: return button(true);
    case Kind::Up: return button(false);
    case Kind::Press:
      if (first) {
        // The result can be ignored: a failed call has already set the state to Failed, and false
        // ends the tick either way.
        button(true);
        return false;  // released on the next frame
      }
      return button(false);
    case Kind::Hold:
      if (first) {
        if (!button(true)) return false;
      }
      // hold NAME 0 presses and releases within one call, since the slack already puts elapsed
      // above 0.
      if (elapsed < step.seconds) return false;
      return button(false);
    case Kind::Axis:
      return CallHook(
          step, [&] { return hooks.axis(step.name, step.axisValue); }, static_cast<bool>(hooks.axis));
    case Kind::Tap:
      return CallHook(
          step, [&] { return hooks.tap(step.name); }, static_cast<bool>(hooks.tap));
    case Kind::Screenshot:
      if (first) {
        CallHook(
            step, [&] { return hooks.screenshot(step.name); }, static_cast<bool>(hooks.screenshot));
        return false;  // taken when the frame is presented
      }
      // Without a result hook the outcome cannot be asked for, and the request alone counts as
      // success.
      if (!hooks.screenshotResult) return true;
      return CallHook(
          step, [&] { return hooks.screenshotResult(); }, true);
    case Kind::Teleport: {
      std::optional<float> heading;
      if (step.hasHeading) heading = step.heading;
      return CallHook(
          step, [&] { return hooks.teleport(step.position[0], step.position[1], step.position[2], heading); },
          static_cast<bool>(hooks.teleport));
    }
    case Kind::Sky:
      return CallHook(
          step, [&] { return hooks.sky(static_cast<float>(step.seconds), step.rain); }, static_cast<bool>(hooks.sky));
    case Kind::Autopilot:
      return CallHook(
          step, [&] { return hooks.autopilot(step.on, step.pay); }, static_cast<bool>(hooks.autopilot));
    case Kind::Pref: m_context.setPref(step.name, step.prefValue); return true;
    case Kind::Dump:
      if (auto status = m_context.writeDump(step.name); !status)
        return Fail(step, fmt::format("dump: {}", status.Message()));
      return true;
    case Kind::Expect: {
      json state = m_context.collectState();
      if (Compare(Lookup(state, step.name), step.op, step.value)) return true;
      return Fail(step, fmt::format("{} failed: {}", Condition(step), Describe(state, step)));
    }
    case Kind::Until: {
      json state = m_context.collectState();
      // Tested before the timeout, so a value that arrives on the last tick still passes, and a
      // timeout of 0 gives exactly one test.
      if (Compare(Lookup(state, step.name), step.op, step.value)) return true;
      if (elapsed >= step.seconds) {
        return Fail(step,
                    fmt::format("{} timed out after {} s: {}", Condition(step), step.seconds, Describe(state, step)));
      }
      return false;
    }
    case Kind::Quit: return true;
  }
  return true;
}

}  // namespace app
