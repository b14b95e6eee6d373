#pragma once
// UTF-8 helpers for text layout and the text entry field. Invalid bytes decode as U+FFFD one
// byte at a time, so a broken player name still shows something and never loops or overreads.
#include <cstddef>
#include <string>
#include <string_view>

namespace gui::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point starting at s[i] and advances i past it (at least one byte).
char32_t Decode(std::string_view s, std::size_t& i);
void Append(std::string& out, char32_t cp);
std::u32string ToUtf32(std::string_view s);
std::string FromUtf32(std::u32string_view s);
std::size_t CountCodePoints(std::string_view s);
// Byte offset of the next / previous code point start from byte offset i (clamped to 0..size).
std::size_t NextBoundary(std::string_view s, std::size_t i);
std::size_t PrevBoundary(std::string_view s, std::size_t i);
// Byte offset after the first n code points (or s.size()).
std::size_t OffsetOfCodePoint(std::string_view s, std::size_t n);

}  // namespace gui::utf8
