/*
 * Tests the texture's CPU side: pixel storage, filtered reads, PNG encoding and decoding, and
 * which state a copy takes along. Pixel (0,0) is the bottom-left one, and both filtering and the
 * PNG round trip have to respect that. The version number marks changes to the picture, so writes
 * that are ignored and decodes that fail must leave it alone. The size tests patch the header of a
 * real PNG, which shows that oversized input is refused by its claimed size rather than by its
 * contents.
 */
#include "render/Texture.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace render {
namespace {

TEST(Texture, PixelsAreStoredBottomRowFirstAndReadsClamp) {
  Texture t(3, 2);
  t.SetPixel(0, 0, {10, 0, 0, 255});
  t.SetPixel(2, 1, {0, 20, 0, 255});
  EXPECT_EQ(t.Pixels()[0], (Color32{10, 0, 0, 255}));
  // Pixel (2,1) in a texture 3 wide is stored at 1 * 3 + 2 = 5.
  EXPECT_EQ(t.Pixels()[5], (Color32{0, 20, 0, 255}));
  // Reads outside the picture return the nearest edge pixel, here (0,0) and then (2,1), whereas
  // writes outside it are dropped.
  EXPECT_EQ(t.GetPixel(-4, -1), (Color32{10, 0, 0, 255}));
  EXPECT_EQ(t.GetPixel(9, 9), (Color32{0, 20, 0, 255}));
  auto v = t.Version();
  t.SetPixel(7, 7, {1, 1, 1, 1});  // outside: ignored, not a change
  EXPECT_EQ(t.Version(), v);
  t.SetPixel(1, 1, {1, 1, 1, 1});
  EXPECT_GT(t.Version(), v);
}

TEST(Texture, BilinearSamplesBetweenTexelCentres) {
  Texture t(2, 2);
  t.wrap = TextureWrap::Clamp;
  t.SetPixel(0, 0, {0, 0, 0, 255});
  t.SetPixel(1, 0, {255, 0, 0, 255});
  t.SetPixel(0, 1, {0, 255, 0, 255});
  t.SetPixel(1, 1, {255, 255, 0, 255});
  struct Case {
    float u, v, r, g;
  };
  const Case cases[] = {
      {0.25f, 0.25f, 0.f, 0.f},  // centre of the bottom-left texel
      {0.75f, 0.25f, 1.f, 0.f},  // bottom-right
      {0.5f, 0.25f, 0.5f, 0.f},  // half way along the bottom row
      {0.5f, 0.5f, 0.5f, 0.5f},  // the middle
      {0.f, 0.f, 0.f, 0.f},      // clamped at the corner
      {1.f, 1.f, 1.f, 1.f},     {0.5f, 0.75f, 0.5f, 1.f},
  };
  for (const auto& c : cases) {
    // In a 2x2 texture the texel centres lie at 0.25 and 0.75. A sample at a centre returns that
    // texel exactly, and 0.5 blends both sides equally.
    glm::vec4 s = t.GetPixelBilinear(c.u, c.v);
    EXPECT_NEAR(s.r, c.r, 1e-4f) << c.u << "," << c.v;
    EXPECT_NEAR(s.g, c.g, 1e-4f) << c.u << "," << c.v;
    EXPECT_NEAR(s.a, 1.f, 1e-6f);
  }
}

TEST(Texture, BilinearRepeatWrapsAcrossTheEdge) {
  Texture t(2, 1);
  t.wrap = TextureWrap::Repeat;
  t.SetPixel(0, 0, {0, 0, 0, 255});
  t.SetPixel(1, 0, {255, 0, 0, 255});
  // At u = 0 the sample sits between the last and the first texel.
  EXPECT_NEAR(t.GetPixelBilinear(0.f, 0.5f).r, 0.5f, 1e-4f);
  // Whole turns drop out: 1.25 reads like 0.25, the centre of the black texel, and -0.25 reads
  // like 0.75, the centre of the red one.
  EXPECT_NEAR(t.GetPixelBilinear(1.25f, 0.5f).r, 0.f, 1e-4f);
  EXPECT_NEAR(t.GetPixelBilinear(-0.25f, 0.5f).r, 1.f, 1e-4f);
  t.wrap = TextureWrap::Clamp;
  // With clamping, the neighbour beyond the edge is the black texel itself, so no red from the far
  // side is blended in.
  EXPECT_NEAR(t.GetPixelBilinear(0.f, 0.5f).r, 0.f, 1e-4f);
}

TEST(Texture, ResamplingAtTheLowerLeftCornerOfEachTarget) {
  // A 2x2 source scaled to 76x76 samples u = x / 76: the last column never reaches the far edge.
  Texture src(2, 2);
  src.wrap = TextureWrap::Clamp;
  src.SetPixel(0, 0, {0, 0, 0, 255});
  src.SetPixel(1, 0, {255, 0, 0, 255});
  src.SetPixel(0, 1, {0, 0, 0, 255});
  src.SetPixel(1, 1, {255, 0, 0, 255});
  // In texel units 75/76 is about 1.47 after the half-texel shift, past the last centre at 1, so
  // the result is pure red. The rows are identical, so v does not matter.
  glm::vec4 last = src.GetPixelBilinear(75.f / 76.f, 0.f);
  EXPECT_NEAR(last.r, 1.f, 1e-4f);  // past the last centre: clamped
  glm::vec4 mid = src.GetPixelBilinear(38.f / 76.f, 0.f);
  EXPECT_NEAR(mid.r, 0.5f, 1e-4f);
}

TEST(Texture, PngRoundTripKeepsPixelsAndOrientation) {
  Texture t(5, 3);
  // Red depends on x, green on y and alpha on x again, so a flipped, mirrored or channel-swapped
  // picture would not compare equal.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      t.SetPixel(x, y,
                 {static_cast<std::uint8_t>(x * 50), static_cast<std::uint8_t>(y * 100), 7,
                  static_cast<std::uint8_t>(255 - x)});
  auto png = t.EncodePNG();
  ASSERT_GT(png.size(), 8u);
  // A PNG signature starts with the byte 0x89 followed by the letters PNG.
  EXPECT_EQ(png[1], 'P');
  Texture back;
  std::string error;
  ASSERT_TRUE(back.DecodePNG(png, &error)) << error;
  ASSERT_EQ(back.Width(), 5);
  ASSERT_EQ(back.Height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(back.GetPixel(x, y), t.GetPixel(x, y)) << x << "," << y;
}

TEST(Texture, DecodeRejectsBadDataAndKeepsTheOldPicture) {
  Texture t(2, 2);
  t.Fill({1, 2, 3, 4});
  auto before = t.Version();
  std::string error;
  // The first four bytes match a PNG signature and the rest do not, so a check of the letters
  // alone would not reject it.
  const std::uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_FALSE(t.DecodePNG(junk, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(t.DecodePNG({}, &error));
  // A truncated real PNG fails too.
  Texture src(16, 16);
  auto png = src.EncodePNG();
  png.resize(png.size() / 2);
  EXPECT_FALSE(t.DecodePNG(png, &error));
  // Three failed decodes in a row must leave size, pixels and version as they were, so decoding
  // may replace the picture only once it has succeeded.
  EXPECT_EQ(t.Width(), 2);
  EXPECT_EQ(t.GetPixel(1, 1), (Color32{1, 2, 3, 4}));
  EXPECT_EQ(t.Version(), before);
}

// The width and height a PNG's header claims, written over a real file's (stb checks no CRC).
std::vector<std::uint8_t> WithClaimedSize(std::vector<std::uint8_t> png, std::uint32_t w, std::uint32_t h) {
  // Width is at bytes 16 to 19 and height at 20 to 23, after the 8-byte signature and the chunk's
  // length and type. Both are big-endian: 16000 is written as 00 00 3E 80.
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
    png[20 + i] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
  }
  return png;
}

TEST(Texture, DecodeRefusesHugePicturesBeforeDecodingThem) {
  const auto small = Texture(4, 4).EncodePNG();
  // Confirms that the header chunk is where the patched offsets assume it to be.
  ASSERT_EQ(std::string(small.begin() + 12, small.begin() + 16), "IHDR");
  struct Case {
    std::uint32_t w, h;
  };
  const Case tooLarge[] = {{Texture::kMaxPngSide + 1, 1}, {1, Texture::kMaxPngSide + 1}, {16000, 16000}};
  for (const Case& c : tooLarge) {
    Texture t(2, 2);
    std::string error;
    EXPECT_FALSE(t.DecodePNG(WithClaimedSize(small, c.w, c.h), &error)) << c.w << "x" << c.h;
    // The pixel data still belongs to a 4x4 picture, so decoding could fail for other reasons. The
    // message shows that the size check was the one that refused it.
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_EQ(t.Width(), 2);
  }
  // The widest picture allowed still reads.
  Texture wide(Texture::kMaxPngSide, 1);
  wide.SetPixel(Texture::kMaxPngSide - 1, 0, {9, 8, 7, 255});
  Texture back;
  std::string error;
  ASSERT_TRUE(back.DecodePNG(wide.EncodePNG(), &error)) << error;
  EXPECT_EQ(back.Width(), Texture::kMaxPngSide);
  EXPECT_EQ(back.GetPixel(Texture::kMaxPngSide - 1, 0), (Color32{9, 8, 7, 255}));
  // More data than a picture may have is refused without looking at it.
  std::vector<std::uint8_t> huge(Texture::kMaxPngBytes + 1, 0);
  // Starts with a valid PNG, so the refusal has to come from the byte count, one over the limit,
  // and not from a bad signature.
  std::copy(small.begin(), small.end(), huge.begin());
  EXPECT_FALSE(back.DecodePNG(huge, &error));
  EXPECT_NE(error.find("PNG data too large"), std::string::npos) << error;
}

TEST(Texture, RenderTargetKeepsNoPixels) {
  auto rt = Texture::CreateRenderTarget(256, 128, "Minimap");
  EXPECT_TRUE(rt->IsRenderTarget());
  EXPECT_EQ(rt->Width(), 256);
  EXPECT_EQ(rt->Height(), 128);
  // The target has a size but no CPU-side pixels, so code that indexes Pixels() by width and
  // height must not assume they are there.
  EXPECT_TRUE(rt->Pixels().empty());
  EXPECT_FALSE(rt->mipmaps);
}

}  // namespace
}  // namespace render

namespace render {
namespace {

// An empty device object, enough to fill the texture's GPU slot without a graphics device.
struct FakeGpu final : GpuObject {};

TEST(Texture, ACopyDoesNotShareTheDevicesObject) {
  Texture a(2, 2);
  a.Gpu().Set(std::make_unique<FakeGpu>());
  Texture b = a;
  EXPECT_NE(a.Gpu().Get(), nullptr);
  EXPECT_EQ(b.Gpu().Get(), nullptr);
  // Assignment is tested apart from copy construction, since each could carry the device object
  // over by its own route. The pixels are copied in both cases.
  b = a;
  EXPECT_EQ(b.Gpu().Get(), nullptr);
  EXPECT_EQ(b.GetPixel(1, 1), a.GetPixel(1, 1));
}

}  // namespace
}  // namespace render
