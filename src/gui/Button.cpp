#include "gui/Button.h"

#include "engine/Ref.h"

namespace gui {

void Button::OnPointerDown(const PointerEventData&) {
  if (!CanTakeInput()) return;
  BeginPress();
  onPress.Invoke();
}

void Button::OnPointerUp(const PointerEventData& e) {
  if (!IsPressed()) return;  // pressed while disabled, or the press was taken away
  EndPress();
  engine::Ref<Button> self(this);
  onRelease.Invoke();
  if (self && e.releasedInside && !e.cancelled && CanTakeInput()) onClick.Invoke();
}

}  // namespace gui
