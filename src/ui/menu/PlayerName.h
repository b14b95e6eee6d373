#pragma once
// The rules of the player name typed on the main menu: at most kMaxNameLength characters, no
// control characters or line breaks (they would break the status line and the save file's
// readers). The name is always shown literally, never read as rich-text markup.
//   std::string name = CleanPlayerName(field.GetText());
#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

inline constexpr std::size_t kMaxNameLength = 20;  // characters (code points)

// Drops C0 and C1 control characters, DEL and the Unicode line and paragraph separators, then
// keeps the first kMaxNameLength characters. Invalid UTF-8 bytes become U+FFFD.
std::string CleanPlayerName(std::string_view typed);

}  // namespace ui
