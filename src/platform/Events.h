#pragma once
// Input events as the platform delivers them to the layers above (input kit, GUI, app).
// The window backend (SDL2 on desktop) translates its native events into these; an Android or
// browser backend does the same, so nothing above platform/ sees SDL.
#include <cstdint>
#include <string>
#include <variant>

namespace platform {

// A finger on the screen. The mouse acts as finger kMouseFingerId while its left button is held.
// Positions are in window pixels, origin top-left.
struct TouchEvent {
  enum class Phase { Began, Moved, Ended, Cancelled };
  Phase phase = Phase::Began;
  std::int64_t fingerId = 0;
  float x = 0.f;  // window pixels
  float y = 0.f;  // window pixels
};
inline constexpr std::int64_t kMouseFingerId = -1;

// Mouse wheel; the input kit turns it into a pinch on desktop.
struct WheelEvent {
  float dy = 0.f;  // notches, positive away from the user
  float x = 0.f;   // pointer position, window pixels
  float y = 0.f;
};

// A key by its layout-independent name as the binding tables use it ("W", "Space", "Left", "F11").
struct KeyEvent {
  std::string key;
  bool down = true;
  bool repeat = false;
};

// UTF-8 text typed or committed by an IME; composition is the IME's pending text.
struct TextEvent {
  std::string text;
  bool composition = false;
};

// Gamepad buttons ("A", "B", "X", "Y", "LB", "RB", "Back", "Start", "DpadUp" ...) and
// axes ("LeftX", "LeftY", "RightX", "RightY", "LT", "RT"), values -1..1 (triggers 0..1).
struct GamepadButtonEvent {
  int pad = 0;
  std::string button;
  bool down = true;
};
struct GamepadAxisEvent {
  int pad = 0;
  std::string axis;
  float value = 0.f;
};
struct GamepadConnectionEvent {
  int pad = 0;
  bool connected = true;
  std::string name;
};

// Window state: focus and minimise pause the game; resize changes the canvas.
struct WindowEvent {
  enum class Kind { Resized, FocusLost, FocusGained, Minimized, Restored, Quit };
  Kind kind = Kind::Resized;
  int width = 0;  // drawable pixels, for Resized
  int height = 0;
};

// A file dropped on the window (the gallery picker on desktop).
struct DropEvent {
  std::string path;
};

// The device's sideways tilt from its motion sensor (phones, the browser's motion events), as the
// tilt steering reads it: the share of gravity along the screen's horizontal, positive with the
// right edge down.
struct TiltEvent {
  float x = 0.f;  // g, -1..1
};

using Event = std::variant<TouchEvent, WheelEvent, KeyEvent, TextEvent, GamepadButtonEvent, GamepadAxisEvent,
                           GamepadConnectionEvent, WindowEvent, DropEvent, TiltEvent>;

}  // namespace platform
