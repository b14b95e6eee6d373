/*
 * Re-encodes the typed text one code point at a time, with Decode moving the index on; dropped
 * control characters do not count towards the length limit.
 */
#include "ui/menu/PlayerName.h"

#include "gui/Utf8.h"

namespace ui {
namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0x85; }

}  // namespace

std::string CleanPlayerName(std::string_view typed) {
  std::string out;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < typed.size() && kept < kMaxNameLength;) {
    const char32_t c = gui::utf8::Decode(typed, i);
    if (IsControl(c)) continue;
    gui::utf8::Append(out, c);
    ++kept;
  }
  return out;
}

}  // namespace ui
