/*
 * Checks picture loading, scaling and PNG writing with pictures built in memory. Gradient and
 * Solid make the pixels, an encoder turns them into file bytes, and the loaded result is compared
 * with the source, exactly for PNG and within a tolerance for JPEG. Hand-built headers and cut-off
 * data drive the refusals, whose messages must name the file. The last tests make an encode or a
 * write fail and check that the old file is unchanged and alone in its folder.
 */
#include "platform/ImageFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/TempFolder.h"

// The encoder only, to make JPEG fixtures.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

using platform::RgbaImage;
using testing_support::TempFolder;

namespace {

// A picture whose pixels say where they are: red rises left to right, green top to bottom.
RgbaImage Gradient(int w, int h) {
  RgbaImage image;
  image.width = w;
  image.height = h;
  // The cast widens the first factor, so the whole product is computed in size_t rather than int.
  image.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Rows are stored top-down with four bytes a pixel: in a picture 7 wide, pixel (2, 1) starts
      // at byte (1 * 7 + 2) * 4 = 36.
      std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * w + x) * 4];
      // For a width of 7, x = 3 gives 765 / 6 = 127 and x = 6 gives 255. A side of one pixel would
      // divide by zero, so it gets 0.
      p[0] = static_cast<std::uint8_t>(w > 1 ? x * 255 / (w - 1) : 0);
      p[1] = static_cast<std::uint8_t>(h > 1 ? y * 255 / (h - 1) : 0);
      p[2] = 60;
      p[3] = 255;
    }
  }
  return image;
}

// Appends one opaque pixel w * h times, so the buffer holds exactly the four bytes a pixel that
// the size fields promise.
RgbaImage Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  RgbaImage image;
  image.width = w;
  image.height = h;
  for (int i = 0; i < w * h; ++i) image.pixels.insert(image.pixels.end(), {r, g, b, 255});
  return image;
}

// Copies by iterator range, so zero bytes inside the encoded data are kept instead of ending the
// string.
std::string Bytes(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A failed ASSERT returns from this helper only: the test is marked as failed but carries on after
// the call.
void Write(const std::string& path, const std::string& data) {
  ASSERT_TRUE(platform::WriteFileAtomic(path, data).IsOk()) << path;
}

// Points into the image's own buffer, so it is valid only while that image lives and its pixels
// are not resized. The coordinates are not range-checked.
const std::uint8_t* Pixel(const RgbaImage& image, int x, int y) {
  return &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
}

// A PNG signature and IHDR chunk stating the given size, with no picture data after it.
std::string PngHeaderOnly(std::uint32_t w, std::uint32_t h) {
  std::string s = "\x89PNG\r\n\x1a\n";
  // The length 4 must be given because the literal starts with zero bytes, which would otherwise
  // make it an empty string. 0x0d is the 13 bytes of IHDR content: two sides of 4 bytes and the
  // five bytes added below.
  s += std::string("\0\0\0\x0d", 4) + "IHDR";
  // PNG numbers are big-endian, so the top byte goes first: 100000 is 0x000186a0 and is written as
  // 00 01 86 a0.
  for (std::uint32_t v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
  s += std::string("\x08\x06\0\0\0", 5);  // 8-bit RGBA
  s += std::string(4, '\0');              // CRC (the size is refused before it matters)
  return s;
}

// A minimal baseline JPEG header: SOI, then a SOF0 frame giving the size.
std::string JpegHeaderOnly(std::uint16_t w, std::uint16_t h) {
  std::string s("\xff\xd8", 2);
  // The segment length of 4 counts its own two bytes, which leaves two bytes of content to skip.
  s += std::string("\xff\xe0\x00\x04\x00\x00", 6);  // an APP0 segment to skip over
  // The frame length 0x0011 is 17: two length bytes, one for the 8-bit precision, four for the
  // size and the ten filler bytes at the end.
  s += std::string("\xff\xc0\x00\x11\x08", 5);
  // A JPEG frame states the height before the width, each with the high byte first: 300 is written
  // as 01 2c.
  s += static_cast<char>(h >> 8);
  s += static_cast<char>(h & 0xff);
  s += static_cast<char>(w >> 8);
  s += static_cast<char>(w & 0xff);
  s += std::string(10, '\x01');
  return s;
}

TEST(ImageFile, LoadsSmallPngUnchanged) {
  TempFolder dir;
  const RgbaImage source = Gradient(7, 5);
  // PNG is lossless, so the pixels can be compared byte for byte. The unequal sides would also
  // show a swapped width and height.
  Write(dir / "small.png", Bytes(platform::EncodePng(source)));
  auto loaded = platform::LoadPickedImage(dir / "small.png");
  ASSERT_TRUE(loaded.IsOk()) << loaded.Message();
  EXPECT_EQ(loaded.Value().width, 7);
  EXPECT_EQ(loaded.Value().height, 5);
  EXPECT_EQ(loaded.Value().pixels, source.pixels);  // rows top-down, as stored
}

TEST(ImageFile, ScalesWidePngToLongerSideKeepingAspect) {
  TempFolder dir;
  // Left half red, right half blue, so a scaled picture that flipped or shifted shows it.
  RgbaImage source = Solid(3000, 1000, 220, 20, 20);
  for (int y = 0; y < 1000; ++y)
    for (int x = 1500; x < 3000; ++x) {
      // Only red and blue change; green and alpha keep the values Solid gave them.
      std::uint8_t* p = &source.pixels[(static_cast<std::size_t>(y) * 3000 + x) * 4];
      p[0] = 20;
      p[2] = 220;
    }
  Write(dir / "wide.png", Bytes(platform::EncodePng(source)));
  auto loaded = platform::LoadPickedImage(dir / "wide.png", 1024);
  ASSERT_TRUE(loaded.IsOk()) << loaded.Message();
  const RgbaImage& image = loaded.Value();
  EXPECT_EQ(image.width, 1024);
  // 1000 * 1024 / 3000 = 341.33, rounded to 341.
  EXPECT_EQ(image.height, 341);
  ASSERT_EQ(image.pixels.size(), 1024u * 341u * 4u);
  // The colours meet at x = 512 in the scaled picture. Columns 100 and 900 come from about 293 and
  // 2637 in the source, far enough from the edge for the filter not to mix the two.
  EXPECT_GT(Pixel(image, 100, 170)[0], 200);
  EXPECT_LT(Pixel(image, 100, 170)[2], 40);
  EXPECT_GT(Pixel(image, 900, 170)[2], 200);
  EXPECT_LT(Pixel(image, 900, 170)[0], 40);
}

TEST(ImageFile, ScalesTallPictureByItsHeight) {
  // Decodes straight from memory: no file called tall.png exists, the name only goes along with
  // the bytes.
  auto decoded = platform::DecodePickedImage("tall.png", Bytes(platform::EncodePng(Gradient(50, 400))), 100);
  ASSERT_TRUE(decoded.IsOk()) << decoded.Message();
  EXPECT_EQ(decoded.Value().width, 13);  // 50 * 100 / 400 = 12.5, rounded
  EXPECT_EQ(decoded.Value().height, 100);
}

TEST(ImageFile, DownscaleFiltersFineDetail) {
  // One-pixel black and white stripes: a good filter gives an even grey, point sampling would
  // give pure black or white.
  RgbaImage stripes = Solid(64, 64, 0, 0, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 1; x < 64; x += 2) {
      std::uint8_t* p = &stripes.pixels[(static_cast<std::size_t>(y) * 64 + x) * 4];
      p[0] = p[1] = p[2] = 255;
    }
  // Each target pixel covers a 4 by 4 block of the source, with two black and two white columns.
  const RgbaImage small = platform::ScaleImage(stripes, 16, 16);
  ASSERT_EQ(small.width, 16);
  // The two outermost columns on each side are left out, as a filter reaching past the border may
  // weigh them differently.
  for (int x = 2; x < 14; ++x) {
    // The range admits both ways of averaging: half black and half white is about 127 on the
    // stored bytes and about 188 in linear light.
    const int v = Pixel(small, x, 8)[0];
    EXPECT_GT(v, 120) << x;
    EXPECT_LT(v, 230) << x;
  }
}

TEST(ImageFile, LoadsJpegAndScalesIt) {
  TempFolder dir;
  const RgbaImage source = Solid(1600, 1200, 200, 120, 40);
  std::string jpeg;
  // A lambda without captures converts to the plain function pointer stb expects, so the target
  // string travels through the context pointer. The encoder may hand over its output in pieces,
  // hence the append.
  auto sink = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  ASSERT_TRUE(stbi_write_jpg_to_func(sink, &jpeg, source.width, source.height, 4, source.pixels.data(), 90));
  // The upper-case extension means loading must not depend on a lower-case name.
  Write(dir / "photo.JPG", jpeg);
  auto loaded = platform::LoadPickedImage(dir / "photo.JPG", 1024);
  ASSERT_TRUE(loaded.IsOk()) << loaded.Message();
  EXPECT_EQ(loaded.Value().width, 1024);
  EXPECT_EQ(loaded.Value().height, 768);
  const std::uint8_t* p = Pixel(loaded.Value(), 512, 384);
  // JPEG is lossy, so even a solid colour may come back slightly changed.
  EXPECT_NEAR(p[0], 200, 6);
  EXPECT_NEAR(p[1], 120, 6);
  EXPECT_NEAR(p[2], 40, 6);
  // JPEG stores no alpha, so the loader has to fill it in as opaque.
  EXPECT_EQ(p[3], 255);
}

// The content is a std::string because several cases hold zero bytes. The label becomes part of
// the test's name, where gtest accepts only letters, digits and underscores.
struct BadFileCase {
  const char* label;
  std::string content;
  const char* expected;  // part of the message after the file name
};

class ImageFileRefuses : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(ImageFileRefuses, WithOneLineNamingTheFile) {
  TempFolder dir;
  // Every case is saved under a .png name, including the JPEG header, so the format named in the
  // message must come from the content.
  const std::string path = dir / "picked.png";
  Write(path, GetParam().content);
  auto result = platform::LoadPickedImage(path);
  ASSERT_FALSE(result.IsOk());
  const std::string& m = result.Message();
  // rfind with position 0 can match only at the start, which makes this a prefix check.
  EXPECT_EQ(m.rfind(path + ": ", 0), 0u) << m;
  EXPECT_NE(m.find(GetParam().expected), std::string::npos) << m;
  EXPECT_EQ(m.find('\n'), std::string::npos) << m;
}

// Half the file still holds the signature and the whole header, so the size checks pass and the
// failure comes from decoding the picture data.
std::string TruncatedPng() {
  const std::string png = Bytes(platform::EncodePng(Gradient(64, 64)));
  return png.substr(0, png.size() / 2);
}

// 16384x16384 has both sides at the limit, so only the total of 268435456 pixels can be the reason
// for its refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageFileRefuses,
    ::testing::Values(BadFileCase{"Text", "this is a shopping list, not a picture\n", "not a PNG or JPEG image"},
                      BadFileCase{"Empty", "", "not a PNG or JPEG image"},
                      BadFileCase{"HugeWidthInHeader", PngHeaderOnly(100000, 10), "100000x10"},
                      BadFileCase{"ZeroHeightInHeader", PngHeaderOnly(10, 0), "each side must be 1 to 16384"},
                      BadFileCase{"TooManyPixels", PngHeaderOnly(16384, 16384), "too big"},
                      BadFileCase{"HugeJpegHeader", JpegHeaderOnly(20000, 300), "JPEG picture of 20000x300"},
                      BadFileCase{"PngSignatureOnly", std::string("\x89PNG\r\n\x1a\n", 8), "damaged PNG header"},
                      BadFileCase{"TruncatedPng", TruncatedPng(), "cannot decode PNG"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ImageFile, RefusesOverSizeFileWithoutReadingIt) {
  TempFolder dir;
  const std::string path = dir / "huge.png";
  // A sparse file: 21 MB on paper, nothing on disk.
  ASSERT_TRUE(platform::WriteFileAtomic(path, PngHeaderOnly(100, 100)).IsOk());
  // Growing the file keeps its valid 100x100 header at the front, so the length, 1 MiB over the
  // limit, is the only thing to refuse.
  std::filesystem::resize_file(path, platform::kMaxPickedFileBytes + 1024 * 1024);
  auto result = platform::LoadPickedImage(path);
  ASSERT_FALSE(result.IsOk());
  EXPECT_EQ(result.Message().rfind(path + ": file too large", 0), 0u) << result.Message();
}

TEST(ImageFile, RefusesMissingFileAndFolder) {
  TempFolder dir;
  auto missing = platform::LoadPickedImage(dir / "nowhere.png");
  ASSERT_FALSE(missing.IsOk());
  EXPECT_EQ(missing.Message(), dir / "nowhere.png" + ": no such file");
  auto folder = platform::LoadPickedImage(dir.Path());
  ASSERT_FALSE(folder.IsOk());
  EXPECT_NE(folder.Message().find("is a folder"), std::string::npos) << folder.Message();
}

TEST(ImageFile, WritesPngThatReadsBack) {
  TempFolder dir;
  const RgbaImage image = Gradient(33, 17);
  ASSERT_TRUE(platform::WritePngAtomic(dir / "PlayerPhoto.png", image).IsOk());
  auto back = platform::LoadPickedImage(dir / "PlayerPhoto.png");
  ASSERT_TRUE(back.IsOk()) << back.Message();
  EXPECT_EQ(back.Value().pixels, image.pixels);
}

TEST(ImageFile, FailedEncodeLeavesOldFile) {
  TempFolder dir;
  const std::string path = dir / "car4.png";
  ASSERT_TRUE(platform::WritePngAtomic(path, Solid(4, 4, 1, 2, 3)).IsOk());
  const auto before = platform::ReadFile(path);
  ASSERT_TRUE(before.IsOk());
  RgbaImage broken;  // claims a size its pixels do not have
  broken.width = 8;
  broken.height = 8;
  broken.pixels.resize(10);
  // The first picture states 8x8, which needs 256 bytes, but has 10; the second has no pixels at
  // all. Both must fail before the existing file is replaced.
  for (const RgbaImage& bad : {broken, RgbaImage{}}) {
    const platform::Status status = platform::WritePngAtomic(path, bad);
    ASSERT_FALSE(status.IsOk());
    EXPECT_EQ(status.Message().rfind(path + ": cannot encode", 0), 0u) << status.Message();
    EXPECT_EQ(platform::ReadFile(path).Value(), before.Value());
  }
  // One entry means that neither failed call left a temporary file beside the old picture.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(ImageFile, FailedWriteLeavesOldFile) {
  TempFolder dir;
  const std::string path = dir / "PlayerPhoto.png";
  ASSERT_TRUE(platform::WritePngAtomic(path, Solid(4, 4, 9, 9, 9)).IsOk());
  const std::string before = platform::ReadFile(path).Value();

  // A folder that refuses new files. The superuser writes anyway, so there the refusal a
  // read-only file system gives at the rename is played through the writer's system calls.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  // Only the rename is replaced. The earlier calls stay real, so as superuser a temporary file
  // does get written and must be removed after the failure.
  platform::FileOps ops = platform::DefaultFileOps();
  if (::geteuid() == 0) {
    ops.rename = [](const char*, const char*) {
      errno = EROFS;
      return -1;
    };
  }
  // The folder's mode is restored before the assertions: an ASSERT that returned early would
  // otherwise leave a folder whose files cannot be deleted.
  const platform::Status status = platform::WritePngAtomic(path, Gradient(64, 64), ops);
  ::chmod(dir.Path().c_str(), 0755);
  ASSERT_FALSE(status.IsOk());
  EXPECT_EQ(platform::ReadFile(path).Value(), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);  // no temporary left
}

}  // namespace
