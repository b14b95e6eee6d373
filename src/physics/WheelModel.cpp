#include "physics/WheelModel.h"

#include <algorithm>
#include <cmath>

namespace physics {
namespace {

constexpr int kSubSteps = 1;
constexpr float kBearingTorque = 1.5f;  // N m of drag on a wheel spinning in the air

float Sign(float x) { return x > 0.f ? 1.f : (x < 0.f ? -1.f : 0.f); }

// TyreCurve with its divisions done once: the solver below evaluates the curves a few dozen times
// per wheel and step. Same shape as TyreCurve::Evaluate.
struct FastCurve {
  explicit FastCurve(const TyreCurve& c)
      : peak(std::max(c.extremumSlip, 1e-4f)),
        invPeak(1.f / peak),
        top(c.stiffness * c.extremumValue),
        bottom(c.stiffness * c.asymptoteValue),
        tail(std::max(c.asymptoteSlip, peak + 1e-4f)),
        invSpan(1.f / (tail - peak)) {}

  float operator()(float s) const {  // s >= 0
    if (s <= peak) {
      const float x = s * invPeak;
      return top * x * (2.f - x);
    }
    if (s >= tail) return bottom;
    const float t = (s - peak) * invSpan;
    return top + (bottom - top) * (t * t * (3.f - 2.f * t));
  }

  float peak, invPeak, top, bottom, tail, invSpan;
};

// CombinedTyreCoefficients on FastCurves; `forward` picks which coefficient is wanted.
template <bool forward>
float Combined(const FastCurve& fwd, const FastCurve& side, float kappa, float beta) {
  const float sx = kappa * fwd.invPeak;
  const float sy = beta * side.invPeak;
  const float rho2 = sx * sx + sy * sy;
  if (rho2 < 1e-12f) return 0.f;
  const float rho = std::sqrt(rho2);
  if constexpr (forward)
    return fwd(rho * fwd.peak) * (sx / rho);
  else
    return side(rho * side.peak) * (sy / rho);
}

// Solves x = a - b * F(x) for x: backward Euler for one velocity pushed by one tyre force, with
// b >= 0. F has the sign of x and never exceeds its slope at zero, k0 (N per m/s), times x, so the
// root lies between the linearised solution a / (1 + b k0) and a itself; regula falsi with the
// Illinois fix then needs only a few evaluations. Returns x and F(x).
struct Root {
  float x;
  float force;
};

template <class Force>
Root SolveImplicit(float a, float b, float k0, Force&& force) {
  if (a == 0.f || b <= 0.f) return {a, force(a)};
  auto g = [&](float x) { return x - a + b * force(x); };
  auto forceOf = [&](float x, float gx) { return (gx - x + a) / b; };  // F(x) from g(x)
  // Tolerance in the unknown's units (m/s): far below anything a tyre or a listener notices.
  const float tol = 1e-4f + 1e-5f * std::fabs(a);
  float lo = a / (1.f + b * k0);
  float hi = a;
  if (a < 0.f) std::swap(lo, hi);
  float glo = g(lo);
  float ghi = g(hi);
  if (glo >= 0.f) return {lo, forceOf(lo, glo)};
  if (ghi <= 0.f) return {hi, forceOf(hi, ghi)};
  float x = a;
  float gx = 0.f;
  int side = 0;
  for (int i = 0; i < 24; ++i) {
    x = (lo * ghi - hi * glo) / (ghi - glo);
    gx = g(x);
    if (std::fabs(gx) < tol || hi - lo < tol) break;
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
  return {x, forceOf(x, gx)};
}

}  // namespace

TyreResult StepGroundedWheel(const WheelSettings& settings, const WheelInputs& inputs, const WheelContact& contact,
                             float dt, float& angularVelocity) {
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
  const FastCurve fwdFast(fwdCurve);
  const FastCurve sideFast(sideCurve);
  const float fwdMax = grip * fwdCurve.stiffness * std::max(fwdCurve.extremumValue, fwdCurve.asymptoteValue);
  const float fwdSlope0 = grip * fwdCurve.InitialSlope();  // N per unit of slip
  const float sideSlope0 = grip * sideCurve.InitialSlope();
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
    const float invVden = 1.f / vden;
    const float kappa = (w * r - v) * invVden;

    // Sideways, with this sub-step's rolling slip.
    auto sideForce = [&](float x) { return grip * Combined<false>(fwdFast, sideFast, kappa, x * invVden); };
    const Root side = SolveImplicit(vy, h / sideShare, sideSlope0 * invVden, sideForce);
    const float vyNew = side.x;
    const float fy = -side.force;
    const float beta = vyNew / vden;

    // Rolling: u is the slip speed of the tyre surface over the ground.
    auto fwdForce = [&](float u) { return grip * Combined<true>(fwdFast, sideFast, u * invVden, beta); };
    const float u = w * r - v;
    float fx = 0.f;
    float wNew = 0.f;
    bool solved = false;
    // Can the wheel come to rest in this sub-step? Then first try it held still by the brake.
    const float reach = h * (std::fabs(inputs.motorTorque) + resist + r * fwdMax) / inertia;
    if (std::fabs(w) <= reach) {
      const float fLocked = SolveImplicit(-v, h / massShare, fwdSlope0 * invVden, fwdForce).force;
      const float holding = inputs.motorTorque - r * fLocked + inertia * w / h;  // brake torque needed
      if (std::fabs(holding) <= resist) {
        fx = fLocked;
        wNew = 0.f;
        solved = true;
      } else {
        const float dir = Sign(holding);
        const float torque = inputs.motorTorque - dir * resist;
        fx = SolveImplicit(u + h * r * torque / inertia, h * mobility, fwdSlope0 * invVden, fwdForce).force;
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
      fx = SolveImplicit(u + h * r * torque / inertia, h * mobility, fwdSlope0 * invVden, fwdForce).force;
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

void StepAirborneWheel(const WheelSettings& settings, const WheelInputs& inputs, float dt, float& angularVelocity) {
  if (!(dt > 0.f)) return;
  const float inertia = std::max(settings.EffectiveInertia(), 1e-4f);
  float w = angularVelocity + dt * inputs.motorTorque / inertia;
  const float slow = dt * (std::max(inputs.brakeTorque, 0.f) + kBearingTorque) / inertia;
  w = std::fabs(w) <= slow ? 0.f : w - Sign(w) * slow;
  angularVelocity = w;
}

float SuspensionForce(const WheelSettings& settings, float compression, float compressionSpeed, float carriedMass,
                      float dt) {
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
