#pragma once
// Script steps that layers above the engine carry out: named controls (the input kit), taps on
// UI buttons (the GUI) and screenshots (the window). The app's start-up wiring fills the slots
// when those layers exist; a step whose slot is empty fails the script instead of passing.
#include <functional>
#include <string>

#include "platform/Result.h"

namespace app {

struct ScriptHooks {
  std::function<platform::Status(const std::string& control, bool down)> button;
  std::function<platform::Status(const std::string& axis, float value)> axis;
  std::function<platform::Status(const std::string& objectName)> tap;
  // Asks for a screenshot of the next presented frame; the result is collected a frame later.
  std::function<platform::Status(const std::string& file)> screenshot;
  std::function<platform::Status()> screenshotResult;
};

// The table the running game uses.
ScriptHooks& Hooks();

}  // namespace app
