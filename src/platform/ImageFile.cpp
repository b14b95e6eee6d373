/*
 * Turns a picture file chosen by the player into RGBA pixels, and scales such pixels or writes
 * them out as PNG. Loading checks the file size, the leading bytes and the dimensions in the
 * header before the decoder runs, so an oversized picture is refused before its pixels are
 * allocated. Scaling and encoding signal failure with an empty result, which the PNG writer turns
 * into an error. Pixels are held as four bytes each, in rows without padding.
 */
#include "platform/ImageFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <fmt/core.h>

// A private copy of stb (static functions), with JPEG as well as PNG since players' photos are
// mostly JPEG; render/Texture.cpp keeps its own PNG-only copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
// The decoder refuses sides above this. If kMaxPickedSide were larger, a picture could pass the
// header check and still fail to decode.
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace platform {
namespace {

// 16384 x 4096 decodes to 256 MB; a square of the largest side would take 1 GB for one picture.
constexpr long long kMaxPickedPixels = 64ll * 1024 * 1024;

enum class ImageKind { Unknown, Png, Jpeg };

// Goes by the leading bytes, so a wrong file extension does not matter. Each length check comes
// before the bytes are read.
ImageKind KindOf(std::string_view bytes) {
  static constexpr unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  if (bytes.size() >= sizeof kPng && std::memcmp(b, kPng, sizeof kPng) == 0) return ImageKind::Png;
  if (bytes.size() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff) return ImageKind::Jpeg;
  return ImageKind::Unknown;
}

// The size a PNG's IHDR states, read directly: stb refuses sides over its own limit without
// saying which, and the player should read the real size.
bool PngHeaderSize(std::string_view bytes, long long* width, long long* height) {
  // The signature takes 8 bytes and the chunk length 4, so the type is at 12, the width at 16 and
  // the height at 20, which needs 24 bytes in all.
  if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return false;
  auto be32 = [&](std::size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    // The top byte is widened before the shift, so a size with its highest bit set stays positive
    // and is refused as too large. The bytes 00 00 04 00 give 1024.
    return (static_cast<long long>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
  };
  *width = be32(16);
  *height = be32(20);
  return true;
}

// A JPEG's frame size from its first SOFn marker.
bool JpegHeaderSize(std::string_view bytes, long long* width, long long* height) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  // Starts after the two-byte start marker. The loop condition guarantees that the marker and its
  // length field, up to b[i + 3], can be read.
  std::size_t i = 2;
  while (i + 4 <= bytes.size()) {
    if (b[i] != 0xff) return false;
    const unsigned char marker = b[i + 1];
    if (marker == 0xff) {  // fill byte
      ++i;
      continue;
    }
    // These markers stand alone with no length field, so only their two bytes are skipped.
    if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) {
      i += 2;
      continue;
    }
    const std::size_t length = (static_cast<std::size_t>(b[i + 2]) << 8) | b[i + 3];
    // 0xc4, 0xc8 and 0xcc lie inside the range but do not start a frame, so they are skipped like
    // other segments.
    const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      if (i + 9 > bytes.size()) return false;
      *height = (static_cast<long long>(b[i + 5]) << 8) | b[i + 6];
      *width = (static_cast<long long>(b[i + 7]) << 8) | b[i + 8];
      return true;
    }
    if (marker == 0xd9 || marker == 0xda || length < 2) return false;  // no frame before the data
    // The length counts its own two bytes but not the marker: a segment at 2 with length 16 puts
    // the next marker at 20. A length under 2 was rejected above.
    i += 2 + length;
  }
  return false;
}

void PngSink(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

// The product is taken in size_t so that large sides do not overflow int. The resizer and the
// encoder trust the stated size, so a shorter buffer would be read past its end.
bool IsConsistent(const RgbaImage& image) {
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4;
}

}  // namespace

Result<RgbaImage> DecodePickedImage(const std::string& name, const std::string& bytes, int maxSide) {
  auto fail = [&](const std::string& what) { return Error{fmt::format("{}: {}", name, what), EINVAL}; };
  if (bytes.size() > kMaxPickedFileBytes)
    return fail(fmt::format("file too large ({} bytes, at most {})", bytes.size(), kMaxPickedFileBytes));
  const ImageKind kind = KindOf(bytes);
  if (kind == ImageKind::Unknown) return fail("not a PNG or JPEG image");
  const char* kindName = kind == ImageKind::Png ? "PNG" : "JPEG";

  long long w = 0, h = 0;
  const bool header = kind == ImageKind::Png ? PngHeaderSize(bytes, &w, &h) : JpegHeaderSize(bytes, &w, &h);
  if (!header) return fail(fmt::format("damaged {} header (no picture size)", kindName));
  if (w < 1 || h < 1 || w > kMaxPickedSide || h > kMaxPickedSide)
    return fail(fmt::format("{} picture of {}x{} pixels (each side must be 1 to {})", kindName, w, h, kMaxPickedSide));
  // The product is formed in long long. A picture of 16384x4096 is exactly at the limit and
  // passes; one more row is refused.
  if (w * h > kMaxPickedPixels)
    return fail(
        fmt::format("{} picture of {}x{} pixels is too big (at most {} pixels)", kindName, w, h, kMaxPickedPixels));

  int dw = 0, dh = 0, channels = 0;
  // The final 4 asks for RGBA whatever the file holds, so the buffer has four bytes per pixel even
  // when channels says 3.
  stbi_uc* decoded = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                           static_cast<int>(bytes.size()), &dw, &dh, &channels, 4);
  if (!decoded) return fail(fmt::format("cannot decode {} ({})", kindName, stbi_failure_reason()));
  RgbaImage image;
  image.width = dw;
  image.height = dh;
  image.pixels.assign(decoded, decoded + static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh) * 4);
  stbi_image_free(decoded);

  const int longer = std::max(dw, dh);
  // A maxSide of zero or less keeps the full size, and smaller pictures are never enlarged.
  if (maxSide > 0 && longer > maxSide) {
    // The longer side becomes maxSide exactly; the other keeps the aspect, rounded.
    auto shorter = [&](int side) {
      // Adding half the divisor rounds to nearest: 1000x667 with maxSide 100 gives (66700 + 500) /
      // 1000 = 67. A 5000x1 strip would come out as 0, so at least one pixel is kept.
      return std::max(1, static_cast<int>((static_cast<long long>(side) * maxSide + longer / 2) / longer));
    };
    const int tw = dw >= dh ? maxSide : shorter(dw);
    const int th = dh > dw ? maxSide : shorter(dh);
    image = ScaleImage(image, tw, th);
  }
  return image;
}

Result<RgbaImage> LoadPickedImage(const std::string& path, int maxSide) {
  if (!Exists(path)) return Error{fmt::format("{}: no such file", path), ENOENT};
  if (IsFolder(path)) return Error{fmt::format("{}: is a folder, not a picture", path), EISDIR};
  auto bytes = ReadFile(path, kMaxPickedFileBytes);
  if (!bytes) {
    // Only the size error is reworded for the player; other read errors pass through unchanged.
    if (bytes.GetError().code == EFBIG)
      return Error{fmt::format("{}: file too large (at most {} bytes)", path, kMaxPickedFileBytes), EFBIG};
    return bytes.GetError();
  }
  return DecodePickedImage(path, bytes.Value(), maxSide);
}

RgbaImage ScaleImage(const RgbaImage& image, int width, int height) {
  RgbaImage out;
  if (!IsConsistent(image) || width <= 0 || height <= 0) return out;
  // An equal size returns a plain copy, with no resampling loss.
  if (width == image.width && height == image.height) return image;
  out.width = width;
  out.height = height;
  // The resizer writes straight into this buffer, so it must have its full size beforehand.
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // In linear light, with alpha weighting, so a shrunk photo keeps its brightness and a
  // transparent border does not bleed dark fringes.
  const int ok = stbir_resize_uint8_srgb(image.pixels.data(), image.width, image.height, image.width * 4,
                                         out.pixels.data(), width, height, width * 4, 4, 3, 0);
  if (!ok) return {};
  return out;
}

std::vector<std::uint8_t> EncodePng(const RgbaImage& image) {
  std::vector<std::uint8_t> out;
  if (!IsConsistent(image)) return out;
  if (!stbi_write_png_to_func(PngSink, &out, image.width, image.height, 4, image.pixels.data(), image.width * 4))
    out.clear();
  return out;
}

Status WritePngAtomic(const std::string& path, const RgbaImage& image, const FileOps& ops) {
  // Encoding finishes in memory before the disk is touched, so a failure here leaves any existing
  // file at path as it was.
  const std::vector<std::uint8_t> png = EncodePng(image);
  if (png.empty())
    return Error{fmt::format("{}: cannot encode a {}x{} picture of {} bytes as PNG", path, image.width, image.height,
                             image.pixels.size()),
                 EINVAL};
  return WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), ops);
}

}  // namespace platform
