/*
 * Tracks a min and a max corner that start inverted, so a fresh box reads as empty and takes the
 * shape of the first point or box merged into it.
 */
#pragma once
// Axis-aligned box used for mesh bounds, culling and batching cells.
#include <algorithm>
#include <limits>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace render {

struct Bounds {
  glm::vec3 min{std::numeric_limits<float>::max()};
  glm::vec3 max{std::numeric_limits<float>::lowest()};

  static Bounds FromCenterExtents(glm::vec3 center, glm::vec3 extents) { return {center - extents, center + extents}; }
  // One inverted axis is enough. A single point or a flat box has min equal to max and is not
  // empty.
  bool IsEmpty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
  glm::vec3 Center() const { return (min + max) * 0.5f; }
  glm::vec3 Extents() const { return (max - min) * 0.5f; }
  glm::vec3 Size() const { return max - min; }
  void Encapsulate(glm::vec3 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  void Encapsulate(const Bounds& b) {
    if (b.IsEmpty()) return;
    min = glm::min(min, b.min);
    max = glm::max(max, b.max);
  }
  bool Intersects(const Bounds& b) const {
    return min.x <= b.max.x && max.x >= b.min.x && min.y <= b.max.y && max.y >= b.min.y && min.z <= b.max.z &&
           max.z >= b.min.z;
  }
  bool Contains(glm::vec3 p) const {
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
  }
  // Squared distance from p to the box (0 inside).
  float SqrDistance(glm::vec3 p) const {
    // On a non-empty box at most one difference per axis is positive: for a span of 0 to 2, p = 5
    // gives max(-5, 3) = 3 and p = 1 gives 0.
    glm::vec3 d = glm::max(glm::max(min - p, p - max), glm::vec3(0.f));
    return d.x * d.x + d.y * d.y + d.z * d.z;
  }
  // The box around this box transformed by m (exact for the transformed corners).
  Bounds Transformed(const glm::mat4& m) const {
    if (IsEmpty()) return {};
    glm::vec3 c = Center(), e = Extents();
    glm::vec3 wc = glm::vec3(m * glm::vec4(c, 1.f));
    glm::vec3 we;
    // Absolute values stop the axes from cancelling, so a quarter turn about z takes extents (2,
    // 1, 1) to (1, 2, 1).
    for (int i = 0; i < 3; ++i) we[i] = std::abs(m[0][i]) * e.x + std::abs(m[1][i]) * e.y + std::abs(m[2][i]) * e.z;
    return {wc - we, wc + we};
  }
};

}  // namespace render
