#pragma once
// Tyre grip as a function of slip: rises to a peak (extremum), falls off to a sliding value
// (asymptote) and stays there. Used for both the rolling and the sideways direction of a wheel.
namespace physics {

struct TyreCurve {
  float extremumSlip = 0.1f;     // slip at the grip peak (dimensionless)
  float extremumValue = 1.f;     // friction coefficient at the peak
  float asymptoteSlip = 0.6f;    // slip from which the grip stays at the sliding value
  float asymptoteValue = 0.75f;  // friction coefficient while sliding
  float stiffness = 1.f;         // multiplier on the whole curve (a wet road lowers it)

  // Friction coefficient at |slip|.
  float Evaluate(float slip) const;
  // Slope of the curve at zero slip (coefficient per unit slip).
  float InitialSlope() const;
};

// Friction coefficients of a wheel sliding in both directions at once. The two slips are normalised
// by their peaks and combined into one slip length, so a locked or spinning wheel loses side grip
// (a handbrake turn) and a wheel sliding sideways loses drive. Each result has the sign of its slip.
struct TyreCoefficients {
  float forward = 0.f;
  float sideways = 0.f;
};
TyreCoefficients CombinedTyreCoefficients(const TyreCurve& forward, const TyreCurve& sideways, float forwardSlip,
                                          float sidewaysSlip);

}  // namespace physics
