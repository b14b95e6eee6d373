#include "gui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"

namespace gui {

namespace {

// Size of the viewport's rect (from the last layout, else from its anchoring in its parent).
glm::vec2 ViewSize(const RectTransform& view) { return view.Rect().Size(); }

}  // namespace

void ScrollView::OnPointerDown(const PointerEventData&) { m_dragging = IsActiveAndEnabled(); }

void ScrollView::OnDrag(const PointerEventData& e) {
  if (!m_dragging) return;
  const RectTransform* view = viewport.Get();
  if (!view) return;
  // Window pixels to canvas units through the viewport's placement.
  const Affine2& m = view->LocalToScreen();
  const float scale = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
  if (scale <= 0.f) return;
  ScrollBy(e.delta / scale);
}

bool ScrollView::OnScroll(float notches) {
  if (!IsActiveAndEnabled() || !content) return false;
  if (vertical) {
    ScrollBy({0.f, notches * wheelStep});
  } else if (horizontal) {
    ScrollBy({notches * wheelStep, 0.f});
  }
  return true;
}

void ScrollView::ScrollBy(glm::vec2 delta) {
  RectTransform* c = content.Get();
  const RectTransform* view = viewport.Get();
  if (!c || !view) return;
  if (!horizontal) delta.x = 0.f;
  if (!vertical) delta.y = 0.f;
  const glm::vec2 viewSize = ViewSize(*view);
  Anchoring a = c->GetAnchoring();
  const RectF r = ResolveAnchoredRect(viewSize, a);
  // The content's top-left may go from 0 up to (view - content) when the content is larger.
  auto clampAxis = [](float pos, float d, float contentSize, float viewExtent) {
    const float lo = std::min(0.f, viewExtent - contentSize);
    return std::clamp(pos + d, lo, 0.f) - pos;
  };
  glm::vec2 applied{clampAxis(r.x, delta.x, r.width, viewSize.x), clampAxis(r.y, delta.y, r.height, viewSize.y)};
  c->SetAnchoredPosition(a.anchoredPosition + applied);
}

glm::vec2 ScrollView::NormalizedPosition() const {
  const RectTransform* c = content.Get();
  const RectTransform* view = viewport.Get();
  if (!c || !view) return {0.f, 0.f};
  const glm::vec2 viewSize = ViewSize(*view);
  const RectF r = ResolveAnchoredRect(viewSize, c->GetAnchoring());
  auto norm = [](float pos, float contentSize, float viewExtent) {
    const float range = contentSize - viewExtent;
    return range > 0.f ? std::clamp(-pos / range, 0.f, 1.f) : 0.f;
  };
  return {norm(r.x, r.width, viewSize.x), norm(r.y, r.height, viewSize.y)};
}

}  // namespace gui
