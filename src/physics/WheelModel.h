#pragma once
// The maths of one ray-cast wheel, free of Bullet: suspension force, and the spin of the wheel
// coupled to its tyre forces. The physics world casts the rays and applies the forces; this file
// decides them, so it can be tested and tuned on its own.
//
// Stability at the engine's 0.02 s step with car and bus masses comes from integrating the stiff
// part (wheel spin against tyre grip, and the share of body mass the tyre pushes) with backward
// Euler, solved exactly for the non-linear tyre curve: the slip can never be overshot, so a wheel
// neither chatters at standstill nor explodes when it locks or spins.
#include <cstdint>

#include "physics/Types.h"
#include "physics/TyreCurve.h"

namespace physics {

// Tuning of a wheel, normally loaded from a vehicle data file.
struct WheelSettings {
  float radius = 0.34f;                  // m
  float mass = 20.f;                     // kg (wheel and tyre)
  float inertia = 0.f;                   // kg m^2 about the axle; 0 = 0.5 * mass * radius^2
  float suspensionDistance = 0.25f;      // m, full travel of the suspension
  float spring = 35000.f;                // N/m
  float damper = 4500.f;                 // N s/m
  float maxSuspensionForce = 0.f;        // N; 0 = no limit
  float forceAppPointDistance = 0.1f;    // m above the contact point where the tyre forces act
  float rollingResistance = 0.012f;      // rolling resistance force / load
  float minSlipSpeed = 1.f;              // m/s; slips are measured against at least this speed
  std::uint32_t layerMask = kAllLayers;  // layers the suspension ray can hit
  TyreCurve forwardFriction{0.1f, 1.05f, 0.6f, 0.8f, 1.f};
  TyreCurve sidewaysFriction{0.14f, 1.f, 0.6f, 0.72f, 1.f};

  float EffectiveInertia() const { return inertia > 0.f ? inertia : 0.5f * mass * radius * radius; }
};

// What the game sets on a wheel before a step.
struct WheelInputs {
  float motorTorque = 0.f;  // N m, positive drives forwards
  float brakeTorque = 0.f;  // N m, >= 0, opposes the spin
};

// The ground contact of a wheel as the world measured it for this step.
struct WheelContact {
  float load = 0.f;              // N pressing the tyre on the ground
  float forwardVelocity = 0.f;   // m/s of the contact relative to the ground, rolling direction
  float sidewaysVelocity = 0.f;  // m/s, positive towards the wheel's right
  float friction = 1.f;          // grip multiplier of the ground
  // kg of body this tyre alone can count on moving, along its rolling and its sideways direction:
  // the body's effective mass at the contact point divided by the wheels sharing it. Keeping it
  // no larger than that means the wheels together never overshoot (no chatter, no roll wobble).
  float forwardMass = 1.f;
  float sidewaysMass = 1.f;
};

// Mean tyre forces over a step, acting on the body at the contact point.
struct TyreResult {
  float forwardForce = 0.f;   // N along the rolling direction
  float sidewaysForce = 0.f;  // N towards the wheel's right
  float forwardSlip = 0.f;    // (surface speed - ground speed) / max(|ground speed|, minSlipSpeed)
  float sidewaysSlip = 0.f;   // sideways speed / max(|ground speed|, minSlipSpeed), + = sliding right
};

// Advances a grounded wheel's spin (rad/s, positive rolling forwards) over dt and returns the tyre
// forces that go with it.
TyreResult StepGroundedWheel(const WheelSettings& settings, const WheelInputs& inputs, const WheelContact& contact,
                             float dt, float& angularVelocity);

// Advances the spin of a wheel in the air: drive torque spins it, brakes and bearing drag slow it.
void StepAirborneWheel(const WheelSettings& settings, const WheelInputs& inputs, float dt, float& angularVelocity);

// Suspension force (N, >= 0) for a compression (m, 0 = fully extended) and its rate (m/s). Given
// the mass the wheel carries (kg) and the step (s), the damper never does more than stop the
// compression within the step, so a stiff damper stays stable at a coarse step.
float SuspensionForce(const WheelSettings& settings, float compression, float compressionSpeed, float carriedMass = 0.f,
                      float dt = 0.f);

}  // namespace physics
