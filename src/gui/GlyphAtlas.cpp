/*
 * Packs glyph coverage into a square CPU buffer, shelf by shelf, and copies it to a texture on
 * request. Get serves cached glyphs or rasterises and places new ones, growing the buffer and
 * later emptying it when space runs out; both raise the generation, after which texture
 * coordinates computed earlier are stale. New glyphs only set m_dirty, so Texture must be called
 * after the last Get of a frame.
 */
#include "gui/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

namespace gui {

namespace {
constexpr int kPadding = 1;  // empty pixels around every glyph so bilinear sampling stays clean
}

GlyphAtlas::GlyphAtlas(int initialSize, int maxSize)
    : m_size(std::max(16, initialSize)), m_maxSize(std::max(m_size, maxSize)) {
  m_coverage.assign(static_cast<std::size_t>(m_size) * m_size, 0);
  m_texture = std::make_shared<render::Texture>(m_size, m_size, "gui-glyphs");
  m_texture->mipmaps = false;
  m_texture->filter = render::TextureFilter::Bilinear;
  m_texture->wrap = render::TextureWrap::Clamp;
}

// Fills a shelf from left to right and opens a new one below when the row is full. In a 512 atlas
// with m_shelfX at 505, a glyph 10 wide needs 11 columns, so it starts the next shelf at x 0. A
// shelf is as high as its tallest glyph so far.
bool GlyphAtlas::Allocate(int w, int h, int& x, int& y) {
  const int pw = w + kPadding;
  const int ph = h + kPadding;
  if (pw > m_size || ph > m_size) return false;
  if (m_shelfX + pw > m_size) {
    m_shelfY += m_shelfHeight;
    m_shelfX = 0;
    m_shelfHeight = 0;
  }
  if (m_shelfY + ph > m_size) return false;
  x = m_shelfX;
  y = m_shelfY;
  m_shelfX += pw;
  m_shelfHeight = std::max(m_shelfHeight, ph);
  return true;
}

void GlyphAtlas::Grow() {
  const int newSize = m_size * 2;
  std::vector<std::uint8_t> grown(static_cast<std::size_t>(newSize) * newSize, 0);
  for (int row = 0; row < m_size; ++row) {
    // Copied row by row because the stride changes with the size; glyphs keep their pixel
    // positions.
    std::memcpy(&grown[static_cast<std::size_t>(row) * newSize], &m_coverage[static_cast<std::size_t>(row) * m_size],
                static_cast<std::size_t>(m_size));
  }
  // Shelves keep their places; the old right-hand free space of each shelf is lost, which is
  // fine for a texture that only ever doubles a few times.
  m_shelfX = 0;
  m_shelfY += m_shelfHeight;
  m_shelfHeight = 0;
  m_coverage = std::move(grown);
  m_size = newSize;
  ++m_generation;
  m_dirty = true;
}

void GlyphAtlas::Clear() {
  std::fill(m_coverage.begin(), m_coverage.end(), std::uint8_t{0});
  m_glyphs.clear();
  m_shelfX = m_shelfY = m_shelfHeight = 0;
  ++m_generation;
  m_dirty = true;
}

bool GlyphAtlas::Get(const FontLibrary& fonts, int fontId, int glyph, int pixelSize, AtlasGlyph& out) {
  // Clamped before the key is built, so sizes 256 and 300 share one entry.
  pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
  const std::uint64_t key = Key(fontId, glyph, pixelSize);
  if (auto it = m_glyphs.find(key); it != m_glyphs.end()) {
    out = it->second;
    return true;
  }

  const Font* font = fonts.Face(fontId);
  AtlasGlyph entry;
  Font::Bitmap bm;
  if (font) bm = font->Rasterize(glyph, static_cast<float>(pixelSize));
  if (bm.width > 0 && bm.height > 0) {
    int x = 0, y = 0;
    // Each failed attempt makes room and tries again; a glyph that does not fit even an empty
    // atlas at its maximum size ends the loop with false.
    while (!Allocate(bm.width, bm.height, x, y)) {
      if (m_size < m_maxSize) {
        Grow();
      } else if (!m_glyphs.empty()) {
        Clear();
      } else {
        return false;
      }
    }
    for (int row = 0; row < bm.height; ++row) {
      std::memcpy(&m_coverage[static_cast<std::size_t>(y + row) * m_size + x],
                  &bm.coverage[static_cast<std::size_t>(row) * bm.width], static_cast<std::size_t>(bm.width));
    }
    entry = AtlasGlyph{x, y, bm.width, bm.height, bm.xOffset, bm.yOffset};
    m_dirty = true;
  }
  // Empty glyphs and missing faces are cached too, with width 0, so they are not rasterised again.
  m_glyphs.emplace(key, entry);
  out = entry;
  return true;
}

const render::TexturePtr& GlyphAtlas::Texture() {
  if (m_dirty) {
    if (m_texture->Width() != m_size) m_texture->Resize(m_size, m_size);
    std::vector<render::Color32> pixels(static_cast<std::size_t>(m_size) * m_size);
    // The texture keeps its bottom row first; the atlas is addressed top row first.
    for (int row = 0; row < m_size; ++row) {
      const std::uint8_t* src = &m_coverage[static_cast<std::size_t>(row) * m_size];
      render::Color32* dst = &pixels[static_cast<std::size_t>(m_size - 1 - row) * m_size];
      for (int col = 0; col < m_size; ++col) dst[col] = render::Color32{255, 255, 255, src[col]};
    }
    m_texture->SetPixels(pixels);
    m_dirty = false;
  }
  return m_texture;
}

}  // namespace gui
