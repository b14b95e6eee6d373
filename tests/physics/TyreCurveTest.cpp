/*
 * Checks the grip curve of a tyre and the function that combines a forward and a sideways curve
 * into two signed coefficients. The curve tests evaluate one shared constant curve, so its
 * initialiser is where the expected numbers come from. The combined tests pair it with a second
 * curve for the sideways direction, first with slip along one axis, then along both.
 */
#include "physics/TyreCurve.h"

#include <cmath>

#include <gtest/gtest.h>

namespace physics {
namespace {

const TyreCurve kCurve{0.1f, 1.2f, 0.5f, 0.8f, 1.f};

TEST(TyreCurve, PassesThroughItsKeyPoints) {
  struct Case {
    float slip;
    float expected;
  };
  // Evaluate ignores the sign of the slip: -0.1 gives the same 1.2 as 0.1. Beyond 0.5 the value
  // stays at 0.8.
  const Case cases[] = {
      {0.f, 0.f}, {0.1f, 1.2f}, {-0.1f, 1.2f}, {0.5f, 0.8f}, {2.f, 0.8f}, {-7.f, 0.8f},
  };
  for (const Case& c : cases) EXPECT_NEAR(kCurve.Evaluate(c.slip), c.expected, 1e-5f) << "slip " << c.slip;
}

TEST(TyreCurve, RisesToThePeakThenFallsToTheAsymptote) {
  float last = -1.f;
  for (int i = 0; i <= 20; ++i) {  // up to the peak at 0.1
    const float s = 0.005f * float(i);
    EXPECT_GE(kCurve.Evaluate(s), last) << s;
    last = kCurve.Evaluate(s);
  }
  for (int i = 1; i <= 40; ++i) {  // down to the asymptote at 0.5
    const float s = 0.1f + 0.01f * float(i);
    // On the first pass last still holds the value at slip 0.1, so 0.11 is compared with the peak
    // itself.
    EXPECT_LE(kCurve.Evaluate(s), last + 1e-6f) << s;
    last = kCurve.Evaluate(s);
  }
  EXPECT_NEAR(kCurve.InitialSlope(), (kCurve.Evaluate(1e-4f) - kCurve.Evaluate(0.f)) / 1e-4f, 0.05f);
}

TEST(TyreCurve, StiffnessScalesTheWholeCurve) {
  TyreCurve wet = kCurve;
  wet.stiffness = 0.5f;
  for (float s : {0.03f, 0.1f, 0.3f, 1.f}) EXPECT_NEAR(wet.Evaluate(s), 0.5f * kCurve.Evaluate(s), 1e-6f);
}

TEST(CombinedTyreCoefficients, PureSlipMatchesEachCurve) {
  const TyreCurve side{0.15f, 1.f, 0.6f, 0.7f, 1.f};
  for (float s : {-0.4f, -0.05f, 0.02f, 0.1f, 0.9f}) {
    const TyreCoefficients fwd = CombinedTyreCoefficients(kCurve, side, s, 0.f);
    EXPECT_NEAR(fwd.forward, std::copysign(kCurve.Evaluate(s), s), 1e-5f);
    EXPECT_FLOAT_EQ(fwd.sideways, 0.f);
    const TyreCoefficients lat = CombinedTyreCoefficients(kCurve, side, 0.f, s);
    EXPECT_NEAR(lat.sideways, std::copysign(side.Evaluate(s), s), 1e-5f);
    EXPECT_FLOAT_EQ(lat.forward, 0.f);
  }
}

TEST(CombinedTyreCoefficients, ALockedWheelLosesSideGrip) {
  const TyreCurve side{0.15f, 1.f, 0.6f, 0.7f, 1.f};
  const float rolling = CombinedTyreCoefficients(kCurve, side, 0.f, 0.1f).sideways;
  // The sideways slip is 0.1 as before, so the drop comes from the forward slip alone; evaluating
  // the axes independently would fail here.
  const float locked = CombinedTyreCoefficients(kCurve, side, -1.f, 0.1f).sideways;
  EXPECT_GT(rolling, 0.5f);
  EXPECT_LT(locked, 0.2f * rolling);
}

}  // namespace
}  // namespace physics
