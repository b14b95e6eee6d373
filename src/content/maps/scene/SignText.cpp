/*
 * Paints one line of text into a pixel buffer filled with the background colour, then hands the
 * buffer to a new texture. The text is measured first, shrunk if too wide, and blended in glyph by
 * glyph from a font library shared by all calls. Alpha of both colours is ignored, so the result
 * is opaque.
 */
#include "content/maps/scene/SignText.h"

#include "gui/Font.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace content::maps {
namespace {

const gui::FontLibrary* Fonts() {
  static std::unique_ptr<gui::FontLibrary> fonts;
  static std::once_flag once;
  // Runs once: if loading fails, the pointer stays null and later calls don't retry.
  std::call_once(once, [] {
    auto lib = std::make_unique<gui::FontLibrary>();
    if (lib->LoadDefaults()) fonts = std::move(lib);
  });
  return fonts.get();
}

uint8_t ToByte(float linear) {
  float v = std::clamp(linear, 0.f, 1.f);
  // The sRGB curve, linear near black: 0.5 becomes about 0.735, stored as 188.
  float srgb = v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.f / 2.4f) - 0.055f;
  return static_cast<uint8_t>(std::lround(srgb * 255.f));
}

}  // namespace

render::TexturePtr RenderSignTexture(const std::string& text, glm::vec4 background, glm::vec4 ink, float aspect) {
  const int height = 64;
  // Rounded to a multiple of 16: aspect 3.3 gives 211.2, so 208 pixels. Aspects beyond 16 stay at
  // 1024.
  int width = std::clamp(static_cast<int>(std::lround(height * aspect / 16.f)) * 16, 32, 1024);
  auto tex = std::make_shared<render::Texture>(width, height, "Sign " + text);
  // Vertex colours of the board stay white: the texture carries the paint. Textures hold
  // sRGB-encoded bytes, the board colours are linear.
  const render::Color32 bg{ToByte(background.r), ToByte(background.g), ToByte(background.b), 255};
  const render::Color32 fg{ToByte(ink.r), ToByte(ink.g), ToByte(ink.b), 255};
  std::vector<render::Color32> pixels(static_cast<size_t>(width * height), bg);
  if (const gui::FontLibrary* fonts = Fonts(); fonts && !text.empty()) {
    const gui::Font* font = fonts->Primary(true);
    float size = height * 0.62f;
    auto measure = [&](float px) {
      float w = 0.f;
      for (unsigned char c : text) w += font->Advance(font->FindGlyph(c), px);
      return w;
    };
    float w = measure(size);
    if (w > width * 0.92f) {
      size *= width * 0.92f / w;
      // Measured again because the centring below needs the shrunken width.
      w = measure(size);
    }
    const gui::Font::VMetrics vm = font->Metrics(size);
    float pen = (static_cast<float>(width) - w) * 0.5f;
    // Descent counts as negative: ascent 30 and descent -8 give 43, leaving 13 pixels above and
    // below.
    const float baseline = (static_cast<float>(height) + vm.ascent + vm.descent) * 0.5f;  // from the top
    for (unsigned char c : text) {
      int glyph = font->FindGlyph(c);
      gui::Font::Bitmap bm = font->Rasterize(glyph, size);
      for (int y = 0; y < bm.height; ++y) {
        for (int x = 0; x < bm.width; ++x) {
          int px = static_cast<int>(pen) + bm.xOffset + x;
          int py = static_cast<int>(baseline) + bm.yOffset + y;  // top-down row
          // Clips glyph pixels that fall outside the texture, which would otherwise write outside
          // the buffer.
          if (px < 0 || py < 0 || px >= width || py >= height) continue;
          float a = bm.coverage[static_cast<size_t>(y * bm.width + x)] / 255.f;
          render::Color32& dst = pixels[static_cast<size_t>((height - 1 - py) * width + px)];  // bottom row first
          dst.r = static_cast<uint8_t>(dst.r + (fg.r - dst.r) * a);
          dst.g = static_cast<uint8_t>(dst.g + (fg.g - dst.g) * a);
          dst.b = static_cast<uint8_t>(dst.b + (fg.b - dst.b) * a);
        }
      }
      pen += font->Advance(glyph, size);
    }
  }
  tex->SetPixels(pixels);
  return tex;
}

}  // namespace content::maps
