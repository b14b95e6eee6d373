/*
 * Converts between UTF-8 and code points and finds the boundaries between them. Counting, stepping
 * and offset lookup all rest on Decode, so they agree on what one character is, even in malformed
 * text. Counting and offset lookup scan from the start, so their cost grows with the distance
 * covered.
 */
#include "gui/Utf8.h"

namespace gui::utf8 {

namespace {
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

// The lead byte gives the length and the top bits, and each continuation byte adds six more: E2 82
// AC goes 0x2, 0x82, 0x20AC. Every failure skips just one byte, so a good character after a bad
// byte is still found. At the end it returns 0 without advancing, so loops must test i themselves.
char32_t Decode(std::string_view s, std::size_t& i) {
  if (i >= s.size()) return 0;
  const auto c0 = static_cast<unsigned char>(s[i]);
  if (c0 < 0x80) {
    ++i;
    return c0;
  }
  int length = 0;
  char32_t cp = 0;
  char32_t minimum = 0;
  if ((c0 & 0xE0) == 0xC0) {
    length = 2;
    cp = c0 & 0x1F;
    minimum = 0x80;
  } else if ((c0 & 0xF0) == 0xE0) {
    length = 3;
    cp = c0 & 0x0F;
    minimum = 0x800;
  } else if ((c0 & 0xF8) == 0xF0) {
    length = 4;
    cp = c0 & 0x07;
    minimum = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  if (i + static_cast<std::size_t>(length) > s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < length; ++k) {
    const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if (!IsContinuation(c)) {
      ++i;
      return kReplacement;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  // Refuses values written in more bytes than needed (C0 80 would give 0, under the minimum of
  // 0x80), surrogates and values past the Unicode range.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += static_cast<std::size_t>(length);
  return cp;
}

void Append(std::string& out, char32_t cp) {
  // Values with no UTF-8 form are replaced, so the output stays valid.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::u32string ToUtf32(std::string_view s) {
  std::u32string out;
  // Enough for any input, since each decoded code point uses at least one byte.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) out.push_back(Decode(s, i));
  return out;
}

std::string FromUtf32(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t cp : s) Append(out, cp);
  return out;
}

std::size_t CountCodePoints(std::string_view s) {
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    Decode(s, i);
    ++n;
  }
  return n;
}

std::size_t NextBoundary(std::string_view s, std::size_t i) {
  if (i >= s.size()) return s.size();
  Decode(s, i);
  return i;
}

std::size_t PrevBoundary(std::string_view s, std::size_t i) {
  if (i > s.size()) i = s.size();
  if (i == 0) return 0;
  // Walk back over at most three continuation bytes, then check that decoding from there lands
  // exactly on i; otherwise the byte before i is a lone byte of its own.
  std::size_t start = i - 1;
  int back = 0;
  while (start > 0 && back < 3 && IsContinuation(static_cast<unsigned char>(s[start]))) {
    --start;
    ++back;
  }
  std::size_t probe = start;
  Decode(s, probe);
  // For "a" and a stray 0x80 with i = 2, the walk reaches 0 but decoding ends at 1, so the answer
  // is 1 and the stray byte counts as its own character.
  return probe == i ? start : i - 1;
}

std::size_t OffsetOfCodePoint(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  while (n > 0 && i < s.size()) {
    Decode(s, i);
    --n;
  }
  return i;
}

}  // namespace gui::utf8
