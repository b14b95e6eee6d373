/*
 * Turns SDL's events into the platform's own, appending zero or more to the caller's list for each
 * one. The left mouse button and real fingers both come out as TouchEvents, the mouse under
 * kMouseFingerId, so a receiver handles one kind of pointer. Between calls the translator
 * remembers the held button, the fingers down and the open controllers, and uses them to keep a
 * release or removal from being reported without its start. Losing focus or going to the
 * background cancels the touches first, then reports the window change.
 */
#include "platform/window/EventTranslator.h"

#include <algorithm>
#include <array>
#include <utility>

namespace platform {

// Names come from scancodes, which stand for a key's physical place, so they stay the same under
// another keyboard layout.
std::string KeyName(SDL_Scancode sc) {
  // SDL numbers the letters in sequence, so the offset from A gives the character: D is 3 past A,
  // and 'A' + 3 is "D".
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return std::string(1, static_cast<char>('A' + (sc - SDL_SCANCODE_A)));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return std::string(1, static_cast<char>('1' + (sc - SDL_SCANCODE_1)));
  // SDL places 0 after 9, in the main row and on the keypad alike, so the 1 to 9 ranges cannot
  // cover it.
  if (sc == SDL_SCANCODE_0) return "0";
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return "F" + std::to_string(1 + (sc - SDL_SCANCODE_F1));
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
    return "Keypad" + std::to_string(1 + (sc - SDL_SCANCODE_KP_1));
  // The array size must match the rows: a spare row would hold scancode 0 with a null name, and an
  // unknown key would match it.
  static const std::array<std::pair<SDL_Scancode, const char*>, 34> kNames = {{
      {SDL_SCANCODE_SPACE, "Space"},
      {SDL_SCANCODE_RETURN, "Enter"},
      {SDL_SCANCODE_ESCAPE, "Escape"},
      {SDL_SCANCODE_BACKSPACE, "Backspace"},
      {SDL_SCANCODE_TAB, "Tab"},
      {SDL_SCANCODE_LEFT, "Left"},
      {SDL_SCANCODE_RIGHT, "Right"},
      {SDL_SCANCODE_UP, "Up"},
      {SDL_SCANCODE_DOWN, "Down"},
      {SDL_SCANCODE_LSHIFT, "LeftShift"},
      {SDL_SCANCODE_RSHIFT, "RightShift"},
      {SDL_SCANCODE_LCTRL, "LeftCtrl"},
      {SDL_SCANCODE_RCTRL, "RightCtrl"},
      {SDL_SCANCODE_LALT, "LeftAlt"},
      {SDL_SCANCODE_RALT, "RightAlt"},
      {SDL_SCANCODE_HOME, "Home"},
      {SDL_SCANCODE_END, "End"},
      {SDL_SCANCODE_PAGEUP, "PageUp"},
      {SDL_SCANCODE_PAGEDOWN, "PageDown"},
      {SDL_SCANCODE_INSERT, "Insert"},
      {SDL_SCANCODE_DELETE, "Delete"},
      {SDL_SCANCODE_MINUS, "Minus"},
      {SDL_SCANCODE_EQUALS, "Equals"},
      {SDL_SCANCODE_COMMA, "Comma"},
      {SDL_SCANCODE_PERIOD, "Period"},
      {SDL_SCANCODE_SLASH, "Slash"},
      {SDL_SCANCODE_SEMICOLON, "Semicolon"},
      {SDL_SCANCODE_APOSTROPHE, "Apostrophe"},
      {SDL_SCANCODE_LEFTBRACKET, "LeftBracket"},
      {SDL_SCANCODE_RIGHTBRACKET, "RightBracket"},
      {SDL_SCANCODE_BACKSLASH, "Backslash"},
      {SDL_SCANCODE_GRAVE, "Grave"},
      {SDL_SCANCODE_KP_ENTER, "KeypadEnter"},
      {SDL_SCANCODE_KP_0, "Keypad0"},
  }};
  for (const auto& [code, name] : kNames)
    if (code == sc) return name;
  if (sc == SDL_SCANCODE_KP_PLUS) return "KeypadPlus";
  if (sc == SDL_SCANCODE_KP_MINUS) return "KeypadMinus";
  // Keys not named above take SDL's own name, such as F13; SDL gives an empty string when it has
  // none, which becomes "Unknown".
  const char* n = SDL_GetScancodeName(sc);
  return n && *n ? n : "Unknown";
}

std::string GamepadButtonName(SDL_GameControllerButton b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A: return "A";
    case SDL_CONTROLLER_BUTTON_B: return "B";
    case SDL_CONTROLLER_BUTTON_X: return "X";
    case SDL_CONTROLLER_BUTTON_Y: return "Y";
    case SDL_CONTROLLER_BUTTON_BACK: return "Back";
    case SDL_CONTROLLER_BUTTON_GUIDE: return "Guide";
    case SDL_CONTROLLER_BUTTON_START: return "Start";
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "LeftStick";
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "RightStick";
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "LB";
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "RB";
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return "DpadUp";
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "DpadDown";
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "DpadLeft";
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "DpadRight";
    // Buttons past the listed ones still get distinct names: number 15 gives "Button15".
    default: return "Button" + std::to_string(static_cast<int>(b));
  }
}

std::string GamepadAxisName(SDL_GameControllerAxis a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX: return "LeftX";
    case SDL_CONTROLLER_AXIS_LEFTY: return "LeftY";
    case SDL_CONTROLLER_AXIS_RIGHTX: return "RightX";
    case SDL_CONTROLLER_AXIS_RIGHTY: return "RightY";
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return "LT";
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return "RT";
    default: return "Axis" + std::to_string(static_cast<int>(a));
  }
}

// Closes the controllers opened in Translate; this has to happen while SDL's controller subsystem
// is still running.
EventTranslator::~EventTranslator() {
  for (auto& [id, pad] : m_pads)
    if (pad) SDL_GameControllerClose(pad);
}

// Ends every touch in progress at its last known position. The records are cleared too, so a
// release that arrives afterwards finds nothing and adds no Ended after the Cancelled.
void EventTranslator::CancelTouches(std::vector<Event>& out) {
  if (m_mouseDown) {
    out.push_back(TouchEvent{TouchEvent::Phase::Cancelled, kMouseFingerId, m_mouseX, m_mouseY});
    m_mouseDown = false;
  }
  for (const auto& [id, pos] : m_fingers)
    out.push_back(TouchEvent{TouchEvent::Phase::Cancelled, id, pos.first, pos.second});
  m_fingers.clear();
}

void EventTranslator::Translate(const SDL_Event& e, std::vector<Event>& out) {
  switch (e.type) {
    case SDL_QUIT: out.push_back(WindowEvent{WindowEvent::Kind::Quit}); break;
    case SDL_APP_WILLENTERBACKGROUND:
      CancelTouches(out);
      out.push_back(WindowEvent{WindowEvent::Kind::Minimized});
      break;
    case SDL_APP_DIDENTERFOREGROUND: out.push_back(WindowEvent{WindowEvent::Kind::Restored}); break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // The size comes from the translator's own fields, not from the event, whose numbers are
          // in window units and can differ from drawable pixels on a high-density screen. The
          // fields must therefore be current before this event is translated.
          out.push_back(WindowEvent{WindowEvent::Kind::Resized, m_drawableWidth, m_drawableHeight});
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          CancelTouches(out);
          out.push_back(WindowEvent{WindowEvent::Kind::FocusLost});
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back(WindowEvent{WindowEvent::Kind::FocusGained}); break;
        case SDL_WINDOWEVENT_MINIMIZED:
          CancelTouches(out);
          out.push_back(WindowEvent{WindowEvent::Kind::Minimized});
          break;
        case SDL_WINDOWEVENT_RESTORED: out.push_back(WindowEvent{WindowEvent::Kind::Restored}); break;
        // SDL normally sends SDL_QUIT as well when the last window closes, so one click on the
        // close button can yield two Quit events.
        case SDL_WINDOWEVENT_CLOSE: out.push_back(WindowEvent{WindowEvent::Kind::Quit}); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // A held key keeps sending key-downs; the last field marks these repeats so a receiver can
      // tell them from the first press.
      out.push_back(KeyEvent{KeyName(e.key.keysym.scancode), e.type == SDL_KEYDOWN, e.key.repeat != 0});
      break;
    case SDL_TEXTINPUT: out.push_back(TextEvent{e.text.text, false}); break;
    // The flag marks text an input method is still composing, which may change before it arrives
    // as SDL_TEXTINPUT.
    case SDL_TEXTEDITING: out.push_back(TextEvent{e.edit.text, true}); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // SDL also makes mouse events out of touches; without this test one tap would begin two
      // touches, one as a finger and one as the mouse.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      m_mouseX = static_cast<float>(e.button.x) * m_scaleX;
      m_mouseY = static_cast<float>(e.button.y) * m_scaleY;
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        // Began and Ended stay paired: a second press while the button counts as held adds
        // nothing.
        if (m_mouseDown) break;
        m_mouseDown = true;
        out.push_back(TouchEvent{TouchEvent::Phase::Began, kMouseFingerId, m_mouseX, m_mouseY});
      } else {
        // The touch was already cancelled, or its press was never seen, so there is nothing to
        // end.
        if (!m_mouseDown) break;
        m_mouseDown = false;
        out.push_back(TouchEvent{TouchEvent::Phase::Ended, kMouseFingerId, m_mouseX, m_mouseY});
      }
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) break;
      // The position is tracked with the button up as well, because wheel events report it.
      m_mouseX = static_cast<float>(e.motion.x) * m_scaleX;
      m_mouseY = static_cast<float>(e.motion.y) * m_scaleY;
      if (m_mouseDown) out.push_back(TouchEvent{TouchEvent::Phase::Moved, kMouseFingerId, m_mouseX, m_mouseY});
      break;
    case SDL_MOUSEWHEEL: {
      if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
      // The precise value keeps the fractions a trackpad sends. With flipped scrolling SDL reports
      // the opposite sign, so -0.5 is turned back into 0.5; a purely sideways scroll leaves 0 and
      // is dropped.
      float dy = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
      if (dy == 0.f) break;
      out.push_back(WheelEvent{dy, m_mouseX, m_mouseY});
      break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      const auto id = static_cast<std::int64_t>(e.tfinger.fingerId);
      // SDL gives finger positions as a share of the window, so 0.25 across a 1920-pixel drawable
      // is 480. The clamp holds a finger that slides past the edge at the border.
      float x = std::clamp(e.tfinger.x, 0.f, 1.f) * static_cast<float>(m_drawableWidth);
      float y = std::clamp(e.tfinger.y, 0.f, 1.f) * static_cast<float>(m_drawableHeight);
      if (e.type == SDL_FINGERDOWN) {
        // Remembered so that CancelTouches can report where the finger last was.
        m_fingers[id] = {x, y};
        out.push_back(TouchEvent{TouchEvent::Phase::Began, id, x, y});
      } else if (e.type == SDL_FINGERMOTION) {
        auto it = m_fingers.find(id);
        if (it == m_fingers.end()) break;  // a finger that went down before focus came back
        it->second = {x, y};
        out.push_back(TouchEvent{TouchEvent::Phase::Moved, id, x, y});
      } else {
        // Nothing erased means the finger was cancelled earlier or never seen going down, so its
        // lift is not reported.
        if (m_fingers.erase(id) == 0) break;
        out.push_back(TouchEvent{TouchEvent::Phase::Ended, id, x, y});
      }
      break;
    }
    case SDL_CONTROLLERDEVICEADDED: {
      // In this event `which` is a device index, while the removal, button and axis events carry
      // the instance id. The pad has to be opened to learn that id, the key of m_pads.
      if (!SDL_IsGameController(e.cdevice.which)) break;
      SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
      if (!pad) break;
      SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
      // Opening a controller twice returns the same handle with its use count raised, so the close
      // below undoes only the extra open and the stored pad keeps working.
      if (m_pads.count(id)) {
        SDL_GameControllerClose(pad);  // already open (added twice at start-up)
        break;
      }
      m_pads[id] = pad;
      const char* name = SDL_GameControllerName(pad);
      out.push_back(GamepadConnectionEvent{static_cast<int>(id), true, name ? name : "Gamepad"});
      break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      // A device that was never opened here has no entry, so no disconnection is reported without
      // a connection before it.
      auto it = m_pads.find(e.cdevice.which);
      if (it == m_pads.end()) break;
      SDL_GameControllerClose(it->second);
      m_pads.erase(it);
      out.push_back(GamepadConnectionEvent{static_cast<int>(e.cdevice.which), false, {}});
      break;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      out.push_back(GamepadButtonEvent{static_cast<int>(e.cbutton.which),
                                       GamepadButtonName(static_cast<SDL_GameControllerButton>(e.cbutton.button)),
                                       e.type == SDL_CONTROLLERBUTTONDOWN});
      break;
    case SDL_CONTROLLERAXISMOTION: {
      auto axis = static_cast<SDL_GameControllerAxis>(e.caxis.axis);
      // SDL's axes run from -32768 to 32767, so the lowest value divides to slightly below -1 and
      // the clamp brings it back to -1. Triggers are held to 0 to 1, as they rest at 0 and move
      // one way.
      float v = static_cast<float>(e.caxis.value) / 32767.f;
      if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
        v = std::clamp(v, 0.f, 1.f);
      else
        v = std::clamp(v, -1.f, 1.f);
      out.push_back(GamepadAxisEvent{static_cast<int>(e.caxis.which), GamepadAxisName(axis), v});
      break;
    }
    case SDL_DROPFILE:
      if (e.drop.file) out.push_back(DropEvent{e.drop.file});
      break;
    default: break;
  }
}

}  // namespace platform
