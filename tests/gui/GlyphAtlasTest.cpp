#include "gui/GlyphAtlas.h"
#include "gui/TextLayout.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"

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

namespace gui {
namespace {

TEST(FontLibrary, MissingFaceFallsBackToAnotherWithOneLogLine) {
  std::vector<std::string> lines;
  const int sink =
      platform::Log::Instance().AddSink([&](platform::LogLevel, std::string_view m) { lines.emplace_back(m); });
  FontLibrary fonts;
  EXPECT_FALSE(fonts.LoadFace(FontFace::Regular, "/nonexistent/DejaVuSans.ttf"));
  EXPECT_TRUE(fonts.LoadFace(FontFace::Bold, FontLibrary::kBoldPath));
  platform::Log::Instance().RemoveSink(sink);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("/nonexistent/DejaVuSans.ttf"), std::string::npos) << lines[0];
  const GlyphRef a = fonts.Resolve(U'A', false);
  EXPECT_EQ(a.fontId, static_cast<int>(FontFace::Bold));
  EXPECT_NE(a.glyph, 0);
  // A file that is not a font is refused the same way.
  std::string error;
  EXPECT_EQ(Font::FromMemory({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, "junk", error), nullptr);
  EXPECT_NE(error.find("junk"), std::string::npos);
  // No face at all: nothing to draw with, but no crash.
  FontLibrary none;
  EXPECT_EQ(none.Resolve(U'A', false).font, nullptr);
  TextLayoutSettings s;
  s.boxSize = {100.f, 100.f};
  const auto spans = PlainTextSpans("abc");
  EXPECT_EQ(LayoutText(spans, none, s).chars.size(), 3u);
}

}  // namespace
}  // namespace gui

namespace gui {
namespace {

TEST(Font, TruncatedFontFileIsRefusedNotOverread) {
  auto data = platform::ReadFile(FontLibrary::kRegularPath);
  ASSERT_TRUE(data);
  const std::string& bytes = data.Value();
  for (std::size_t keep : {std::size_t{12}, std::size_t{200}, bytes.size() / 2}) {
    std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    std::string error;
    EXPECT_EQ(Font::FromMemory(std::move(cut), "cut", error), nullptr) << keep;
  }
  std::string error;
  EXPECT_NE(Font::FromMemory(std::vector<unsigned char>(bytes.begin(), bytes.end()), "whole", error), nullptr);
}

}  // namespace
}  // namespace gui
