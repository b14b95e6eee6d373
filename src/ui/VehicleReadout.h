#pragma once
// VehicleReadout: what the gauges read from the player's car each frame. The HUD takes it from
// the car's vehicle controller and sound model; a car whose gauges are fed from elsewhere (a
// replay, a test) carries a component implementing IVehicleReadout, which the HUD asks first.
#include <optional>

namespace ui {

struct VehicleReadout {
  float speed = 0.f;           // m/s along the heading, negative reversing
  int gear = 1;                // simulated gear: -1 reverse, 0 neutral, 1..n
  float engineRpm = 0.f;       // rev/min, simulated
  float idleRpm = 800.f;       // rev/min
  float gearUpRpm = 6000.f;    // rev/min
  float gearDownRpm = 2500.f;  // rev/min
};

class IVehicleReadout {
 public:
  virtual ~IVehicleReadout() = default;
  // Empty: the HUD reads the car's controller instead.
  virtual std::optional<VehicleReadout> ReadVehicle() const = 0;
};

}  // namespace ui
