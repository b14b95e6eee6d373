#pragma once
// IEscortHud: the driving HUD as the escort mission reaches it: the win panel that pays the
// reward, the gas panel a fuel station opens, and the convoy panel of each escort type (nine
// ChangeEscortColor icons, in the order of the convoy group's vehicles). The HUD (ui::UIManager)
// implements it and registers itself while it lives; without a HUD the calls are skipped and the
// mission runs without panels (a test of the mission alone).
#include "engine/GameObject.h"
#include "engine/Seam.h"

namespace escort {

class IEscortHud : public engine::Seam<IEscortHud> {
 public:
  // Shows the win panel for an escort type with `remaining` escort cars still in the convoy and
  // pays its reward into the profile.
  virtual void SetEscortWinUI(int type, int remaining) = 0;
  // Flips the gas panel (opened with a new offer, or closed).
  virtual void ShowHideGasPanel() = 0;
  // Whether the gas panel shows: a fuel stop opens it only when it is closed, so a marker beside a
  // station's forecourt does not flip shut the panel the forecourt just opened.
  virtual bool GasPanelShown() const = 0;
  // The convoy panel of an escort type (its children are the nine icons), or null.
  virtual engine::GameObject* ConvoyPanel(int type) = 0;

 protected:
  ~IEscortHud() = default;
};

}  // namespace escort
