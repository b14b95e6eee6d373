#pragma once
// WiperAnimator: what the car's equipment asks of a wiper: the isWiping switch and
// PlayStopWiper, which starts the sweep animation and its sound. A wiper sweeps while isWiping
// is set and, once it is cleared, stops at the end of its sweep by calling PlayStopWiper itself.
// The car model's wipers derive from it; VehicleVisualEffects finds them by kind.
#include "engine/Component.h"

namespace world {

class WiperAnimator : public engine::Behaviour {
 public:
  bool isWiping = false;
  virtual void PlayStopWiper() = 0;
};

}  // namespace world
