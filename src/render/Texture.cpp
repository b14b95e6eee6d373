/*
 * Keeps RGBA8 pixels in memory, samples them, and converts them to and from PNG through stb. Rows
 * are stored bottom first while PNG runs top first, so both PNG directions flip them. Code that
 * changes the pixels finishes with MarkChanged, whose counter tells the device to upload again. A
 * render target has a size but an empty pixel array, which is why the readers test the array and
 * not the width.
 */
#include "render/Texture.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/core.h>

// stb is compiled static into this file only, so other layers may include their own copy.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb_image.h>
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace render {

Texture::Texture(int width, int height, std::string name) : m_name(std::move(name)) { Resize(width, height); }

// The empty test must come first, because clamping needs a range of at least one texel. An empty
// texture reads as opaque black, the default Color32.
Color32 Texture::GetPixel(int x, int y) const {
  if (m_pixels.empty()) return {};
  x = std::clamp(x, 0, m_width - 1);
  y = std::clamp(y, 0, m_height - 1);
  return m_pixels[static_cast<std::size_t>(y) * m_width + x];
}

void Texture::SetPixel(int x, int y, Color32 c) {
  // Writes outside the picture are dropped, unlike reads, which clamp; drawing past a border
  // therefore does not smear onto the edge texels.
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  m_pixels[static_cast<std::size_t>(y) * m_width + x] = c;
  MarkChanged();
}

void Texture::SetPixels(std::span<const Color32> pixels) {
  assert(pixels.size() == m_pixels.size());
  // Keeps a wrong-sized span from being copied when asserts are compiled out; the texture and its
  // version stay as they were.
  if (pixels.size() != m_pixels.size()) return;
  std::copy(pixels.begin(), pixels.end(), m_pixels.begin());
  MarkChanged();
}

// Discards the old picture, even at an unchanged size, and starts again in opaque black. Negative
// sizes become 0.
void Texture::Resize(int width, int height) {
  m_width = std::max(0, width);
  m_height = std::max(0, height);
  m_pixels.assign(static_cast<std::size_t>(m_width) * m_height, Color32{0, 0, 0, 255});
  MarkChanged();
}

void Texture::Fill(Color32 c) {
  std::fill(m_pixels.begin(), m_pixels.end(), c);
  MarkChanged();
}

namespace {

// Maps any texel index into 0..size-1; size must be positive. The remainder keeps the sign of i,
// so for Repeat with size 4, -1 gives -1 and is lifted to 3.
int WrapIndex(int i, int size, TextureWrap wrap) {
  if (wrap == TextureWrap::Clamp) return std::clamp(i, 0, size - 1);
  int m = i % size;
  return m < 0 ? m + size : m;
}

}  // namespace

// Blends the four texels around the sample point. An empty texture gives transparent black here,
// unlike GetPixel.
glm::vec4 Texture::GetPixelBilinear(float u, float v) const {
  if (m_pixels.empty()) return {0.f, 0.f, 0.f, 0.f};
  // NaN and infinity have no texel and could not be converted to int, so they read the bottom left
  // one.
  if (!std::isfinite(u) || !std::isfinite(v)) return ToVec(GetPixel(0, 0));
  // The half-texel shift puts texel centres on whole numbers. With width 4, u = 0.5 gives 1.5, an
  // even mix of texels 1 and 2; u = 0 gives -0.5, which mixes texels 3 and 0 under Repeat and
  // reads texel 0 twice under Clamp.
  float fx = u * static_cast<float>(m_width) - 0.5f;
  float fy = v * static_cast<float>(m_height) - 0.5f;
  float x0f = std::floor(fx), y0f = std::floor(fy);
  float tx = fx - x0f, ty = fy - y0f;
  // Keep the integer maths in range for absurd coordinates.
  auto toInt = [](float f) { return static_cast<int>(std::clamp(f, -1e8f, 1e8f)); };
  int x0 = toInt(x0f), y0 = toInt(y0f);
  // The neighbour is wrapped separately, so at the last column it becomes column 0 under Repeat or
  // stays at the edge under Clamp.
  int xa = WrapIndex(x0, m_width, wrap), xb = WrapIndex(x0 + 1, m_width, wrap);
  int ya = WrapIndex(y0, m_height, wrap), yb = WrapIndex(y0 + 1, m_height, wrap);
  auto px = [&](int x, int y) {
    Color32 c = m_pixels[static_cast<std::size_t>(y) * m_width + x];
    return glm::vec4(c.r, c.g, c.b, c.a) * (1.f / 255.f);
  };
  glm::vec4 bottom = px(xa, ya) * (1.f - tx) + px(xb, ya) * tx;
  glm::vec4 top = px(xa, yb) * (1.f - tx) + px(xb, yb) * tx;
  return bottom * (1.f - ty) + top * ty;
}

glm::vec4 Texture::ToVec(Color32 c) { return glm::vec4(c.r, c.g, c.b, c.a) * (1.f / 255.f); }

// Returns an empty vector when there are no pixels or stb fails.
std::vector<std::uint8_t> Texture::EncodePNG() const {
  std::vector<std::uint8_t> out;
  if (m_pixels.empty()) return out;
  // PNG rows run top first; ours bottom first.
  std::vector<std::uint8_t> rows(m_pixels.size() * 4);
  for (int y = 0; y < m_height; ++y) {
    const Color32* src = &m_pixels[static_cast<std::size_t>(m_height - 1 - y) * m_width];
    std::memcpy(&rows[static_cast<std::size_t>(y) * m_width * 4], src, static_cast<std::size_t>(m_width) * 4);
  }
  // stb hands over the output through this callback, with ctx pointing at out; appending works
  // however many pieces it comes in.
  auto sink = [](void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
    auto* p = static_cast<std::uint8_t*>(data);
    v->insert(v->end(), p, p + size);
  };
  if (!stbi_write_png_to_func(sink, &out, m_width, m_height, 4, rows.data(), m_width * 4)) out.clear();
  return out;
}

// The checks and the decoding all come before the first member is written, which is what leaves
// the texture unchanged on failure.
bool Texture::DecodePNG(std::span<const std::uint8_t> data, std::string* error) {
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (data.empty()) return fail("empty PNG data");
  // This limit also keeps the size within int, which the casts for stb below rely on.
  if (data.size() > kMaxPngBytes)
    return fail(fmt::format("PNG data too large ({} bytes, at most {})", data.size(), kMaxPngBytes));
  int w = 0, h = 0, n = 0;
  // Reads only the image's header, so the dimensions can be judged before memory is spent on
  // pixels.
  if (!stbi_info_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &n))
    return fail(fmt::format("not a PNG image ({})", stbi_failure_reason()));
  // Refuse pictures that would need absurd memory before decoding them.
  constexpr long long kMaxPixels = 64ll * 1024 * 1024;
  // The side limit alone is not enough: 16384 x 16384 passes it but has 268435456 pixels, four
  // times kMaxPixels.
  if (w <= 0 || h <= 0 || w > kMaxPngSide || h > kMaxPngSide || static_cast<long long>(w) * h > kMaxPixels)
    return fail(
        fmt::format("PNG image too large ({}x{}; at most {} a side and {} pixels)", w, h, kMaxPngSide, kMaxPixels));
  // The final 4 makes stb expand each pixel to RGBA whatever the file holds, so rows can be copied
  // straight into Color32.
  unsigned char* pixels = stbi_load_from_memory(data.data(), static_cast<int>(data.size()), &w, &h, &n, 4);
  if (!pixels) return fail(fmt::format("cannot decode PNG ({})", stbi_failure_reason()));
  m_width = w;
  m_height = h;
  m_pixels.resize(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    std::memcpy(&m_pixels[static_cast<std::size_t>(h - 1 - y) * w], pixels + static_cast<std::size_t>(y) * w * 4,
                static_cast<std::size_t>(w) * 4);
  // The buffer belongs to stb and is released once its rows have been copied.
  stbi_image_free(pixels);
  MarkChanged();
  return true;
}

// Sets the size directly instead of through Resize, so no pixel memory is allocated. At least 1x1,
// since a framebuffer attachment cannot have a zero side.
std::shared_ptr<Texture> Texture::CreateRenderTarget(int width, int height, std::string name) {
  auto t = std::make_shared<Texture>();
  t->m_name = std::move(name);
  t->m_width = std::max(1, width);
  t->m_height = std::max(1, height);
  t->m_renderTarget = true;
  t->mipmaps = false;
  t->filter = TextureFilter::Bilinear;
  t->wrap = TextureWrap::Clamp;
  return t;
}

}  // namespace render
