/*
 * Merges keys, gamepads, touches, tilt, the mouse wheel, on-screen controls and scripts into one
 * set of buttons, axes and fingers. HandleEvent and the source setters change only the live side:
 * who holds each button, what each source gives an axis, where the fingers are. BeginFrame then
 * turns that into the frame's values, which are what the getters return, so an event shows up only
 * after the next BeginFrame. Every source has its own id: a button stays down until its last
 * holder lets go, and an axis takes the strongest value offered.
 */
#include "input/Input.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "input/ControlNames.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"

namespace input {

namespace {

// At one edge per frame, four waiting edges are two press-release pairs, which bounds how far the
// presented state can lag behind a mashed control.
constexpr std::size_t kMaxPendingEdges = 4;
constexpr float kPinchStart = 200.f;  // window pixels between the two synthetic fingers
constexpr float kPinchPerNotch = 40.f;

SourceId Hash(const std::string& s) {
  // Keep hashed device sources clear of the small ids handed out by NewSourceId.
  return (std::hash<std::string>{}(s) | (SourceId{1} << 63));
}
// The prefixes give a key "A" and a pad button "A" different ids, so releasing one does not let go
// of the other.
SourceId KeySource(const std::string& key) { return Hash("key:" + key); }
// Button "LB" on pad 0 becomes "0:LB"; ReleaseDevices splits it again at the first colon.
std::string PadKey(int pad, const std::string& name) { return std::to_string(pad) + ":" + name; }
SourceId PadButtonSource(int pad, const std::string& button) { return Hash("padbutton:" + PadKey(pad, button)); }
SourceId PadAxisSource(int pad, const std::string& axis) { return Hash("padaxis:" + PadKey(pad, axis)); }

// Rescales the travel left outside the dead zone so that the output starts from 0 at its edge
// instead of jumping. With a dead zone of 0.15, an input of 0.575 gives 0.425 / 0.85 = 0.5, and
// -0.575 gives -0.5.
float ApplyDeadZone(float v, float deadZone) {
  const float a = std::fabs(v);
  if (a <= deadZone) return 0.f;
  const float scaled = std::min(1.f, (a - deadZone) / std::max(1e-6f, 1.f - deadZone));
  return v < 0.f ? -scaled : scaled;
}

// Lands exactly on the target once it is within one step, so the value cannot swing back and forth
// around it.
float MoveTowards(float value, float target, float step) {
  if (std::fabs(target - value) <= step) return target;
  return value + (target > value ? step : -step);
}

}  // namespace

// Queues an edge only when the first holder arrives or the last one leaves. Repeating a call with
// the same arguments changes nothing.
void EdgeState::Set(SourceId source, bool held) {
  const bool before = IsHeldNow();
  auto it = std::find(m_holders.begin(), m_holders.end(), source);
  if (held && it == m_holders.end()) m_holders.push_back(source);
  if (!held && it != m_holders.end()) m_holders.erase(it);
  if (IsHeldNow() != before) {
    m_pending.push_back(IsHeldNow());
    // A control mashed faster than the frame rate drops whole press-release pairs, never
    // leaving the presented state out of step with the holders.
    while (m_pending.size() > kMaxPendingEdges) m_pending.erase(m_pending.begin(), m_pending.begin() + 2);
  }
}

void EdgeState::ReleaseAll() {
  if (m_holders.empty()) return;
  m_holders.clear();
  m_pending.push_back(false);
}

// Consumes the queue up to the first real change and leaves the rest for later frames. A press and
// release between two frames queue true and false: the next frame shows Down, the one after it Up.
void EdgeState::Advance() {
  m_down = m_up = false;
  while (!m_pending.empty()) {
    const bool s = m_pending.front();
    m_pending.pop_front();
    if (s != m_frameHeld) {
      m_frameHeld = s;
      m_down = s;
      m_up = !s;
      break;
    }
  }
}

InputState::InputState() : m_bindings(Bindings::Defaults()) {}

// The release must come before the swap: the old table tells which buttons each held key was set
// on, and under a new one they could stay held.
void InputState::SetBindings(Bindings bindings) {
  ReleaseDevices();
  m_bindings = std::move(bindings);
}

// Keeps the bindings and the id counter, so a control made after a reset never gets the id of one
// made before it.
void InputState::Reset() {
  m_buttons.clear();
  m_axes.clear();
  m_keys.clear();
  m_padButtonsHeld.clear();
  m_touches.clear();
  m_endedTouches.clear();
  m_frameTouches.clear();
  m_pinchFrames.clear();
}

// Creates the axis on first use. Map nodes do not move, so the reference stays good when other
// axes are added.
InputState::Axis& InputState::AxisNamed(std::string_view name) {
  auto it = m_axes.find(name);
  if (it == m_axes.end()) it = m_axes.emplace(std::string(name), Axis{}).first;
  return it->second;
}

// The key's own state is kept even when nothing is bound to it, which lets GetKey answer for
// unbound keys. Two keys bound to one button are separate holders of it.
void InputState::ApplyKey(const std::string& key, bool down) {
  const SourceId src = KeySource(key);
  auto it = m_keys.find(key);
  if (it == m_keys.end()) it = m_keys.emplace(key, EdgeState{}).first;
  it->second.Set(src, down);
  for (const auto& [name, b] : m_bindings.buttons) {
    if (std::find(b.keys.begin(), b.keys.end(), key) != b.keys.end()) SetButtonSource(name, src, down);
  }
}

void InputState::ApplyGamepadButton(int pad, const std::string& button, bool down) {
  const std::string k = PadKey(pad, button);
  if (down) {
    m_padButtonsHeld[k] = true;
  } else {
    // Erased rather than set to false, because chordHeld and anyPad test whether the entry exists,
    // not its value.
    m_padButtonsHeld.erase(k);
  }
  const SourceId src = PadButtonSource(pad, button);
  // A chord "LB+Y" is Y pressed while LB is held; while it applies, Y's plain bindings rest.
  auto chordHeld = [&](const std::string& g) {
    const auto plus = g.find('+');
    return plus != std::string::npos && g.compare(plus + 1, std::string::npos, button) == 0 &&
           m_padButtonsHeld.count(PadKey(pad, g.substr(0, plus))) > 0;
  };
  // Looked up across all buttons before any is set, since a chord on one button must silence the
  // plain binding of another.
  bool chord = false;
  for (const auto& [name, b] : m_bindings.buttons)
    chord = chord || std::any_of(b.gamepadButtons.begin(), b.gamepadButtons.end(), chordHeld);
  for (const auto& [name, b] : m_bindings.buttons) {
    for (const std::string& g : b.gamepadButtons) {
      const bool plain = g == button;
      const auto plus = g.find('+');
      const bool chordOfButton = plus != std::string::npos && g.compare(plus + 1, std::string::npos, button) == 0;
      // LB may be let go before Y, so at Y's release the held buttons no longer tell which binding
      // was pressed. Removing a source that is not a holder has no effect.
      if (!down && (plain || chordOfButton)) {
        SetButtonSource(name, src, false);  // a release lets go of plain and chord alike
      } else if (down && ((plain && !chord) || chordHeld(g))) {
        SetButtonSource(name, src, true);
      }
    }
  }
}

// The dead zone comes before scale and inversion, so it is measured in stick travel. A stick at
// rest yields 0, which SetAxisSource treats as withdrawing the source.
void InputState::ApplyGamepadAxis(int pad, const std::string& axis, float value) {
  if (!std::isfinite(value)) return;
  const SourceId src = PadAxisSource(pad, axis);
  for (const auto& [name, a] : m_bindings.axes) {
    if (a.gamepadAxis != axis) continue;
    float v = ApplyDeadZone(std::clamp(value, -1.f, 1.f), a.deadZone) * a.scale;
    if (a.invert) v = -v;
    SetAxisSource(name, src, v);
  }
}

// Replays releases through the same paths as real ones, so only keyboard and pad holds on buttons
// end; on-screen controls and scripts keep theirs.
void InputState::ReleaseDevices() {
  std::vector<std::string> held;
  for (const auto& [key, e] : m_keys) {
    if (e.IsHeldNow()) held.push_back(key);
  }
  for (const auto& key : held) ApplyKey(key, false);
  // Copied first, because ApplyGamepadButton erases from m_padButtonsHeld and would invalidate the
  // iterator of a loop over it.
  std::vector<std::string> pads;
  for (const auto& [k, h] : m_padButtonsHeld) pads.push_back(k);
  for (const auto& k : pads) {
    const auto colon = k.find(':');
    ApplyGamepadButton(std::stoi(k.substr(0, colon)), k.substr(colon + 1), false);
  }
}

void InputState::HandleEvent(const platform::Event& event) {
  if (const auto* key = std::get_if<platform::KeyEvent>(&event)) {
    // A repeat arriving after ReleaseDevices would otherwise press the key again.
    if (!key->repeat && !key->key.empty()) ApplyKey(key->key, key->down);
  } else if (const auto* b = std::get_if<platform::GamepadButtonEvent>(&event)) {
    ApplyGamepadButton(b->pad, b->button, b->down);
  } else if (const auto* a = std::get_if<platform::GamepadAxisEvent>(&event)) {
    ApplyGamepadAxis(a->pad, a->axis, a->value);
  } else if (const auto* c = std::get_if<platform::GamepadConnectionEvent>(&event)) {
    if (!c->connected) {
      std::vector<std::string> held;
      // The colon is part of the prefix, so pad 1 does not match the entries of pad 10.
      const std::string prefix = std::to_string(c->pad) + ":";
      for (const auto& [k, h] : m_padButtonsHeld) {
        if (k.rfind(prefix, 0) == 0) held.push_back(k.substr(prefix.size()));
      }
      for (const auto& button : held) ApplyGamepadButton(c->pad, button, false);
      for (const auto& [name, ax] : m_bindings.axes) {
        if (!ax.gamepadAxis.empty()) SetAxisSource(name, PadAxisSource(c->pad, ax.gamepadAxis), 0.f);
      }
    }
  } else if (const auto* t = std::get_if<platform::TouchEvent>(&event)) {
    using P = platform::TouchEvent::Phase;
    if (!std::isfinite(t->x) || !std::isfinite(t->y)) return;
    auto it = m_touches.find(t->fingerId);
    if (t->phase == P::Began) {
      m_touches[t->fingerId] = Touch{t->fingerId, {t->x, t->y}, Touch::Phase::Began};
    } else if (it != m_touches.end()) {
      it->second.position = {t->x, t->y};
      if (t->phase == P::Moved) {
        // Began outlasts moves made before the next snapshot, so the game still sees the finger
        // arrive.
        if (it->second.phase != Touch::Phase::Began) it->second.phase = Touch::Phase::Moved;
      } else {
        it->second.phase = Touch::Phase::Ended;
      }
    }
  } else if (const auto* tilt = std::get_if<platform::TiltEvent>(&event)) {
    if (std::isfinite(tilt->x)) SetAxisSource(controls::kTiltX, Hash("tilt"), tilt->x);
  } else if (const auto* w = std::get_if<platform::WheelEvent>(&event)) {
    if (!std::isfinite(w->dy) || w->dy == 0.f) return;
    // Desktop stand-in for a pinch: two fingers either side of the pointer, moving apart
    // (wheel away from the user) or together over the next frames.
    if (m_pinchFrames.empty()) {
      m_pinchCentre = {w->x, w->y};
      m_pinchFrames.push_back(kPinchStart);
    }
    // Each event adds one frame's separation based on the last one queued: from 200, one notch
    // away queues 240 and the next 280. The floor of 20 keeps the two fingers from meeting or
    // crossing.
    m_pinchFrames.push_back(std::max(20.f, m_pinchFrames.back() + w->dy * kPinchPerNotch));
  } else if (const auto* win = std::get_if<platform::WindowEvent>(&event)) {
    using K = platform::WindowEvent::Kind;
    if (win->kind == K::FocusLost || win->kind == K::Minimized) {
      // Keys released while another window has focus never reach us: let go of everything.
      ReleaseDevices();
      // Marked rather than erased, so the next snapshot reports each finger as Ended before
      // dropping it.
      for (auto& [id, touch] : m_touches) touch.phase = Touch::Phase::Ended;
    }
  }
}

void InputState::UpdateKeyAxes(float dt) {
  auto anyKey = [&](const std::vector<std::string>& keys) {
    for (const auto& k : keys) {
      auto it = m_keys.find(k);
      // Asks for the live state, because BeginFrame advances the keys after this and Held() would
      // still give the previous frame's answer.
      if (it != m_keys.end() && it->second.IsHeldNow()) return true;
    }
    return false;
  };
  auto anyPad = [&](const std::vector<std::string>& buttons) {
    for (const auto& [k, held] : m_padButtonsHeld) {
      // Drops the pad number, so a button on any pad counts.
      const std::string button = k.substr(k.find(':') + 1);
      if (std::find(buttons.begin(), buttons.end(), button) != buttons.end()) return true;
    }
    return false;
  };
  for (const auto& [name, a] : m_bindings.axes) {
    const bool hasKeys = !a.positiveKeys.empty() || !a.negativeKeys.empty() || !a.positiveGamepadButtons.empty() ||
                         !a.negativeGamepadButtons.empty();
    if (!hasKeys) continue;
    // Opposite sides pressed together cancel to 0, and the value then falls back as if both were
    // released.
    const float target = (anyKey(a.positiveKeys) || anyPad(a.positiveGamepadButtons) ? 1.f : 0.f) -
                         (anyKey(a.negativeKeys) || anyPad(a.negativeGamepadButtons) ? 1.f : 0.f);
    Axis& axis = AxisNamed(name);
    float v = axis.keyValue;
    if (target != 0.f) {
      if (v * target < 0.f) v = 0.f;  // reversing snaps through the centre
      // With a sensitivity of 3 and frames of 0.1 s, a held key takes the value through 0.3, 0.6
      // and 0.9 to 1.
      v = a.sensitivity > 0.f ? MoveTowards(v, target, a.sensitivity * dt) : target;
    } else {
      v = a.gravity > 0.f ? MoveTowards(v, 0.f, a.gravity * dt) : 0.f;
    }
    axis.keyValue = v;
  }
}

void InputState::BeginFrame(float dt) {
  // A step of 0 holds smoothed axes where they are for this frame.
  if (!std::isfinite(dt) || dt < 0.f) dt = 0.f;
  UpdateKeyAxes(dt);
  for (auto& [name, b] : m_buttons) b.Advance();
  for (auto& [key, k] : m_keys) k.Advance();
  for (auto& [name, axis] : m_axes) {
    float best = 0.f;
    auto consider = [&](float v) {
      // The largest magnitude wins and values are not summed: a stick at 0.4 against a key at -1
      // gives -1.
      if (std::fabs(v) > std::fabs(best)) best = v;
    };
    for (const auto& [src, v] : axis.sources) consider(v);
    // Stick values were scaled when they were stored, so only the key value still needs the axis's
    // scale.
    float keyScale = 1.f;
    if (auto it = m_bindings.axes.find(name); it != m_bindings.axes.end()) keyScale = it->second.scale;
    consider(axis.keyValue * keyScale);
    consider(axis.pendingDelta);
    // A delta counts for one frame only; without this the axis would keep moving after the drag
    // stopped.
    axis.pendingDelta = 0.f;
    axis.frameValue = best;
  }

  m_frameTouches.clear();
  for (auto it = m_touches.begin(); it != m_touches.end();) {
    m_frameTouches.push_back(it->second);
    if (it->second.phase == Touch::Phase::Ended) {
      it = m_touches.erase(it);
    } else {
      // A finger that sends nothing before the next snapshot then reads as Stationary, while an
      // ended one has been shown once and is gone.
      it->second.phase = Touch::Phase::Stationary;
      ++it;
    }
  }
  // Plays back one queued separation per frame, and only while no real finger is down. At 240 the
  // two points lie 120 pixels left and right of the centre; their ids stay the same from frame to
  // frame, so a reader can follow them.
  if (m_frameTouches.empty() && !m_pinchFrames.empty()) {
    const float d = m_pinchFrames.front();
    m_pinchFrames.pop_front();
    m_frameTouches.push_back(Touch{-100, m_pinchCentre - glm::vec2(d * 0.5f, 0.f), Touch::Phase::Moved});
    m_frameTouches.push_back(Touch{-101, m_pinchCentre + glm::vec2(d * 0.5f, 0.f), Touch::Phase::Moved});
  }
}

// An unknown name reads as not held, and asking does not create an entry.
bool InputState::GetButton(std::string_view name) const {
  auto it = m_buttons.find(name);
  return it != m_buttons.end() && it->second.Held();
}
bool InputState::GetButtonDown(std::string_view name) const {
  auto it = m_buttons.find(name);
  return it != m_buttons.end() && it->second.Down();
}
bool InputState::GetButtonUp(std::string_view name) const {
  auto it = m_buttons.find(name);
  return it != m_buttons.end() && it->second.Up();
}
float InputState::GetAxis(std::string_view name) const {
  auto it = m_axes.find(name);
  return it == m_axes.end() ? 0.f : it->second.frameValue;
}
bool InputState::GetKey(std::string_view key) const {
  auto it = m_keys.find(key);
  return it != m_keys.end() && it->second.Held();
}
bool InputState::GetKeyDown(std::string_view key) const {
  auto it = m_keys.find(key);
  return it != m_keys.end() && it->second.Down();
}
bool InputState::GetKeyUp(std::string_view key) const {
  auto it = m_keys.find(key);
  return it != m_keys.end() && it->second.Up();
}

// Only x follows an input; with no tilt source the result is (0, 0, -1).
glm::vec3 InputState::Acceleration() const { return {GetAxis(controls::kTiltX), 0.f, -1.f}; }

void InputState::SetButtonSource(std::string_view name, SourceId source, bool held) {
  auto it = m_buttons.find(name);
  if (it == m_buttons.end()) it = m_buttons.emplace(std::string(name), EdgeState{}).first;
  it->second.Set(source, held);
}

// Zero and non-finite values both withdraw the source, so the comparison in BeginFrame never meets
// a NaN from here.
void InputState::SetAxisSource(std::string_view name, SourceId source, float value) {
  Axis& axis = AxisNamed(name);
  if (value == 0.f || !std::isfinite(value)) {
    axis.sources.erase(source);
  } else {
    axis.sources[source] = value;
  }
}

// Deltas add up until the next BeginFrame: 0.2 and 0.3 in one frame compete with the other sources
// as 0.5.
void InputState::AddAxisDelta(std::string_view name, float delta) {
  if (std::isfinite(delta)) AxisNamed(name).pendingDelta += delta;
}

// Goes through every button and axis, since nothing records which names a source was used on.
void InputState::ReleaseSource(SourceId source) {
  for (auto& [name, b] : m_buttons) b.Set(source, false);
  for (auto& [name, a] : m_axes) a.sources.erase(source);
}

InputState& Input::State() {
  static InputState state;
  return state;
}

bool Input::LoadBindingsFile(const std::string& path) {
  auto text = platform::ReadFile(path);
  if (!text) {
    platform::LogWarn("input: cannot read bindings {}: {}; keeping the current bindings", path, text.Message());
    return false;
  }
  Bindings b;
  std::string error;
  if (!Bindings::Parse(text.Value(), path, b, error)) {
    platform::LogWarn("input: {}; keeping the current bindings", error);
    return false;
  }
  // Reached only with a fully parsed table, so a bad file neither releases held keys nor changes
  // the bindings.
  SetBindings(std::move(b));
  return true;
}

Touch Input::GetTouch(int index) {
  const auto& touches = State().Touches();
  // The default Touch looks like finger 0 beginning at the origin, so callers need TouchCount to
  // tell it from a real one.
  if (index < 0 || index >= static_cast<int>(touches.size())) return {};
  return touches[static_cast<std::size_t>(index)];
}

}  // namespace input
