#pragma once
// A scrolling area: the content rectangle (a child of the viewport, which should carry a
// RectMask) is dragged by a finger or moved by the mouse wheel, and kept from leaving the
// viewport.
#include "engine/Component.h"
#include "engine/Ref.h"
#include "gui/PointerHandler.h"
#include "gui/RectTransform.h"

namespace gui {

class ScrollView : public engine::Behaviour, public PointerHandler {
 public:
  engine::Ref<RectTransform> viewport;
  engine::Ref<RectTransform> content;
  bool horizontal = false;
  bool vertical = true;
  float wheelStep = 60.f;  // canvas units per wheel notch

  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  bool OnScroll(float notches) override;

  // Moves the content by delta canvas units, clamped to the viewport.
  void ScrollBy(glm::vec2 delta);
  // 0 = at the top (left), 1 = at the bottom (right).
  glm::vec2 NormalizedPosition() const;

 private:
  bool m_dragging = false;
};

}  // namespace gui
