#pragma once
// MeshBuilder: flat-shaded low-poly meshes for the car models, face by face. Every face gets its
// own vertices (so its normal and uvs are its own), a vertex colour and a sub-mesh. Faces are
// wound to face away from an inside point, so callers never think about winding.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "render/Color.h"
#include "render/Mesh.h"

namespace content::cars {

// How a face's uvs are made, in the car's local space (+x right, +y up, +z forward).
enum class UvMode {
  None,       // (0, 0)
  SideLeft,   // the left-side band of the skin texture, front towards +u
  SideRight,  // the right-side band, front towards +u
  Top,        // the top band (bonnet, roof, boot lid), along the length
  Front,      // the nose and tail band
};

// Where the bands of the skin texture lie; shared by the mesh uvs and the skin painter.
struct SkinLayout {
  float zMin = -2.4f, zMax = 2.4f;  // m, the length the bands span
  float yMin = 0.2f, yMax = 1.2f;   // m, the height the side bands span
  float xHalf = 1.f;                // m, half the width the top band spans
};
inline constexpr float kBandLeft0 = 0.00f, kBandLeft1 = 0.36f;
inline constexpr float kBandRight0 = 0.36f, kBandRight1 = 0.72f;
inline constexpr float kBandTop0 = 0.72f, kBandTop1 = 0.96f;
inline constexpr float kBandFront0 = 0.96f, kBandFront1 = 1.00f;

class MeshBuilder {
 public:
  explicit MeshBuilder(SkinLayout layout = {}) : m_layout(layout) {}

  // A planar quad (a, b, c, d in order around it), its front facing away from `inside`.
  void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 inside, render::Color color, int subMesh = 0,
            UvMode uv = UvMode::None);
  void Tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 inside, render::Color color, int subMesh = 0,
           UvMode uv = UvMode::None);
  // A convex planar polygon (nose and tail caps).
  void Poly(const std::vector<glm::vec3>& points, glm::vec3 inside, render::Color color, int subMesh = 0,
            UvMode uv = UvMode::None);
  // Axis-aligned box; `bevel` (m) cuts its top edges for a softer shape.
  void Box(glm::vec3 center, glm::vec3 size, render::Color color, int subMesh = 0, float bevel = 0.f);
  // Closed cylinder along x (a wheel, a lamp), `segments` around.
  void CylinderX(glm::vec3 center, float radius, float width, int segments, render::Color side, render::Color cap,
                 int subMesh = 0);
  // Cylinder along an axis through two points (bars, poles).
  void Bar(glm::vec3 from, glm::vec3 to, float radius, int segments, render::Color color, int subMesh = 0);
  // Ring (tyre) around x: outer and inner radius, width.
  void TubeX(glm::vec3 center, float outer, float inner, float width, int segments, render::Color color,
             int subMesh = 0);

  std::size_t TriangleCount() const;
  render::MeshPtr Build(const char* name, int subMeshCount = 1) const;

 private:
  glm::vec2 Uv(glm::vec3 p, UvMode mode) const;
  void Face(const glm::vec3* p, int n, glm::vec3 inside, render::Color color, int subMesh, UvMode uv);

  SkinLayout m_layout;
  std::vector<glm::vec3> m_pos, m_nrm;
  std::vector<glm::vec2> m_uv;
  std::vector<render::Color> m_col;
  std::vector<std::vector<std::uint32_t>> m_sub;
};

}  // namespace content::cars
