/*
 * Builds triangle meshes by appending to parallel vertex arrays and an index list. The solid
 * shapes work out their corners, turn them around y where they take a yaw, and hand them to
 * AddQuad or AddTriangle, which derive the normal from the corner order. Corners must therefore
 * run counter-clockwise seen from outside, or both the facing and the lighting normal flip. Faces
 * do not share vertices, which keeps edges hard. The two Append methods merge a finished mesh into
 * this one by shifting its indices.
 */
#include "content/maps/MeshData.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace content::maps {
namespace {

constexpr float kTwoPi = 6.28318530718f;

// c and s are the cosine and sine of the yaw, passed in so that a shape computes them once. A
// positive yaw turns +x towards -z: (1, 0, 0) with c = 0 and s = 1 becomes (0, 0, -1).
glm::vec3 Rotate(const glm::vec3& v, float c, float s) { return {v.x * c + v.z * s, v.y, -v.x * s + v.z * c}; }

}  // namespace

void MeshData::Clear() {
  positions.clear();
  normals.clear();
  uvs.clear();
  colors.clear();
  indices.clear();
}

// The four arrays must grow together, since one index addresses them all.
uint32_t MeshData::AddVertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv, const glm::vec4& c) {
  positions.push_back(p);
  normals.push_back(n);
  uvs.push_back(uv);
  colors.push_back(c);
  return static_cast<uint32_t>(positions.size() - 1);
}

void MeshData::AddQuad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                       const glm::vec4& colour, glm::vec2 uvMin, glm::vec2 uvMax) {
  // Taken from the corner at a, so the normal fits the whole quad only when the four corners lie
  // in one plane.
  glm::vec3 n = glm::cross(b - a, d - a);
  float len = glm::length(n);
  // A quad with no area has no direction; pointing up avoids a division by zero.
  n = len > 1e-8f ? n / len : glm::vec3(0, 1, 0);
  uint32_t i0 = AddVertex(a, n, {uvMin.x, uvMin.y}, colour);
  uint32_t i1 = AddVertex(b, n, {uvMax.x, uvMin.y}, colour);
  uint32_t i2 = AddVertex(c, n, {uvMax.x, uvMax.y}, colour);
  uint32_t i3 = AddVertex(d, n, {uvMin.x, uvMax.y}, colour);
  // Split along the diagonal a-c; both halves keep the winding of the quad.
  indices.insert(indices.end(), {i0, i1, i2, i0, i2, i3});
}

void MeshData::AddTriangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec4& colour) {
  glm::vec3 n = glm::cross(b - a, c - a);
  float len = glm::length(n);
  n = len > 1e-8f ? n / len : glm::vec3(0, 1, 0);
  uint32_t i0 = AddVertex(a, n, {0, 0}, colour);
  uint32_t i1 = AddVertex(b, n, {1, 0}, colour);
  uint32_t i2 = AddVertex(c, n, {0.5f, 1}, colour);
  indices.insert(indices.end(), {i0, i1, i2});
}

void MeshData::AddBox(const glm::vec3& base, const glm::vec3& size, float yaw, const glm::vec4& colour, float uvScale,
                      bool withTop) {
  const float c = std::cos(yaw), s = std::sin(yaw);
  const glm::vec3 h = size * 0.5f;
  auto P = [&](float x, float y, float z) { return base + Rotate({x, y, z}, c, s); };
  // Corners 0 to 3 are the bottom and 4 to 7 the top, with corner i + 4 right above corner i.
  glm::vec3 p[8] = {P(-h.x, 0, -h.z),      P(h.x, 0, -h.z),      P(h.x, 0, h.z),      P(-h.x, 0, h.z),
                    P(-h.x, size.y, -h.z), P(h.x, size.y, -h.z), P(h.x, size.y, h.z), P(-h.x, size.y, h.z)};
  auto uvFor = [&](float width) {
    // Texture repeats across and up the wall: a wall 6 m wide and 3 m high with uvScale 3 gets (2,
    // 1).
    return uvScale > 0.f ? glm::vec2(width / uvScale, size.y / uvScale) : glm::vec2(1.f, 1.f);
  };
  // Walls facing -z, +x, +z, -x (counter-clockwise from outside).
  AddQuad(p[1], p[0], p[4], p[5], colour, {0, 0}, uvFor(size.x));
  AddQuad(p[2], p[1], p[5], p[6], colour, {0, 0}, uvFor(size.z));
  AddQuad(p[3], p[2], p[6], p[7], colour, {0, 0}, uvFor(size.x));
  AddQuad(p[0], p[3], p[7], p[4], colour, {0, 0}, uvFor(size.z));
  // All four corners share one uv, so the wall texture is not spread over the top.
  if (withTop) AddQuad(p[4], p[7], p[6], p[5], colour, {0, 0}, {0, 0});
}

void MeshData::AddPyramid(const glm::vec3& base, glm::vec2 size, float height, float yaw, const glm::vec4& colour) {
  const float c = std::cos(yaw), s = std::sin(yaw);
  auto P = [&](float x, float y, float z) { return base + Rotate({x, y, z}, c, s); };
  glm::vec3 a = P(-size.x * 0.5f, 0, -size.y * 0.5f), b = P(size.x * 0.5f, 0, -size.y * 0.5f);
  glm::vec3 cc = P(size.x * 0.5f, 0, size.y * 0.5f), d = P(-size.x * 0.5f, 0, size.y * 0.5f);
  // A short ridge instead of a point when the roof is long.
  float ridge = std::max(0.f, (size.x - size.y) * 0.5f);
  // The ridge runs along local x only. A 10 by 6 roof has ridge = 2, so its ends sit 3 m in from
  // the short sides, the same run as the long slopes, and all four slopes are equally steep. When
  // x is not longer than y, both points meet in one apex.
  glm::vec3 r0 = P(-ridge, height, 0), r1 = P(ridge, height, 0);
  AddQuad(b, a, r0, r1, colour);
  AddQuad(d, cc, r1, r0, colour);
  AddTriangle(a, d, r0, colour);
  AddTriangle(cc, b, r1, colour);
}

void MeshData::AddPrism(const glm::vec3& base, float radius, float height, int sides, const glm::vec4& colour,
                        bool withTop) {
  for (int i = 0; i < sides; ++i) {
    float a0 = kTwoPi * static_cast<float>(i) / static_cast<float>(sides);
    float a1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(sides);
    glm::vec3 p0 = base + glm::vec3(std::cos(a0), 0, std::sin(a0)) * radius;
    glm::vec3 p1 = base + glm::vec3(std::cos(a1), 0, std::sin(a1)) * radius;
    glm::vec3 up(0, height, 0);
    // From p1 to p0, because the angle grows from +x towards +z and the other order would face
    // inwards.
    AddQuad(p1, p0, p0 + up, p1 + up, colour);
    // The top is a fan around its centre; the bottom stays open.
    if (withTop) AddTriangle(base + up, p1 + up, p0 + up, colour);
  }
}

void MeshData::AddCone(const glm::vec3& base, float radius, float height, int sides, const glm::vec4& colour) {
  glm::vec3 apex = base + glm::vec3(0, height, 0);
  for (int i = 0; i < sides; ++i) {
    float a0 = kTwoPi * static_cast<float>(i) / static_cast<float>(sides);
    float a1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(sides);
    glm::vec3 p0 = base + glm::vec3(std::cos(a0), 0, std::sin(a0)) * radius;
    glm::vec3 p1 = base + glm::vec3(std::cos(a1), 0, std::sin(a1)) * radius;
    AddTriangle(p1, p0, apex, colour);
  }
}

void MeshData::AddBlob(const glm::vec3& centre, glm::vec3 r, const glm::vec4& colour) {
  // An octahedron with a ring: 16 triangles, reads as a round crown from any side.
  const int sides = 6;
  // The underside reaches only 0.6 of the radius: with r.y = 2 the crown rises 2 m above the
  // centre and hangs 1.2 m below it.
  glm::vec3 top = centre + glm::vec3(0, r.y, 0), bottom = centre - glm::vec3(0, r.y * 0.6f, 0);
  for (int i = 0; i < sides; ++i) {
    float a0 = kTwoPi * static_cast<float>(i) / sides, a1 = kTwoPi * static_cast<float>(i + 1) / sides;
    glm::vec3 p0 = centre + glm::vec3(std::cos(a0) * r.x, 0, std::sin(a0) * r.z);
    glm::vec3 p1 = centre + glm::vec3(std::cos(a1) * r.x, 0, std::sin(a1) * r.z);
    // The lower faces are painted at 80 percent brightness, with alpha unchanged.
    glm::vec4 shade = colour * glm::vec4(0.8f, 0.8f, 0.8f, 1.f);
    AddTriangle(p1, p0, top, colour);
    AddTriangle(p0, p1, bottom, shade);
  }
}

void MeshData::Append(const MeshData& other, const glm::mat4& m) {
  // Taken before anything is added: with 100 vertices already here, index 3 of the other mesh
  // becomes 103.
  const uint32_t base = static_cast<uint32_t>(positions.size());
  // Dropping the translation is right for directions. The normals stay square to their faces under
  // rotation and uniform scale.
  glm::mat3 nm = glm::mat3(m);
  for (size_t i = 0; i < other.positions.size(); ++i) {
    positions.push_back(glm::vec3(m * glm::vec4(other.positions[i], 1.f)));
    glm::vec3 n = nm * other.normals[i];
    float len = glm::length(n);
    // Scale in the matrix changes the length, so it is set back to one; a zero normal is kept as
    // it is.
    normals.push_back(len > 1e-8f ? n / len : n);
  }
  uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
  colors.insert(colors.end(), other.colors.begin(), other.colors.end());
  for (uint32_t idx : other.indices) indices.push_back(base + idx);
}

// Scales first, then turns, then moves, so the offset itself is neither scaled nor turned. Normals
// only need the turn, as a uniform scale leaves their direction alone. The other mesh must not be
// this one, because the loop reads its size while this one grows.
void MeshData::Append(const MeshData& other, const glm::vec3& offset, float yaw, float scale) {
  const uint32_t base = static_cast<uint32_t>(positions.size());
  const float c = std::cos(yaw), s = std::sin(yaw);
  for (size_t i = 0; i < other.positions.size(); ++i) {
    positions.push_back(offset + Rotate(other.positions[i] * scale, c, s));
    normals.push_back(Rotate(other.normals[i], c, s));
  }
  uvs.insert(uvs.end(), other.uvs.begin(), other.uvs.end());
  colors.insert(colors.end(), other.colors.begin(), other.colors.end());
  for (uint32_t idx : other.indices) indices.push_back(base + idx);
}

}  // namespace content::maps
