#pragma once
// What the camera can see, for the spawner's "never appear in view" rule: the six planes of
// a view-projection matrix plus a range (the fog distance).

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace traffic {

class ViewVolume {
 public:
  ViewVolume() = default;
  // viewProjection maps world to clip space (OpenGL convention, -w..w on every axis).
  static ViewVolume FromViewProjection(const glm::mat4& viewProjection, const glm::vec3& eye, float range);

  bool IsValid() const { return m_valid; }
  // True when a sphere (world position, radius in metres) may be seen.
  bool CanSee(const glm::vec3& centre, float radius) const;

 private:
  glm::vec4 m_planes[6]{};
  glm::vec3 m_eye{0.f};
  float m_range = 0.f;
  bool m_valid = false;
};

}  // namespace traffic
