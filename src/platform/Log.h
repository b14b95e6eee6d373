#pragma once
// The game's log: levelled lines to stderr and to patroli.log in the data folder. Safe to call
// from any thread (the advertising network's callbacks log from their own thread).
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/core.h>

#include "platform/Result.h"

namespace platform {

enum class LogLevel { Debug, Info, Warn, Error };

// "debug", "info", "warn" (or "warning"), "error"; nothing for anything else.
std::optional<LogLevel> ParseLogLevel(std::string_view text);
std::string_view LogLevelName(LogLevel level);

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view message)>;

  static Log& Instance();

  void SetLevel(LogLevel level);
  LogLevel Level() const;
  bool IsEnabled(LogLevel level) const { return level >= m_level; }

  // Starts a fresh log file; the previous run's file is kept as `path` + ".1".
  Status OpenFile(const std::string& path);
  void CloseFile();
  void SetStderrEnabled(bool enabled);

  // Extra receivers of every line that passes the level (tests, an on-screen console).
  int AddSink(Sink sink);
  void RemoveSink(int id);

  void Write(LogLevel level, std::string_view message);

 private:
  Log() = default;

  mutable std::mutex m_mutex;
  std::atomic<LogLevel> m_level{LogLevel::Info};
  bool m_stderr = true;
  std::FILE* m_file = nullptr;
  std::vector<std::pair<int, Sink>> m_sinks;
  int m_nextSinkId = 1;
};

template <typename... Args>
void LogDebug(fmt::format_string<Args...> format, Args&&... args) {
  if (Log::Instance().IsEnabled(LogLevel::Debug))
    Log::Instance().Write(LogLevel::Debug, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void LogInfo(fmt::format_string<Args...> format, Args&&... args) {
  if (Log::Instance().IsEnabled(LogLevel::Info))
    Log::Instance().Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void LogWarn(fmt::format_string<Args...> format, Args&&... args) {
  if (Log::Instance().IsEnabled(LogLevel::Warn))
    Log::Instance().Write(LogLevel::Warn, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void LogError(fmt::format_string<Args...> format, Args&&... args) {
  Log::Instance().Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace platform
