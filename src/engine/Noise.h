#pragma once
// PerlinNoise(x, y): smooth two-dimensional gradient noise in [0, 1], the same on every machine.
// It is 0.5 on every integer lattice point and wanders smoothly in between, so sampling it along
// a line at a slow rate gives a slow random drift (the AI drivers' wander of the steering point
// and the accelerator). The lattice repeats every 256 units in each direction.
#include <array>
#include <cmath>
#include <cstdint>

namespace engine {

namespace noise_detail {

// A fixed shuffle of 0..255, made at compile time: an affine map that visits every byte, then
// swaps (which keep it a permutation). Any permutation works; this one must never change, or
// every car's wander changes with it.
constexpr std::array<std::uint8_t, 256> MakePermutation() {
  std::array<std::uint8_t, 256> p{};
  for (unsigned i = 0; i < 256; ++i) p[i] = static_cast<std::uint8_t>((i * 167u + 73u) & 255u);
  for (unsigned i = 0; i < 256; ++i) {
    const unsigned j = (p[i] * 31u + i * 7u + 11u) & 255u;
    const std::uint8_t t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
  return p;
}

inline constexpr std::array<std::uint8_t, 256> kPermutation = MakePermutation();

inline int Hash(int x, int y) { return kPermutation[(kPermutation[x & 255] + y) & 255]; }

// Dot product of the corner's gradient (one of eight unit-length directions, scaled so the
// result spans about -1..1) with the offset from the corner.
inline float Gradient(int hash, float dx, float dy) {
  constexpr float kDiagonal = 0.70710678f;
  switch (hash & 7) {
    case 0: return dx;
    case 1: return -dx;
    case 2: return dy;
    case 3: return -dy;
    case 4: return (dx + dy) * kDiagonal;
    case 5: return (-dx + dy) * kDiagonal;
    case 6: return (dx - dy) * kDiagonal;
    default: return (-dx - dy) * kDiagonal;
  }
}

inline float Fade(float t) { return t * t * t * (t * (t * 6.f - 15.f) + 10.f); }

}  // namespace noise_detail

inline float PerlinNoise(float x, float y) {
  using namespace noise_detail;
  const float fx = std::floor(x);
  const float fy = std::floor(y);
  const int ix = static_cast<int>(static_cast<long long>(fx) & 255);
  const int iy = static_cast<int>(static_cast<long long>(fy) & 255);
  const float dx = x - fx;
  const float dy = y - fy;
  const float n00 = Gradient(Hash(ix, iy), dx, dy);
  const float n10 = Gradient(Hash(ix + 1, iy), dx - 1.f, dy);
  const float n01 = Gradient(Hash(ix, iy + 1), dx, dy - 1.f);
  const float n11 = Gradient(Hash(ix + 1, iy + 1), dx - 1.f, dy - 1.f);
  const float u = Fade(dx);
  const float v = Fade(dy);
  const float bottom = n00 + (n10 - n00) * u;
  const float top = n01 + (n11 - n01) * u;
  // Two-dimensional gradient noise of unit gradients stays within about +-0.71; scale it to
  // about +-1, then to 0..1.
  const float n = (bottom + (top - bottom) * v) * 1.41421356f;
  const float out = 0.5f + 0.5f * n;
  return out < 0.f ? 0.f : (out > 1.f ? 1.f : out);
}

}  // namespace engine
