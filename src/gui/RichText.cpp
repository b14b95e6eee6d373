/*
 * Splits marked-up text into runs of one style and sprite entries. Parser scans the string once,
 * gathers literal characters and flushes them as a span before a tag takes effect, so each run
 * keeps the style that held when it was read. Nested tags unwind to the outer value through
 * counters and stacks. A tag that is unknown, malformed or closes nothing stays in the text as
 * typed.
 */
#include "gui/RichText.h"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace gui {

namespace {

struct NamedColor {
  std::string_view name;
  render::Color32 color;
};

// The array size must grow with each added entry, or the list does not compile.
constexpr std::array<NamedColor, 23> kNamedColors{{
    {"aqua", {0, 255, 255, 255}},    {"black", {0, 0, 0, 255}},           {"blue", {0, 0, 255, 255}},
    {"brown", {165, 42, 42, 255}},   {"cyan", {0, 255, 255, 255}},        {"darkblue", {0, 0, 160, 255}},
    {"fuchsia", {255, 0, 255, 255}}, {"green", {0, 128, 0, 255}},         {"grey", {128, 128, 128, 255}},
    {"gray", {128, 128, 128, 255}},  {"lightblue", {173, 216, 230, 255}}, {"lime", {0, 255, 0, 255}},
    {"magenta", {255, 0, 255, 255}}, {"maroon", {128, 0, 0, 255}},        {"navy", {0, 0, 128, 255}},
    {"olive", {128, 128, 0, 255}},   {"orange", {255, 165, 0, 255}},      {"purple", {128, 0, 128, 255}},
    {"red", {255, 0, 0, 255}},       {"silver", {192, 192, 192, 255}},    {"teal", {0, 128, 128, 255}},
    {"white", {255, 255, 255, 255}}, {"yellow", {255, 255, 0, 255}},
}};

// Gives -1 for other characters, by which ParseColor rejects a value before computing with its
// digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The casts are needed because std::isspace is undefined for negative values, which bytes above
// 127 have where char is signed.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Removes one matching pair of quotes. Blanks inside them are kept, and a lone or mismatched quote
// stays.
std::string_view Unquote(std::string_view s) {
  s = Trim(s);
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    s = s.substr(1, s.size() - 2);
  }
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::optional<float> ParseSize(std::string_view value) {
  value = Unquote(value);
  if (value.empty()) return std::nullopt;
  int n = 0;
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // The whole value must be an integer from 1 to 1000: "24" passes, while "24px", "1.5" and "0"
  // fail and leave the tag as text.
  if (ec != std::errc{} || end != value.data() + value.size() || n <= 0 || n > 1000) {
    return std::nullopt;
  }
  return static_cast<float>(n);
}

// Sprite name from "<sprite name=coin>", "<sprite name="coin">" or "<sprite=coin>".
std::optional<std::string> ParseSpriteTag(std::string_view body) {
  // ApplyTag has already matched these six letters, so substr cannot throw.
  std::string_view rest = body.substr(6);  // after "sprite"
  if (!rest.empty() && rest.front() == '=') {
    auto name = Unquote(rest.substr(1));
    if (name.empty()) return std::nullopt;
    return std::string(name);
  }
  rest = Trim(rest);
  if (rest.size() < 5 || !EqualsNoCase(rest.substr(0, 4), "name")) return std::nullopt;
  rest = Trim(rest.substr(4));
  if (rest.empty() || rest.front() != '=') return std::nullopt;
  auto name = Unquote(rest.substr(1));
  // A blank is refused, so "sprite name=coin size=2" is not taken as a sprite called "coin
  // size=2".
  if (name.empty() || name.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
  return std::string(name);
}

// Meant for one run: Run moves the spans out, and tags left open remain on the counters and
// stacks.
class Parser {
 public:
  std::vector<TextSpan> Run(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
      if (s[i] == '<') {
        const std::size_t close = s.find('>', i + 1);
        const std::size_t nextOpen = s.find('<', i + 1);
        // The '>' must come before the next '<'. In "a < b <b>c" the first '<' meets another one
        // first and stays text, while "<b>" is still applied.
        if (close != std::string_view::npos && (nextOpen == std::string_view::npos || nextOpen > close) &&
            ApplyTag(s.substr(i + 1, close - i - 1))) {
          i = close + 1;
          continue;
        }
      }
      m_pending.push_back(s[i]);
      ++i;
    }
    Flush();
    return std::move(m_spans);
  }

 private:
  // The innermost open colour and size win; with none open, the TextStyle defaults remain.
  TextStyle Current() const {
    TextStyle st;
    st.bold = m_bold > 0;
    st.italic = m_italic > 0;
    if (!m_colors.empty()) st.color = m_colors.back();
    if (!m_sizes.empty()) st.size = m_sizes.back();
    return st;
  }

  void Flush() {
    if (m_pending.empty()) return;
    TextStyle st = Current();
    // Equal neighbours are joined: "a<b></b>b" gives one span "ab". A sprite span is never
    // extended, so text after it starts a new one.
    if (!m_spans.empty() && m_spans.back().sprite.empty() && m_spans.back().style == st) {
      m_spans.back().text += m_pending;
    } else {
      m_spans.push_back(TextSpan{m_pending, st, {}});
    }
    m_pending.clear();
  }

  // Applies a tag body (between '<' and '>'); false leaves it to be shown literally.
  bool ApplyTag(std::string_view body) {
    if (body.empty()) return false;
    if (body == "b") return Change([&] { ++m_bold; });
    // With nothing open, && stops before Change runs, so a stray closing tag is shown and the
    // count cannot go below zero.
    if (body == "/b") return m_bold > 0 && Change([&] { --m_bold; });
    if (body == "i") return Change([&] { ++m_italic; });
    if (body == "/i") return m_italic > 0 && Change([&] { --m_italic; });
    if (body == "/color") return !m_colors.empty() && Change([&] { m_colors.pop_back(); });
    if (body == "/size") return !m_sizes.empty() && Change([&] { m_sizes.pop_back(); });
    if (body.substr(0, 6) == "color=") {
      auto c = ParseColor(Unquote(body.substr(6)));
      return c && Change([&] { m_colors.push_back(*c); });
    }
    if (body.substr(0, 5) == "size=") {
      auto sz = ParseSize(body.substr(5));
      return sz && Change([&] { m_sizes.push_back(*sz); });
    }
    if (body.substr(0, 6) == "sprite") {
      auto name = ParseSpriteTag(body);
      if (!name) return false;
      // Text read so far must be stored first to keep its place before the sprite.
      Flush();
      m_spans.push_back(TextSpan{{}, Current(), *name});
      return true;
    }
    return false;
  }

  // Flushes before running f, because Flush reads the current style. The fixed true lets callers
  // end a condition with it.
  template <typename F>
  bool Change(F&& f) {
    Flush();
    f();
    return true;
  }

  std::vector<TextSpan> m_spans;
  std::string m_pending;
  // Depths, not flags: in "<b><b>x</b>y" the y is still bold.
  int m_bold = 0;
  int m_italic = 0;
  std::vector<render::Color32> m_colors;
  std::vector<float> m_sizes;
};

}  // namespace

std::optional<render::Color32> ParseColor(std::string_view value) {
  value = Trim(value);
  if (value.empty()) return std::nullopt;
  if (value.front() == '#') {
    std::string_view hex = value.substr(1);
    for (char c : hex) {
      if (HexDigit(c) < 0) return std::nullopt;
    }
    auto byteAt = [&](std::size_t k) {
      return static_cast<std::uint8_t>(HexDigit(hex[k]) * 16 + HexDigit(hex[k + 1]));
    };
    // Times 17 repeats the digit: 8 becomes 136, which is hex 88, so "#f80" equals "#ff8800".
    auto nibbleAt = [&](std::size_t k) { return static_cast<std::uint8_t>(HexDigit(hex[k]) * 17); };
    switch (hex.size()) {
      case 3: return render::Color32{nibbleAt(0), nibbleAt(1), nibbleAt(2), 255};
      case 4: return render::Color32{nibbleAt(0), nibbleAt(1), nibbleAt(2), nibbleAt(3)};
      case 6: return render::Color32{byteAt(0), byteAt(2), byteAt(4), 255};
      case 8: return render::Color32{byteAt(0), byteAt(2), byteAt(4), byteAt(6)};
      default: return std::nullopt;
    }
  }
  for (const auto& nc : kNamedColors) {
    if (EqualsNoCase(nc.name, value)) return nc.color;
  }
  return std::nullopt;
}

std::vector<TextSpan> ParseRichText(std::string_view markup) { return Parser{}.Run(markup); }

// Empty text gives no spans, just as ParseRichText does.
std::vector<TextSpan> PlainTextSpans(std::string_view text) {
  std::vector<TextSpan> spans;
  if (!text.empty()) spans.push_back(TextSpan{std::string(text), {}, {}});
  return spans;
}

// Sprite spans have empty text and so vanish, while unrecognised tags remain: "<b>Go</b> <x>"
// gives "Go <x>".
std::string StripRichText(std::string_view markup) {
  std::string out;
  for (const auto& span : ParseRichText(markup)) out += span.text;
  return out;
}

}  // namespace gui
