#pragma once
// Drives the test track's car from the named controls: "Horizontal" steers, "Gas" and "Brake"
// (or the combined "Vertical") are the pedals, "HandBrake" the handbrake, "Reset" or the Return
// key puts the car back on its wheels. The brake pedal drives backwards once the car stands, as
// in the game's continuous forward/reverse setting. A developer tool; the game has its own input.
#include "engine/Component.h"

namespace vehicle {

class TrackDriverInput final : public engine::Component {
 public:
  void Update() override;
  void FixedUpdate() override;

 private:
  bool m_reset = false;
};

}  // namespace vehicle
