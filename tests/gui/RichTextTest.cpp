/*
 * Checks the markup parser by comparing whole span lists. A table pairs each markup string with
 * the exact spans it must give, so text, style and sprite name are checked together. Other tests
 * cover the call that skips parsing, the one that drops tags, and the colour parser on its own.
 */
#include "gui/RichText.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

render::Color32 Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }

TextStyle Bold() {
  TextStyle s;
  s.bold = true;
  return s;
}
// With no size given, the optional stays empty, so a colour-only row also checks that the parser
// set no size.
TextStyle Colored(render::Color32 c, std::optional<float> size = std::nullopt) {
  TextStyle s;
  s.color = c;
  s.size = size;
  return s;
}

// In an expected span the third member is the sprite name; a sprite span has empty text.
struct Case {
  const char* markup;
  std::vector<TextSpan> expected;
};

TEST(RichText, ParsesTagsAndKeepsMalformedOnesLiteral) {
  TextStyle sized;
  sized.size = 36.f;
  TextStyle italicBold = Bold();
  italicBold.italic = true;
  const Case cases[] = {
      {"plain", {{"plain", {}, {}}}},
      {"<b>bold</b> x", {{"bold", Bold(), {}}, {" x", {}, {}}}},
      {"<color=red>R</color>", {{"R", Colored(Rgb(255, 0, 0)), {}}}},
      {"<color=#1a2B3c>c</color>", {{"c", Colored(Rgb(0x1a, 0x2b, 0x3c)), {}}}},
      {"<color=#ff000080>h</color>", {{"h", Colored({255, 0, 0, 128}), {}}}},
      {"Successfully\n<size=36><color=yellow>Escort President</color></size>",
       {{"Successfully\n", {}, {}}, {"Escort President", Colored(Rgb(255, 255, 0), 36.f), {}}}},
      {"<b><i>x</i></b>", {{"x", italicBold, {}}}},
      {"<size=36>big", {{"big", sized, {}}}},  // an unclosed tag lasts to the end
      {"pay <sprite name=coin> 10", {{"pay ", {}, {}}, {"", {}, "coin"}, {" 10", {}, {}}}},
      {"<sprite name=\"fuel\">", {{"", {}, "fuel"}}},
      {"<sprite=toll>", {{"", {}, "toll"}}},
      // Malformed or unknown: shown as typed.
      {"a</b>", {{"a</b>", {}, {}}}},
      {"<color=zzz>x</color>", {{"<color=zzz>x</color>", {}, {}}}},
      {"<size=abc>x", {{"<size=abc>x", {}, {}}}},
      {"<size=-4>x", {{"<size=-4>x", {}, {}}}},
      {"<foo>x", {{"<foo>x", {}, {}}}},
      {"1 < 2 > 0", {{"1 < 2 > 0", {}, {}}}},
      {"<b", {{"<b", {}, {}}}},
      {"<<b>x</b>", {{"<", {}, {}}, {"x", Bold(), {}}}},
      {"<sprite name=>", {{"<sprite name=>", {}, {}}}},
      {"<>", {{"<>", {}, {}}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseRichText(c.markup), c.expected) << c.markup;
  }
}

TEST(RichText, PlainTextIsNeverParsed) {
  // These tags are well formed, so only skipping the parser can give one literal span.
  const auto spans = PlainTextSpans("<b>Budi</b><color=red>");
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_EQ(spans[0].text, "<b>Budi</b><color=red>");
  EXPECT_FALSE(spans[0].style.bold);
  EXPECT_TRUE(PlainTextSpans("").empty());
}

TEST(RichText, StripLeavesOnlyVisibleText) {
  EXPECT_EQ(StripRichText("<color=red>R</color>"), "R");
  // A sprite carries no text and vanishes, while the unknown tag stays because the parser keeps it
  // as literal text.
  EXPECT_EQ(StripRichText("a<sprite name=coin>b <foo>"), "ab <foo>");
}

TEST(RichText, ParsesColourForms) {
  // In the short form each digit counts double: f becomes ff, which is 255.
  EXPECT_EQ(ParseColor("#fff"), Rgb(255, 255, 255));
  EXPECT_EQ(ParseColor("Yellow"), Rgb(255, 255, 0));
  // Five digits fit none of the 3, 6 and 8 digit forms.
  EXPECT_FALSE(ParseColor("#12345").has_value());
  EXPECT_FALSE(ParseColor("#gg0000").has_value());
  EXPECT_FALSE(ParseColor("").has_value());
}

}  // namespace
}  // namespace gui
