#pragma once
// Engine, torque converter and automatic gearbox of a vehicle: turns the pedal and the speed of
// the driven wheels into drive torque, engine revs and the current gear. Pure: the vehicle
// controller feeds it once per physics step; tests drive it directly.
//
// The converter lets the engine rev up to its stall speed while the car is slower than that, so a
// car pulls away with some slip and never creeps with the throttle closed; once the wheels turn
// the engine faster, it is locked to them. With the throttle closed the engine brakes the wheels.
#include "vehicle/VehicleTuning.h"

namespace vehicle {

struct PowertrainInput {
  float throttle = 0.f;    // 0..1
  bool reverse = false;    // drive backwards (the gearbox selects reverse)
  float wheelSpeed = 0.f;  // rad/s, mean spin of the driven wheels, positive rolling forwards
  float speed = 0.f;       // m/s along the heading, positive forwards
  // rad/s the driven wheels would turn at rolling with the road (speed / radius). Shifts follow
  // it, not the wheel spin, so a spinning wheel does not make the gearbox hunt.
  float roadSpin = 0.f;
};

struct PowertrainOutput {
  float wheelTorque = 0.f;  // N m, summed over the driven wheels, positive drives forwards
  float engineRpm = 0.f;    // rev/min
  int gear = 1;             // -1 reverse, 1..n forwards
  float load = 0.f;         // 0..1, how hard the engine works (for the sound)
  bool shifting = false;
};

class Powertrain {
 public:
  explicit Powertrain(const VehicleTuning& tuning);

  PowertrainOutput Step(const PowertrainInput& input, float dt);
  void Reset();

  int Gear() const { return m_gear; }
  float Rpm() const { return m_rpm; }
  // Overall ratio engine : wheel in a gear (-1 = reverse), final drive included.
  float OverallRatio(int gear) const;
  int GearCount() const;

 private:
  const VehicleTuning* m_tuning;
  int m_gear = 1;
  float m_rpm = 0.f;         // rev/min, what the engine turns at
  float m_freeRpm = 0.f;     // rev/min the converter lets the engine reach, following the pedal
  float m_shiftTimer = 0.f;  // s left of the current shift
  float m_inGear = 0.f;      // s since the last shift
};

}  // namespace vehicle
