#pragma once
// The player's own pictures: a livery or a profile photo picked from a file on the device. The
// garage loads a picked file through LoadPickedImage (checked before decoding, so a huge or
// hostile file costs neither memory nor time) and stores it as PNG under the data folder's
// "SkinImg/" with WritePngAtomic. The image picker (ui/ImagePicker) makes its thumbnails here.
//
// API: LoadPickedImage(path, maxSide) -> RgbaImage, at most maxSide on its longer side;
// WritePngAtomic(path, image); ScaleImage(image, w, h) (filtered); the pictures folder and
// its images are in PicturesFolder.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/PicturesFolder.h"
#include "platform/Result.h"

namespace platform {

// An RGBA8 picture, rows top-down, width * height * 4 bytes.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  bool IsEmpty() const { return width <= 0 || height <= 0; }
};

inline constexpr std::size_t kMaxPickedFileBytes = 20u * 1024 * 1024;
inline constexpr int kMaxPickedSide = 16384;      // pixels, as the header gives them
inline constexpr int kPickedImageMaxSide = 1024;  // pixels; the longer side of a stored livery or photo

// Checks before decoding: the file exists, is at most kMaxPickedFileBytes, is a PNG or JPEG
// whose header gives each side within 1..kMaxPickedSide and at most 64 million pixels in all (a
// larger one would take over 256 MB to decode); then decodes it and scales it down (ScaleImage)
// so its longer side is exactly maxSide, the other rounded to keep the aspect; maxSide 0 keeps
// the decoded size. The error is one line naming the file and what is wrong. JPEG orientation
// tags are not applied.
Result<RgbaImage> LoadPickedImage(const std::string& path, int maxSide = kPickedImageMaxSide);

// The same checks and decoding on bytes already in memory; `name` is used in the error.
Result<RgbaImage> DecodePickedImage(const std::string& name, const std::string& bytes, int maxSide);

// A copy scaled to width x height with a Mitchell filter in linear light, alpha-weighted, so a
// shrunk picture keeps its detail and brightness without aliasing or dark fringes. An empty or
// inconsistent image, or a size under 1, gives an empty image.
RgbaImage ScaleImage(const RgbaImage& image, int width, int height);

// PNG bytes of the image; empty when it cannot be encoded (an empty or inconsistent image).
std::vector<std::uint8_t> EncodePng(const RgbaImage& image);

// Encodes to PNG and writes it through a temporary file in the same folder and a rename
// (WriteFileAtomic); a failed encode or write leaves any old file untouched.
Status WritePngAtomic(const std::string& path, const RgbaImage& image, const FileOps& ops = DefaultFileOps());

}  // namespace platform
