/*
 * Collects boxes, cylinders, tubes, bars and loose polygons as triangles, then hands them to a
 * render mesh. The shapes are broken into quads, polygons and triangles that end in Face, which
 * appends to shared vertex arrays and to one index list per submesh. Callers pass a point on the
 * inner side of a face instead of minding the winding, and Face turns the face away from it. Faces
 * share no vertices, so each keeps a flat normal, its own colour and its own texture coordinates.
 * Build comes last and leaves the collected data unchanged.
 */
#include "content/cars/MeshBuilder.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace content::cars {

glm::vec2 MeshBuilder::Uv(glm::vec3 p, UvMode mode) const {
  const SkinLayout& l = m_layout;
  const float along = std::clamp((p.z - l.zMin) / (l.zMax - l.zMin), 0.f, 1.f);
  const float up = std::clamp((p.y - l.yMin) / (l.yMax - l.yMin), 0.f, 1.f);
  const float across = std::clamp((p.x + l.xHalf) / (2.f * l.xHalf), 0.f, 1.f);
  switch (mode) {
    case UvMode::None: return {0.f, 0.f};
    case UvMode::SideLeft: return {1.f - along, kBandLeft0 + up * (kBandLeft1 - kBandLeft0)};
    case UvMode::SideRight: return {along, kBandRight0 + up * (kBandRight1 - kBandRight0)};
    case UvMode::Top: return {along, kBandTop0 + across * (kBandTop1 - kBandTop0)};
    case UvMode::Front: return {across, kBandFront0 + up * (kBandFront1 - kBandFront0)};
  }
  return {0.f, 0.f};
}

// Expects the corners in order around a convex, flat outline, since the triangles fan out from
// p[0]. The inside point must lie off the face's plane; on it the dot product is zero and the
// given order stands.
void MeshBuilder::Face(const glm::vec3* p, int n, glm::vec3 inside, render::Color color, int subMesh, UvMode uv) {
  glm::vec3 centre(0.f);
  for (int i = 0; i < n; ++i) centre += p[i];
  centre /= static_cast<float>(n);
  // Summing the fan's cross products weights each triangle by its area, so a sliver at the first
  // corner can't spoil the normal.
  glm::vec3 normal = glm::cross(p[1] - p[0], p[2] - p[0]);
  for (int i = 3; i < n; ++i) normal += glm::cross(p[i - 1] - p[0], p[i] - p[0]);
  const float len = glm::length(normal);
  // Leaves before anything is appended, so no vertices are left without triangles.
  if (len < 1e-9f) return;  // degenerate: nothing to draw
  normal /= len;
  const bool flip = glm::dot(normal, centre - inside) < 0.f;
  if (flip) normal = -normal;
  // Submesh lists grow on demand; a skipped number gets an empty list.
  if (static_cast<int>(m_sub.size()) <= subMesh) m_sub.resize(static_cast<size_t>(subMesh) + 1);
  // Must be read before the vertices are pushed: the indices below count from this face's first
  // vertex.
  const auto base = static_cast<std::uint32_t>(m_pos.size());
  for (int i = 0; i < n; ++i) {
    m_pos.push_back(p[i]);
    m_nrm.push_back(normal);
    m_uv.push_back(Uv(p[i], uv));
    m_col.push_back(color);
  }
  auto& idx = m_sub[static_cast<size_t>(subMesh)];
  // Four corners give (0,1,2) and (0,2,3); flipped they give (0,2,1) and (0,3,2), so the winding
  // agrees with the reversed normal.
  for (int i = 1; i + 1 < n; ++i) {
    if (flip)
      idx.insert(idx.end(), {base, base + static_cast<std::uint32_t>(i + 1), base + static_cast<std::uint32_t>(i)});
    else
      idx.insert(idx.end(), {base, base + static_cast<std::uint32_t>(i), base + static_cast<std::uint32_t>(i + 1)});
  }
}

void MeshBuilder::Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 inside, render::Color color,
                       int subMesh, UvMode uv) {
  // A quad collapsed to a triangle on one side (a pillar's foot) is drawn as that triangle.
  Poly({a, b, c, d}, inside, color, subMesh, uv);
}

// Drops corners within 1e-5 of the last one kept, then trailing ones that meet the first, because
// the outline is closed. What remains needs three corners or nothing is drawn.
void MeshBuilder::Poly(const std::vector<glm::vec3>& points, glm::vec3 inside, render::Color color, int subMesh,
                       UvMode uv) {
  std::vector<glm::vec3> p;
  p.reserve(points.size());
  for (const glm::vec3& q : points)
    if (p.empty() || glm::length(q - p.back()) > 1e-5f) p.push_back(q);
  while (p.size() > 1 && glm::length(p.front() - p.back()) <= 1e-5f) p.pop_back();
  if (p.size() < 3) return;
  Face(p.data(), static_cast<int>(p.size()), inside, color, subMesh, uv);
}

void MeshBuilder::Tri(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 inside, render::Color color, int subMesh,
                      UvMode uv) {
  const glm::vec3 p[3] = {a, b, c};
  Face(p, 3, inside, color, subMesh, uv);
}

void MeshBuilder::Box(glm::vec3 center, glm::vec3 size, render::Color color, int subMesh, float bevel) {
  const glm::vec3 h = size * 0.5f;
  // Held to 90% of the smallest half size so the top face can't shrink to nothing or turn inside
  // out: a box 0.02 thick with a bevel of 0.02 gets 0.009.
  const float b = std::min({bevel, h.x * 0.9f, h.y * 0.9f, h.z * 0.9f});
  const glm::vec3 c = center;
  // Bottom ring and (inset) top ring; with a bevel the top edges become slanted faces.
  const glm::vec3 lo[4] = {c + glm::vec3(-h.x, -h.y, -h.z), c + glm::vec3(h.x, -h.y, -h.z),
                           c + glm::vec3(h.x, -h.y, h.z), c + glm::vec3(-h.x, -h.y, h.z)};
  const glm::vec3 mid[4] = {c + glm::vec3(-h.x, h.y - b, -h.z), c + glm::vec3(h.x, h.y - b, -h.z),
                            c + glm::vec3(h.x, h.y - b, h.z), c + glm::vec3(-h.x, h.y - b, h.z)};
  const glm::vec3 top[4] = {c + glm::vec3(-h.x + b, h.y, -h.z + b), c + glm::vec3(h.x - b, h.y, -h.z + b),
                            c + glm::vec3(h.x - b, h.y, h.z - b), c + glm::vec3(-h.x + b, h.y, h.z - b)};
  Quad(lo[0], lo[1], lo[2], lo[3], c, color, subMesh);
  for (int i = 0; i < 4; ++i) {
    int j = (i + 1) % 4;
    Quad(lo[i], lo[j], mid[j], mid[i], c, color, subMesh);
    // Without a bevel the middle and top rings coincide, so there is no slanted face to draw.
    if (b > 0.f) Quad(mid[i], mid[j], top[j], top[i], c, color, subMesh);
  }
  Quad(top[0], top[1], top[2], top[3], c, color, subMesh);
}

void MeshBuilder::CylinderX(glm::vec3 center, float radius, float width, int segments, render::Color side,
                            render::Color cap, int subMesh) {
  const float hw = width * 0.5f;
  for (int i = 0; i < segments; ++i) {
    float a0 = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
    float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / static_cast<float>(segments);
    glm::vec3 r0(0.f, std::cos(a0) * radius, std::sin(a0) * radius);
    glm::vec3 r1(0.f, std::cos(a1) * radius, std::sin(a1) * radius);
    glm::vec3 l(-hw, 0.f, 0.f), r(hw, 0.f, 0.f);
    Quad(center + l + r0, center + r + r0, center + r + r1, center + l + r1, center, side, subMesh);
    // Each cap takes the centre of the opposite cap as its inside point, which makes it face
    // outwards along x.
    Tri(center + r, center + r + r0, center + r + r1, center - glm::vec3(hw, 0, 0), cap, subMesh);
    Tri(center + l, center + l + r1, center + l + r0, center + glm::vec3(hw, 0, 0), cap, subMesh);
  }
}

// Builds a ring around the x axis from tread, shoulders and side walls. No faces line the hole at
// the inner radius, so it stays open.
void MeshBuilder::TubeX(glm::vec3 center, float outer, float inner, float width, int segments, render::Color color,
                        int subMesh) {
  const float hw = width * 0.5f;
  for (int i = 0; i < segments; ++i) {
    float a0 = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
    float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / static_cast<float>(segments);
    glm::vec3 d0(0.f, std::cos(a0), std::sin(a0)), d1(0.f, std::cos(a1), std::sin(a1));
    glm::vec3 l(-hw, 0.f, 0.f), r(hw, 0.f, 0.f);
    // Tread (slightly rounded: the shoulders are narrower), then both walls.
    const float shoulder = hw * 0.8f;
    glm::vec3 ls(-shoulder, 0, 0), rs(shoulder, 0, 0);
    Quad(center + ls + d0 * outer, center + rs + d0 * outer, center + rs + d1 * outer, center + ls + d1 * outer, center,
         color, subMesh);
    // The shoulder slopes down over the outer quarter of the ring's depth: outer 0.3 and inner 0.2
    // put its lower edge at 0.275.
    const float wall = outer - (outer - inner) * 0.25f;
    Quad(center + rs + d0 * outer, center + r + d0 * wall, center + r + d1 * wall, center + rs + d1 * outer, center,
         color, subMesh);
    Quad(center + ls + d0 * outer, center + l + d0 * wall, center + l + d1 * wall, center + ls + d1 * outer, center,
         color, subMesh);
    Quad(center + r + d0 * wall, center + r + d0 * inner, center + r + d1 * inner, center + r + d1 * wall,
         center - glm::vec3(width, 0, 0), color, subMesh);
    Quad(center + l + d0 * wall, center + l + d0 * inner, center + l + d1 * inner, center + l + d1 * wall,
         center + glm::vec3(width, 0, 0), color, subMesh);
  }
}

void MeshBuilder::Bar(glm::vec3 from, glm::vec3 to, float radius, int segments, render::Color color, int subMesh) {
  glm::vec3 axis = to - from;
  const float len = glm::length(axis);
  // A bar without length has no direction to normalise.
  if (len < 1e-6f) return;
  axis /= len;
  // The helper axis must not be nearly parallel to the bar, or the cross product vanishes. An
  // upright flag pole has axis.y = 1, so it uses x instead of y.
  glm::vec3 u = std::fabs(axis.y) < 0.9f ? glm::normalize(glm::cross(axis, glm::vec3(0, 1, 0)))
                                         : glm::normalize(glm::cross(axis, glm::vec3(1, 0, 0)));
  glm::vec3 v = glm::cross(axis, u);
  const glm::vec3 mid = (from + to) * 0.5f;
  for (int i = 0; i < segments; ++i) {
    float a0 = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
    float a1 = glm::two_pi<float>() * static_cast<float>(i + 1) / static_cast<float>(segments);
    glm::vec3 r0 = (u * std::cos(a0) + v * std::sin(a0)) * radius;
    glm::vec3 r1 = (u * std::cos(a1) + v * std::sin(a1)) * radius;
    // Inside point on the axis at this face's middle keeps long bars wound outwards.
    Quad(from + r0, to + r0, to + r1, from + r1, mid, color, subMesh);
    // The inside point sits one radius back from the end, within the bar's line, so the cap faces
    // away from it.
    Tri(to, to + r0, to + r1, to - axis * radius, color, subMesh);
    Tri(from, from + r1, from + r0, from + axis * radius, color, subMesh);
  }
}

// Faces dropped as degenerate never reached the index lists and aren't counted.
std::size_t MeshBuilder::TriangleCount() const {
  std::size_t n = 0;
  for (const auto& s : m_sub) n += s.size() / 3;
  return n;
}

render::MeshPtr MeshBuilder::Build(const char* name, int subMeshCount) const {
  auto mesh = std::make_shared<render::Mesh>(name);
  mesh->SetVertices(m_pos);
  mesh->SetNormals(m_nrm);
  mesh->SetUVs(m_uv);
  mesh->SetColors(m_col);
  // The caller's count is a minimum: asking for 2 when only submesh 0 was used still gives an
  // empty second one, and higher submeshes in use are kept.
  const int count = std::max<int>(subMeshCount, static_cast<int>(m_sub.size()));
  mesh->SetSubMeshCount(count);
  for (int i = 0; i < count; ++i) {
    // A named empty list lets the reference below bind to either choice without copying the
    // indices.
    static const std::vector<std::uint32_t> kNone;
    const auto& idx = i < static_cast<int>(m_sub.size()) ? m_sub[static_cast<size_t>(i)] : kNone;
    mesh->SetTriangles(idx, i, false);
  }
  // Needs the vertices and triangles in place, so it runs once after the loop.
  mesh->RecalculateBounds();
  return mesh;
}

}  // namespace content::cars
