#pragma once
// A CPU triangle list the map generator writes into: positions, normals, uvs, vertex colours
// and indices, laid out like render::Mesh so it moves over without copying. The helpers add
// the shapes the generator is built from (quads, boxes, prisms, pyramids).

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace content::maps {

struct MeshData {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<glm::vec4> colors;  // linear RGBA
  std::vector<uint32_t> indices;

  size_t TriangleCount() const { return indices.size() / 3; }
  bool Empty() const { return indices.empty(); }
  void Clear();

  uint32_t AddVertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv, const glm::vec4& c);
  // Quad a-b-c-d, counter-clockwise seen from the side it faces; flat normal.
  void AddQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d, const glm::vec4& colour,
               glm::vec2 uvMin = {0, 0}, glm::vec2 uvMax = {1, 1});
  void AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec4& colour);
  // Box standing on `base` (centre of its bottom face), turned by yaw radians around y.
  // uvScale: metres per texture repeat on the walls (0 = one repeat per face). Bottom left out.
  void AddBox(const glm::vec3& base, const glm::vec3& size, float yaw, const glm::vec4& colour, float uvScale = 0.f,
              bool withTop = true);
  // Pyramid (hip roof) over a rectangle at `base`, apex `height` above it.
  void AddPyramid(const glm::vec3& base, glm::vec2 size, float height, float yaw, const glm::vec4& colour);
  // Upright n-sided prism (trunks, poles, drums).
  void AddPrism(const glm::vec3& base, float radius, float height, int sides, const glm::vec4& colour,
                bool withTop = true);
  // n-sided cone (pine crowns) and a low-poly blob (round crowns).
  void AddCone(const glm::vec3& base, float radius, float height, int sides, const glm::vec4& colour);
  void AddBlob(const glm::vec3& centre, glm::vec3 radii, const glm::vec4& colour);
  void Append(const MeshData& other, const glm::mat4& transform);
  void Append(const MeshData& other, const glm::vec3& offset, float yaw, float scale = 1.f);
};

}  // namespace content::maps
