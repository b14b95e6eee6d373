/*
 * Turns script text into checked steps and evaluates the comparisons those steps ask for.
 * ParseScript cuts the text into lines, Tokenize splits a line into words, the first word picks an
 * entry of kKeywords, and ParseStep fills a ScriptStep from the rest; the first error ends parsing
 * and is returned with file and line. Whether a word was quoted is carried along, because quoting
 * turns numbers, keywords and operators into plain text. Compare works separately, on a JSON value
 * and the operator and value of a parsed step.
 */
#include "app/Script.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

#include <fmt/core.h>

#include "platform/FileSystem.h"

namespace app {
namespace {

using Kind = ScriptStep::Kind;
using json = nlohmann::json;

// One word of a line, with quotes and escapes already resolved; quoted keeps the difference
// between 12 the number and "12" the text.
struct Token {
  std::string text;
  bool quoted = false;
};

struct KeywordInfo {
  std::string_view word;
  Kind kind;
  std::string_view usage;
};

// The step words with their kinds, plus the usage text shown when the arguments don't fit.
// ParseScript looks words up here and StepKeyword goes the other way, so a kind needs an entry
// here as well as a case in ParseStep.
constexpr KeywordInfo kKeywords[] = {
    {"wait", Kind::Wait, "wait SECONDS"},
    {"frames", Kind::Frames, "frames N"},
    {"down", Kind::Down, "down NAME"},
    {"up", Kind::Up, "up NAME"},
    {"press", Kind::Press, "press NAME"},
    {"hold", Kind::Hold, "hold NAME SECONDS"},
    {"axis", Kind::Axis, "axis NAME VALUE"},
    {"tap", Kind::Tap, "tap OBJECT"},
    {"pref", Kind::Pref, "pref KEY VALUE"},
    {"screenshot", Kind::Screenshot, "screenshot FILE"},
    {"dump", Kind::Dump, "dump FILE"},
    {"until", Kind::Until, "until JSONPOINTER OP VALUE TIMEOUT_SECONDS"},
    {"expect", Kind::Expect, "expect JSONPOINTER OP VALUE"},
    {"teleport", Kind::Teleport, "teleport X Y Z [HEADING_DEGREES]"},
    {"sky", Kind::Sky, "sky HH:MM [rain]"},
    {"autopilot", Kind::Autopilot, "autopilot on [pay] | autopilot off"},
    {"quit", Kind::Quit, "quit"},
};

constexpr std::pair<std::string_view, CompareOp> kOps[] = {
    {"==", CompareOp::Equal},          {"!=", CompareOp::NotEqual}, {"<", CompareOp::Less},
    {"<=", CompareOp::LessEqual},      {">", CompareOp::Greater},   {">=", CompareOp::GreaterEqual},
    {"contains", CompareOp::Contains},
};

// Splits a line into words; "..." is one word with JSON string escapes; '#' at the start of
// a word comments out the rest of the line.
platform::Result<std::vector<Token>> Tokenize(std::string_view line) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (i < line.size()) {
    if (isSpace(line[i])) {
      ++i;
      continue;
    }
    if (line[i] == '#') break;
    if (line[i] == '"') {
      // The scan steps over a backslash together with the character after it, so the \" in "a\"b"
      // does not end the word. A backslash at the very end pushes end past the line, which the >=
      // below catches as unterminated.
      std::size_t end = i + 1;
      while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
      if (end >= line.size()) return platform::Error{"unterminated quoted text"};
      // The slice includes both quotes, making it a complete JSON string for the parser to decode;
      // passing false gives a discarded value on bad input instead of an exception.
      json decoded = json::parse(line.substr(i, end + 1 - i), nullptr, false);
      if (decoded.is_discarded() || !decoded.is_string()) return platform::Error{"bad escape in quoted text"};
      if (end + 1 < line.size() && !isSpace(line[end + 1])) return platform::Error{"text after a closing quote"};
      tokens.push_back({decoded.get<std::string>(), true});
      i = end + 1;
      continue;
    }
    // A '#' or quote inside a bare word is ordinary text here: a#b stays one word.
    std::size_t end = i;
    while (end < line.size() && !isSpace(line[end])) ++end;
    tokens.push_back({std::string(line.substr(i, end - i)), false});
    i = end;
  }
  return tokens;
}

// Reads a bare word by JSON's number rules, so -2.5 and 1e3 pass while +1, .5 and a quoted "1"
// give nothing.
std::optional<double> ParseNumber(const Token& token) {
  if (token.quoted) return std::nullopt;
  json number = json::parse(token.text, nullptr, false);
  if (number.is_discarded() || !number.is_number()) return std::nullopt;
  double value = number.get<double>();
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// Takes whole numbers in integer notation: 3 passes, but 3.0 and 1e3 are floating point to the
// JSON parser and give nothing.
std::optional<std::int64_t> ParseWhole(const Token& token) {
  if (token.quoted) return std::nullopt;
  json number = json::parse(token.text, nullptr, false);
  if (number.is_number_integer()) return number.get<std::int64_t>();
  if (number.is_number_unsigned() && number.get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max())
    return number.get<std::int64_t>();
  return std::nullopt;
}

// A bare word that is valid JSON keeps its JSON type (12, true, null); other bare words become
// text, so Menu needs no quotes. Quoting forces text: "12" stays a string and does not equal the
// number 12.
json ParseValue(const Token& token) {
  if (token.quoted) return token.text;
  json value = json::parse(token.text, nullptr, false);
  return value.is_discarded() ? json(token.text) : value;
}

// Fills one step from its words; the message says what is wrong without the location.
platform::Status ParseStep(const KeywordInfo& info, const std::vector<Token>& args, ScriptStep& step) {
  auto usage = [&]() { return platform::Error{fmt::format("expected '{}'", info.usage)}; };
  auto expectCount = [&](std::size_t n) { return args.size() == n; };
  auto seconds = [&](const Token& token) -> platform::Status {
    auto value = ParseNumber(token);
    if (!value || *value < 0) return platform::Error{fmt::format("'{}' is not a number of seconds", token.text)};
    step.seconds = *value;
    return platform::Status::Ok();
  };
  // json_pointer's constructor throws on malformed text. Trying it here reports the mistake at
  // parse time, and the runner can later build the same pointer without handling that exception.
  auto pointer = [&](const Token& token) -> platform::Status {
    try {
      json::json_pointer check(token.text);
    } catch (const json::exception&) {
      return platform::Error{fmt::format("'{}' is not a JSON pointer (like /frame or /scenes/0)", token.text)};
    }
    step.name = token.text;
    return platform::Status::Ok();
  };
  auto op = [&](const Token& token) -> platform::Status {
    for (auto& [text, value] : kOps) {
      if (!token.quoted && token.text == text) {
        step.op = value;
        return platform::Status::Ok();
      }
    }
    return platform::Error{fmt::format("'{}' is not one of == != < <= > >= contains", token.text)};
  };

  switch (info.kind) {
    case Kind::Quit:
      if (!expectCount(0)) return usage();
      return platform::Status::Ok();
    case Kind::Wait:
      if (!expectCount(1)) return usage();
      return seconds(args[0]);
    case Kind::Frames: {
      if (!expectCount(1)) return usage();
      auto n = ParseWhole(args[0]);
      if (!n || *n < 0) return platform::Error{fmt::format("'{}' is not a whole number of frames", args[0].text)};
      step.frames = *n;
      return platform::Status::Ok();
    }
    case Kind::Down:
    case Kind::Up:
    case Kind::Press:
    case Kind::Tap:
    case Kind::Screenshot:
    case Kind::Dump:
      if (!expectCount(1) || args[0].text.empty()) return usage();
      step.name = args[0].text;
      return platform::Status::Ok();
    case Kind::Hold:
      if (!expectCount(2) || args[0].text.empty()) return usage();
      step.name = args[0].text;
      return seconds(args[1]);
    case Kind::Axis: {
      if (!expectCount(2) || args[0].text.empty()) return usage();
      step.name = args[0].text;
      auto value = ParseNumber(args[1]);
      if (!value) return platform::Error{fmt::format("'{}' is not a number", args[1].text)};
      step.axisValue = static_cast<float>(*value);
      return platform::Status::Ok();
    }
    case Kind::Pref: {
      if (!expectCount(2) || args[0].text.empty()) return usage();
      step.name = args[0].text;
      auto value = ParseWhole(args[1]);
      // The range is checked on the 64-bit value, since the int it is cast to below could not
      // hold, say, 3000000000.
      if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return platform::Error{fmt::format("'{}' is not a 32-bit whole number", args[1].text)};
      step.prefValue = static_cast<int>(*value);
      return platform::Status::Ok();
    }
    case Kind::Teleport: {
      if (args.size() != 3 && args.size() != 4) return usage();
      float numbers[4] = {0.f, 0.f, 0.f, 0.f};
      // With three words numbers[3] stays 0; hasHeading is what tells a missing heading from a
      // given 0.
      for (std::size_t i = 0; i < args.size(); ++i) {
        auto value = ParseNumber(args[i]);
        if (!value) return platform::Error{fmt::format("'{}' is not a number", args[i].text)};
        numbers[i] = static_cast<float>(*value);
      }
      for (int i = 0; i < 3; ++i) step.position[i] = numbers[i];
      step.hasHeading = args.size() == 4;
      step.heading = numbers[3];
      return platform::Status::Ok();
    }
    case Kind::Sky: {
      if (args.size() != 1 && args.size() != 2) return usage();
      if (args.size() == 2 && (args[1].quoted || args[1].text != "rain")) return usage();
      const std::string& clock = args[0].text;
      // Stays -1 when the shape is not exactly HH:MM, so 7:30 with its four characters fails the
      // same range check as 24:00.
      int hours = -1, minutes = -1;
      if (clock.size() == 5 && clock[2] == ':' && std::isdigit(static_cast<unsigned char>(clock[0])) &&
          std::isdigit(static_cast<unsigned char>(clock[1])) && std::isdigit(static_cast<unsigned char>(clock[3])) &&
          std::isdigit(static_cast<unsigned char>(clock[4]))) {
        hours = (clock[0] - '0') * 10 + (clock[1] - '0');
        minutes = (clock[3] - '0') * 10 + (clock[4] - '0');
      }
      if (hours < 0 || hours > 23 || minutes > 59)
        return platform::Error{fmt::format("'{}' is not a time of day from 00:00 to 23:59", clock)};
      // 06:45 gives 6 * 3600 + 45 * 60 = 24300 seconds.
      step.seconds = hours * 3600.0 + minutes * 60.0;
      step.rain = args.size() == 2;
      return platform::Status::Ok();
    }
    case Kind::Autopilot: {
      auto word = [&](std::size_t i, std::string_view text) { return !args[i].quoted && args[i].text == text; };
      // Nothing to set for off: on and pay are false in a fresh step.
      if (args.size() == 1 && word(0, "off")) return platform::Status::Ok();
      if ((args.size() == 1 || args.size() == 2) && word(0, "on") && (args.size() == 1 || word(1, "pay"))) {
        step.on = true;
        step.pay = args.size() == 2;
        return platform::Status::Ok();
      }
      return usage();
    }
    case Kind::Expect:
    case Kind::Until: {
      // until takes one word more than expect, the timeout, which ends up in step.seconds.
      if (!expectCount(info.kind == Kind::Until ? 4 : 3)) return usage();
      if (auto s = pointer(args[0]); !s) return s;
      if (auto s = op(args[1]); !s) return s;
      step.value = ParseValue(args[2]);
      if (info.kind == Kind::Until) return seconds(args[3]);
      return platform::Status::Ok();
    }
  }
  return usage();
}

}  // namespace

std::string_view StepKeyword(ScriptStep::Kind kind) {
  for (auto& info : kKeywords) {
    if (info.kind == kind) return info.word;
  }
  return "?";
}

std::string_view CompareOpText(CompareOp op) {
  for (auto& [text, value] : kOps) {
    if (value == op) return text;
  }
  return "?";
}

// Blank and comment lines count towards the line number but produce no step. An empty text gives a
// script without steps, not an error.
platform::Result<Script> ParseScript(std::string_view text, const std::string& file) {
  Script script{file, {}};
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Drops the line along with its newline; a last line without one takes the rest, which ends
    // the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    auto fail = [&](const std::string& why) {
      return platform::Error{fmt::format("script {}:{}: {}", file, lineNumber, why)};
    };
    auto tokens = Tokenize(line);
    if (!tokens) return fail(tokens.Message());
    if (tokens.Value().empty()) continue;

    const Token& keyword = tokens.Value().front();
    const KeywordInfo* info = nullptr;
    for (auto& candidate : kKeywords) {
      // A quoted keyword is not matched: "quit" in quotes is an unknown step.
      if (!keyword.quoted && keyword.text == candidate.word) info = &candidate;
    }
    if (!info) return fail(fmt::format("unknown step '{}'", keyword.text));

    ScriptStep step;
    step.kind = info->kind;
    step.line = lineNumber;
    std::vector<Token> args(tokens.Value().begin() + 1, tokens.Value().end());
    if (auto parsed = ParseStep(*info, args, step); !parsed)
      return fail(fmt::format("{}: {}", info->word, parsed.Message()));
    script.steps.push_back(std::move(step));
  }
  return script;
}

platform::Result<Script> LoadScript(const std::string& file) {
  auto text = platform::ReadFile(file);
  if (!text) return platform::Error{fmt::format("script {}: {}", file, text.Message())};
  return ParseScript(text.Value(), file);
}

// Leaves why untouched for an ordinary mismatch, so a filled why means the two values could not be
// compared that way.
bool Compare(const json* actual, CompareOp op, const json& expected, std::string* why) {
  auto explain = [why](std::string text) {
    if (why) *why = std::move(text);
    return false;
  };
  // A missing value fails every operator, != included, so a mistyped pointer cannot pass as a
  // difference.
  if (!actual) return explain("nothing at that pointer");
  switch (op) {
    // Numbers are equal by value whether stored as integer or floating point, so 1 equals 1.0;
    // values of different kinds are unequal without an explanation.
    case CompareOp::Equal: return *actual == expected;
    case CompareOp::NotEqual: return *actual != expected;
    case CompareOp::Contains:
      if (actual->is_string()) {
        if (!expected.is_string()) return explain("a text contains only text");
        return actual->get_ref<const std::string&>().find(expected.get_ref<const std::string&>()) != std::string::npos;
      }
      if (actual->is_array()) {
        // List elements must match whole, unlike the substring search in texts: ["abc"] does not
        // contain "ab".
        for (const auto& element : *actual) {
          if (element == expected) return true;
        }
        return false;
      }
      if (actual->is_object()) {
        if (!expected.is_string()) return explain("an object contains only keys (text)");
        return actual->contains(expected.get_ref<const std::string&>());
      }
      return explain("contains needs a text, a list or an object");
    default: break;
  }
  // The JSON library also orders values of different types, by type; this check keeps such an
  // ordering from deciding a step. Texts compare character by character, so "10" is less than "9".
  bool numbers = actual->is_number() && expected.is_number();
  bool texts = actual->is_string() && expected.is_string();
  if (!numbers && !texts) return explain("ordering needs two numbers or two texts");
  switch (op) {
    case CompareOp::Less: return *actual < expected;
    case CompareOp::LessEqual: return *actual <= expected;
    case CompareOp::Greater: return *actual > expected;
    case CompareOp::GreaterEqual: return *actual >= expected;
    default: return false;
  }
}

}  // namespace app
