/*
 * Converts between an anchored rectangle, the object's Transform and window pixels. The position
 * lives in the Transform while anchors, pivot and size are fields here, so the setters write to
 * both. The screen queries read the rectangle and matrix of the last layout, so changes made since
 * then do not show in them.
 */
#include "gui/RectTransform.h"

#include <algorithm>

#include "engine/GameObject.h"

namespace gui {

glm::vec2 RectTransform::AnchoredPosition() const {
  const glm::vec3 p = GetGameObject().GetTransform().LocalPosition();
  return {p.x, p.y};
}

void RectTransform::SetAnchoredPosition(glm::vec2 p) {
  auto& t = GetGameObject().GetTransform();
  t.SetLocalPosition({p.x, p.y, t.LocalPosition().z});
}

Anchoring RectTransform::GetAnchoring() const {
  return Anchoring{anchorMin, anchorMax, pivot, AnchoredPosition(), sizeDelta};
}

void RectTransform::SetAnchoring(const Anchoring& a) {
  anchorMin = a.anchorMin;
  anchorMax = a.anchorMax;
  pivot = a.pivot;
  sizeDelta = a.sizeDelta;
  SetAnchoredPosition(a.anchoredPosition);
}

void RectTransform::Stretch(float left, float top, float right, float bottom) {
  anchorMin = {0.f, 0.f};
  anchorMax = {1.f, 1.f};
  pivot = {0.5f, 0.5f};
  // Margins of 10 left and 30 right make the width 40 less and move the centre by -10, which
  // leaves the edges 10 and 30 inside the parent.
  sizeDelta = {-(left + right), -(top + bottom)};
  SetAnchoredPosition({(left - right) * 0.5f, (top - bottom) * 0.5f});
}

void RectTransform::Place(glm::vec2 anchor, glm::vec2 offset, glm::vec2 size) {
  anchorMin = anchorMax = pivot = anchor;
  sizeDelta = size;
  SetAnchoredPosition(offset);
}

RectF RectTransform::ScreenBounds() const {
  // All four corners are mapped, since under rotation any of them can be the outermost.
  const glm::vec2 c[4] = {m_localToScreen.Apply(m_rect.Min()), m_localToScreen.Apply({m_rect.XMax(), m_rect.y}),
                          m_localToScreen.Apply({m_rect.XMax(), m_rect.YMax()}),
                          m_localToScreen.Apply({m_rect.x, m_rect.YMax()})};
  glm::vec2 lo = c[0], hi = c[0];
  for (const auto& p : c) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

glm::vec2 RectTransform::ScreenCenter() const { return m_localToScreen.Apply(m_rect.Center()); }

glm::vec2 RectTransform::ScreenToLocal(glm::vec2 p) const {
  Affine2 inv;
  if (!m_localToScreen.Invert(inv)) return {0.f, 0.f};
  return inv.Apply(p);
}

bool RectTransform::ContainsScreenPoint(glm::vec2 p) const {
  Affine2 inv;
  // A matrix without an inverse, such as one with zero scale, contains no point.
  if (!m_localToScreen.Invert(inv)) return false;
  return m_rect.Contains(inv.Apply(p));
}

}  // namespace gui
