/*
 * Checks the geometry that the GUI turns into vertices, indices and draw commands, without drawing
 * anything. Partial fills are tested as bare polygons: one helper measures their area, another
 * tells whether a point lies inside. The other tests let a BatchBuilder append to a UIBatch that
 * the test owns, then read the batch back. Vertices pile up there until Clear, so the expected
 * counts are totals since the batch was last empty.
 */
#include "gui/BatchBuilder.h"

#include <cmath>

#include <gtest/gtest.h>

namespace gui {
namespace {

// Shoelace formula: sums the cross product of each edge's ends, with the modulo closing the
// outline from the last point to the first. A 100x100 square sums to 20000 either way round, and
// half the absolute value is 10000. An empty outline gives 0.
float Area(const std::vector<glm::vec2>& fan) {
  float a = 0.f;
  for (std::size_t i = 0; i < fan.size(); ++i) {
    const glm::vec2 p = fan[i];
    const glm::vec2 q = fan[(i + 1) % fan.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::fabs(a) * 0.5f;
}

bool Covers(const std::vector<glm::vec2>& fan, glm::vec2 point) {
  // Point in convex-or-fan polygon by triangle tests against the centre fan.
  auto sign = [](glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    // Twice the signed area of the triangle a, b, c: the sign tells on which side of the line
    // through b and c the point a lies, and 0 means on the line.
    return (a.x - c.x) * (b.y - c.y) - (b.x - c.x) * (a.y - c.y);
  };
  for (std::size_t i = 1; i + 1 < fan.size(); ++i) {
    const float d1 = sign(point, fan[0], fan[i]);
    const float d2 = sign(point, fan[i], fan[i + 1]);
    const float d3 = sign(point, fan[i + 1], fan[0]);
    // A point is outside a triangle when its three signs are mixed. Testing for a mix instead of
    // one given sign makes either winding work, and points on an edge count as covered. Fewer than
    // three vertices leave no triangle, so nothing is covered.
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    if (!(neg && pos)) return true;
  }
  return false;
}

struct FillCase {
  const char* name;
  FillMethod method;
  int origin;
  float amount;
  bool clockwise;
  float area;         // fraction of the 100x100 rect
  glm::vec2 inside;   // a point that must be filled
  glm::vec2 outside;  // a point that must not
};

// Area alone would accept the right amount on the wrong side, so each case also names a point that
// must be filled and one that must not.
TEST(BatchBuilder, FillGeometryCoversTheRightPart) {
  const RectF r{0, 0, 100, 100};  // y down: top edge y = 0
  // With y down, a clockwise quarter from the top is the upper right square, holding 75,25. An
  // eighth is the triangle 50,50 to 50,0 to 100,0, whose area is 1250 of 10000, or 0.125. It holds
  // 60,10 but not 90,40.
  const FillCase cases[] = {
      {"horizontal left 30%", FillMethod::Horizontal, fill::kLeft, 0.3f, true, 0.3f, {10, 50}, {50, 50}},
      {"horizontal right 30%", FillMethod::Horizontal, fill::kRight, 0.3f, true, 0.3f, {90, 50}, {50, 50}},
      {"vertical bottom 25%", FillMethod::Vertical, fill::kBottom, 0.25f, true, 0.25f, {50, 90}, {50, 50}},
      {"vertical top 25%", FillMethod::Vertical, fill::kTop, 0.25f, true, 0.25f, {50, 10}, {50, 50}},
      {"radial360 top cw quarter", FillMethod::Radial360, fill::k360Top, 0.25f, true, 0.25f, {75, 25}, {25, 25}},
      {"radial360 top ccw quarter", FillMethod::Radial360, fill::k360Top, 0.25f, false, 0.25f, {25, 25}, {75, 25}},
      {"radial360 top cw eighth", FillMethod::Radial360, fill::k360Top, 0.125f, true, 0.125f, {60, 10}, {90, 40}},
      {"radial360 half", FillMethod::Radial360, fill::k360Bottom, 0.5f, true, 0.5f, {25, 50}, {75, 50}},
      {"radial360 full", FillMethod::Radial360, fill::k360Top, 1.f, true, 1.f, {1, 1}, {-1, -1}},
      {"radial360 three quarters", FillMethod::Radial360, fill::k360Top, 0.75f, true, 0.75f, {25, 75}, {25, 25}},
      {"radial180 bottom half", FillMethod::Radial180, fill::k180Bottom, 0.5f, true, 0.5f, {25, 50}, {75, 50}},
      {"radial180 left full", FillMethod::Radial180, fill::k180Left, 1.f, true, 1.f, {95, 5}, {-1, 50}},
      {"radial90 bottom-left half cw", FillMethod::Radial90, fill::kBottomLeft, 0.5f, true, 0.5f, {10, 50}, {90, 90}},
      {"radial90 bottom-left half ccw", FillMethod::Radial90, fill::kBottomLeft, 0.5f, false, 0.5f, {50, 90}, {10, 10}},
      {"radial90 top-right quarter", FillMethod::Radial90, fill::kTopRight, 1.f, true, 1.f, {1, 99}, {-1, 50}},
  };
  for (const auto& c : cases) {
    const auto poly = FillPolygon(r, c.method, c.origin, c.amount, c.clockwise);
    ASSERT_GE(poly.size(), 3u) << c.name;
    EXPECT_NEAR(Area(poly) / 10000.f, c.area, 1e-3f) << c.name;
    EXPECT_TRUE(Covers(poly, c.inside)) << c.name;
    EXPECT_FALSE(Covers(poly, c.outside)) << c.name;
    // No vertex may leave the rectangle, apart from a small rounding margin. An overshoot could
    // hide in the area check if another part fell short.
    for (const auto& p : poly) {
      EXPECT_TRUE(p.x >= -1e-3f && p.x <= 100.001f && p.y >= -1e-3f && p.y <= 100.001f) << c.name;
    }
  }
}

// Zero, negative and NaN amounts all give an empty polygon, and 5 counts as 1, which fills the
// whole 10x10 rectangle with its area of 100.
TEST(BatchBuilder, FillAmountOutsideRangeIsClamped) {
  const RectF r{0, 0, 10, 10};
  EXPECT_TRUE(FillPolygon(r, FillMethod::Radial360, 0, 0.f, true).empty());
  EXPECT_TRUE(FillPolygon(r, FillMethod::Radial360, 0, -2.f, true).empty());
  EXPECT_TRUE(FillPolygon(r, FillMethod::Radial360, 0, std::nanf(""), true).empty());
  EXPECT_NEAR(Area(FillPolygon(r, FillMethod::Horizontal, 0, 5.f, true)), 100.f, 1e-3f);
}

TEST(BatchBuilder, MergesCommandsWithTheSameTextureAndClip) {
  render::UIBatch batch;
  BatchBuilder b(batch);
  auto tex = std::make_shared<render::Texture>(4, 4);
  auto other = std::make_shared<render::Texture>(4, 4);
  const render::Color32 white{255, 255, 255, 255};
  b.AddQuad({}, {0, 0, 10, 10}, {}, white, tex);
  b.AddQuad({}, {10, 0, 10, 10}, {}, white, tex);
  ASSERT_EQ(batch.commands.size(), 1u);
  // Each quad takes 4 vertices and 6 indices, so 12 indices in one command show that the two quads
  // were joined.
  EXPECT_EQ(batch.commands[0].indexCount, 12u);
  b.AddQuad({}, {0, 0, 10, 10}, {}, white, other);
  b.SetClip({0, 0, 50, 50});
  b.AddQuad({}, {0, 0, 10, 10}, {}, white, other);
  b.AddQuad({}, {0, 0, 10, 10}, {}, white, other, true);
  // The first command holds the two merged quads. A new texture, a new clip and the alpha-only
  // flag then each start another, which makes 4 commands for 5 quads and 20 vertices.
  ASSERT_EQ(batch.commands.size(), 4u);
  EXPECT_EQ(batch.commands[2].clip.width, 50);
  EXPECT_TRUE(batch.commands[3].alphaOnlyTexture);
  EXPECT_EQ(batch.vertices.size(), 20u);
  // Every index stays inside its vertices; commands tile the index buffer.
  std::uint32_t next = 0;
  for (const auto& c : batch.commands) {
    // Each command must begin where the one before ended, and the sum must reach the end of the
    // buffer, so no index is drawn twice or left out.
    EXPECT_EQ(c.firstIndex, next);
    next += c.indexCount;
  }
  EXPECT_EQ(next, batch.indices.size());
  for (auto i : batch.indices) EXPECT_LT(i, batch.vertices.size());
  // Fully transparent pieces add nothing.
  b.AddQuad({}, {0, 0, 10, 10}, {}, {0, 0, 0, 0}, other);
  EXPECT_EQ(batch.vertices.size(), 20u);
}

TEST(BatchBuilder, QuadsGoThroughThePlacement) {
  render::UIBatch batch;
  BatchBuilder b(batch);
  // The scale applies first and the move second: the corner 10,5 becomes 20,10 and then 120,60. In
  // the other order the origin would land at 200,100 instead of 100,50.
  const Affine2 m = Affine2::Translate({100, 50}) * Affine2::Scale({2, 2});
  b.AddQuad(m, {0, 0, 10, 5}, {0.f, 0.f, 1.f, 1.f}, {255, 0, 0, 255}, nullptr);
  ASSERT_EQ(batch.vertices.size(), 4u);
  EXPECT_FLOAT_EQ(batch.vertices[0].x, 100.f);
  EXPECT_FLOAT_EQ(batch.vertices[0].y, 50.f);
  EXPECT_FLOAT_EQ(batch.vertices[2].x, 120.f);
  EXPECT_FLOAT_EQ(batch.vertices[2].y, 60.f);
  EXPECT_FLOAT_EQ(batch.vertices[2].u, 1.f);
  EXPECT_FLOAT_EQ(batch.vertices[2].v, 1.f);
}

TEST(BatchBuilder, SlicedSpriteKeepsBordersAndStretchesCentre) {
  render::UIBatch batch;
  BatchBuilder b(batch);
  const glm::vec4 borderUV{0.25f, 0.25f, 0.25f, 0.25f};
  // The border is given twice: as a fraction of the texture, 0.25 a side, and as a size on screen,
  // 16 a side. The flag after them decides whether the centre cell is drawn.
  b.AddSliced({}, {0, 0, 200, 100}, {}, borderUV, {16, 16, 16, 16}, true, {255, 255, 255, 255}, nullptr);
  EXPECT_EQ(batch.vertices.size(), 36u);  // 9 quads
  // The top-left cell is exactly the border size and samples the border's texels.
  EXPECT_FLOAT_EQ(batch.vertices[2].x, 16.f);
  EXPECT_FLOAT_EQ(batch.vertices[2].y, 16.f);
  EXPECT_FLOAT_EQ(batch.vertices[2].u, 0.25f);
  // Cleared so that the next count starts at zero: 8 cells of 4 vertices make 32.
  batch.Clear();
  b.AddSliced({}, {0, 0, 200, 100}, {}, borderUV, {16, 16, 16, 16}, false, {255, 255, 255, 255}, nullptr);
  EXPECT_EQ(batch.vertices.size(), 32u);  // hollow centre
  batch.Clear();
  // Smaller than its borders: edges shrink to meet, nothing inverted.
  b.AddSliced({}, {0, 0, 20, 20}, {}, borderUV, {16, 16, 16, 16}, true, {255, 255, 255, 255}, nullptr);
  // Two borders of 16 need 32 but only 20 are there. Every x must still lie within the rectangle
  // after the borders shrink, and the empty middle cells are dropped, leaving 4 corners of 4
  // vertices.
  for (const auto& v : batch.vertices) {
    EXPECT_GE(v.x, 0.f);
    EXPECT_LE(v.x, 20.f);
  }
  EXPECT_EQ(batch.vertices.size(), 16u);  // 2x2 corners, no middle row or column
}

}  // namespace
}  // namespace gui
