#pragma once
// A TrueType font read with stb_truetype: glyph lookup, metrics at a pixel size and glyph
// rasterisation for the glyph atlas. FontLibrary holds the HUD's regular and bold faces and the
// CJK fallback, and picks the face that has a glyph, so any player name renders.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gui {

class Font {
 public:
  struct VMetrics {
    float ascent = 0.f;   // pixels above the baseline
    float descent = 0.f;  // pixels below the baseline (negative)
    float lineGap = 0.f;  // pixels
  };
  struct Bitmap {
    int width = 0, height = 0;
    int xOffset = 0, yOffset = 0;        // top-left of the bitmap from the pen position, pixels, y down
    std::vector<std::uint8_t> coverage;  // width*height, top row first
  };

  // Null with a reason when the file is missing or not a font.
  static std::unique_ptr<Font> FromFile(const std::string& path, std::string& error);
  static std::unique_ptr<Font> FromMemory(std::vector<unsigned char> data, std::string name, std::string& error);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const std::string& Name() const { return m_name; }
  // Glyph index of a code point; 0 when the font lacks it.
  int FindGlyph(char32_t cp) const;
  // Sizes are em sizes in pixels (a 32 px font has an em of 32 px).
  VMetrics Metrics(float pixelSize) const;
  float Advance(int glyph, float pixelSize) const;
  Bitmap Rasterize(int glyph, float pixelSize) const;

 private:
  Font();
  struct Impl;
  std::unique_ptr<Impl> m_impl;
  std::string m_name;
};

enum class FontFace { Regular = 0, Bold = 1, Fallback = 2 };

// A glyph resolved to the face that draws it.
struct GlyphRef {
  const Font* font = nullptr;  // null: no face could be loaded at all
  int fontId = 0;              // FontFace of the face that draws it
  int glyph = 0;
};

class FontLibrary {
 public:
  static constexpr const char* kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  static constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
  static constexpr const char* kFallbackPath = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

  // Loads the three system faces. A missing file logs one line and its role is taken by another
  // face; returns false only when no face at all could be loaded.
  bool LoadDefaults();
  bool LoadFace(FontFace face, const std::string& path);
  void SetFace(FontFace face, std::unique_ptr<Font> font);

  // The face that draws cp: bold (when asked) or regular first, then the fallback, then the
  // regular face's missing-glyph box.
  GlyphRef Resolve(char32_t cp, bool bold) const;
  // The face whose line metrics a run uses.
  const Font* Primary(bool bold) const;
  const Font* Face(int fontId) const;
  bool HasAnyFace() const;

 private:
  std::unique_ptr<Font> m_faces[3];
};

}  // namespace gui
