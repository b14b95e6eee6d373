#pragma once
// A touch pad: dragging a finger over it adds the movement (canvas units × sensitivity) to
// axes ("Touch X", "Touch Y") for the frame it happened in; the orbit camera looks around with
// it. A button name, if set, is held while a finger is on the pad.
#include <optional>
#include <string>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "gui/PointerHandler.h"
#include "input/ControlNames.h"
#include "input/Input.h"

namespace input {

class TouchPad : public engine::Behaviour, public gui::PointerHandler {
 public:
  std::string axisX{controls::kTouchX};
  std::string axisY{controls::kTouchY};
  std::string buttonName;
  float sensitivity = 0.1f;  // axis units per canvas unit dragged

  bool IsDragging() const { return m_finger.has_value(); }

  void OnPointerDown(const gui::PointerEventData& e) override;
  void OnDrag(const gui::PointerEventData& e) override;
  void OnPointerUp(const gui::PointerEventData& e) override;
  void OnDisable() override;

 private:
  SourceId m_source = Input::NewSourceId();
  std::optional<std::int64_t> m_finger;
};

// A joystick: the knob follows the finger within a radius; the axes read the knob's offset
// (-1..1, up and right positive) and it springs back to the centre when released.
class Joystick : public engine::Behaviour, public gui::PointerHandler {
 public:
  std::string axisX{controls::kHorizontal};
  std::string axisY{controls::kVertical};
  float radius = 100.f;  // canvas units
  engine::Ref<engine::GameObject> knob;

  glm::vec2 Value() const { return m_value; }

  void OnPointerDown(const gui::PointerEventData& e) override;
  void OnDrag(const gui::PointerEventData& e) override;
  void OnPointerUp(const gui::PointerEventData& e) override;
  void OnDisable() override;

 private:
  void MoveTo(glm::vec2 screen);
  void Apply();
  SourceId m_source = Input::NewSourceId();
  std::optional<std::int64_t> m_finger;
  glm::vec2 m_value{0.f, 0.f};
};

}  // namespace input
