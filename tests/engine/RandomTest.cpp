/*
 * Checks the 32-bit and 64-bit random generators: their exact output, how a seed becomes a state,
 * and the range and evenness of the derived draws. The first two tests pin fixed numbers for each
 * core; the typed tests then run the same checks on both. Seeds are fixed throughout, so a failure
 * repeats on each run.
 */
#include "engine/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace {

using engine::Random;
using engine::Random64;

// Takes the generator by value, so drawing here does not advance the caller's copy.
template <class R>
std::vector<std::uint32_t> Draws(R r, int n) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(r.Next());
  return out;
}

// The generated city, sounds and traffic depend on these exact sequences: each core from state 1
// gives what its published algorithm gives.
TEST(Random, EachCoreFollowsItsAlgorithmFromAKnownState) {
  // From state 1, the shifts 13, 17 and 5 give 1 -> 8193 -> 8193 -> 270369, the first value.
  EXPECT_EQ(Draws(Random::FromState(1u), 3), (std::vector<std::uint32_t>{270369u, 67634689u, 2647435461u}))
      << "xorshift32";
  EXPECT_EQ(Draws(Random64::FromState(1u), 3), (std::vector<std::uint32_t>{1206177355u, 2882512552u, 3117485455u}))
      << "xorshift64*";
}

TEST(Random, SeedIsMixedIntoTheState) {
  struct Case {
    std::uint32_t seed, state;
  };
  // The state is seed * 2654435761 + 12345 modulo 2^32, so seed 7 wraps to 1401193488.
  const Case cases[] = {{0u, 12345u}, {1u, 2654435761u + 12345u}, {7u, 7u * 2654435761u + 12345u}};
  for (const Case& c : cases) EXPECT_EQ(Random(c.seed).GetState(), c.state) << c.seed;
  EXPECT_EQ(Random64(0u).GetState(), 2685821657736338717ull);
  EXPECT_EQ(Random64(1u).GetState(), 14086536477059537202ull);
  // The one seed whose mixed state is zero starts from one instead, or it would draw zeros.
  const std::uint32_t zeroing = (0u - 12345u) * 0x0e8b2f51u;  // times the inverse of 2654435761
  ASSERT_EQ(zeroing * 2654435761u + 12345u, 0u);
  EXPECT_EQ(Random(zeroing).GetState(), 1u);
  EXPECT_EQ(Random::FromState(0u).GetState(), 1u);
  EXPECT_EQ(Random64::FromState(0u).GetState(), 1u);
  // The default generator takes this constant as its state directly; it is not mixed as a seed
  // would be.
  EXPECT_EQ(Random().GetState(), Random::FromState(0x9e3779b9u).GetState());
}

template <class R>
class RandomDraws : public ::testing::Test {};
using Cores = ::testing::Types<Random, Random64>;
TYPED_TEST_SUITE(RandomDraws, Cores);

TYPED_TEST(RandomDraws, SameSeedSameSequenceOtherSeedAnother) {
  for (std::uint32_t seed : {0u, 1u, 2u, 97u, 0xffffffffu}) {
    EXPECT_EQ(Draws(TypeParam(seed), 64), Draws(TypeParam(seed), 64)) << seed;
    // For seed 0xffffffff the sum wraps to 0, which is still a different seed.
    EXPECT_NE(Draws(TypeParam(seed), 64), Draws(TypeParam(seed + 1u), 64)) << seed;
  }
  TypeParam a(5u);
  a.Next();
  TypeParam resumed = TypeParam::FromState(a.GetState());
  EXPECT_EQ(Draws(a, 16), Draws(resumed, 16));
}

TYPED_TEST(RandomDraws, StayInTheirRanges) {
  TypeParam r(42u);
  float lowest = 1.f, highest = 0.f;
  for (int i = 0; i < 100000; ++i) {
    const float u = r.Uniform();
    ASSERT_GE(u, 0.f);
    ASSERT_LT(u, 1.f);
    lowest = std::min(lowest, u);
    highest = std::max(highest, u);
    const float b = r.Bipolar();
    ASSERT_GE(b, -1.f);
    ASSERT_LT(b, 1.f);
    const float x = r.Range(-3.5f, 2.f);
    ASSERT_GE(x, -3.5f);
    ASSERT_LT(x, 2.f);
  }
  // And they fill the range, not a corner of it.
  EXPECT_LT(lowest, 0.001f);
  EXPECT_GT(highest, 0.999f);
}

TYPED_TEST(RandomDraws, BelowCoversEveryValueEvenly) {
  for (int n : {1, 2, 3, 7, 10}) {
    TypeParam r(static_cast<std::uint32_t>(n));
    std::vector<int> counts(static_cast<size_t>(n), 0);
    for (int i = 0; i < 20000 * n; ++i) {
      const int v = r.Below(n);
      ASSERT_GE(v, 0);
      ASSERT_LT(v, n);
      ++counts[static_cast<size_t>(v)];
    }
    // With 20000 * n draws each value is expected 20000 times whatever n is. The standard
    // deviation for n = 10 is about 134, so 1000 leaves ample room.
    for (int c : counts) EXPECT_NEAR(c, 20000, 1000) << "n = " << n;
  }
}

TYPED_TEST(RandomDraws, BelowNothingIsZeroAndDrawsNothing) {
  for (int n : {0, -1, -100}) {
    TypeParam r(3u);
    const auto before = r.GetState();
    EXPECT_EQ(r.Below(n), 0) << n;
    // An extra draw here would shift the later values taken from the same generator.
    EXPECT_EQ(r.GetState(), before) << n;
  }
}

TYPED_TEST(RandomDraws, PickReachesEveryItem) {
  const int items[4] = {10, 20, 30, 40};
  TypeParam r(9u);
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) seen.insert(r.Pick(items));
  EXPECT_EQ(seen, (std::set<int>{10, 20, 30, 40}));
}

}  // namespace
