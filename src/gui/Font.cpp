/*
 * Parses TrueType data with stb_truetype, compiled into this file, and picks a face for a code
 * point. Font bytes go through FromMemory, which checks the table directory before the parser is
 * initialised; the measuring and rasterising calls then only read the parsed state and scale it
 * from font units to pixels. FontLibrary keeps three slots indexed by FontFace and hands out raw
 * pointers it still owns. A slot may be empty, so lookups move on to another face.
 */
#include "gui/Font.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"

#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wcast-qual"
#endif
#include <stb_truetype.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace gui {

namespace {

// Reads four bytes as a big-endian number, so 00 01 02 03 gives 66051. The caller must make sure
// at + 3 is inside the data.
std::uint32_t ReadU32(const std::vector<unsigned char>& d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) | d[at + 3];
}

// stb_truetype trusts the file; check that the table directory and every table it lists lie
// inside the data before handing it over, so a truncated or corrupt file is refused, not read
// past its end.
bool TableDirectoryFits(const std::vector<unsigned char>& d, std::size_t offset) {
  // The first test keeps the unsigned subtraction from wrapping; 12 bytes is the header before the
  // table records.
  if (offset > d.size() || d.size() - offset < 12) return false;
  const std::size_t tables = (std::size_t{d[offset + 4]} << 8) | d[offset + 5];
  // Dividing the room left by the 16-byte record size bounds the count: 300 bytes at offset 0
  // leave space for 18 records.
  if (tables == 0 || (d.size() - offset - 12) / 16 < tables) return false;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t entry = offset + 12 + i * 16;
    const std::uint64_t start = ReadU32(d, entry + 8);
    const std::uint64_t length = ReadU32(d, entry + 12);
    // The two 32-bit values are added in 64 bits, so a huge length cannot wrap round to a small
    // end.
    if (start + length > d.size()) return false;
  }
  return true;
}

}  // namespace

// The parser state in info points into data, so the buffer must stay unchanged for as long as the
// font is used.
struct Font::Impl {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0;  // font units
};

Font::Font() : m_impl(std::make_unique<Impl>()) {}
Font::~Font() = default;

std::unique_ptr<Font> Font::FromFile(const std::string& path, std::string& error) {
  auto text = platform::ReadFile(path);
  if (!text) {
    error = "cannot read font file " + path + ": " + text.Message();
    return nullptr;
  }
  const std::string& bytes = text.Value();
  std::vector<unsigned char> data(bytes.begin(), bytes.end());
  return FromMemory(std::move(data), path, error);
}

std::unique_ptr<Font> Font::FromMemory(std::vector<unsigned char> data, std::string name, std::string& error) {
  std::unique_ptr<Font> font(new Font());
  font->m_name = std::move(name);
  font->m_impl->data = std::move(data);
  auto& d = font->m_impl->data;
  if (d.size() < 12) {
    error = "not a TrueType font: " + font->m_name;
    return nullptr;
  }
  // For a font collection this is the offset of its first font. A negative result means
  // unrecognised data and must be tested before the cast below.
  const int offset = stbtt_GetFontOffsetForIndex(d.data(), 0);
  if (offset < 0 || !TableDirectoryFits(d, static_cast<std::size_t>(offset)) ||
      !stbtt_InitFont(&font->m_impl->info, d.data(), offset)) {
    error = "not a TrueType font: " + font->m_name;
    return nullptr;
  }
  stbtt_GetFontVMetrics(&font->m_impl->info, &font->m_impl->ascent, &font->m_impl->descent, &font->m_impl->lineGap);
  return font;
}

int Font::FindGlyph(char32_t cp) const { return stbtt_FindGlyphIndex(&m_impl->info, static_cast<int>(cp)); }

// With 2048 units per em, 32 px gives a scale of 1/64, so an ascent of 1900 units becomes about
// 29.7 px.
Font::VMetrics Font::Metrics(float pixelSize) const {
  const float s = stbtt_ScaleForMappingEmToPixels(&m_impl->info, pixelSize);
  return {m_impl->ascent * s, m_impl->descent * s, m_impl->lineGap * s};
}

float Font::Advance(int glyph, float pixelSize) const {
  int advance = 0, lsb = 0;
  stbtt_GetGlyphHMetrics(&m_impl->info, glyph, &advance, &lsb);
  return advance * stbtt_ScaleForMappingEmToPixels(&m_impl->info, pixelSize);
}

Font::Bitmap Font::Rasterize(int glyph, float pixelSize) const {
  Bitmap bm;
  const float s = stbtt_ScaleForMappingEmToPixels(&m_impl->info, pixelSize);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetGlyphBitmapBox(&m_impl->info, glyph, s, s, &x0, &y0, &x1, &y1);
  // A glyph with no outline, such as a space, leaves the bitmap at width 0, which GlyphAtlas
  // caches as an empty entry.
  if (x1 <= x0 || y1 <= y0) return bm;
  bm.width = x1 - x0;
  bm.height = y1 - y0;
  bm.xOffset = x0;
  bm.yOffset = y0;
  bm.coverage.assign(static_cast<std::size_t>(bm.width) * bm.height, 0);
  stbtt_MakeGlyphBitmap(&m_impl->info, bm.coverage.data(), bm.width, bm.height, bm.width, s, s, glyph);
  return bm;
}

bool FontLibrary::LoadDefaults() {
  LoadFace(FontFace::Regular, kRegularPath);
  LoadFace(FontFace::Bold, kBoldPath);
  LoadFace(FontFace::Fallback, kFallbackPath);
  if (!HasAnyFace()) {
    platform::LogError("gui: no font could be loaded; text will not be drawn");
    return false;
  }
  return true;
}

bool FontLibrary::LoadFace(FontFace face, const std::string& path) {
  std::string error;
  auto font = Font::FromFile(path, error);
  if (!font) {
    platform::LogWarn("gui: {} (using another face instead)", error);
    return false;
  }
  SetFace(face, std::move(font));
  return true;
}

// Replacing a face destroys the old Font, so GlyphRefs resolved from it must not be kept across
// this call.
void FontLibrary::SetFace(FontFace face, std::unique_ptr<Font> font) {
  m_faces[static_cast<int>(face)] = std::move(font);
}

const Font* FontLibrary::Face(int fontId) const {
  if (fontId < 0 || fontId > 2) return nullptr;
  return m_faces[fontId].get();
}

bool FontLibrary::HasAnyFace() const { return m_faces[0] || m_faces[1] || m_faces[2]; }

const Font* FontLibrary::Primary(bool bold) const {
  if (bold && m_faces[1]) return m_faces[1].get();
  if (m_faces[0]) return m_faces[0].get();
  if (m_faces[1]) return m_faces[1].get();
  return m_faces[2].get();
}

GlyphRef FontLibrary::Resolve(char32_t cp, bool bold) const {
  const int order[3] = {bold ? 1 : 0, bold ? 0 : 1, 2};
  // Bold text prefers the bold face, plain text the regular face; the other Latin face stands in
  // only when the preferred one is missing (not for glyphs it lacks), then the fallback.
  const int preferred = m_faces[order[0]] ? order[0] : order[1];
  for (int id : {preferred, 2}) {
    const Font* f = m_faces[id].get();
    if (!f) continue;
    if (int g = f->FindGlyph(cp); g != 0) return {f, id, g};
  }
  // Neither face tried has the glyph, so glyph 0, the missing-glyph box, comes from the first
  // loaded face in order: 1, 0, 2 for bold.
  for (int id : order) {
    if (m_faces[id]) return {m_faces[id].get(), id, 0};
  }
  return {};
}

}  // namespace gui
