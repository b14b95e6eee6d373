/*
 * Evaluates the grip curve in three pieces: a parabola up to the peak, a smooth blend down to the
 * tail, then a constant.
 */
#include "physics/TyreCurve.h"

#include <algorithm>
#include <cmath>

namespace physics {

float TyreCurve::Evaluate(float slip) const {
  const float s = std::fabs(slip);
  const float peak = std::max(extremumSlip, 1e-4f);
  if (s <= peak) {
    const float x = s / peak;
    return stiffness * extremumValue * x * (2.f - x);  // rises with slope 2/peak, flat at the peak
  }
  // Keeps the tail beyond the peak, so the division below never sees zero.
  const float tail = std::max(asymptoteSlip, peak + 1e-4f);
  if (s >= tail) return stiffness * asymptoteValue;
  const float t = (s - peak) / (tail - peak);
  // With the defaults, slip 0.35 is halfway, giving 0.875.
  const float blend = t * t * (3.f - 2.f * t);
  return stiffness * (extremumValue + (asymptoteValue - extremumValue) * blend);
}

float TyreCurve::InitialSlope() const { return stiffness * extremumValue * 2.f / std::max(extremumSlip, 1e-4f); }

TyreCoefficients CombinedTyreCoefficients(const TyreCurve& forward, const TyreCurve& sideways, float forwardSlip,
                                          float sidewaysSlip) {
  const float fwdPeak = std::max(forward.extremumSlip, 1e-4f);
  const float sidePeak = std::max(sideways.extremumSlip, 1e-4f);
  const float sx = forwardSlip / fwdPeak;
  const float sy = sidewaysSlip / sidePeak;
  const float rho = std::sqrt(sx * sx + sy * sy);
  if (rho < 1e-6f) return {};
  TyreCoefficients out;
  // With default curves, slips 0.03 and 0.04 scale to 0.3 and 0.4, so rho is 0.5. Both curves give
  // 0.75, split into 0.45 and 0.6.
  out.forward = forward.Evaluate(rho * fwdPeak) * (sx / rho);
  out.sideways = sideways.Evaluate(rho * sidePeak) * (sy / rho);
  return out;
}

}  // namespace physics
