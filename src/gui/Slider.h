#pragma once
// A value between a minimum and a maximum set by dragging along the slider's rectangle,
// optionally whole numbers only. The fill rectangle stretches to the value and the handle
// follows it.
#include "engine/Ref.h"
#include "gui/RectTransform.h"
#include "gui/Selectable.h"
#include "gui/UIEvent.h"

namespace gui {

class Slider : public Selectable {
 public:
  enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

  Direction direction = Direction::LeftToRight;
  bool wholeNumbers = false;
  engine::Ref<RectTransform> fillRect;
  engine::Ref<RectTransform> handleRect;
  UIEvent<float> onValueChanged;

  float MinValue() const { return m_min; }
  float MaxValue() const { return m_max; }
  void SetRange(float minValue, float maxValue);
  float Value() const { return m_value; }
  void SetValue(float value, bool notify = true);
  float NormalizedValue() const;
  void SetNormalizedValue(float t, bool notify = true);

  void Start() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

 private:
  void SetFromScreen(glm::vec2 p);
  void UpdateVisuals();
  float m_min = 0.f, m_max = 1.f, m_value = 0.f;
  bool m_dragging = false;
};

}  // namespace gui
