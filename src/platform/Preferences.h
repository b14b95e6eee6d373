#pragma once
// The integer preference store: settings and menu choices, one whole number per key. Kept in
// one readable file (prefs.ini in the data folder, one "key=value" per line), loaded at start
// and written atomically when something changed. The app flushes it at most once a frame and
// on quit, so a burst of changes costs one write.
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"
#include "platform/Result.h"

namespace platform {

class Preferences {
 public:
  static constexpr std::string_view kFileName = "prefs.ini";
  // A real file is a few hundred bytes; a larger one is refused unread, as a damaged one is.
  static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

  // What Load found, for the log and for tests.
  struct LoadReport {
    enum class Outcome { Loaded, Missing, KeptAside };
    Outcome outcome = Outcome::Missing;
    std::string keptAs;   // where a damaged or unreadable file was moved
    std::string message;  // why it was moved aside
  };

  Preferences() = default;
  explicit Preferences(std::string path, FileOps ops = DefaultFileOps());

  // The store the game uses; the app opens it in the data folder at start.
  static Preferences& Instance();

  // Points the store at a file and reads it. A damaged or unreadable file is moved aside
  // under a new name (path + ".damaged-<date>-<time>"), logged, and the store starts empty.
  LoadReport Open(std::string path, FileOps ops = DefaultFileOps());
  LoadReport Load();

  int GetInt(std::string_view key, int defaultValue = 0) const;
  void SetInt(std::string_view key, int value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Keys in file order (sorted), and every key with its value.
  std::vector<std::string> Keys() const;
  const std::map<std::string, int, std::less<>>& Entries() const { return m_values; }

  // Writes the file now. On failure the store stays dirty, so a later flush tries again.
  Status Save();
  // Writes the file when something changed since the last successful write.
  Status FlushIfDirty();
  bool IsDirty() const { return m_dirty; }
  const std::string& Path() const { return m_path; }

  // The file text for a set of values, and its reader; a symmetric pair.
  static std::string Serialize(const std::map<std::string, int, std::less<>>& values);
  // On failure the message names the line and what is wrong with it.
  static Result<std::map<std::string, int, std::less<>>> Parse(std::string_view text);

 private:
  std::string m_path;
  FileOps m_ops = DefaultFileOps();
  std::map<std::string, int, std::less<>> m_values;
  bool m_dirty = false;
};

}  // namespace platform
