#pragma once
// Script steps that layers above the engine carry out: named controls (the input kit), taps on
// UI buttons (the GUI), screenshots (the window), moving the player's car (physics), the sky
// clock (world) and the autopilot (escort). One table per run, owned by the game's systems
// (app/Game.cpp): app::Layers fills the control, tap, teleport, sky and autopilot steps,
// ConnectScript the screenshot steps, and the script runner calls them. A step whose entry is empty fails the script
// instead of passing.
#include <functional>
#include <optional>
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
  // Puts the object tagged "Player" at a world position (m), at rest, facing the heading
  // (degrees clockwise from +Z) or, without one, the way it faced.
  std::function<platform::Status(float x, float y, float z, std::optional<float> headingDegrees)> teleport;
  // Sets the drive's sky clock to a time of day (seconds since midnight) and shows its phase at
  // once; with rain, the rain starts on the next clock step.
  std::function<platform::Status(float timeOfDay, bool rain)> sky;
  // Switches the autopilot of the player's car on (with pay: it also pays at toll and gas
  // panels) or off.
  std::function<platform::Status(bool on, bool pay)> autopilot;
};

}  // namespace app
