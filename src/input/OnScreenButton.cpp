#include "input/OnScreenButton.h"

namespace input {

void OnScreenButton::Apply() {
  const bool held = m_fingers > 0;
  if (!buttonName.empty()) Input::SetButtonSource(buttonName, m_source, held);
  if (!axisName.empty()) Input::SetAxisSource(axisName, m_source, held ? axisValue : 0.f);
}

void OnScreenButton::OnPointerDown(const gui::PointerEventData&) {
  if (!IsActiveAndEnabled()) return;
  ++m_fingers;
  Apply();
}

void OnScreenButton::OnPointerUp(const gui::PointerEventData&) {
  if (m_fingers == 0) return;
  --m_fingers;
  Apply();
}

void OnScreenButton::OnDisable() {
  // A button hidden under a finger lets go rather than sticking down.
  m_fingers = 0;
  Apply();
}

void OnScreenButton::OnDestroy() { Input::ReleaseSource(m_source); }

}  // namespace input
