/*
 * Tests mesh editing and the geometry derived from it. Sub-meshes are ranges in one shared index
 * list, so an edit to one range shifts the ranges behind it, and triangles are checked against the
 * vertices already set. That is why the tests set vertices before triangles. Normals, tangents and
 * bounds are then compared with the winding rule that a counter-clockwise triangle faces the
 * viewer.
 */
#include "render/Mesh.h"

#include <gtest/gtest.h>

#include "render/Primitives.h"

namespace render {
namespace {

// Five vertices make 0 to 4 the valid indices. The first four form a flat unit square, and the
// fifth lies off that plane.
Mesh Quad2() {
  Mesh m;
  m.SetVertices({{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {5, 2, 5}});
  return m;
}

TEST(Mesh, SubMeshesAreIndexRangesThatFollowEdits) {
  Mesh m = Quad2();
  const std::uint32_t a[] = {0, 1, 2};
  const std::uint32_t b[] = {0, 2, 3, 1, 2, 4};
  m.SetTriangles(a, 0);
  m.SetTriangles(b, 1);
  ASSERT_EQ(m.SubMeshCount(), 2);
  // Sub-mesh 1 starts behind the three indices of sub-mesh 0. Once that one grows to six indices,
  // the start moves to 6 while its own triangles stay the same.
  EXPECT_EQ(m.SubMeshes()[1].firstIndex, 3u);
  EXPECT_EQ(m.TriangleCount(1), 2u);
  // Growing sub-mesh 0 moves sub-mesh 1 along.
  const std::uint32_t a2[] = {0, 1, 2, 0, 2, 3};
  m.SetTriangles(a2, 0);
  EXPECT_EQ(m.SubMeshes()[1].firstIndex, 6u);
  EXPECT_EQ(m.GetTriangles(1), (std::vector<std::uint32_t>{0, 2, 3, 1, 2, 4}));
  EXPECT_EQ(m.TriangleCount(), 4u);
  m.SetSubMeshCount(1);
  EXPECT_EQ(m.TriangleCount(), 2u);
  EXPECT_TRUE(m.GetTriangles(3).empty());
}

TEST(Mesh, TrianglesWithIndicesPastTheVerticesAreDropped) {
  Mesh m = Quad2();
  const std::uint32_t bad[] = {0, 1, 2, 0, 9, 3, 1, 2};  // one bad triangle, one partial
  m.SetTriangles(bad, 0);
  EXPECT_EQ(m.GetTriangles(0), (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST(Mesh, RecalculateNormalsFacesCounterClockwiseFronts) {
  Mesh m;
  // The edges from vertex 0 are (0,0,1) and (1,0,0). Their cross product is (0,1,0), so this order
  // faces up, and swapping the last two vertices would turn the normal down.
  m.SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}});
  const std::uint32_t t[] = {0, 1, 2};
  m.SetTriangles(t);
  m.RecalculateNormals();
  for (const auto& n : m.Normals()) {
    EXPECT_NEAR(n.y, 1.f, 1e-6f);
  }
}

TEST(Mesh, BoundsAndTangents) {
  auto cube = primitives::Cube({2, 4, 6});
  EXPECT_EQ(cube->Bounds().min, glm::vec3(-1, -2, -3));
  EXPECT_EQ(cube->Bounds().max, glm::vec3(1, 2, 3));
  ASSERT_TRUE(cube->HasTangents());
  for (std::size_t i = 0; i < cube->VertexCount(); ++i) {
    EXPECT_NEAR(glm::dot(glm::vec3(cube->Tangents()[i]), cube->Normals()[i]), 0.f, 1e-5f);
    EXPECT_NEAR(glm::length(glm::vec3(cube->Tangents()[i])), 1.f, 1e-5f);
  }
}

TEST(Mesh, PrimitivesFaceOutward) {
  for (const auto& mesh :
       {primitives::Cube(), primitives::Sphere(1.f), primitives::Cylinder(1, 2), primitives::Plane(2, 2, 3, 3)}) {
    const auto& p = mesh->Vertices();
    const auto& idx = mesh->Indices();
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
      // The cross product points to the side from which the corners run counter-clockwise, and its
      // length is twice the triangle's area, so a near-zero length marks a collapsed triangle with
      // no usable direction.
      glm::vec3 f = glm::cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
      if (glm::length(f) < 1e-6f) continue;  // degenerate triangles at the sphere poles
      glm::vec3 c = (p[idx[i]] + p[idx[i + 1]] + p[idx[i + 2]]) / 3.f;
      // Adding up the three corner normals gives the average direction, which suits curved meshes
      // whose corners differ. Only the sign of the dot product matters, so nothing is normalised.
      glm::vec3 n = mesh->Normals()[idx[i]] + mesh->Normals()[idx[i + 1]] + mesh->Normals()[idx[i + 2]];
      EXPECT_GT(glm::dot(f, n), 0.f) << mesh->Name() << " triangle " << i / 3 << " at " << c.x << "," << c.y << ","
                                     << c.z;
    }
  }
}

TEST(Mesh, AttributesOfTheWrongSizeReadAsAbsent) {
  Mesh m = Quad2();
  // One colour for five vertices is a mismatch, so the mesh reports no colours until the list has
  // five entries.
  m.SetColors({colors::kWhite});
  EXPECT_FALSE(m.HasColors());
  m.SetColors(std::vector<Color>(5, colors::kWhite));
  EXPECT_TRUE(m.HasColors());
}

}  // namespace
}  // namespace render
