/*
 * Turns pointer positions into a value, and the value into anchors for the fill and handle
 * rectangles. A press or drag becomes a fraction along the slider's own rectangle, which
 * SetNormalizedValue maps onto the range and SetValue clamps, rounds, stores and reports. Drags
 * count only after an accepted press, until the release clears the flag.
 */
#include "gui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"

namespace gui {

void Slider::SetRange(float minValue, float maxValue) {
  if (!std::isfinite(minValue) || !std::isfinite(maxValue)) return;
  m_min = std::min(minValue, maxValue);
  m_max = std::max(minValue, maxValue);
  // Pulls the stored value into the new range without notifying: when the range shrinks to 0 to 5,
  // a value of 8 becomes 5 silently.
  SetValue(m_value, false);
}

void Slider::SetValue(float value, bool notify) {
  if (!std::isfinite(value)) return;
  value = std::clamp(value, m_min, m_max);
  // Rounding can step over a fractional bound, hence the second clamp: with a maximum of 2.6, 2.6
  // rounds to 3 and comes back to 2.
  if (wholeNumbers) value = std::clamp(std::round(value), std::ceil(m_min), std::floor(m_max));
  const bool changed = value != m_value;
  m_value = value;
  UpdateVisuals();
  // Runs last, so a listener that reads Value() sees the new value.
  if (changed && notify) onValueChanged.Invoke(m_value);
}

float Slider::NormalizedValue() const { return m_max > m_min ? (m_value - m_min) / (m_max - m_min) : 0.f; }

void Slider::SetNormalizedValue(float t, bool notify) {
  SetValue(m_min + (m_max - m_min) * std::clamp(t, 0.f, 1.f), notify);
}

void Slider::Start() { UpdateVisuals(); }

void Slider::UpdateVisuals() {
  const float t = NormalizedValue();
  const bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
  const bool reversed = direction == Direction::RightToLeft || direction == Direction::BottomToTop;
  // Screen y grows downwards, so "bottom to top" fills from anchor 1 towards 0.
  const float a0 = reversed ? 1.f - t : 0.f;
  // At t = 0.25 the fill spans anchors 0 to 0.25, or 0.75 to 1 when reversed.
  const float a1 = reversed ? 1.f : t;
  if (RectTransform* fill = fillRect.Get()) {
    if (horizontal) {
      fill->anchorMin = {a0, 0.f};
      fill->anchorMax = {a1, 1.f};
    } else {
      fill->anchorMin = {0.f, a0};
      fill->anchorMax = {1.f, a1};
    }
  }
  if (RectTransform* handle = handleRect.Get()) {
    const float at = reversed ? 1.f - t : t;
    if (horizontal) {
      handle->anchorMin = {at, 0.f};
      handle->anchorMax = {at, 1.f};
    } else {
      handle->anchorMin = {0.f, at};
      handle->anchorMax = {1.f, at};
    }
  }
}

void Slider::SetFromScreen(glm::vec2 p) {
  const RectTransform* rt = GetGameObject().GetComponent<RectTransform>();
  if (!rt) return;
  const glm::vec2 local = rt->ScreenToLocal(p);
  const RectF& r = rt->Rect();
  float t = 0.f;
  switch (direction) {
    case Direction::LeftToRight: t = r.width > 0.f ? (local.x - r.x) / r.width : 0.f; break;
    case Direction::RightToLeft: t = r.width > 0.f ? (r.XMax() - local.x) / r.width : 0.f; break;
    case Direction::TopToBottom: t = r.height > 0.f ? (local.y - r.y) / r.height : 0.f; break;
    case Direction::BottomToTop: t = r.height > 0.f ? (r.YMax() - local.y) / r.height : 0.f; break;
  }
  SetNormalizedValue(t);
}

void Slider::OnPointerDown(const PointerEventData& e) {
  if (!CanTakeInput()) return;
  BeginPress();
  m_dragging = true;
  SetFromScreen(e.position);
}

void Slider::OnDrag(const PointerEventData& e) {
  if (m_dragging && CanTakeInput()) SetFromScreen(e.position);
}

void Slider::OnPointerUp(const PointerEventData&) {
  // A press that was refused never reached BeginPress, so its release must not reach EndPress.
  if (!m_dragging) return;
  m_dragging = false;
  EndPress();
}

}  // namespace gui
