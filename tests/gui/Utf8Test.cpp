#include "gui/Utf8.h"

#include <gtest/gtest.h>

namespace gui::utf8 {
namespace {

struct DecodeCase {
  std::string bytes;
  std::u32string expected;
};

TEST(Utf8, DecodesValidAndRejectsMalformedSequences) {
  const DecodeCase cases[] = {
      {"abc", U"abc"},
      {"\xC3\xA9", U"\u00E9"},                        // é
      {"\xE4\xB8\xAD\xE6\x96\x87", U"\u4E2D\u6587"},  // 中文
      {"\xF0\x9F\x9A\x93", U"\U0001F693"},            // police car
      {"\xFF"
       "a",
       U"\uFFFDa"},                             // invalid lead byte
      {"\xE4\xB8", U"\uFFFD\uFFFD"},            // truncated: each byte on its own
      {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong '/'
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate half
      {"\xC3"
       "a",
       U"\uFFFDa"},  // missing continuation
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf32(c.bytes), c.expected) << "bytes of length " << c.bytes.size();
  }
}

TEST(Utf8, RoundTripsAndCounts) {
  const std::string s = "Budi \xE4\xB8\xAD \xF0\x9F\x9A\x93!";
  EXPECT_EQ(FromUtf32(ToUtf32(s)), s);
  EXPECT_EQ(CountCodePoints(s), 9u);
  EXPECT_EQ(OffsetOfCodePoint(s, 6), 8u);  // after "Budi 中"
}

TEST(Utf8, BoundariesStepOverWholeCodePoints) {
  const std::string s = "a\xC3\xA9\xE4\xB8\xAD";  // a é 中
  EXPECT_EQ(NextBoundary(s, 0), 1u);
  EXPECT_EQ(NextBoundary(s, 1), 3u);
  EXPECT_EQ(NextBoundary(s, 3), 6u);
  EXPECT_EQ(NextBoundary(s, 6), 6u);
  EXPECT_EQ(PrevBoundary(s, 6), 3u);
  EXPECT_EQ(PrevBoundary(s, 3), 1u);
  EXPECT_EQ(PrevBoundary(s, 1), 0u);
  EXPECT_EQ(PrevBoundary(s, 0), 0u);
  // A stray continuation byte is a character of its own.
  const std::string broken = "a\x80";
  EXPECT_EQ(PrevBoundary(broken, 2), 1u);
}

}  // namespace
}  // namespace gui::utf8
