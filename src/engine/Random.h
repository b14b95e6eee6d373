#pragma once
// The game's deterministic random numbers: Marsaglia's xorshift generators behind one set of
// draws (uniform, range, below n, pick). Generated content (the map's buildings and trees, every
// sound) and the traffic simulation draw from them, so a seed gives the same city, sounds and
// traffic on every machine and every build; the standard library's distributions make no such
// promise across implementations. Not for anything that must be unpredictable.
//
//   engine::Random rng(seed);               // xorshift32, seed mixed so 1, 2, 3 ... start far apart
//   rng.Uniform();  rng.Range(2.f, 5.f);  rng.Below(6);  rng.Pick(colours);
//   auto r = engine::Random::FromState(s);  // resume from a known state, unmixed
//   engine::Random64 noise(seed);           // xorshift64*, the same draws from a 64-bit state
//
// Two cores because the content was made with both: the maps and the traffic with xorshift32,
// the sounds with xorshift64*. Changing a user's core changes everything it generates (and the
// sounds' checks hold for the sequences they were tuned with), so each keeps its own.

#include <cstddef>
#include <cstdint>

namespace engine {

// Xorshift with shifts 13, 17, 5 on 32 bits; the state is the output.
struct Xorshift32 {
  using State = std::uint32_t;
  static constexpr State kDefaultState = 0x9e3779b9u;
  static constexpr State Mix(std::uint64_t seed) { return static_cast<State>(seed) * 2654435761u + 12345u; }
  static std::uint32_t Step(State& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
};

// Xorshift64* (shifts 12, 25, 27, then a multiply); the output is the product's high half.
struct Xorshift64Star {
  using State = std::uint64_t;
  static constexpr State kDefaultState = 0x9e3779b97f4a7c15ull;
  static constexpr State Mix(std::uint64_t seed) { return seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull; }
  static std::uint32_t Step(State& s) {
    s ^= s >> 12;
    s ^= s << 25;
    s ^= s >> 27;
    return static_cast<std::uint32_t>((s * 0x2545F4914F6CDD1Dull) >> 32);
  }
};

template <class Core>
class BasicRandom {
 public:
  using State = typename Core::State;

  BasicRandom() = default;
  explicit BasicRandom(std::uint64_t seed) : m_state(NonZero(Core::Mix(seed))) {}
  // A generator whose next draw follows `state` directly (zero, which xorshift never leaves,
  // becomes one).
  static BasicRandom FromState(State state) {
    BasicRandom r;
    r.m_state = NonZero(state);
    return r;
  }
  State GetState() const { return m_state; }

  std::uint32_t Next() { return Core::Step(m_state); }
  // [0, 1) in steps of 2^-24, so every value is exact in a float.
  float Uniform() { return static_cast<float>(Next() >> 8) * (1.f / 16777216.f); }
  float Bipolar() { return 2.f * Uniform() - 1.f; }                       // [-1, 1)
  float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }  // [lo, hi)
  // 0 .. n-1; 0 without a draw when there is nothing to choose from (n <= 0).
  int Below(int n) { return n <= 0 ? 0 : static_cast<int>(Next() % static_cast<std::uint32_t>(n)); }
  template <class T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    static_assert(N > 0);
    return items[Below(static_cast<int>(N))];
  }

 private:
  static constexpr State NonZero(State s) { return s == 0 ? State{1} : s; }

  State m_state = Core::kDefaultState;
};

using Random = BasicRandom<Xorshift32>;
using Random64 = BasicRandom<Xorshift64Star>;

}  // namespace engine
