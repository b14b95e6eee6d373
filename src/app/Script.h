#pragma once
// Automation scripts (--script FILE): one step per line, '#' starts a comment. The whole file
// is parsed before the run, so a bad line fails at once instead of halfway through.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Result.h"

namespace app {

enum class CompareOp { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual, Contains };

struct ScriptStep {
  enum class Kind {
    Wait,
    Frames,
    Down,
    Up,
    Press,
    Hold,
    Axis,
    Tap,
    Pref,
    Screenshot,
    Dump,
    Until,
    Expect,
    Teleport,
    Sky,
    Autopilot,
    Quit
  };
  Kind kind = Kind::Quit;
  int line = 0;
  std::string name;      // control, object, preference key, file or JSON pointer
  double seconds = 0.0;  // wait, hold, until's timeout
  std::int64_t frames = 0;
  float axisValue = 0.f;
  int prefValue = 0;
  CompareOp op = CompareOp::Equal;
  nlohmann::json value;                 // compared value of until and expect
  float position[3] = {0.f, 0.f, 0.f};  // teleport: world position, m
  bool hasHeading = false;              // teleport: a heading was given
  float heading = 0.f;                  // teleport: degrees clockwise from +Z seen from above
  bool rain = false;                    // sky: rain starts now too (the time of day is in seconds)
  bool on = false;                      // autopilot: switched on (else off)
  bool pay = false;                     // autopilot: also pays at toll and gas panels
};

struct Script {
  std::string file;
  std::vector<ScriptStep> steps;
};

std::string_view StepKeyword(ScriptStep::Kind kind);
std::string_view CompareOpText(CompareOp op);

// Parses a script; an error reads "script FILE:LINE: what is wrong".
platform::Result<Script> ParseScript(std::string_view text, const std::string& file);
platform::Result<Script> LoadScript(const std::string& file);

// The outcome of comparing a value of the state dump (null pointer: nothing there) with the
// step's value; `why` explains a false result when the comparison itself makes no sense.
bool Compare(const nlohmann::json* actual, CompareOp op, const nlohmann::json& expected, std::string* why = nullptr);

}  // namespace app
