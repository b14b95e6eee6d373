#pragma once
// A CPU-side triangle mesh: vertex arrays (positions, normals, tangents, uvs, colours), one index
// list split into sub-meshes (one material each), and bounds. The device uploads it lazily and
// again whenever Version() changes; a dynamic mesh (tire tracks, lines) is re-uploaded in place.
//
// API: SetVertices/SetNormals/SetTangents/SetUVs/SetColors, SetTriangles(indices, subMesh),
// GetTriangles(subMesh), SubMeshCount/SetSubMeshCount, RecalculateNormals/Tangents/Bounds,
// Bounds(), VertexCount(), TriangleCount(), MarkDynamic(), Clear().
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "render/Bounds.h"
#include "render/Color.h"
#include "render/GpuSlot.h"

namespace render {

struct SubMesh {
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
};

class Mesh {
 public:
  Mesh() = default;
  explicit Mesh(std::string name) : m_name(std::move(name)) {}

  const std::string& Name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }

  const std::vector<glm::vec3>& Vertices() const { return m_positions; }
  const std::vector<glm::vec3>& Normals() const { return m_normals; }
  const std::vector<glm::vec4>& Tangents() const { return m_tangents; }  // w = handedness
  const std::vector<glm::vec2>& UVs() const { return m_uvs; }
  const std::vector<Color>& Colors() const { return m_colors; }
  const std::vector<std::uint32_t>& Indices() const { return m_indices; }
  const std::vector<SubMesh>& SubMeshes() const { return m_subMeshes; }

  // Setting positions bounds-checks the other arrays lazily: an attribute array whose size differs
  // from the vertex count is ignored when drawing (treated as absent).
  void SetVertices(std::vector<glm::vec3> positions);
  void SetNormals(std::vector<glm::vec3> normals);
  void SetTangents(std::vector<glm::vec4> tangents);
  void SetUVs(std::vector<glm::vec2> uvs);
  void SetColors(std::vector<Color> colors);

  int SubMeshCount() const { return static_cast<int>(m_subMeshes.size()); }
  void SetSubMeshCount(int count);
  // Indices of one sub-mesh (creating sub-meshes up to it). Indices past the vertex count are
  // dropped with their whole triangle; a trailing partial triangle is dropped too.
  void SetTriangles(std::span<const std::uint32_t> indices, int subMesh = 0, bool recalculateBounds = true);
  std::vector<std::uint32_t> GetTriangles(int subMesh = 0) const;

  void RecalculateNormals();   // smooth normals, area-weighted over shared vertices
  void RecalculateTangents();  // from uvs; needs normals and uvs
  void RecalculateBounds();
  const render::Bounds& Bounds() const { return m_bounds; }
  void SetBounds(const render::Bounds& b) { m_bounds = b; }

  std::size_t VertexCount() const { return m_positions.size(); }
  std::size_t TriangleCount() const { return m_indices.size() / 3; }
  std::size_t TriangleCount(int subMesh) const;

  bool HasNormals() const { return !m_normals.empty() && m_normals.size() == m_positions.size(); }
  bool HasTangents() const { return !m_tangents.empty() && m_tangents.size() == m_positions.size(); }
  bool HasUVs() const { return !m_uvs.empty() && m_uvs.size() == m_positions.size(); }
  bool HasColors() const { return !m_colors.empty() && m_colors.size() == m_positions.size(); }

  // A mesh changed often (tire tracks): the device keeps a streaming buffer for it.
  void MarkDynamic() { m_dynamic = true; }
  bool IsDynamic() const { return m_dynamic; }

  void Clear();

  std::uint64_t Version() const { return m_version; }
  void MarkChanged() { ++m_version; }
  const GpuSlot& Gpu() const { return m_gpu; }

 private:
  std::string m_name;
  std::vector<glm::vec3> m_positions;
  std::vector<glm::vec3> m_normals;
  std::vector<glm::vec4> m_tangents;
  std::vector<glm::vec2> m_uvs;
  std::vector<Color> m_colors;
  std::vector<std::uint32_t> m_indices;
  std::vector<SubMesh> m_subMeshes;
  render::Bounds m_bounds;
  bool m_dynamic = false;
  std::uint64_t m_version = 1;
  GpuSlot m_gpu;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace render
