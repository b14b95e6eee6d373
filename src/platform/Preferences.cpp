/*
 * Holds whole-number settings in a sorted map and carries them to and from a text file. Load fills
 * the map through Parse only when the whole text is good; a file it cannot use is renamed and the
 * map stays empty. The setters change memory only and mark the store dirty, and FlushIfDirty or
 * Save writes the map out through Serialize. Keys are escaped on the way out and unescaped on the
 * way in, so the line format's own characters can appear in them. No lock is taken here, so
 * threads sharing a store must take turns.
 */
#include "platform/Preferences.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <ctime>

#include <fmt/core.h>

#include "platform/Log.h"

namespace platform {
namespace {

constexpr std::string_view kHeader = "# Patroli preferences: one key=value per line, whole numbers.\n";

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

// Keys are written as they are, except for the characters the line format itself uses:
// '%' and '=', control characters, a leading '#' or ';', and spaces at either end (which the
// reader trims) become %XX.
std::string EscapeKey(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (std::size_t i = 0; i < key.size(); ++i) {
    auto c = static_cast<unsigned char>(key[i]);
    // Only the first and last characters need this, as the reader's Trim does not touch a space
    // inside the key: " a b" becomes "%20a b".
    bool edgeSpace = IsSpace(key[i]) && (i == 0 || i + 1 == key.size());
    bool leadingComment = i == 0 && (c == '#' || c == ';');
    // '%' has to be escaped too, or a key holding "%41" would come back as "A".
    if (c == '%' || c == '=' || c < 0x20 || c == 0x7f || edgeSpace || leadingComment) {
      out += fmt::format("%{:02X}", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool UnescapeKey(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // The second digit sits at i + 2, so "a%4" fails here (1 + 2 = 3, the size) and "a%41" passes
    // (3 < 4).
    if (i + 2 >= text.size()) return false;
    int hi = HexDigit(text[i + 1]);
    int lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// A piece of a damaged line, safe to put in a one-line message.
std::string Printable(std::string_view text) {
  constexpr std::size_t kMax = 40;
  std::string out;
  for (char c : text.substr(0, kMax)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (text.size() > kMax) out += "...";
  return out;
}

std::string DamagedName(const std::string& path) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string base = fmt::format("{}.damaged-{}", path, stamp);
  std::string name = base;
  // Two files damaged within one second would get the same name, so a counter is added from 2 up:
  // the second ends in "-2", the third in "-3".
  for (int n = 2; Exists(name); ++n) name = fmt::format("{}-{}", base, n);
  return name;
}

}  // namespace

Preferences::Preferences(std::string path, FileOps ops) : m_path(std::move(path)), m_ops(std::move(ops)) {}

Preferences& Preferences::Instance() {
  static Preferences store;
  return store;
}

Preferences::LoadReport Preferences::Open(std::string path, FileOps ops) {
  m_path = std::move(path);
  m_ops = std::move(ops);
  return Load();
}

Preferences::LoadReport Preferences::Load() {
  // Clearing first means that each way out below without a parsed file leaves the store empty and
  // clean, so a flush writes nothing until a setter changes something.
  m_values.clear();
  m_dirty = false;
  LoadReport report;

  auto text = ReadFile(m_path, kMaxFileBytes);
  if (!text && text.GetError().code == ENOENT) {
    LogInfo("preferences: no file at {} yet, starting with defaults", m_path);
    return report;
  }
  if (text) {
    auto values = Parse(text.Value());
    if (values) {
      m_values = std::move(values).Value();
      report.outcome = LoadReport::Outcome::Loaded;
      LogDebug("preferences: {} keys from {}", m_values.size(), m_path);
      return report;
    }
    report.message = fmt::format("preferences file {} is damaged: {}", m_path, values.Message());
  } else {
    report.message = fmt::format("preferences file is unreadable: {}", text.Message());
  }

  // Keep the damaged file for whoever wants to look at it; the game goes on with defaults.
  report.outcome = LoadReport::Outcome::KeptAside;
  report.keptAs = DamagedName(m_path);
  if (auto moved = MoveFileNoReplace(m_path, report.keptAs); !moved) {
    LogError("{}; could not keep it aside ({}), starting with defaults", report.message, moved.Message());
    report.keptAs.clear();
    return report;
  }
  LogWarn("{}; kept as {}, starting with defaults", report.message, report.keptAs);
  return report;
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
  auto it = m_values.find(key);
  return it == m_values.end() ? defaultValue : it->second;
}

// Storing the value a key already has does not mark the store dirty, so repeating a setting costs
// no write.
void Preferences::SetInt(std::string_view key, int value) {
  auto it = m_values.find(key);
  if (it == m_values.end()) {
    m_values.emplace(std::string(key), value);
  } else if (it->second != value) {
    it->second = value;
  } else {
    return;
  }
  m_dirty = true;
}

bool Preferences::HasKey(std::string_view key) const { return m_values.find(key) != m_values.end(); }

void Preferences::DeleteKey(std::string_view key) {
  auto it = m_values.find(key);
  if (it == m_values.end()) return;
  m_values.erase(it);
  m_dirty = true;
}

void Preferences::DeleteAll() {
  if (m_values.empty()) return;
  m_values.clear();
  m_dirty = true;
}

std::vector<std::string> Preferences::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(m_values.size());
  for (const auto& [key, value] : m_values) keys.push_back(key);
  return keys;
}

Status Preferences::Save() {
  if (m_path.empty()) return Error{"preferences: no file to save to", EINVAL};
  Status written = WriteFileAtomic(m_path, Serialize(m_values), m_ops);
  if (written) m_dirty = false;
  return written;
}

Status Preferences::FlushIfDirty() {
  if (!m_dirty) return Status::Ok();
  return Save();
}

std::string Preferences::Serialize(const std::map<std::string, int, std::less<>>& values) {
  std::string text(kHeader);
  for (const auto& [key, value] : values) text += fmt::format("{}={}\n", EscapeKey(key), value);
  return text;
}

// Stops at the first bad line, so the caller gets the whole file or an error, not half of it. If a
// key appears twice, the later line wins.
Result<std::map<std::string, int, std::less<>>> Preferences::Parse(std::string_view text) {
  std::map<std::string, int, std::less<>> values;
  int lineNumber = 0;
  std::string key;
  while (!text.empty()) {
    ++lineNumber;
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    std::string_view content = Trim(line);
    if (content.empty() || content.front() == '#' || content.front() == ';') continue;
    // The first '=' ends the key, which is why EscapeKey hides one inside a key. "a=1=2" has the
    // value "1=2", which is refused below.
    auto equals = content.find('=');
    if (equals == std::string_view::npos)
      return Error{fmt::format("line {}: no '=' in \"{}\"", lineNumber, Printable(content))};
    std::string_view rawKey = Trim(content.substr(0, equals));
    std::string_view rawValue = Trim(content.substr(equals + 1));
    if (rawKey.empty()) return Error{fmt::format("line {}: empty key", lineNumber)};
    // Trimming came before this, so a space written as %20 at an end of the key survives.
    if (!UnescapeKey(rawKey, key))
      return Error{fmt::format("line {}: bad %-escape in key \"{}\"", lineNumber, Printable(rawKey))};

    std::int64_t value = 0;
    // from_chars takes no leading '+', so it is dropped when a digit follows: "+5" gives 5, while
    // "+-5" keeps its plus and is refused.
    if (rawValue.size() > 1 && rawValue[0] == '+' && rawValue[1] >= '0' && rawValue[1] <= '9')
      rawValue.remove_prefix(1);
    auto [ptr, ec] = std::from_chars(rawValue.data(), rawValue.data() + rawValue.size(), value);
    // Parsing into 64 bits lets a number just past the range be read and then refused: 2147483648
    // is INT32_MAX + 1. The pointer check refuses trailing characters, as in "12x".
    if (rawValue.empty() || ec != std::errc() || ptr != rawValue.data() + rawValue.size() || value < INT32_MIN ||
        value > INT32_MAX) {
      return Error{fmt::format("line {}: value \"{}\" of \"{}\" is not a 32-bit whole number", lineNumber,
                               Printable(rawValue), Printable(key))};
    }
    values[key] = static_cast<int>(value);
  }
  return values;
}

}  // namespace platform
