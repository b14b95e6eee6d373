/*
 * Checks how text spans become positioned lines and characters inside a box, and how byte offsets
 * and points map onto the result. Each test fills a settings struct, lays out spans with the
 * shared system fonts and inspects the layout. Glyph widths depend on the fonts in use, so
 * expectations are often relations, between parts of one layout or against the box, rather than
 * fixed numbers.
 */
#include "gui/TextLayout.h"

#include <gtest/gtest.h>

#include "FontFixture.h"

namespace gui {
namespace {

using gui::testing::SystemFonts;

// The byte range is half open. It can be cut straight from the source because the spans here come
// from plain text, where nothing is removed as markup.
std::string LineText(const TextLayout& layout, const std::string& source, std::size_t line) {
  const LaidLine& l = layout.lines[line];
  return source.substr(l.byteBegin, l.byteEnd - l.byteBegin);
}

TEST(TextLayout, WrapsAtSpacesWithinTheBox) {
  ASSERT_TRUE(SystemFonts().HasAnyFace());
  const std::string text = "Traffic ahead pulls over when the siren sounds";
  TextLayoutSettings s;
  s.fontSize = 32.f;
  s.boxSize = {300.f, 1000.f};
  const auto spans = PlainTextSpans(text);
  const TextLayout layout = LayoutText(spans, SystemFonts(), s);
  ASSERT_GT(layout.lines.size(), 1u);
  std::string joined;
  for (std::size_t i = 0; i < layout.lines.size(); ++i) {
    // The extra 0.01 allows for rounding when float advances are summed.
    EXPECT_LE(layout.lines[i].width, 300.f + 0.01f) << "line " << i;
    const std::string t = LineText(layout, text, i);
    EXPECT_NE(t.front(), ' ') << "line " << i << " starts with a space";
    // A space at a break stays in the byte range of the line it ends, so joining the lines without
    // a separator must restore the source.
    joined += t;
  }
  EXPECT_EQ(joined, text);  // nothing lost, breaks only after spaces
  EXPECT_TRUE(layout.fits);
  // Lines stack downwards without overlap.
  for (std::size_t i = 1; i < layout.lines.size(); ++i) {
    EXPECT_NEAR(layout.lines[i].top, layout.lines[i - 1].top + layout.lines[i - 1].height, 1e-3f);
  }
}

TEST(TextLayout, HardBreaksAndNoWrap) {
  TextLayoutSettings s;
  s.boxSize = {50.f, 100.f};
  s.wrap = false;
  const std::string text = "first line\nsecond";
  const auto spans = PlainTextSpans(text);
  const TextLayout layout = LayoutText(spans, SystemFonts(), s);
  // With wrapping off only the newline splits the text, and it belongs to neither line's byte
  // range.
  ASSERT_EQ(layout.lines.size(), 2u);
  EXPECT_EQ(LineText(layout, text, 0), "first line");
  EXPECT_EQ(LineText(layout, text, 1), "second");
  EXPECT_FALSE(layout.fits);  // too wide for 50 units without wrapping
}

TEST(TextLayout, BreaksAWordWiderThanTheBox) {
  TextLayoutSettings s;
  s.fontSize = 30.f;
  s.boxSize = {100.f, 1000.f};
  const std::string text = "ABCDEFGHIJKLMNOP";
  const auto spans = PlainTextSpans(text);
  const TextLayout layout = LayoutText(spans, SystemFonts(), s);
  ASSERT_GT(layout.lines.size(), 1u);
  for (const auto& l : layout.lines) EXPECT_LE(l.width, 100.01f);
  // Every line is within the width, yet the layout does not count as fitting, because a word had
  // to be cut to get there.
  EXPECT_FALSE(layout.fits);
}

TEST(TextLayout, BestFitPicksTheLargestSizeThatFits) {
  TextLayoutSettings s;
  s.fontSize = 80.f;  // the maximum
  s.bestFitMin = 8.f;
  s.boxSize = {400.f, 100.f};
  s.bestFit = true;
  const auto spans = PlainTextSpans("Escort the President to Bandung");
  const TextLayout fit = LayoutText(spans, SystemFonts(), s);
  EXPECT_TRUE(fit.fits);
  // The result must lie strictly between 8 and 80, so returning either bound without a search
  // would fail.
  EXPECT_GT(fit.fontSize, 8.f);
  EXPECT_LT(fit.fontSize, 80.f);
  EXPECT_LE(fit.extent.y, 100.f + 0.01f);
  // One unit more must no longer fit, which pins the result to within one unit of the largest size
  // that does.
  TextLayoutSettings bigger = s;
  bigger.bestFit = false;
  bigger.fontSize = fit.fontSize + 1.f;
  EXPECT_FALSE(LayoutText(spans, SystemFonts(), bigger).fits);

  // Short text keeps the maximum.
  const auto shortSpans = PlainTextSpans("Hi");
  s.boxSize = {1000.f, 1000.f};
  EXPECT_EQ(LayoutText(shortSpans, SystemFonts(), s).fontSize, 80.f);
}

TEST(TextLayout, AlignsLinesInTheBox) {
  const auto spans = PlainTextSpans("320");
  struct Case {
    HorizontalAlign h;
    VerticalAlign v;
  };
  TextLayoutSettings s;
  s.boxSize = {200.f, 100.f};
  s.horizontal = HorizontalAlign::Left;
  const TextLayout left = LayoutText(spans, SystemFonts(), s);
  // Alignment shifts a line without changing its width, so the left-aligned width serves for the
  // other cases. If w were 60, the centred pen would start at 70 and the right-aligned one at 140.
  const float w = left.lines[0].width;
  ASSERT_GT(w, 0.f);
  EXPECT_NEAR(left.chars[0].pen.x, 0.f, 1e-3f);
  s.horizontal = HorizontalAlign::Center;
  s.vertical = VerticalAlign::Middle;
  const TextLayout centre = LayoutText(spans, SystemFonts(), s);
  EXPECT_NEAR(centre.chars[0].pen.x, (200.f - w) / 2.f, 1e-3f);
  EXPECT_NEAR(centre.lines[0].top, (100.f - centre.extent.y) / 2.f, 1e-3f);
  s.horizontal = HorizontalAlign::Right;
  s.vertical = VerticalAlign::Bottom;
  const TextLayout right = LayoutText(spans, SystemFonts(), s);
  EXPECT_NEAR(right.chars[0].pen.x, 200.f - w, 1e-3f);
  EXPECT_NEAR(right.lines[0].top + right.lines[0].height, 100.f, 1e-3f);
}

TEST(TextLayout, CjkUsesTheFallbackFaceAndBreaksBetweenIdeographs) {
  TextLayoutSettings s;
  s.fontSize = 40.f;
  s.boxSize = {100.f, 1000.f};
  const std::string text = "\xE8\xAD\xA6\xE5\xAF\x9F\xE5\xB7\xA1\xE9\x80\xBB\xE8\xBD\xA6";  // 警察巡逻车
  const auto spans = PlainTextSpans(text);
  const TextLayout layout = LayoutText(spans, SystemFonts(), s);
  // The text is 15 bytes long, three per ideograph, so laid characters count code points and not
  // bytes.
  ASSERT_EQ(layout.chars.size(), 5u);
  for (const auto& ch : layout.chars) {
    EXPECT_EQ(ch.fontId, static_cast<int>(FontFace::Fallback));
    // Glyph 0 is the missing-glyph shape by font convention, so any other index shows that the
    // face has the character.
    EXPECT_NE(ch.glyph, 0);
  }
  // Five full-width ideographs at size 40 need about 200 units, twice the box width.
  EXPECT_GT(layout.lines.size(), 1u);
  EXPECT_TRUE(layout.fits);  // breaking between ideographs is not breaking a word
}

TEST(TextLayout, RichSizeMakesTallerLinesAndBoldUsesBoldFace) {
  const auto spans = ParseRichText("Successfully\n<size=36><b>Escort</b></size>");
  TextLayoutSettings s;
  s.fontSize = 20.f;
  s.boxSize = {1000.f, 1000.f};
  const TextLayout layout = LayoutText(spans, SystemFonts(), s);
  ASSERT_EQ(layout.lines.size(), 2u);
  // The sizes differ by 36 / 20 = 1.8; asking for only 1.5 leaves room for regular and bold faces
  // with different line metrics.
  EXPECT_GT(layout.lines[1].height, layout.lines[0].height * 1.5f);
  // The line's firstChar indexes the character list of the whole layout, so the E is found without
  // counting what comes before it.
  const LaidChar& e = layout.chars[layout.lines[1].firstChar];
  EXPECT_EQ(e.codePoint, U'E');
  EXPECT_EQ(e.fontId, static_cast<int>(FontFace::Bold));
  EXPECT_EQ(e.size, 36.f);
}

TEST(TextLayout, InlineSpriteTakesRoomOnTheLine) {
  TextLayoutSettings s;
  s.fontSize = 30.f;
  s.boxSize = {1000.f, 100.f};
  s.spriteAspect = [](const std::string& name) { return name == "wide" ? 2.f : 1.f; };
  const auto spans = ParseRichText("a<sprite name=wide>b");
  const TextLayout layout = LayoutText(spans, SystemFonts(), s);
  ASSERT_EQ(layout.chars.size(), 3u);
  ASSERT_EQ(layout.sprites.size(), 1u);
  EXPECT_EQ(layout.sprites[0], "wide");
  // A laid character refers to its sprite by index into the layout's sprite list.
  EXPECT_EQ(layout.chars[1].sprite, 0);
  // The advance is the font size times the aspect from the callback: 30 * 2 = 60.
  EXPECT_NEAR(layout.chars[1].advance, 60.f, 1e-3f);
  EXPECT_NEAR(layout.chars[2].pen.x, layout.chars[1].pen.x + 60.f, 1e-3f);
}

TEST(TextLayout, CaretPositionsFollowCharacters) {
  TextLayoutSettings s;
  s.boxSize = {1000.f, 100.f};
  const std::string text = "ab\xC3\xA9";  // a b é
  const auto spans = PlainTextSpans(text);
  const TextLayout layout = LayoutText(spans, SystemFonts(), s);
  EXPECT_NEAR(CaretPosition(layout, 0).x, 0.f, 1e-3f);
  // Offset 2 is where the two-byte é starts, so the caret stands at its left edge; offset 4 is the
  // end of the text.
  EXPECT_NEAR(CaretPosition(layout, 2).x, layout.chars[2].pen.x, 1e-3f);
  const float end = layout.chars[2].pen.x + layout.chars[2].advance;
  EXPECT_NEAR(CaretPosition(layout, text.size()).x, end, 1e-3f);
  // Points beyond either end of the line clamp to the last or first offset.
  EXPECT_EQ(ByteOffsetAt(layout, {end + 50.f, 5.f}), text.size());
  EXPECT_EQ(ByteOffsetAt(layout, {-5.f, 5.f}), 0u);
  // A point just inside the left edge of é maps to the offset before it, 2, and not to 4 after it.
  EXPECT_EQ(ByteOffsetAt(layout, {layout.chars[2].pen.x + 1.f, 5.f}), 2u);
}

TEST(TextLayout, EmptyTextHasOneEmptyLine) {
  TextLayoutSettings s;
  s.boxSize = {100.f, 100.f};
  const TextLayout layout = LayoutText({}, SystemFonts(), s);
  // Even without spans there is a line with a real height, so code that reads the first line also
  // works for empty text.
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_GT(layout.lines[0].height, 0.f);
  EXPECT_TRUE(layout.chars.empty());
}

}  // namespace
}  // namespace gui
