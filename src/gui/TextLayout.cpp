/*
 * Turns styled spans into positioned characters. BuildItems flattens the spans into items with
 * advances and font metrics; LayoutAtSize cuts them into line ranges, stacks the lines downwards
 * from y = 0 and then shifts them for alignment. LayoutText runs that once, or repeatedly while
 * searching for the best size. CaretPosition and ByteOffsetAt read the finished layout to convert
 * between byte offsets in the joined span text and points in the box.
 */
#include "gui/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "gui/Utf8.h"

namespace gui {

namespace {

// Slack for rounding in summed advances, so text exactly as wide as the box neither wraps nor
// counts as too big.
constexpr float kEpsilon = 0.01f;

// A no-break space (U+00A0) is not listed, so it offers no place to break a line.
bool IsSpace(char32_t cp) { return cp == ' ' || cp == '\t' || cp == 0x3000; }

// Ideographs, kana and hangul may break anywhere.
bool IsBreakAnywhere(char32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

// One character, picture or newline before lines are known; ch.pen and ch.line are filled in
// later. Each item carries its own metrics so that a line of mixed sizes can take the largest.
// Descent is negative, below the baseline.
struct Item {
  LaidChar ch;
  bool newline = false;
  float ascent = 0.f, descent = 0.f, gap = 0.f;  // canvas units
};

struct Built {
  std::vector<Item> items;
  std::vector<std::string> sprites;
};

Built BuildItems(std::span<const TextSpan> spans, const FontLibrary& fonts, const TextLayoutSettings& s,
                 float sizeScale) {
  Built out;
  std::size_t byteBase = 0;
  for (const TextSpan& span : spans) {
    const bool bold = s.bold || span.style.bold;
    const bool italic = s.italic || span.style.italic;
    // Explicit span sizes shrink along with the base: with a base of 32 tried at 16, a span of
    // size 40 is laid out at 20. Otherwise best fit could not make such spans smaller.
    const float size = (span.style.size ? *span.style.size : s.fontSize) * sizeScale;
    const Font* primary = fonts.Primary(bold);
    Font::VMetrics vm = primary ? primary->Metrics(size) : Font::VMetrics{size * 0.8f, -size * 0.2f, 0.f};
    if (!span.sprite.empty()) {
      Item it;
      // A picture keeps byteLength 0 and does not move byteBase, so it takes up no offset in the
      // joined text.
      it.ch.byteOffset = byteBase;
      it.ch.size = size;
      it.ch.sprite = static_cast<int>(out.sprites.size());
      const float aspect = s.spriteAspect ? s.spriteAspect(span.sprite) : 1.f;
      it.ch.advance = size * (aspect > 0.f ? aspect : 1.f);
      it.ch.color = span.style.color;
      it.ascent = vm.ascent;
      it.descent = vm.descent;
      it.gap = vm.lineGap;
      out.sprites.push_back(span.sprite);
      out.items.push_back(it);
      continue;
    }
    std::size_t i = 0;
    while (i < span.text.size()) {
      const std::size_t start = i;
      const char32_t cp = utf8::Decode(span.text, i);
      Item it;
      it.ch.byteOffset = byteBase + start;
      it.ch.byteLength = i - start;
      it.ch.codePoint = cp;
      it.ch.size = size;
      it.ch.bold = bold;
      it.ch.italic = italic;
      it.ch.color = span.style.color;
      it.ascent = vm.ascent;
      it.descent = vm.descent;
      it.gap = vm.lineGap;
      if (cp == '\n') {
        // The newline stays in the list as an item with no advance, since its byte offset is
        // needed to place the caret on an empty line.
        it.newline = true;
      } else if (cp < 0x20 && cp != '\t') {
        continue;  // other control characters take no room
      } else {
        const GlyphRef g = fonts.Resolve(cp == '\t' ? U' ' : cp, bold);
        it.ch.fontId = g.fontId;
        it.ch.glyph = g.glyph;
        // With no font for the character, half an em is reserved so that the text still has width.
        it.ch.advance = g.font ? g.font->Advance(g.glyph, size) : size * 0.5f;
        if (cp == '\t') it.ch.advance *= 4.f;
      }
      out.items.push_back(it);
    }
    byteBase += span.text.size();
  }
  return out;
}

TextLayout LayoutAtSize(std::span<const TextSpan> spans, const FontLibrary& fonts, const TextLayoutSettings& s,
                        float size) {
  const float sizeScale = s.fontSize > 0.f ? size / s.fontSize : 1.f;
  Built built = BuildItems(spans, fonts, s, sizeScale);
  std::vector<Item>& items = built.items;

  TextLayout out;
  out.fontSize = size;
  out.sprites = std::move(built.sprites);
  const bool wrapping = s.wrap && s.boxSize.x > 0.f;
  const float maxWidth = s.boxSize.x;

  struct Range {
    std::size_t begin, end;
    bool hardBreak;
  };
  std::vector<Range> ranges;
  bool brokeWord = false;
  std::size_t lineStart = 0;
  std::size_t lastBreak = 0;  // a line may end before this item (0 = none yet)
  float penX = 0.f;
  // Greedy breaking, where penX is the width of the items from lineStart up to i. With advances of
  // 10 and a width of 50, "aaa bbb" sets lastBreak to 4 after the space; the second b would reach
  // 60, so the line ends at item 4 and the first b is measured again, giving penX 10 on the new
  // line.
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    if (it.newline) {
      ranges.push_back({lineStart, i, true});
      lineStart = i + 1;
      lastBreak = 0;
      penX = 0.f;
      continue;
    }
    const char32_t cp = it.ch.codePoint;
    const bool space = it.ch.sprite < 0 && IsSpace(cp);
    if (it.ch.sprite < 0 && IsBreakAnywhere(cp) && i > lineStart) lastBreak = i;
    // Spaces never start a wrap; they hang past the edge and are left out of the line's width.
    // Requiring i > lineStart gives each wrapped line at least one item, even one wider than the
    // box.
    if (wrapping && !space && i > lineStart && penX + it.ch.advance > maxWidth + kEpsilon) {
      std::size_t breakAt = lastBreak > lineStart ? lastBreak : i;
      // No break was found since the line began, so the word is split before this item. Best fit
      // treats that as not fitting and tries a smaller size.
      if (breakAt == i && lastBreak <= lineStart) brokeWord = true;
      ranges.push_back({lineStart, breakAt, false});
      lineStart = breakAt;
      lastBreak = 0;
      penX = 0.f;
      for (std::size_t k = lineStart; k < i; ++k) penX += items[k].ch.advance;
    }
    penX += it.ch.advance;
    if (space || (it.ch.sprite < 0 && IsBreakAnywhere(cp))) lastBreak = i + 1;
  }
  // Added even when empty, so empty text has one line and text ending in a newline has a last line
  // for the caret.
  ranges.push_back({lineStart, items.size(), false});

  // Natural metrics of the base size for empty lines.
  const Font* basePrimary = fonts.Primary(s.bold);
  const Font::VMetrics baseVm =
      basePrimary ? basePrimary->Metrics(size) : Font::VMetrics{size * 0.8f, -size * 0.2f, 0.f};

  float y = 0.f;
  float widest = 0.f;
  for (const Range& r : ranges) {
    LaidLine line;
    float ascent = 0.f, descent = 0.f, gap = 0.f;
    bool any = false;
    float x = 0.f, width = 0.f;
    for (std::size_t k = r.begin; k < r.end; ++k) {
      const Item& it = items[k];
      ascent = std::max(ascent, it.ascent);
      descent = std::min(descent, it.descent);
      gap = std::max(gap, it.gap);
      any = true;
      x += it.ch.advance;
      const bool space = it.ch.sprite < 0 && IsSpace(it.ch.codePoint);
      if (!space) width = x;
    }
    if (!any) {
      ascent = baseVm.ascent;
      descent = baseVm.descent;
      gap = baseVm.lineGap;
    }
    line.top = y;
    // Subtracting the negative descent adds it: ascent 16, descent -4, gap 2 and spacing 1.5 give
    // 22 * 1.5 = 33.
    line.height = (ascent - descent + gap) * s.lineSpacing;
    line.baseline = y + ascent;
    line.width = width;
    y += line.height;
    widest = std::max(widest, width);
    line.firstChar = out.chars.size();
    // An empty line in the middle starts at the newline that ends it. One after the final newline
    // has no item, so it starts past the last byte: 3 for "ab\n".
    line.byteBegin = r.begin < items.size() ? items[r.begin].ch.byteOffset
                     : items.empty()        ? 0
                                            : items.back().ch.byteOffset + items.back().ch.byteLength;
    const int lineIndex = static_cast<int>(out.lines.size());
    float penXLine = 0.f;
    for (std::size_t k = r.begin; k < r.end; ++k) {
      LaidChar ch = items[k].ch;
      ch.pen = {penXLine, line.baseline};
      ch.line = lineIndex;
      penXLine += ch.advance;
      out.chars.push_back(ch);
    }
    line.endChar = out.chars.size();
    if (r.end > r.begin) {
      const LaidChar& last = items[r.end - 1].ch;
      line.byteEnd = last.byteOffset + last.byteLength;
    } else {
      line.byteEnd = line.byteBegin;
    }
    out.lines.push_back(line);
  }
  out.extent = {widest, y};

  // Alignment.
  float dy = 0.f;
  // Goes negative when the text is taller than the box, so it spills equally above and below: 120
  // in a box of 100 starts at -10.
  if (s.vertical == VerticalAlign::Middle) dy = (s.boxSize.y - y) * 0.5f;
  if (s.vertical == VerticalAlign::Bottom) dy = s.boxSize.y - y;
  for (LaidLine& line : out.lines) {
    float dx = 0.f;
    if (s.horizontal == HorizontalAlign::Center) dx = (s.boxSize.x - line.width) * 0.5f;
    if (s.horizontal == HorizontalAlign::Right) dx = s.boxSize.x - line.width;
    line.top += dy;
    line.baseline += dy;
    line.left = dx;
    for (std::size_t k = line.firstChar; k < line.endChar; ++k) {
      out.chars[k].pen.x += dx;
      out.chars[k].pen.y += dy;
    }
  }

  // When wrapping, the width is judged by whether a word had to be split; otherwise the widest
  // line is measured.
  out.fits = y <= s.boxSize.y + kEpsilon && (wrapping ? !brokeWord : widest <= s.boxSize.x + kEpsilon);
  return out;
}

}  // namespace

TextLayout LayoutText(std::span<const TextSpan> spans, const FontLibrary& fonts, const TextLayoutSettings& settings) {
  if (!settings.bestFit) return LayoutAtSize(spans, fonts, settings, settings.fontSize);
  // Largest whole size in [min, max] that fits; the minimum when nothing does.
  int lo = std::max(1, static_cast<int>(std::floor(settings.bestFitMin)));
  int hi = std::max(lo, static_cast<int>(std::floor(settings.fontSize)));
  TextLayout best = LayoutAtSize(spans, fonts, settings, static_cast<float>(lo));
  if (!best.fits) return best;
  // Binary search in which best is always the layout at lo and fits. From 10 to 32 the first trial
  // is 21; if it fits, the next is 27. Rounding mid up matters: with lo 10 and hi 11, rounding
  // down would try 10 again forever.
  while (lo < hi) {
    const int mid = (lo + hi + 1) / 2;
    TextLayout trial = LayoutAtSize(spans, fonts, settings, static_cast<float>(mid));
    if (trial.fits) {
      lo = mid;
      best = std::move(trial);
    } else {
      hi = mid - 1;
    }
  }
  return best;
}

glm::vec2 CaretPosition(const TextLayout& layout, std::size_t byteOffset) {
  if (layout.lines.empty()) return {0.f, 0.f};
  for (const LaidLine& line : layout.lines) {
    for (std::size_t k = line.firstChar; k < line.endChar; ++k) {
      const LaidChar& ch = layout.chars[k];
      // Using >= puts an offset inside a character, or on a skipped control character, at the next
      // character laid out.
      if (ch.byteOffset >= byteOffset) return {ch.pen.x, line.top};
    }
    // At a soft wrap the same offset ends one line and starts the next; the caret goes to the end
    // of the upper one.
    if (byteOffset <= line.byteEnd) {
      const float x = line.endChar > line.firstChar
                          ? layout.chars[line.endChar - 1].pen.x + layout.chars[line.endChar - 1].advance
                          : line.left;
      return {x, line.top};
    }
  }
  const LaidLine& last = layout.lines.back();
  const float x = last.endChar > last.firstChar
                      ? layout.chars[last.endChar - 1].pen.x + layout.chars[last.endChar - 1].advance
                      : last.left;
  return {x, last.top};
}

std::size_t ByteOffsetAt(const TextLayout& layout, glm::vec2 point) {
  if (layout.lines.empty()) return 0;
  const LaidLine* line = &layout.lines.front();
  for (const LaidLine& l : layout.lines) {
    // Keeps the last line whose top is at or above the point, so a point above the text picks the
    // first line and one below it the last.
    if (point.y >= l.top) line = &l;
  }
  for (std::size_t k = line->firstChar; k < line->endChar; ++k) {
    const LaidChar& ch = layout.chars[k];
    // The middle of the character decides: with the pen at 20 and an advance of 10, x = 24 gives
    // the offset before it and x = 26 the one after.
    if (point.x < ch.pen.x + ch.advance * 0.5f) return ch.byteOffset;
  }
  return line->byteEnd;
}

}  // namespace gui
