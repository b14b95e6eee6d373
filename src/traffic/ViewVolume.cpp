/*
 * Turns a view-projection matrix into six inward-facing planes with unit normals, so CanSee
 * compares signed distances in world units with the sphere's radius. A default-built volume sees
 * nothing.
 */
#include "traffic/ViewVolume.h"

#include <glm/geometric.hpp>

namespace traffic {

ViewVolume ViewVolume::FromViewProjection(const glm::mat4& m, const glm::vec3& eye, float range) {
  ViewVolume v;
  // Rows of the matrix (glm is column-major: m[col][row]).
  auto row = [&](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
  glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  glm::vec4 planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (int i = 0; i < 6; ++i) {
    float len = glm::length(glm::vec3(planes[i]));
    v.m_planes[i] = len > 0.f ? planes[i] / len : planes[i];
  }
  v.m_eye = eye;
  v.m_range = range;
  v.m_valid = true;
  return v;
}

bool ViewVolume::CanSee(const glm::vec3& centre, float radius) const {
  if (!m_valid) return false;
  if (m_range > 0.f && glm::distance(centre, m_eye) > m_range + radius) return false;
  for (const glm::vec4& p : m_planes) {
    // A sphere wholly behind one plane is rejected; one just outside a corner may still pass,
    // which errs towards visible.
    if (glm::dot(glm::vec3(p), centre) + p.w < -radius) return false;
  }
  return true;
}

}  // namespace traffic
