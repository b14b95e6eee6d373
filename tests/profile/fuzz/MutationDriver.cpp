// Runs the fuzz target without libFuzzer (builds with g++): the seeds, then a fixed number of
// inputs made from them by random mutations with a fixed seed, so the run is repeatable.
//   fuzz_nrbf_reader [COUNT] [SEED]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/Seeds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Xorshift generator: three shift-and-XOR steps turn one state into the next. The state must never
// be zero, because zero would map to itself and each later draw would be zero.
struct Rng {
  std::uint64_t state;
  std::uint64_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
  // Gives an index in 0..n-1. For n == 0 it returns 0 without drawing, which avoids a modulo by
  // zero, but 0 is then no valid index, so callers check for empty buffers first.
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next() % n); }
};

constexpr std::uint32_t kInteresting[] = {0,    1,     2,      7,          0x7F,       0x80,
                                          0xFF, 0x100, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};

// Applies one to four random edits to b in place. Edits that need existing bytes do nothing on a
// buffer too short for them, so b may become empty and still be edited further.
void Mutate(std::vector<std::uint8_t>& b, Rng& rng, const std::vector<std::uint8_t>& other) {
  const int steps = 1 + static_cast<int>(rng.Below(4));
  for (int s = 0; s < steps; ++s) {
    switch (rng.Below(7)) {
      case 0:
        if (!b.empty()) b[rng.Below(b.size())] ^= static_cast<std::uint8_t>(1u << rng.Below(8));
        break;
      case 1:
        if (!b.empty()) b[rng.Below(b.size())] = static_cast<std::uint8_t>(rng.Next());
        break;
      case 2:
        if (b.size() >= 4) {
          // Size minus 3 counts the starts that leave room for four bytes: a 4-byte buffer allows
          // only 0. The value goes in low byte first.
          const std::size_t at = rng.Below(b.size() - 3);
          const std::uint32_t v = kInteresting[rng.Below(std::size(kInteresting))];
          for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
        break;
      case 3:
        if (!b.empty()) b.erase(b.begin() + static_cast<std::ptrdiff_t>(rng.Below(b.size())));
        break;
      case 4:
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(rng.Below(b.size() + 1)),
                 static_cast<std::uint8_t>(rng.Next()));
        break;
      case 5: b.resize(rng.Below(b.size() + 1)); break;
      case 6:
        if (!other.empty()) {  // splice a piece of another seed in
          const std::size_t from = rng.Below(other.size());
          // The length stays within other: with 10 bytes and from = 7 it is 1 to 3.
          const std::size_t len = 1 + rng.Below(std::min<std::size_t>(64, other.size() - from));
          const std::size_t at = rng.Below(b.size() + 1);
          b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(from),
                   other.begin() + static_cast<std::ptrdiff_t>(from + len));
        }
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 20000;
  // Setting the low bit keeps the state nonzero, so seeds 4 and 5 give the same run.
  Rng rng{argc > 2 ? std::strtoull(argv[2], nullptr, 10) | 1 : 0x9E3779B97F4A7C15ull};
  const auto seeds = profile_fuzz::SeedInputs();
  std::vector<std::vector<std::uint8_t>> pool;
  for (const auto& [name, bytes] : seeds) {
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    pool.push_back(bytes);
  }
  for (long i = 0; i < count; ++i) {
    // Copied, so edits never build up in the pool.
    std::vector<std::uint8_t> input = pool[rng.Below(pool.size())];
    Mutate(input, rng, pool[rng.Below(pool.size())]);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::printf("fuzz_nrbf_reader: %zu seeds and %ld mutated inputs, no fault\n", seeds.size(), count);
  return 0;
}
