/*
 * Flips a stored state when a press is released inside, and sets the graphic's active state to
 * match. Clicks go through SetIsOn, which updates the graphic before calling listeners.
 */
#include "gui/Toggle.h"

#include "engine/GameObject.h"

namespace gui {

void Toggle::SetIsOn(bool on, bool notify) {
  if (m_isOn == on) return;
  m_isOn = on;
  UpdateGraphic();
  if (notify) onValueChanged.Invoke(m_isOn);
}

// Brings the graphic in line with the initial state, which SetIsOn would skip as unchanged.
void Toggle::Start() { UpdateGraphic(); }

void Toggle::UpdateGraphic() {
  if (engine::GameObject* g = graphic.Get()) g->SetActive(m_isOn);
}

void Toggle::OnPointerDown(const PointerEventData&) {
  if (CanTakeInput()) BeginPress();
}

void Toggle::OnPointerUp(const PointerEventData& e) {
  if (!IsPressed()) return;
  EndPress();
  if (e.releasedInside && !e.cancelled && CanTakeInput()) SetIsOn(!m_isOn);
}

}  // namespace gui
