#pragma once
// Linear RGBA colour in floats as materials, lights and vertex colours use it, with conversions to
// the 8-bit pixel type textures store.
#include <algorithm>
#include <cmath>

#include <glm/vec4.hpp>

#include "render/Texture.h"

namespace render {

using Color = glm::vec4;

inline Color32 ToColor32(const Color& c) {
  auto q = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

inline Color ToColor(Color32 c) { return {c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f}; }

namespace colors {
inline constexpr Color kWhite{1.f, 1.f, 1.f, 1.f};
inline constexpr Color kBlack{0.f, 0.f, 0.f, 1.f};
inline constexpr Color kClear{0.f, 0.f, 0.f, 0.f};
inline constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1.f};
}  // namespace colors

}  // namespace render
