#pragma once
// The garage's four tuning bars (speed, handling, acceleration, brakes) worked out from a car's
// tuning data, each a fill of 0..1, so the bars always tell the truth about the car that drives.
//   CarStats bars = CarStatsOf(*vehicle::BuiltInTuning("MST"));
#include "vehicle/VehicleTuning.h"

namespace ui {

struct CarStats {
  float speed = 0.f;         // top speed ÷ kStatTopSpeed
  float handling = 0.f;      // cornering grip and roll stiffness
  float acceleration = 0.f;  // peak power per kilogram ÷ kStatPowerToMass
  float brakes = 0.f;        // full-brake deceleration ÷ kStatDeceleration
};

inline constexpr float kStatTopSpeed = 260.f;     // km/h of a full speed bar
inline constexpr float kStatPowerToMass = 110.f;  // W/kg of a full acceleration bar
inline constexpr float kStatDeceleration = 22.f;  // m/s^2 of a full brakes bar
inline constexpr float kStatRollGrip = 0.75f;     // grip x track share of a full handling bar

// Top speed in km/h: where drag eats the peak power, or the top gear at the red line if that
// comes first.
float TopSpeedKmh(const vehicle::VehicleTuning& tuning);
CarStats CarStatsOf(const vehicle::VehicleTuning& tuning);

}  // namespace ui
