#pragma once
// View frustum planes for culling boxes and points.
#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include "render/Bounds.h"

namespace render {

class Frustum {
 public:
  Frustum() = default;
  explicit Frustum(const glm::mat4& viewProjection);

  bool Intersects(const Bounds& b) const;
  bool Contains(glm::vec3 p) const;
  const std::array<glm::vec4, 6>& Planes() const { return m_planes; }

 private:
  std::array<glm::vec4, 6> m_planes{};  // xyz inward normal, w distance
};

// Perspective or orthographic projection for GL clip space (z -1..1).
glm::mat4 ProjectionMatrix(bool orthographic, float fovYDegrees, float orthoHalfHeight, float aspect, float nearClip,
                           float farClip);

}  // namespace render
