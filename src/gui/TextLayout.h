#pragma once
// Lays out styled text in a box: line breaking at spaces and around CJK characters (a word
// wider than the box is broken where it must), hard line breaks, alignment, line spacing and
// best fit (the largest whole font size between a minimum and a maximum that fits the box).
// Positions are canvas units from the box's top-left corner; the Text component turns them
// into glyph quads at the window's pixel scale.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "gui/Font.h"
#include "gui/RichText.h"

namespace gui {

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

struct TextLayoutSettings {
  float fontSize = 32.f;        // canvas units (em size)
  glm::vec2 boxSize{0.f, 0.f};  // canvas units
  HorizontalAlign horizontal = HorizontalAlign::Left;
  VerticalAlign vertical = VerticalAlign::Top;
  bool wrap = true;         // break lines at the box width (a width of 0 never wraps)
  float lineSpacing = 1.f;  // multiple of the natural line height
  bool bestFit = false;
  float bestFitMin = 10.f;  // canvas units
  bool bold = false;        // base style under any rich-text tags
  bool italic = false;
  // Width over height of an inline picture; pictures are as tall as the font size.
  std::function<float(const std::string& sprite)> spriteAspect;
};

struct LaidChar {
  std::size_t byteOffset = 0;  // into the spans' text joined together
  std::size_t byteLength = 0;
  char32_t codePoint = 0;
  glm::vec2 pen{0.f, 0.f};  // baseline origin, canvas units
  float advance = 0.f;      // canvas units
  float size = 0.f;         // em size, canvas units
  int fontId = 0;
  int glyph = 0;
  int sprite = -1;  // index into TextLayout::sprites, -1 for a glyph
  int line = 0;
  bool bold = false;
  bool italic = false;
  std::optional<render::Color32> color;
};

struct LaidLine {
  float top = 0.f;  // canvas units from the box top
  float baseline = 0.f;
  float height = 0.f;
  float left = 0.f;                        // x of the first character
  float width = 0.f;                       // without trailing spaces
  std::size_t firstChar = 0, endChar = 0;  // range in TextLayout::chars
  std::size_t byteBegin = 0, byteEnd = 0;  // range in the joined text (a hard break excluded)
};

struct TextLayout {
  std::vector<LaidChar> chars;
  std::vector<LaidLine> lines;  // at least one, even for empty text
  std::vector<std::string> sprites;
  float fontSize = 0.f;        // the size used (after best fit)
  glm::vec2 extent{0.f, 0.f};  // width of the widest line, height of all lines
  bool fits = true;            // inside the box (and, when wrapping, no word had to be broken)
};

TextLayout LayoutText(std::span<const TextSpan> spans, const FontLibrary& fonts, const TextLayoutSettings& settings);

// Caret helpers for the text entry field (single or multi-line).
glm::vec2 CaretPosition(const TextLayout& layout, std::size_t byteOffset);  // top of the caret
std::size_t ByteOffsetAt(const TextLayout& layout, glm::vec2 point);

}  // namespace gui
