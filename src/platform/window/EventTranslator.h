#pragma once
// Turns SDL events into platform::Event values. Kept apart from the window so tests can feed it
// hand-made SDL events without a display. Owns the gamepads it opens on hot-plug.
#include <SDL.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Events.h"

namespace platform {

// The layout-independent name of a key as the binding tables use it: "A".."Z", "0".."9",
// "F1".."F12", "Space", "Enter", "Escape", "Backspace", "Tab", "Left", "Right", "Up", "Down",
// "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt", "RightAlt", "Home", "End",
// "PageUp", "PageDown", "Insert", "Delete", "Minus", "Equals", "Comma", "Period", "Slash",
// "Semicolon", "Apostrophe", "LeftBracket", "RightBracket", "Backslash", "Grave", "Keypad0".."Keypad9",
// "KeypadEnter", "KeypadPlus", "KeypadMinus". Other keys get SDL's scancode name.
std::string KeyName(SDL_Scancode scancode);
std::string GamepadButtonName(SDL_GameControllerButton button);
std::string GamepadAxisName(SDL_GameControllerAxis axis);

class EventTranslator {
 public:
  EventTranslator() = default;
  ~EventTranslator();
  EventTranslator(const EventTranslator&) = delete;
  EventTranslator& operator=(const EventTranslator&) = delete;

  // Scale from window units to drawable pixels and the drawable size, updated on resize.
  void SetScale(float sx, float sy) {
    m_scaleX = sx;
    m_scaleY = sy;
  }
  void SetDrawableSize(int width, int height) {
    m_drawableWidth = width;
    m_drawableHeight = height;
  }

  void Translate(const SDL_Event& e, std::vector<Event>& out);

  // Fingers still down (the mouse included), ended as Cancelled when focus is lost.
  std::size_t HeldFingers() const { return m_fingers.size() + (m_mouseDown ? 1 : 0); }

 private:
  void CancelTouches(std::vector<Event>& out);

  float m_scaleX = 1.f, m_scaleY = 1.f;
  int m_drawableWidth = 0, m_drawableHeight = 0;
  bool m_mouseDown = false;
  float m_mouseX = 0.f, m_mouseY = 0.f;
  std::map<std::int64_t, std::pair<float, float>> m_fingers;
  std::map<SDL_JoystickID, SDL_GameController*> m_pads;
};

}  // namespace platform
