/*
 * Checks that pictures packed into one texture can be found by name and sampled in the right
 * place. Control follows the atlas's working order: add pictures, build, then look up sprites and
 * read texels back through their UV rectangles. Texture rows are stored bottom first while v runs
 * down from the top, so the sampling helper flips the row.
 */
#include "gui/SpriteAtlas.h"

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

namespace gui {
namespace {

render::Texture Solid(int w, int h, render::Color32 c) {
  render::Texture t(w, h);
  t.Fill(c);
  return t;
}

// The texel a UV point samples, in the texture's bottom-row-first storage.
render::Color32 Sample(const render::Texture& tex, float u, float v) {
  // Truncation picks the texel that holds the point. A v of exactly 1 would give row -1, so
  // callers must pass points inside the texture.
  const int x = static_cast<int>(u * tex.Width());
  const int yTop = static_cast<int>(v * tex.Height());
  return tex.GetPixel(x, tex.Height() - 1 - yTop);
}

TEST(SpriteAtlas, PacksPicturesAndFindsThemByName) {
  SpriteAtlas atlas;
  // Two colours make a vertical flip visible, which a solid picture would hide.
  render::Texture split(8, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Bottom half red, top half blue (bottom row first).
      split.SetPixel(x, y, y < 4 ? render::Color32{255, 0, 0, 255} : render::Color32{0, 0, 255, 255});
    }
  }
  atlas.Add("split", split);
  atlas.Add("green", Solid(20, 10, {0, 255, 0, 255}), {2, 3, 4, 5});
  atlas.Build();
  const Sprite* s = atlas.Find("split");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pixelSize, glm::vec2(8, 8));
  const auto& tex = *atlas.Texture();
  // v0 is the sprite's top edge: it samples blue; near v1 it samples red.
  const float du = (s->uv.u1 - s->uv.u0), dv = (s->uv.v1 - s->uv.v0);
  // A tenth of the way down 8 rows is 0.8, inside the blue half; nine tenths is 7.2, inside the
  // red half.
  EXPECT_EQ(Sample(tex, s->uv.u0 + du * 0.5f, s->uv.v0 + dv * 0.1f), (render::Color32{0, 0, 255, 255}));
  EXPECT_EQ(Sample(tex, s->uv.u0 + du * 0.5f, s->uv.v0 + dv * 0.9f), (render::Color32{255, 0, 0, 255}));
  const Sprite* g = atlas.Find("green");
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->HasBorder());
  // The left border is 2 of 20 pixels, so it must span a tenth of the sprite's UV width.
  EXPECT_NEAR(g->BorderUV().x, 2.f * (g->uv.u1 - g->uv.u0) / 20.f, 1e-6f);
  EXPECT_EQ(Sample(tex, (g->uv.u0 + g->uv.u1) / 2, (g->uv.v0 + g->uv.v1) / 2), (render::Color32{0, 255, 0, 255}));
  // Sprites do not overlap.
  EXPECT_TRUE(s->uv.u1 <= g->uv.u0 || g->uv.u1 <= s->uv.u0 || s->uv.v1 <= g->uv.v0 || g->uv.v1 <= s->uv.v0);
  EXPECT_EQ(atlas.Find("missing"), nullptr);
  EXPECT_EQ(atlas.White().name, SpriteAtlas::kWhite);
}

TEST(SpriteAtlas, LoadsAFolderWithManifestAndReportsBadFiles) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("patroli-sprite-test-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const auto png = Solid(16, 16, {10, 20, 30, 255}).EncodePNG();
  {
    // These streams are temporaries, so each file is flushed and closed when its statement ends,
    // before the folder is read.
    std::ofstream(dir / "plate.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    std::ofstream(dir / "broken.png") << "not a png";
    std::ofstream(dir / "icons.json") << R"({"plate": {"border": [4, 4, 4, 4]}, "broken": {}, "absent": {}})";
  }
  SpriteAtlas atlas;
  // Only plate counts: broken does not decode, and absent has a manifest entry but no file.
  EXPECT_EQ(atlas.AddFolder(dir.string()), 1);
  atlas.Build();
  const Sprite* plate = atlas.Find("plate");
  ASSERT_NE(plate, nullptr);
  EXPECT_EQ(plate->border, glm::vec4(4, 4, 4, 4));
  EXPECT_EQ(atlas.Find("broken"), nullptr);
  EXPECT_EQ(atlas.AddFolder((dir / "nope").string()), 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace gui
