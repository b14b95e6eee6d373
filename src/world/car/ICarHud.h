#pragma once
// ICarHud: what the player car's input and equipment (VehicleStandardInput, VehicleVisualEffects)
// tell the drive's HUD, which lives in the layer above them. ui::UIManager implements it and
// registers itself while it lives; without a HUD (a car on its own in a test, the garage) the
// car skips these calls and reads the HUD as shown.
#include <string_view>

#include "engine/Seam.h"

namespace world {

class ICarHud : public engine::Seam<ICarHud> {
 public:
  // Lights (or puts out) the picture of a car control; name is one of world::hudcontrol
  // (world/car/HudControlNames.h).
  virtual void ActiveUIButton(std::string_view name, bool isAct) = 0;
  // The empty-tank panel.
  virtual void ShowHideWarningPanel(bool isShow) = 0;
  // Opens or closes the reset panel.
  virtual void ShowHideResetPanel() = 0;
  virtual void UpdateFuelmeter() = 0;
  // The starter button offered while the car is (nearly) standing.
  virtual void ShowHideStarterButton(bool isShow) = 0;
  virtual bool IsUIHiding() const = 0;

 protected:
  ~ICarHud() = default;
};

}  // namespace world
