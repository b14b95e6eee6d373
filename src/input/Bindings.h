#pragma once
// The table that maps keyboard keys and gamepad controls to the game's named virtual buttons
// and axes. The game's table is assets/input/bindings.json, compiled into the binary; a player
// may point the game at a file of their own. Key names are the window backend's
// layout-independent names ("W", "Space", "Left"); gamepad names are platform::Events.h's.
#include <map>
#include <string>
#include <vector>

namespace input {

struct ButtonBinding {
  std::vector<std::string> keys;
  std::vector<std::string> gamepadButtons;
};

struct AxisBinding {
  std::vector<std::string> positiveKeys, negativeKeys;
  std::vector<std::string> positiveGamepadButtons, negativeGamepadButtons;
  std::string gamepadAxis;  // "LeftX", "RT" ... empty for none
  bool invert = false;      // turns the gamepad axis round (keys keep their sides)
  float deadZone = 0.15f;   // fraction of the stick's travel ignored around the centre
  float scale = 1.f;
  float sensitivity = 0.f;  // units per second the key value moves towards a pressed key; 0 = at once
  float gravity = 0.f;      // units per second it falls back when the keys are released; 0 = at once
};

struct Bindings {
  std::map<std::string, ButtonBinding, std::less<>> buttons;
  std::map<std::string, AxisBinding, std::less<>> axes;

  // Parses the JSON table; false with "where: what" in error (source names the file).
  static bool Parse(const std::string& json, const std::string& source, Bindings& out, std::string& error);
  // The game's own table (assets/input/bindings.json as built into the binary).
  static const Bindings& Defaults();
};

}  // namespace input
