#include "physics/WheelModel.h"

#include <algorithm>
#include <cmath>

namespace physics {
namespace {

constexpr int kSubSteps = 2;
constexpr float kBearingTorque = 1.5f;  // N m of drag on a wheel spinning in the air

float Sign(float x) { return x > 0.f ? 1.f : (x < 0.f ? -1.f : 0.f); }

// Solves x = a - b * F(x) for x, where F is bounded by |F| <= fmax and b >= 0: backward Euler for
// one velocity pushed by one tyre force. The root lies in [a - b fmax, a + b fmax]; regula falsi
// with the Illinois fix finds it in a handful of evaluations.
template <class Force>
float SolveImplicit(float a, float b, float fmax, Force&& force) {
  float lo = a - b * fmax;
  float hi = a + b * fmax;
  if (hi - lo < 1e-6f) return a;
  auto g = [&](float x) { return x - a + b * force(x); };
  float glo = g(lo);
  float ghi = g(hi);
  if (glo >= 0.f) return lo;
  if (ghi <= 0.f) return hi;
  float x = a;
  int side = 0;
  for (int i = 0; i < 16; ++i) {
    x = (lo * ghi - hi * glo) / (ghi - glo);
    const float gx = g(x);
    if (std::fabs(gx) < 1e-5f || hi - lo < 1e-5f) break;
    if (gx < 0.f) {
      lo = x;
      glo = gx;
      if (side == -1) ghi *= 0.5f;
      side = -1;
    } else {
      hi = x;
      ghi = gx;
      if (side == 1) glo *= 0.5f;
      side = 1;
    }
  }
  return x;
}

}  // namespace

TyreResult StepGroundedWheel(const WheelSettings& settings, const WheelInputs& inputs,
                             const WheelContact& contact, float dt, float& angularVelocity) {
  TyreResult out;
  const float v0 = contact.forwardVelocity;
  const float vy0 = contact.sidewaysVelocity;
  const float vden0 = std::max(std::fabs(v0), settings.minSlipSpeed);
  if (!(dt > 0.f)) {
    out.forwardSlip = (angularVelocity * settings.radius - v0) / vden0;
    out.sidewaysSlip = vy0 / vden0;
    return out;
  }

  const float r = settings.radius;
  const float inertia = std::max(settings.EffectiveInertia(), 1e-4f);
  const float massShare = std::max(contact.forwardMass, 1e-3f);
  const float sideShare = std::max(contact.sidewaysMass, 1e-3f);
  const float load = std::max(contact.load, 0.f);
  const float grip = std::max(contact.friction, 0.f) * load;
  const float resist = std::max(inputs.brakeTorque, 0.f) + settings.rollingResistance * load * r;
  const TyreCurve& fwdCurve = settings.forwardFriction;
  const TyreCurve& sideCurve = settings.sidewaysFriction;
  const float fwdMax = grip * fwdCurve.stiffness * std::max(fwdCurve.extremumValue, fwdCurve.asymptoteValue);
  const float sideMax = grip * sideCurve.stiffness * std::max(sideCurve.extremumValue, sideCurve.asymptoteValue);
  const float mobility = r * r / inertia + 1.f / massShare;  // slip speed change per N s of tyre force
  const float h = dt / kSubSteps;

  // Backward Euler on the stiff part: the wheel's spin and the share of body mass its tyre pushes
  // (v, vy). The world then applies the mean force to the real body.
  float w = angularVelocity;
  float v = v0;
  float vy = vy0;
  float sumFx = 0.f;
  float sumFy = 0.f;
  for (int step = 0; step < kSubSteps; ++step) {
    const float vden = std::max(std::fabs(v), settings.minSlipSpeed);
    const float kappa = (w * r - v) / vden;

    // Sideways, with this sub-step's rolling slip.
    auto sideForce = [&](float x) {
      return grip * CombinedTyreCoefficients(fwdCurve, sideCurve, kappa, x / vden).sideways;
    };
    const float vyNew = SolveImplicit(vy, h / sideShare, sideMax, sideForce);
    const float fy = -sideForce(vyNew);
    const float beta = vyNew / vden;

    // Rolling: u is the slip speed of the tyre surface over the ground.
    auto fwdForce = [&](float u) {
      return grip * CombinedTyreCoefficients(fwdCurve, sideCurve, u / vden, beta).forward;
    };
    const float u = w * r - v;
    float fx = 0.f;
    float wNew = 0.f;
    bool solved = false;
    // Can the wheel come to rest in this sub-step? Then first try it held still by the brake.
    const float reach = h * (std::fabs(inputs.motorTorque) + resist + r * fwdMax) / inertia;
    if (std::fabs(w) <= reach) {
      const float uLocked = SolveImplicit(-v, h / massShare, fwdMax, fwdForce);
      const float fLocked = fwdForce(uLocked);
      const float holding = inputs.motorTorque - r * fLocked + inertia * w / h;  // brake torque needed
      if (std::fabs(holding) <= resist) {
        fx = fLocked;
        wNew = 0.f;
        solved = true;
      } else {
        const float dir = Sign(holding);
        const float torque = inputs.motorTorque - dir * resist;
        const float uNew = SolveImplicit(u + h * r * torque / inertia, h * mobility, fwdMax, fwdForce);
        fx = fwdForce(uNew);
        wNew = w + h * (torque - r * fx) / inertia;
        if (Sign(wNew) != dir) {
          fx = fLocked;
          wNew = 0.f;
        }
        solved = true;
      }
    }
    if (!solved) {
      const float torque = inputs.motorTorque - Sign(w) * resist;
      const float uNew = SolveImplicit(u + h * r * torque / inertia, h * mobility, fwdMax, fwdForce);
      fx = fwdForce(uNew);
      wNew = w + h * (torque - r * fx) / inertia;
    }

    w = wNew;
    v += h * fx / massShare;
    vy = vyNew;
    sumFx += fx;
    sumFy += fy;
  }

  angularVelocity = w;
  out.forwardForce = sumFx / kSubSteps;
  out.sidewaysForce = sumFy / kSubSteps;
  out.forwardSlip = (w * r - v0) / vden0;
  out.sidewaysSlip = vy0 / vden0;
  return out;
}

void StepAirborneWheel(const WheelSettings& settings, const WheelInputs& inputs, float dt,
                       float& angularVelocity) {
  if (!(dt > 0.f)) return;
  const float inertia = std::max(settings.EffectiveInertia(), 1e-4f);
  float w = angularVelocity + dt * inputs.motorTorque / inertia;
  const float slow = dt * (std::max(inputs.brakeTorque, 0.f) + kBearingTorque) / inertia;
  w = std::fabs(w) <= slow ? 0.f : w - Sign(w) * slow;
  angularVelocity = w;
}

float SuspensionForce(const WheelSettings& settings, float compression, float compressionSpeed,
                      float carriedMass, float dt) {
  float damper = settings.damper * compressionSpeed;
  if (carriedMass > 0.f && dt > 0.f) {
    const float limit = carriedMass * std::fabs(compressionSpeed) / dt;
    damper = std::clamp(damper, -limit, limit);
  }
  float force = std::max(settings.spring * compression + damper, 0.f);
  if (settings.maxSuspensionForce > 0.f) force = std::min(force, settings.maxSuspensionForce);
  return force;
}

}  // namespace physics
