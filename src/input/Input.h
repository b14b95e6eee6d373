#pragma once
// Named virtual buttons and axes for the whole game. Keyboard and gamepad events arrive through
// HandleEvent and go through the bindings table; on-screen controls (input/OnScreen*.h), the
// automation script and anything else report through sources. BeginFrame, called once per
// frame before the game's Update, takes the frame's snapshot: GetButtonDown / GetButtonUp are
// true for exactly the frame in which the button went down / up, and every read in that frame
// (Update or FixedUpdate) sees the same values. A press and release between two frames still
// gives one down frame followed by one up frame.
//
// Input is a service: one live state behind static calls, like the servers; Reset() clears it.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "input/Bindings.h"
#include "platform/Events.h"

namespace input {

using SourceId = std::uint64_t;

struct Touch {
  std::int64_t fingerId = 0;
  glm::vec2 position{0.f, 0.f};  // window pixels, origin top-left
  enum class Phase { Began, Moved, Stationary, Ended } phase = Phase::Began;
};

// Down/up edges of something held by one or more sources, presented one edge per frame.
class EdgeState {
 public:
  void Set(SourceId source, bool held);
  void ReleaseAll();
  void Advance();
  bool IsHeldNow() const { return !m_holders.empty(); }
  bool Held() const { return m_frameHeld; }
  bool Down() const { return m_down; }
  bool Up() const { return m_up; }

 private:
  std::vector<SourceId> m_holders;
  std::deque<bool> m_pending;
  bool m_frameHeld = false, m_down = false, m_up = false;
};

class InputState {
 public:
  InputState();

  void SetBindings(Bindings bindings);
  const Bindings& GetBindings() const { return m_bindings; }
  void HandleEvent(const platform::Event& event);
  void BeginFrame(float unscaledDeltaTime);
  void Reset();

  bool GetButton(std::string_view name) const;
  bool GetButtonDown(std::string_view name) const;
  bool GetButtonUp(std::string_view name) const;
  float GetAxis(std::string_view name) const;
  bool GetKey(std::string_view key) const;
  bool GetKeyDown(std::string_view key) const;
  bool GetKeyUp(std::string_view key) const;
  glm::vec3 Acceleration() const;
  const std::vector<Touch>& Touches() const { return m_frameTouches; }

  void SetButtonSource(std::string_view name, SourceId source, bool held);
  void SetAxisSource(std::string_view name, SourceId source, float value);
  void AddAxisDelta(std::string_view name, float delta);
  void ReleaseSource(SourceId source);
  SourceId NewSourceId() { return m_nextSource++; }

 private:
  struct Axis {
    std::map<SourceId, float> sources;
    float keyValue = 0.f;      // smoothed keyboard value
    float pendingDelta = 0.f;  // from touch pads, since the last frame
    float frameValue = 0.f;
  };
  Axis& AxisNamed(std::string_view name);
  void ApplyKey(const std::string& key, bool down);
  void ApplyGamepadButton(int pad, const std::string& button, bool down);
  void ApplyGamepadAxis(int pad, const std::string& axis, float value);
  void ReleaseDevices();
  void UpdateKeyAxes(float dt);

  Bindings m_bindings;
  std::map<std::string, EdgeState, std::less<>> m_buttons;
  std::map<std::string, Axis, std::less<>> m_axes;
  std::map<std::string, EdgeState, std::less<>> m_keys;
  std::map<std::string, bool, std::less<>> m_padButtonsHeld;  // "pad:button"
  std::map<std::int64_t, Touch> m_touches;
  std::vector<std::int64_t> m_endedTouches;
  std::vector<Touch> m_frameTouches;
  std::deque<float> m_pinchFrames;  // synthetic two-finger separations from the mouse wheel
  glm::vec2 m_pinchCentre{0.f, 0.f};
  SourceId m_nextSource = 1000;
};

class Input {
 public:
  static constexpr SourceId kScriptSource = 1;

  static InputState& State();

  static void SetBindings(Bindings bindings) { State().SetBindings(std::move(bindings)); }
  // Replaces the bindings with a file's; on failure logs one line and keeps the current ones.
  static bool LoadBindingsFile(const std::string& path);
  static void HandleEvent(const platform::Event& event) { State().HandleEvent(event); }
  static void BeginFrame(float unscaledDeltaTime = 1.f / 60.f) { State().BeginFrame(unscaledDeltaTime); }
  static void Reset() { State().Reset(); }

  static bool GetButton(std::string_view name) { return State().GetButton(name); }
  static bool GetButtonDown(std::string_view name) { return State().GetButtonDown(name); }
  static bool GetButtonUp(std::string_view name) { return State().GetButtonUp(name); }
  static float GetAxis(std::string_view name) { return State().GetAxis(name); }
  static bool GetKey(std::string_view key) { return State().GetKey(key); }
  static bool GetKeyDown(std::string_view key) { return State().GetKeyDown(key); }
  static bool GetKeyUp(std::string_view key) { return State().GetKeyUp(key); }
  // Device acceleration in g; x is the sideways tilt (the "Acceleration X" axis on desktop).
  static glm::vec3 Acceleration() { return State().Acceleration(); }
  static int TouchCount() { return static_cast<int>(State().Touches().size()); }
  static Touch GetTouch(int index);

  // Automation: the script's down/up/press/hold/axis steps.
  static void SetButtonFromScript(std::string_view name, bool down) {
    State().SetButtonSource(name, kScriptSource, down);
  }
  static void SetAxisFromScript(std::string_view name, float value) {
    State().SetAxisSource(name, kScriptSource, value);
  }

  // On-screen controls.
  static SourceId NewSourceId() { return State().NewSourceId(); }
  static void SetButtonSource(std::string_view name, SourceId source, bool held) {
    State().SetButtonSource(name, source, held);
  }
  static void SetAxisSource(std::string_view name, SourceId source, float value) {
    State().SetAxisSource(name, source, value);
  }
  static void AddAxisDelta(std::string_view name, float delta) { State().AddAxisDelta(name, delta); }
  static void ReleaseSource(SourceId source) { State().ReleaseSource(source); }
};

}  // namespace input
