/*
 * Tests the merging of many placed meshes into fewer, with the placement baked into the vertices.
 * StaticBatcher::Combine groups its sources by material, then by cell, and starts another mesh
 * when a vertex limit is reached. CombineMeshes is the plainer route: it joins a list into one
 * mesh, either as a single sub-mesh or as one per instance. The tests count triangles to show that
 * none are lost, and compare winding with normals to show that rotated and mirrored sources still
 * face outward.
 */
#include "render/StaticBatcher.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "render/Primitives.h"

namespace render {
namespace {

TEST(StaticBatcher, GroupsByMaterialAndKeepsEveryTriangle) {
  auto cube = primitives::Cube();
  std::vector<MaterialPtr> red{std::make_shared<Material>("Standard", "Red")};
  std::vector<MaterialPtr> blue{std::make_shared<Material>("Standard", "Blue")};
  std::vector<BatchSource> sources;
  for (int i = 0; i < 10; ++i) {
    BatchSource s;
    s.mesh = cube.get();
    s.world = glm::translate(glm::mat4(1.f), glm::vec3(static_cast<float>(i) * 2.f, 0, 0));
    // Indices 0, 3, 6 and 9 get blue and the other six get red, which gives the 4 and 6 expected
    // below.
    s.materials = (i % 3 == 0) ? blue : red;
    sources.push_back(s);
  }
  StaticBatchOptions opt;
  // A cell size of zero turns spatial splitting off, so cubes spread over 18 units still end up in
  // one batch per material.
  opt.cellSize = 0.f;
  auto batches = StaticBatcher::Combine(sources, opt);
  ASSERT_EQ(batches.size(), 2u);
  std::size_t triangles = 0;
  for (const auto& b : batches) {
    triangles += b.mesh->TriangleCount();
    EXPECT_EQ(b.mesh->SubMeshCount(), 1);
    std::size_t expected = b.material == blue[0] ? 4u : 6u;
    EXPECT_EQ(b.sources.size(), expected);
    EXPECT_EQ(b.mesh->TriangleCount(), expected * 12);
  }
  EXPECT_EQ(triangles, 120u);
}

TEST(StaticBatcher, BakesWorldPositionsAndNormals) {
  auto cube = primitives::Cube();
  std::vector<MaterialPtr> mat{std::make_shared<Material>("Standard")};
  BatchSource s;
  s.mesh = cube.get();
  // The cube is turned a quarter about its own centre and then moved to x = 10. Its baked width
  // stays 1, and its normals must turn along with the positions.
  s.world = glm::rotate(glm::translate(glm::mat4(1.f), glm::vec3(10, 0, 0)), glm::radians(90.f), glm::vec3(0, 1, 0));
  s.materials = mat;
  auto batches = StaticBatcher::Combine(std::span<const BatchSource>(&s, 1));
  ASSERT_EQ(batches.size(), 1u);
  const Mesh& m = *batches[0].mesh;
  EXPECT_NEAR(m.Bounds().Center().x, 10.f, 1e-5f);
  EXPECT_NEAR(m.Bounds().Size().x, 1.f, 1e-5f);
  for (std::size_t i = 0; i < m.VertexCount(); ++i) {
    // Taking away the translation puts the cube's centre at the origin, where an outward normal
    // has a positive dot product with its vertex.
    glm::vec3 local = m.Vertices()[i] - glm::vec3(10, 0, 0);
    // Every normal still points out of its face.
    EXPECT_GT(glm::dot(m.Normals()[i], local), 0.f);
  }
}

TEST(StaticBatcher, MirroredSourcesKeepTheirFrontFaces) {
  auto cube = primitives::Cube();
  std::vector<MaterialPtr> mat{std::make_shared<Material>("Standard")};
  BatchSource s;
  s.mesh = cube.get();
  // A negative scale on one axis mirrors the mesh and reverses the winding of its triangles. The
  // batcher has to swap the index order back, or the faces would point inward against their
  // normals.
  s.world = glm::scale(glm::mat4(1.f), glm::vec3(-1, 1, 1));
  s.materials = mat;
  auto batches = StaticBatcher::Combine(std::span<const BatchSource>(&s, 1));
  const Mesh& m = *batches[0].mesh;
  const auto& p = m.Vertices();
  const auto& idx = m.Indices();
  for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
    glm::vec3 f = glm::cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
    EXPECT_GT(glm::dot(f, m.Normals()[idx[i]]), 0.f);
  }
}

TEST(StaticBatcher, SplitsIntoCellsSoCullingStillWorks) {
  auto cube = primitives::Cube();
  std::vector<MaterialPtr> mat{std::make_shared<Material>("Standard")};
  std::vector<BatchSource> sources;
  for (int i = 0; i < 4; ++i) {
    BatchSource s;
    s.mesh = cube.get();
    s.world = glm::translate(glm::mat4(1.f), glm::vec3(static_cast<float>(i) * 100.f, 0, 0));
    s.materials = mat;
    sources.push_back(s);
  }
  StaticBatchOptions opt;
  // The cubes stand 100 apart, so no two fit in one 64-unit cell. With cells of 1000, all four
  // share one.
  opt.cellSize = 64.f;
  EXPECT_EQ(StaticBatcher::Combine(sources, opt).size(), 4u);
  opt.cellSize = 1000.f;
  EXPECT_EQ(StaticBatcher::Combine(sources, opt).size(), 1u);
  // Four cubes make 96 vertices, so a limit of 48 splits the single cell into two meshes.
  opt.maxVertices = 48;  // two cubes of 24 vertices per mesh
  EXPECT_EQ(StaticBatcher::Combine(sources, opt).size(), 2u);
}

TEST(CombineMeshes, MergesIntoOneSubMeshInWorldCoordinates) {
  auto cube = primitives::Cube();
  auto plane = primitives::Plane(2, 2);
  // The entry with a null mesh is skipped. The others add up to 12 + 2 triangles and 24 + 4
  // vertices.
  std::vector<CombineInstance> list = {
      {cube.get(), glm::translate(glm::mat4(1.f), glm::vec3(0, 5, 0)), -1},
      {plane.get(), glm::mat4(1.f), -1},
      {nullptr, glm::mat4(1.f), -1},
  };
  Mesh out;
  CombineMeshes(out, list, true);
  EXPECT_EQ(out.SubMeshCount(), 1);
  EXPECT_EQ(out.TriangleCount(), 14u);
  EXPECT_EQ(out.VertexCount(), 28u);
  EXPECT_NEAR(out.Bounds().max.y, 5.5f, 1e-5f);
  Mesh separate;
  CombineMeshes(separate, list, false);
  // The skipped null entry gets no sub-mesh either, so the plane is sub-mesh 1 with its two
  // triangles.
  EXPECT_EQ(separate.SubMeshCount(), 2);
  EXPECT_EQ(separate.TriangleCount(1), 2u);
}

}  // namespace
}  // namespace render
