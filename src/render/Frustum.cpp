/*
 * Derives six clip planes from a view-projection matrix and tests boxes and points against them;
 * it also builds the projections such a matrix is made from.
 */
#include "render/Frustum.h"

#include <glm/gtc/matrix_transform.hpp>

namespace render {

Frustum::Frustum(const glm::mat4& m) {
  auto row = [&](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  // GLM stores columns, so rows are gathered by hand. Clip x >= -w becomes row3 + row0 >= 0, and
  // likewise for the other sides.
  glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  m_planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (auto& p : m_planes) {
    float len = glm::length(glm::vec3(p));
    if (len > 0.f) p /= len;
  }
}

bool Frustum::Intersects(const Bounds& b) const {
  if (b.IsEmpty()) return false;
  for (const auto& p : m_planes) {
    // Takes the corner farthest along the normal; if even that is behind one plane, the whole box
    // is outside.
    glm::vec3 v{p.x >= 0.f ? b.max.x : b.min.x, p.y >= 0.f ? b.max.y : b.min.y, p.z >= 0.f ? b.max.z : b.min.z};
    if (glm::dot(glm::vec3(p), v) + p.w < 0.f) return false;
  }
  return true;
}

bool Frustum::Contains(glm::vec3 pt) const {
  for (const auto& p : m_planes)
    if (glm::dot(glm::vec3(p), pt) + p.w < 0.f) return false;
  return true;
}

glm::mat4 ProjectionMatrix(bool orthographic, float fovYDegrees, float orthoHalfHeight, float aspect, float nearClip,
                           float farClip) {
  if (aspect <= 0.f) aspect = 1.f;
  if (orthographic) {
    float h = orthoHalfHeight, w = h * aspect;
    return glm::ortho(-w, w, -h, h, nearClip, farClip);
  }
  return glm::perspective(glm::radians(fovYDegrees), aspect, nearClip, farClip);
}

}  // namespace render
