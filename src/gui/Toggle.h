#pragma once
// An on/off switch: a click flips it; its graphic (a check mark) is shown while it is on.
#include "engine/Ref.h"
#include "gui/Selectable.h"
#include "gui/UIEvent.h"

namespace gui {

class Toggle : public Selectable {
 public:
  engine::Ref<engine::GameObject> graphic;  // shown while on
  UIEvent<bool> onValueChanged;

  bool IsOn() const { return m_isOn; }
  void SetIsOn(bool on, bool notify = true);

  void Start() override;
  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

 private:
  void UpdateGraphic();
  bool m_isOn = false;
};

}  // namespace gui
