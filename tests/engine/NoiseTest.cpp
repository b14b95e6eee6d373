// PerlinNoise: range, the lattice value, smoothness and that distinct rows differ.
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "engine/Noise.h"

namespace engine {
namespace {

TEST(Noise, StaysWithinZeroToOneAndUsesTheRange) {
  float lo = 1.f, hi = 0.f;
  for (int i = 0; i < 20000; ++i) {
    const float x = -300.f + 0.0371f * float(i);
    const float y = 0.53f * float(i % 97) - 20.f;
    const float n = PerlinNoise(x, y);
    ASSERT_GE(n, 0.f) << x << ", " << y;
    ASSERT_LE(n, 1.f) << x << ", " << y;
    lo = std::fmin(lo, n);
    hi = std::fmax(hi, n);
  }
  // A wander that never leaves the middle would keep the cars on the centre line.
  EXPECT_LT(lo, 0.2f);
  EXPECT_GT(hi, 0.8f);
}

TEST(Noise, IsOneHalfOnTheLattice) {
  for (int x = -3; x <= 3; ++x)
    for (int y = -3; y <= 3; ++y) EXPECT_FLOAT_EQ(PerlinNoise(float(x), float(y)), 0.5f) << x << ", " << y;
}

TEST(Noise, ChangesSmoothly) {
  // The gradient of the scaled noise stays bounded: a small step never jumps.
  const float h = 0.001f;
  for (int i = 0; i < 5000; ++i) {
    const float x = 0.013f * float(i) - 30.f;
    const float y = 41.7f + 0.007f * float(i);
    EXPECT_LT(std::fabs(PerlinNoise(x + h, y) - PerlinNoise(x, y)), 0.01f) << x << ", " << y;
    EXPECT_LT(std::fabs(PerlinNoise(x, y + h) - PerlinNoise(x, y)), 0.01f) << x << ", " << y;
  }
}

TEST(Noise, IsRepeatableAndDiffersBetweenRows) {
  EXPECT_EQ(PerlinNoise(3.3f, 17.25f), PerlinNoise(3.3f, 17.25f));
  // Cars with different offsets (rows) wander differently.
  std::set<int> values;
  for (int row = 0; row < 20; ++row) values.insert(int(PerlinNoise(2.5f, float(row) + 0.37f) * 1000.f));
  EXPECT_GT(values.size(), 10u);
}

}  // namespace
}  // namespace engine
