#pragma once
// ISkyHud: the HUD's clock read-out as the sky clock (DayNightCycles) writes it each frame.
// ui::UIManager implements it and registers itself while it lives; without a HUD the sky keeps
// the time to itself.
#include <string_view>

#include "engine/Seam.h"

namespace world {

class ISkyHud : public engine::Seam<ISkyHud> {
 public:
  // The time of day as "HH:MM".
  virtual void SetDayTimeText(std::string_view text) = 0;

 protected:
  ~ISkyHud() = default;
};

}  // namespace world
