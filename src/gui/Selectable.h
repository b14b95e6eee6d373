#pragma once
// Base of the controls a finger works (Button, Toggle, Slider, InputField): the interactable
// flag and the colour tint of a target graphic for the normal, pressed and disabled states.
#include "engine/Component.h"
#include "engine/Ref.h"
#include "gui/Graphic.h"
#include "gui/PointerHandler.h"

namespace gui {

class Selectable : public engine::Behaviour, public PointerHandler {
 public:
  render::Color32 normalColor{255, 255, 255, 255};
  render::Color32 pressedColor{200, 200, 200, 255};
  render::Color32 disabledColor{200, 200, 200, 128};
  engine::Ref<Graphic> targetGraphic;  // default: the Graphic on the same object

  void Awake() override;
  void OnDisable() override;

  bool IsInteractable() const { return m_interactable; }
  void SetInteractable(bool interactable);
  // Interactable, active, enabled and not under a CanvasGroup that turns fingers off.
  bool CanTakeInput() const;
  bool IsPressed() const { return m_pressCount > 0; }

 protected:
  void BeginPress();
  void EndPress();
  void ApplyTint();

 private:
  bool m_interactable = true;
  int m_pressCount = 0;
};

}  // namespace gui
