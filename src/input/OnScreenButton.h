#pragma once
// An on-screen button that drives a named virtual button (and, for pedals, an axis) while a
// finger holds it: "Sirine", "Claxon", "Gas" ... Put it on a UI object with a raycast target
// (an Image). Several fingers on it count as one hold.
#include <string>

#include "engine/Component.h"
#include "gui/PointerHandler.h"
#include "input/Input.h"

namespace input {

class OnScreenButton : public engine::Behaviour, public gui::PointerHandler {
 public:
  std::string buttonName;  // may be empty for a pure axis button
  std::string axisName;    // optional: an axis held at axisValue while pressed (pedals)
  float axisValue = 1.f;

  void OnPointerDown(const gui::PointerEventData& e) override;
  void OnPointerUp(const gui::PointerEventData& e) override;
  void OnDisable() override;
  void OnDestroy() override;

  bool IsHeld() const { return m_fingers > 0; }

 private:
  void Apply();
  SourceId m_source = Input::NewSourceId();
  int m_fingers = 0;
};

}  // namespace input
