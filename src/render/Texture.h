#pragma once
// A CPU-side RGBA8 texture. The render device uploads it lazily and re-uploads when Version()
// changes, so a lost GL context can be recreated from these copies. Used by materials, the GUI
// (sprites, glyph atlas), render targets (minimap, mirrors), the livery and photo pictures.
//
// API: Texture(w, h, name); GetPixel/SetPixel/SetPixels/Pixels (bottom row first);
// GetPixelBilinear(u, v) (normalised, texel centres at (i + 0.5) / size, wrap mode applies);
// Fill; Resize; EncodePNG()/DecodePNG() (stb); CreateRenderTarget(w, h) for camera targets.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <glm/vec4.hpp>

#include "render/GpuSlot.h"

namespace render {

struct Color32 {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Color32&, const Color32&) = default;
};

enum class TextureFilter { Nearest, Bilinear, Trilinear };
enum class TextureWrap { Repeat, Clamp };

class Texture {
 public:
  Texture() = default;
  Texture(int width, int height, std::string name = {});

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  const std::string& Name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }

  // Pixels row by row, bottom row first (GL order). Out-of-range reads clamp to the edge.
  Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 c);
  std::span<const Color32> Pixels() const { return m_pixels; }
  void SetPixels(std::span<const Color32> pixels);  // size must be Width()*Height()
  void Resize(int width, int height);
  void Fill(Color32 c);

  // Bilinear sample at normalised (u, v), v = 0 at the bottom row; components 0..1.
  glm::vec4 GetPixelBilinear(float u, float v) const;

  // PNG in memory. DecodePNG replaces size and pixels (any PNG colour type becomes RGBA) and
  // leaves the texture unchanged on failure, with the reason in *error. It refuses more than
  // kMaxPngBytes of data and a picture wider or taller than kMaxPngSide before decoding it; a
  // player's livery or photo comes from a file, read with ReadFile(path, kMaxPngBytes).
  static constexpr std::size_t kMaxPngBytes = 32u * 1024 * 1024;
  static constexpr int kMaxPngSide = 16384;  // pixels; the largest texture a GPU commonly takes
  std::vector<std::uint8_t> EncodePNG() const;
  bool DecodePNG(std::span<const std::uint8_t> data, std::string* error = nullptr);

  // A texture a camera renders into. Its pixels are not kept on the CPU; materials and the GUI
  // sample it like any other texture.
  static std::shared_ptr<Texture> CreateRenderTarget(int width, int height, std::string name = {});
  bool IsRenderTarget() const { return m_renderTarget; }

  static glm::vec4 ToVec(Color32 c);

  bool mipmaps = true;
  TextureFilter filter = TextureFilter::Trilinear;
  TextureWrap wrap = TextureWrap::Repeat;

  // Bumped by every change; the device compares it with what it uploaded.
  std::uint64_t Version() const { return m_version; }
  void MarkChanged() { ++m_version; }

  // The device's copy (see GpuSlot.h).
  const GpuSlot& Gpu() const { return m_gpu; }

 private:
  int m_width = 0;
  int m_height = 0;
  std::string m_name;
  std::vector<Color32> m_pixels;
  std::uint64_t m_version = 1;
  bool m_renderTarget = false;
  GpuSlot m_gpu;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace render
