#pragma once
// A push button: onPress when a finger goes down on it, onRelease when that finger lifts
// (wherever), onClick when it lifts over the button. A disabled button ignores fingers.
#include "gui/Selectable.h"
#include "gui/UIEvent.h"

namespace gui {

class Button : public Selectable {
 public:
  UIEvent<> onClick;
  UIEvent<> onPress;
  UIEvent<> onRelease;

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;
};

}  // namespace gui
