#pragma once
// Rich-text markup for Text components that ask for it: <b>, <i>, <color=#rrggbb[aa]> or a named
// colour, <size=n> (canvas units) and inline pictures <sprite name=coin>. A tag that is not one
// of these, has a bad value, or closes something that is not open is kept as literal text.
// Player-entered text never goes through here: Text shows it literally unless richText is set.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "render/Texture.h"

namespace gui {

struct TextStyle {
  bool bold = false;
  bool italic = false;
  std::optional<render::Color32> color;  // none = the Text component's colour
  std::optional<float> size;             // canvas units; none = the component's font size
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// A run of text in one style, or (sprite non-empty) one inline picture.
struct TextSpan {
  std::string text;  // UTF-8
  TextStyle style;
  std::string sprite;
  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

std::vector<TextSpan> ParseRichText(std::string_view markup);
// The whole string as one literal span.
std::vector<TextSpan> PlainTextSpans(std::string_view text);
// Text with the tags removed (what a reader of the HUD state dump wants to see).
std::string StripRichText(std::string_view markup);

// "#rgb", "#rrggbb", "#rrggbbaa" or a colour name ("red", "yellow", ...).
std::optional<render::Color32> ParseColor(std::string_view value);

}  // namespace gui
