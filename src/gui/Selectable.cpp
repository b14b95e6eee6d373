/*
 * Keeps an interactable flag and a count of held presses, and recolours the target graphic
 * whenever either changes, so a subclass only has to bracket a press with BeginPress and EndPress.
 */
#include "gui/Selectable.h"

#include "engine/GameObject.h"
#include "gui/Canvas.h"

namespace gui {

void Selectable::Awake() {
  if (!targetGraphic) targetGraphic = GetGameObject().GetComponent<Graphic>();
  ApplyTint();
}

void Selectable::OnDisable() {
  m_pressCount = 0;
  ApplyTint();
}

void Selectable::SetInteractable(bool interactable) {
  if (m_interactable == interactable) return;
  m_interactable = interactable;
  if (!interactable) m_pressCount = 0;
  ApplyTint();
}

bool Selectable::CanTakeInput() const {
  if (!m_interactable || !IsActiveAndEnabled()) return false;
  // The walk starts at this object itself, so one blocking CanvasGroup here or on an ancestor is
  // enough to refuse input.
  for (const engine::Transform* t = &GetGameObject().GetTransform(); t; t = t->Parent()) {
    if (const auto* group = t->GetGameObject().GetComponent<CanvasGroup>(); group && !group->interactable) return false;
  }
  return true;
}

void Selectable::BeginPress() {
  ++m_pressCount;
  ApplyTint();
}

void Selectable::EndPress() {
  // An EndPress that arrives after OnDisable has zeroed the count must not take it below zero.
  if (m_pressCount > 0) --m_pressCount;
  ApplyTint();
}

void Selectable::ApplyTint() {
  if (!targetGraphic && IsActiveAndEnabled()) targetGraphic = GetGameObject().GetComponent<Graphic>();
  Graphic* g = targetGraphic.Get();
  if (!g) return;
  g->SetTint(!m_interactable ? disabledColor : m_pressCount > 0 ? pressedColor : normalColor);
}

}  // namespace gui
