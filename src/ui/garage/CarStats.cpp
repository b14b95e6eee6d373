/*
 * Estimates a car's abilities from its tuning data with simple physics and turns them into bar
 * fills. CarStatsOf divides each estimate by its full-bar constant and clamps to 0..1; no state is
 * kept, and small floors on mass, drag area and front wheel radius keep the divisions finite.
 */
#include "ui/garage/CarStats.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

constexpr float kAirDensity = 1.2f;  // kg/m^3
constexpr float kRpmToRadPerSecond = 2.f * 3.14159265f / 60.f;

float PeakPower(const vehicle::VehicleTuning& t) {  // W
  // Power is torque times angular speed: 300 Nm at 4000 rpm is about 125.7 kW. An empty curve
  // gives 0.
  float best = 0.f;
  for (const vehicle::TorquePoint& p : t.engine.torqueCurve)
    best = std::max(best, p.rpm * kRpmToRadPerSecond * p.torque);
  return best;
}

float WheelRadius(const vehicle::VehicleTuning& t) {  // m
  return t.axles.empty() ? 0.32f : std::max(t.axles.front().wheel.radius, 0.05f);
}

float Fill(float value) { return std::clamp(value, 0.f, 1.f); }

}  // namespace

float TopSpeedKmh(const vehicle::VehicleTuning& t) {
  const float drag = std::max(t.body.dragArea, 0.05f);
  // Drag power is 0.5 * density * dragArea * v^3, hence the cube root.
  const float dragLimited = std::cbrt(2.f * PeakPower(t) * t.gearbox.efficiency / (kAirDensity * drag));  // m/s
  float speed = dragLimited;
  if (!t.gearbox.ratios.empty()) {
    const float overall = t.gearbox.ratios.back() * t.gearbox.finalDrive;
    if (overall > 0.f) speed = std::min(speed, t.engine.maxRpm * kRpmToRadPerSecond * WheelRadius(t) / overall);
  }
  return speed * 3.6f;
}

CarStats CarStatsOf(const vehicle::VehicleTuning& t) {
  CarStats s;
  s.speed = Fill(TopSpeedKmh(t) / kStatTopSpeed);
  const float mass = std::max(t.body.mass, 1.f);
  s.acceleration = Fill(PeakPower(t) / mass / kStatPowerToMass);
  // A wide track under a low centre of mass leans less; sideways grip is the tyres' peak.
  float grip = 1.f, halfTrack = 0.78f;
  if (!t.axles.empty()) {
    grip = t.axles.front().wheel.sidewaysFriction.extremumValue;
    halfTrack = t.axles.front().halfTrack;
  }
  const float comHeight = std::max(t.body.centerOfMass.y, 0.1f);
  // Grip 1, half track 0.78 m and height 0.5 m give 0.78 / 1.28 / 0.75 = 0.81.
  s.handling = Fill(grip * halfTrack / (halfTrack + comHeight) / kStatRollGrip);
  const float brakeForce = t.brakes.maxTorque * static_cast<float>(std::max(t.WheelCount(), 1)) / WheelRadius(t);
  s.brakes = Fill(brakeForce / mass / kStatDeceleration);
  return s;
}

}  // namespace ui
