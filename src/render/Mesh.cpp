/*
 * Edits indexed triangle geometry on the CPU and derives normals, tangents and bounds from it. All
 * sub-meshes share one index array, packed back to back in order, and each records its first index
 * and count. Positions come before triangles, because indices are checked against the current
 * vertex count; normals and UVs come before tangents. Edits finish with MarkChanged, though
 * RecalculateBounds alone does not call it.
 */
#include "render/Mesh.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace render {

void Mesh::SetVertices(std::vector<glm::vec3> positions) {
  m_positions = std::move(positions);
  RecalculateBounds();
  MarkChanged();
}
void Mesh::SetNormals(std::vector<glm::vec3> normals) {
  m_normals = std::move(normals);
  MarkChanged();
}
void Mesh::SetTangents(std::vector<glm::vec4> tangents) {
  m_tangents = std::move(tangents);
  MarkChanged();
}
void Mesh::SetUVs(std::vector<glm::vec2> uvs) {
  m_uvs = std::move(uvs);
  MarkChanged();
}
void Mesh::SetColors(std::vector<Color> colors) {
  m_colors = std::move(colors);
  MarkChanged();
}

void Mesh::SetSubMeshCount(int count) {
  if (count < 0) count = 0;
  std::vector<std::vector<std::uint32_t>> keep;
  // The surviving lists are copied out before the shared array is cleared. Growing from two
  // sub-meshes of 6 and 3 indices to three gives first indices 0, 6 and 9, the last one empty.
  for (int i = 0; i < count && i < SubMeshCount(); ++i) keep.push_back(GetTriangles(i));
  keep.resize(static_cast<std::size_t>(count));
  m_indices.clear();
  m_subMeshes.assign(static_cast<std::size_t>(count), {});
  for (int i = 0; i < count; ++i) {
    m_subMeshes[i].firstIndex = static_cast<std::uint32_t>(m_indices.size());
    m_subMeshes[i].indexCount = static_cast<std::uint32_t>(keep[i].size());
    m_indices.insert(m_indices.end(), keep[i].begin(), keep[i].end());
  }
  MarkChanged();
}

void Mesh::SetTriangles(std::span<const std::uint32_t> indices, int subMesh, bool recalculateBounds) {
  if (subMesh < 0) return;
  // Growing reassigns m_subMeshes, so it has to happen before the reference sm is taken below.
  if (subMesh >= SubMeshCount()) SetSubMeshCount(subMesh + 1);
  std::vector<std::uint32_t> clean;
  clean.reserve(indices.size());
  const std::uint32_t n = static_cast<std::uint32_t>(m_positions.size());
  // Only whole triangles are kept: 7 indices yield at most two, and a triangle with an
  // out-of-range index is dropped entirely. The stored count thus stays a multiple of three.
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    if (indices[i] >= n || indices[i + 1] >= n || indices[i + 2] >= n) continue;
    clean.insert(clean.end(), {indices[i], indices[i + 1], indices[i + 2]});
  }
  SubMesh& sm = m_subMeshes[subMesh];
  const auto oldCount = static_cast<std::ptrdiff_t>(sm.indexCount);
  // Signed, since the list may shrink. Replacing 6 indices with 3 gives -3, and a following
  // sub-mesh that began at 6 then begins at 3.
  const auto delta = static_cast<std::ptrdiff_t>(clean.size()) - oldCount;
  auto at = m_indices.begin() + sm.firstIndex;
  // Erasing invalidates the old iterator, so the insertion uses the one erase returns.
  at = m_indices.erase(at, at + oldCount);
  m_indices.insert(at, clean.begin(), clean.end());
  sm.indexCount = static_cast<std::uint32_t>(clean.size());
  for (int i = subMesh + 1; i < SubMeshCount(); ++i)
    m_subMeshes[i].firstIndex = static_cast<std::uint32_t>(m_subMeshes[i].firstIndex + delta);
  if (recalculateBounds) RecalculateBounds();
  MarkChanged();
}

std::vector<std::uint32_t> Mesh::GetTriangles(int subMesh) const {
  if (subMesh < 0 || subMesh >= SubMeshCount()) return {};
  const SubMesh& sm = m_subMeshes[subMesh];
  return {m_indices.begin() + sm.firstIndex, m_indices.begin() + sm.firstIndex + sm.indexCount};
}

std::size_t Mesh::TriangleCount(int subMesh) const {
  if (subMesh < 0 || subMesh >= SubMeshCount()) return 0;
  return m_subMeshes[subMesh].indexCount / 3;
}

// Sums face normals at each shared vertex across all sub-meshes, then normalises, which smooths
// over shared vertices. A vertex with no usable face gets straight up instead of a division by
// zero.
void Mesh::RecalculateNormals() {
  std::vector<glm::vec3> n(m_positions.size(), glm::vec3(0.f));
  for (std::size_t i = 0; i + 2 < m_indices.size(); i += 3) {
    auto a = m_indices[i], b = m_indices[i + 1], c = m_indices[i + 2];
    // Counter-clockwise front faces; the cross product's length weights by area.
    glm::vec3 f = glm::cross(m_positions[b] - m_positions[a], m_positions[c] - m_positions[a]);
    n[a] += f;
    n[b] += f;
    n[c] += f;
  }
  for (auto& v : n) {
    float len = glm::length(v);
    v = len > 1e-12f ? v / len : glm::vec3(0.f, 1.f, 0.f);
  }
  m_normals = std::move(n);
  MarkChanged();
}

void Mesh::RecalculateTangents() {
  const std::size_t count = m_positions.size();
  if (!HasNormals() || !HasUVs()) {
    m_tangents.assign(count, glm::vec4(1.f, 0.f, 0.f, 1.f));
    MarkChanged();
    return;
  }
  std::vector<glm::vec3> tan(count, glm::vec3(0.f)), bit(count, glm::vec3(0.f));
  for (std::size_t i = 0; i + 2 < m_indices.size(); i += 3) {
    auto a = m_indices[i], b = m_indices[i + 1], c = m_indices[i + 2];
    glm::vec3 e1 = m_positions[b] - m_positions[a], e2 = m_positions[c] - m_positions[a];
    glm::vec2 d1 = m_uvs[b] - m_uvs[a], d2 = m_uvs[c] - m_uvs[a];
    // Solves each edge as its UV delta times tangent and bitangent. With deltas (1,0) and (0,1),
    // det is 1, the tangent is e1 and the bitangent e2. A near-zero det means the UVs span no
    // area, so the triangle is skipped.
    float det = d1.x * d2.y - d2.x * d1.y;
    if (std::abs(det) < 1e-12f) continue;
    float r = 1.f / det;
    glm::vec3 t = (e1 * d2.y - e2 * d1.y) * r;
    glm::vec3 bt = (e2 * d1.x - e1 * d2.x) * r;
    for (auto k : {a, b, c}) {
      tan[k] += t;
      bit[k] += bt;
    }
  }
  m_tangents.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    glm::vec3 n = m_normals[i];
    // Removes the part along the normal so the tangent lies in the surface plane.
    glm::vec3 t = tan[i] - n * glm::dot(n, tan[i]);
    float len = glm::length(t);
    if (len < 1e-12f) {
      // Any direction perpendicular to the normal will do.
      t = std::abs(n.x) < 0.9f ? glm::cross(n, glm::vec3(1, 0, 0)) : glm::cross(n, glm::vec3(0, 1, 0));
      len = glm::length(t);
    }
    t /= len;
    // The sign records handedness: -1 where the UVs are mirrored, so a bitangent rebuilt from
    // normal and tangent points the right way.
    float w = glm::dot(glm::cross(n, t), bit[i]) < 0.f ? -1.f : 1.f;
    m_tangents[i] = glm::vec4(t, w);
  }
  MarkChanged();
}

// Starts from a fresh box so the bounds can shrink, and covers all positions, whether or not a
// triangle uses them.
void Mesh::RecalculateBounds() {
  render::Bounds b;
  for (const auto& p : m_positions) b.Encapsulate(p);
  m_bounds = b;
}

void Mesh::Clear() {
  m_positions.clear();
  m_normals.clear();
  m_tangents.clear();
  m_uvs.clear();
  m_colors.clear();
  m_indices.clear();
  m_subMeshes.clear();
  m_bounds = {};
  MarkChanged();
}

}  // namespace render
