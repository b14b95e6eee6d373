#pragma once
// One alpha texture holding every glyph the GUI has drawn, rasterised on first use. It grows by
// doubling up to a maximum; when the maximum is full it is emptied and refilled on demand.
// Growing or emptying moves glyphs, which Generation() reports so the caller can rebuild the
// frame's geometry with fresh texture coordinates.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gui/Font.h"
#include "render/Texture.h"

namespace gui {

struct AtlasGlyph {
  int x = 0, y = 0, width = 0, height = 0;  // atlas pixels, top-left origin
  int xOffset = 0, yOffset = 0;             // bitmap top-left from the pen position, pixels
};

class GlyphAtlas {
 public:
  explicit GlyphAtlas(int initialSize = 512, int maxSize = 2048);

  // The glyph at an integer pixel size (clamped to 1..kMaxPixelSize); false only for glyphs
  // larger than the whole atlas. Empty glyphs (spaces) have width 0.
  bool Get(const FontLibrary& fonts, int fontId, int glyph, int pixelSize, AtlasGlyph& out);

  // The texture with every glyph rasterised so far (copies pending pixels first).
  const render::TexturePtr& Texture();
  int Size() const { return m_size; }
  std::uint64_t Generation() const { return m_generation; }
  std::size_t GlyphCount() const { return m_glyphs.size(); }

  static constexpr int kMaxPixelSize = 256;

 private:
  static std::uint64_t Key(int fontId, int glyph, int pixelSize) {
    return (static_cast<std::uint64_t>(fontId) << 48) | (static_cast<std::uint64_t>(pixelSize) << 32) |
           static_cast<std::uint32_t>(glyph);
  }
  bool Allocate(int w, int h, int& x, int& y);
  void Grow();
  void Clear();

  int m_size;
  int m_maxSize;
  std::vector<std::uint8_t> m_coverage;  // m_size*m_size, top row first
  std::unordered_map<std::uint64_t, AtlasGlyph> m_glyphs;
  int m_shelfX = 0, m_shelfY = 0, m_shelfHeight = 0;
  std::uint64_t m_generation = 1;
  bool m_dirty = true;
  render::TexturePtr m_texture;
};

}  // namespace gui
