/*
 * Builds small meshes procedurally. Each builder fills parallel position, normal and uv arrays
 * plus an index list, then passes them to one shared helper that loads a Mesh in the order its
 * setters need. Vertices are duplicated wherever a normal or uv must differ, so edges stay hard
 * and textures can wrap. With positive sizes, triangles are wound so that cross(b - a, c - a)
 * points along the outward normal.
 */
#include "render/Primitives.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

namespace render::primitives {

namespace {

// The order of calls matters: SetTriangles drops triangles whose indices pass the vertex count, so
// positions go in first, and tangents come last because they need normals and uvs. SetTriangles
// also refreshes the bounds through its default argument.
MeshPtr Finish(std::vector<glm::vec3> p, std::vector<glm::vec3> n, std::vector<glm::vec2> uv,
               std::vector<std::uint32_t> idx, Color color, const char* name) {
  auto mesh = std::make_shared<Mesh>(name);
  // Read before p is moved from; a colour array of any other size would be ignored when drawing.
  std::size_t count = p.size();
  mesh->SetVertices(std::move(p));
  mesh->SetNormals(std::move(n));
  mesh->SetUVs(std::move(uv));
  mesh->SetColors(std::vector<Color>(count, color));
  mesh->SetTriangles(idx, 0);
  mesh->RecalculateTangents();
  return mesh;
}

}  // namespace

MeshPtr Cube(glm::vec3 size, Color color) {
  std::vector<glm::vec3> p, n;
  std::vector<glm::vec2> uv;
  std::vector<std::uint32_t> idx;
  glm::vec3 h = size * 0.5f;
  const glm::vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const glm::vec3& nn : normals) {
    // Two axes spanning the face.
    glm::vec3 u = std::abs(nn.y) > 0.5f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    glm::vec3 v = glm::cross(nn, u);
    auto base = static_cast<std::uint32_t>(p.size());
    const float c[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& k : c) {
      // nn picks the face and k the corner on a cube spanning -1..1, which h then scales: for size
      // (2, 4, 6), face +x and k = (-1, 1) give (1, -2, 3).
      p.push_back((nn + u * k[0] + v * k[1]) * h);
      n.push_back(nn);
      uv.push_back({(k[0] + 1) * 0.5f, (k[1] + 1) * 0.5f});
    }
    // Wind the face so its front looks along its normal.
    glm::vec3 e1 = p[base + 1] - p[base], e2 = p[base + 2] - p[base];
    // u × v equals nn, so positive sizes take the first order; the other one applies when just one
    // of the face's two spanning extents is negative.
    if (glm::dot(glm::cross(e1, e2), nn) >= 0.f)
      idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    else
      idx.insert(idx.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
  }
  return Finish(std::move(p), std::move(n), std::move(uv), std::move(idx), color, "Cube");
}

MeshPtr Plane(float width, float depth, int sx, int sz, Color color) {
  // At least one cell each way, which also keeps the divisions below away from zero.
  sx = std::max(1, sx);
  sz = std::max(1, sz);
  std::vector<glm::vec3> p, n;
  std::vector<glm::vec2> uv;
  std::vector<std::uint32_t> idx;
  for (int z = 0; z <= sz; ++z)
    for (int x = 0; x <= sx; ++x) {
      float fx = static_cast<float>(x) / sx, fz = static_cast<float>(z) / sz;
      p.push_back({(fx - 0.5f) * width, 0.f, (fz - 0.5f) * depth});
      n.push_back({0, 1, 0});
      uv.push_back({fx, fz});
    }
  for (int z = 0; z < sz; ++z)
    for (int x = 0; x < sx; ++x) {
      // Rows hold sx + 1 vertices. With sx = 2, the cell x = 1, z = 0 gets a = 1, b = 2, c = 4, d
      // = 5.
      auto a = static_cast<std::uint32_t>(z * (sx + 1) + x);
      auto b = a + 1, c = a + static_cast<std::uint32_t>(sx + 1), d = c + 1;
      // Facing +y: (c - a) × (b - a) points up.
      idx.insert(idx.end(), {a, c, b, b, c, d});
    }
  return Finish(std::move(p), std::move(n), std::move(uv), std::move(idx), color, "Plane");
}

MeshPtr Sphere(float radius, int rings, int segments, Color color) {
  // With a single ring both rows would collapse into the poles and leave no surface.
  rings = std::max(2, rings);
  segments = std::max(3, segments);
  std::vector<glm::vec3> p, n;
  std::vector<glm::vec2> uv;
  std::vector<std::uint32_t> idx;
  for (int r = 0; r <= rings; ++r) {
    float phi = glm::pi<float>() * static_cast<float>(r) / rings;
    // Runs to segments inclusive: the last column repeats the first position with u = 1 instead of
    // 0, so the texture does not run backwards across the seam.
    for (int s = 0; s <= segments; ++s) {
      float th = glm::two_pi<float>() * static_cast<float>(s) / segments;
      glm::vec3 d{std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th)};
      p.push_back(d * radius);
      n.push_back(d);
      uv.push_back({static_cast<float>(s) / segments, 1.f - static_cast<float>(r) / rings});
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      auto a = static_cast<std::uint32_t>(r * (segments + 1) + s);
      auto b = a + 1, c = a + static_cast<std::uint32_t>(segments + 1), d = c + 1;
      // Each pole is a whole row of coincident vertices, so one triangle of every cell touching a
      // pole has practically no area.
      idx.insert(idx.end(), {a, b, c, b, d, c});
    }
  return Finish(std::move(p), std::move(n), std::move(uv), std::move(idx), color, "Sphere");
}

MeshPtr Cylinder(float radius, float height, int segments, Color color) {
  segments = std::max(3, segments);
  std::vector<glm::vec3> p, n;
  std::vector<glm::vec2> uv;
  std::vector<std::uint32_t> idx;
  float h = height * 0.5f;
  for (int s = 0; s <= segments; ++s) {
    float th = glm::two_pi<float>() * static_cast<float>(s) / segments;
    glm::vec3 d{std::cos(th), 0.f, std::sin(th)};
    float u = static_cast<float>(s) / segments;
    p.push_back(d * radius + glm::vec3(0, -h, 0));
    p.push_back(d * radius + glm::vec3(0, h, 0));
    n.push_back(d);
    n.push_back(d);
    uv.push_back({u, 0.f});
    uv.push_back({u, 1.f});
  }
  for (int s = 0; s < segments; ++s) {
    // Side vertices come in bottom, top pairs, so the next column starts at a + 2.
    auto a = static_cast<std::uint32_t>(s * 2);
    idx.insert(idx.end(), {a, a + 1, a + 2, a + 2, a + 1, a + 3});
  }
  for (int cap = 0; cap < 2; ++cap) {
    float y = cap ? h : -h;
    glm::vec3 nn{0.f, cap ? 1.f : -1.f, 0.f};
    // Caps get their own vertices because their normals differ from the side's. With 16 segments
    // the side uses 0..33, and the cap centres are 34 and 52.
    auto center = static_cast<std::uint32_t>(p.size());
    p.push_back({0.f, y, 0.f});
    n.push_back(nn);
    uv.push_back({0.5f, 0.5f});
    for (int s = 0; s <= segments; ++s) {
      float th = glm::two_pi<float>() * static_cast<float>(s) / segments;
      p.push_back({std::cos(th) * radius, y, std::sin(th) * radius});
      n.push_back(nn);
      uv.push_back({0.5f + 0.5f * std::cos(th), 0.5f + 0.5f * std::sin(th)});
    }
    for (int s = 0; s < segments; ++s) {
      auto a = center + 1 + static_cast<std::uint32_t>(s);
      // Angles grow from +x toward +z, which is clockwise seen from above, so the top cap reverses
      // the rim order to face +y.
      if (cap)
        idx.insert(idx.end(), {center, a + 1, a});
      else
        idx.insert(idx.end(), {center, a, a + 1});
    }
  }
  return Finish(std::move(p), std::move(n), std::move(uv), std::move(idx), color, "Cylinder");
}

MeshPtr Quad(float width, float height) {
  float w = width * 0.5f, h = height * 0.5f;
  return Finish({{-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}},
                {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {0, 1, 2, 0, 2, 3}, colors::kWhite, "Quad");
}

}  // namespace render::primitives
