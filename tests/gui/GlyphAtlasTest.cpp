#include "gui/GlyphAtlas.h"

#include <gtest/gtest.h>

#include "FontFixture.h"

namespace gui {
namespace {

using gui::testing::SystemFonts;

TEST(GlyphAtlas, RasterisesOnDemandAndCaches) {
  GlyphAtlas atlas(64, 256);
  const GlyphRef a = SystemFonts().Resolve(U'A', false);
  ASSERT_NE(a.font, nullptr);
  AtlasGlyph g;
  ASSERT_TRUE(atlas.Get(SystemFonts(), a.fontId, a.glyph, 32, g));
  EXPECT_GT(g.width, 10);
  EXPECT_GT(g.height, 10);
  EXPECT_LT(g.yOffset, 0);  // above the baseline
  EXPECT_EQ(atlas.GlyphCount(), 1u);
  AtlasGlyph again;
  ASSERT_TRUE(atlas.Get(SystemFonts(), a.fontId, a.glyph, 32, again));
  EXPECT_EQ(atlas.GlyphCount(), 1u);
  EXPECT_EQ(again.x, g.x);

  // The texture holds the coverage as alpha, white colour, with the atlas's top row last.
  const auto& tex = atlas.Texture();
  int covered = 0;
  for (int y = g.y; y < g.y + g.height; ++y) {
    for (int x = g.x; x < g.x + g.width; ++x) {
      const auto px = tex->GetPixel(x, tex->Height() - 1 - y);
      EXPECT_EQ(px.r, 255);
      covered += px.a > 128 ? 1 : 0;
    }
  }
  EXPECT_GT(covered, 20);

  // A space has no pixels but is still a valid entry.
  const GlyphRef space = SystemFonts().Resolve(U' ', false);
  AtlasGlyph sg;
  ASSERT_TRUE(atlas.Get(SystemFonts(), space.fontId, space.glyph, 32, sg));
  EXPECT_EQ(sg.width, 0);
}

TEST(GlyphAtlas, GrowsThenEvictsWhenFull) {
  GlyphAtlas atlas(64, 128);
  const GlyphRef m = SystemFonts().Resolve(U'M', false);
  const auto gen0 = atlas.Generation();
  AtlasGlyph g;
  for (int size = 20; size < 60; size += 2) {
    ASSERT_TRUE(atlas.Get(SystemFonts(), m.fontId, m.glyph, size, g)) << size;
    EXPECT_LE(g.x + g.width, atlas.Size());
    EXPECT_LE(g.y + g.height, atlas.Size());
  }
  EXPECT_EQ(atlas.Size(), 128);
  EXPECT_GT(atlas.Generation(), gen0 + 1);  // grew once and was emptied at least once
  EXPECT_LT(atlas.GlyphCount(), 20u);
  // A glyph bigger than the whole atlas is refused instead of looping.
  GlyphAtlas tiny(16, 16);
  EXPECT_FALSE(tiny.Get(SystemFonts(), m.fontId, m.glyph, 200, g));
}

}  // namespace
}  // namespace gui
