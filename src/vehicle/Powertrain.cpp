#include "vehicle/Powertrain.h"

#include <algorithm>
#include <cmath>

namespace vehicle {
namespace {
constexpr float kRadPerSecToRpm = 60.f / 6.28318531f;
constexpr float kConverterMultiplication = 1.7f;  // torque gain of the converter at stall
constexpr float kFreeRevTime = 0.35f;             // s for the free revs to follow the pedal
constexpr float kMinTimeInGear = 0.8f;            // s before the next shift up or down
}  // namespace

Powertrain::Powertrain(const VehicleTuning& tuning) : m_tuning(&tuning) { Reset(); }

void Powertrain::Reset() {
  m_gear = 1;
  m_rpm = m_tuning->engine.idleRpm;
  m_freeRpm = m_tuning->engine.idleRpm;
  m_shiftTimer = 0.f;
  m_inGear = kMinTimeInGear;
}

int Powertrain::GearCount() const { return static_cast<int>(m_tuning->gearbox.ratios.size()); }

float Powertrain::OverallRatio(int gear) const {
  const GearboxTuning& g = m_tuning->gearbox;
  if (gear < 0) return g.reverseRatio * g.finalDrive;
  if (gear == 0 || g.ratios.empty()) return 0.f;
  return g.ratios[std::size_t(std::min(gear, GearCount()) - 1)] * g.finalDrive;
}

PowertrainOutput Powertrain::Step(const PowertrainInput& in, float dt) {
  const EngineTuning& e = m_tuning->engine;
  const GearboxTuning& g = m_tuning->gearbox;
  const float throttle = std::clamp(in.throttle, 0.f, 1.f);
  dt = std::max(dt, 0.f);

  // Selector: reverse when asked, back to first when asked forwards.
  if (in.reverse && m_gear != -1) {
    m_gear = -1;
    m_shiftTimer = g.shiftTime;
  } else if (!in.reverse && m_gear == -1) {
    m_gear = 1;
    m_shiftTimer = g.shiftTime;
  }

  const float ratio = OverallRatio(m_gear);
  const float wheelRpm = std::fabs(in.wheelSpeed) * ratio * kRadPerSecToRpm;  // engine rpm if locked
  const float freeTarget = e.idleRpm + throttle * (std::max(e.stallRpm, e.idleRpm) - e.idleRpm);
  m_freeRpm += (freeTarget - m_freeRpm) * std::min(1.f, dt / kFreeRevTime);

  PowertrainOutput out;
  const bool shifting = m_shiftTimer > 0.f;
  if (shifting) m_shiftTimer -= dt;
  // The engine turns with the wheels, or faster through the slipping converter; while a gear
  // changes it is declutched and settles towards the speed of the new gear.
  float rpm = std::max(wheelRpm, m_freeRpm);
  if (shifting) rpm = m_rpm + (rpm - m_rpm) * std::min(1.f, dt / std::max(g.shiftTime * 0.5f, 1e-3f));
  rpm = std::clamp(rpm, e.idleRpm, e.limiterRpm);

  float torque = 0.f;  // N m at the wheels, in the direction of the selected gear
  if (!shifting) {
    if (throttle > 0.01f) {
      float engineTorque = m_tuning->TorqueAt(rpm) * throttle;
      if (rpm >= e.limiterRpm - 1.f) engineTorque = 0.f;
      // The converter multiplies torque while it slips.
      const float slip = m_freeRpm > 1.f ? std::clamp(1.f - wheelRpm / m_freeRpm, 0.f, 1.f) : 0.f;
      engineTorque *= 1.f + (kConverterMultiplication - 1.f) * slip;
      torque = engineTorque * ratio * g.efficiency;
      out.load = throttle;
    } else if (wheelRpm > e.idleRpm * 1.2f) {
      // Closed throttle: engine braking, stronger at high revs; none near idle (converter open).
      const float k = std::clamp((wheelRpm - e.idleRpm) / (e.maxRpm - e.idleRpm), 0.f, 1.5f);
      torque = -e.brakingTorque * k * ratio;
    }
    if (m_gear == -1 && in.speed < -g.reverseTopSpeed && torque > 0.f) torque = 0.f;
  }
  const float sign = m_gear == -1 ? -1.f : 1.f;
  out.wheelTorque = torque * sign;

  // Automatic shifts between the forward gears, judged by the road speed.
  m_inGear += dt;
  const float roadRpm = std::fabs(in.roadSpin) * ratio * kRadPerSecToRpm;
  if (!shifting && m_gear >= 1 && m_inGear >= kMinTimeInGear) {
    if (roadRpm > g.shiftUpRpm && m_gear < GearCount() && throttle > 0.05f) {
      ++m_gear;
      m_shiftTimer = g.shiftTime;
      m_inGear = 0.f;
    } else if (m_gear > 1 && roadRpm < g.shiftDownRpm) {
      const float lowerRpm = std::fabs(in.roadSpin) * OverallRatio(m_gear - 1) * kRadPerSecToRpm;
      if (lowerRpm < g.shiftUpRpm * 0.9f) {
        --m_gear;
        m_shiftTimer = g.shiftTime * 0.5f;
        m_inGear = 0.f;
      }
    }
  }

  m_rpm = rpm;
  out.engineRpm = m_rpm;
  out.gear = m_gear;
  out.shifting = m_shiftTimer > 0.f;
  if (out.shifting) out.load = 0.f;
  return out;
}

}  // namespace vehicle
