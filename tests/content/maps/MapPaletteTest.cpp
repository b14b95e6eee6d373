#include "content/maps/MapPalette.h"

#include <gtest/gtest.h>

#include <string>

namespace content::maps {
namespace {

// The palette is written in sRGB as picked; the vertex colours are linear.
TEST(MapPalette, RgbTurnsSrgbHexIntoLinearChannels) {
  struct Case {
    int hex;
    float r, g, b;
  };
  const Case cases[] = {
      {0x000000, 0.f, 0.f, 0.f},
      {0xffffff, 1.f, 1.f, 1.f},
      {0x0a0000, 10.f / 255.f / 12.92f, 0.f, 0.f},  // the straight segment near black
      {0x008000, 0.f, 0.2158605f, 0.f},             // the power curve
      {0x0000ff, 0.f, 0.f, 1.f},
  };
  for (const Case& c : cases) {
    const Colour v = Rgb(c.hex);
    EXPECT_NEAR(v.r, c.r, 1e-6f) << std::hex << c.hex;
    EXPECT_NEAR(v.g, c.g, 1e-6f) << std::hex << c.hex;
    EXPECT_NEAR(v.b, c.b, 1e-6f) << std::hex << c.hex;
    EXPECT_EQ(v.a, 1.f);
  }
  EXPECT_EQ(Rgb(0x123456, 0.25f).a, 0.25f);
}

bool Same(const Colour& a, const Colour& b) { return a == b; }

TEST(MapPalette, PlacesChangeTheirOwnColoursOnly) {
  const MapPalette jakarta = PaletteFor("jakarta");
  const MapPalette bandung = PaletteFor("bandung");
  const MapPalette intercity = PaletteFor("intercity");
  // Bandung: its own walls, greens and pavements.
  EXPECT_FALSE(Same(bandung.walls[0], jakarta.walls[0]));
  EXPECT_FALSE(Same(bandung.foliage[0], jakarta.foliage[0]));
  EXPECT_FALSE(Same(bandung.ground, jakarta.ground));
  EXPECT_FALSE(Same(bandung.pavement, jakarta.pavement));
  EXPECT_TRUE(Same(bandung.median, jakarta.median));
  // The intercity stretch: its own ground and a grey median, Jakarta's walls.
  EXPECT_FALSE(Same(intercity.ground, jakarta.ground));
  EXPECT_FALSE(Same(intercity.median, jakarta.median));
  EXPECT_TRUE(Same(intercity.walls[0], jakarta.walls[0]));
  // What no place changes is the same everywhere.
  for (const MapPalette* p : {&bandung, &intercity}) {
    EXPECT_TRUE(Same(p->asphalt, jakarta.asphalt));
    EXPECT_TRUE(Same(p->tollGreen, jakarta.tollGreen));
    EXPECT_TRUE(Same(p->gold, jakarta.gold));
    EXPECT_TRUE(Same(p->teaLight, jakarta.teaLight));
  }
  // An unknown place gets Jakarta's colours.
  const MapPalette unknown = PaletteFor("surabaya");
  EXPECT_TRUE(Same(unknown.ground, jakarta.ground));
  EXPECT_TRUE(Same(unknown.walls[5], jakarta.walls[5]));
}

}  // namespace
}  // namespace content::maps
