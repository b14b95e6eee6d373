#pragma once
// A ribbon through points, facing the camera: the escort guide line. Points are world positions
// (or local to the object when useWorldSpace is off); width and colour run from start to end.
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/render/Registry.h"
#include "render/RenderFrame.h"

namespace engine {

class LineRenderer final : public Behaviour {
 public:
  float startWidth = 0.5f, endWidth = 0.5f;  // metres
  render::Color startColor = render::colors::kWhite, endColor = render::colors::kWhite;
  render::MaterialPtr material;  // nullptr = plain coloured line
  bool loop = false;
  bool useWorldSpace = true;

  int PositionCount() const { return static_cast<int>(m_points.size()); }
  void SetPositionCount(int n) { m_points.resize(static_cast<std::size_t>(n < 0 ? 0 : n)); }
  void SetPosition(int index, glm::vec3 p) {
    if (index >= 0 && index < PositionCount()) m_points[static_cast<std::size_t>(index)] = p;
  }
  glm::vec3 GetPosition(int index) const {
    return index >= 0 && index < PositionCount() ? m_points[static_cast<std::size_t>(index)] : glm::vec3(0.f);
  }
  void SetPositions(std::vector<glm::vec3> points) { m_points = std::move(points); }
  const std::vector<glm::vec3>& Positions() const { return m_points; }

  // The points in world space, for the frame.
  const std::vector<glm::vec3>& WorldPoints() {
    if (useWorldSpace) return m_points;
    const Transform& t = GetGameObject().GetTransform();
    m_world.resize(m_points.size());
    for (std::size_t i = 0; i < m_points.size(); ++i) m_world[i] = t.TransformPoint(m_points[i]);
    return m_world;
  }

  ~LineRenderer() override { Registry<LineRenderer>::Remove(this); }
  void OnEnable() override { Registry<LineRenderer>::Add(this); }
  void OnDisable() override { Registry<LineRenderer>::Remove(this); }

 private:
  std::vector<glm::vec3> m_points;
  std::vector<glm::vec3> m_world;
};

}  // namespace engine
