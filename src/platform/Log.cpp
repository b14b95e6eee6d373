/*
 * Filters each message by level, then writes it under one mutex to stderr, the log file and the
 * registered sinks, in that order. The level is atomic, so a message below it is dropped without
 * taking the lock. The mutex guards the file handle, the stderr switch and the sink list, so a
 * file can be opened or closed while other threads log.
 */
#include "platform/Log.h"

#include <chrono>
#include <ctime>

namespace platform {

std::optional<LogLevel> ParseLogLevel(std::string_view text) {
  if (text == "debug") return LogLevel::Debug;
  if (text == "info") return LogLevel::Info;
  if (text == "warn" || text == "warning") return LogLevel::Warn;
  if (text == "error") return LogLevel::Error;
  return std::nullopt;
}

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warn: return "warn";
    case LogLevel::Error: return "error";
  }
  return "?";
}

Log& Log::Instance() {
  static Log log;
  return log;
}

void Log::SetLevel(LogLevel level) { m_level = level; }
LogLevel Log::Level() const { return m_level; }

// A failed open leaves m_file null, and Write then skips the file and still serves the other
// outputs.
Status Log::OpenFile(const std::string& path) {
  std::lock_guard lock(m_mutex);
  if (m_file) {
    std::fclose(m_file);
    m_file = nullptr;
  }
  std::string previous = path + ".1";
  std::rename(path.c_str(), previous.c_str());  // nothing to keep on the first run
  m_file = std::fopen(path.c_str(), "w");
  if (!m_file) return Error{fmt::format("cannot open log file {}", path), errno};
  return Status::Ok();
}

void Log::CloseFile() {
  std::lock_guard lock(m_mutex);
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
}

void Log::SetStderrEnabled(bool enabled) {
  std::lock_guard lock(m_mutex);
  m_stderr = enabled;
}

int Log::AddSink(Sink sink) {
  std::lock_guard lock(m_mutex);
  int id = m_nextSinkId++;
  m_sinks.emplace_back(id, std::move(sink));
  return id;
}

void Log::RemoveSink(int id) {
  std::lock_guard lock(m_mutex);
  for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
    if (it->first == id) {
      m_sinks.erase(it);
      return;
    }
  }
}

void Log::Write(LogLevel level, std::string_view message) {
  if (!IsEnabled(level)) return;
  std::lock_guard lock(m_mutex);
  std::string_view name = LogLevelName(level);
  if (m_stderr) {
    fmt::print(stderr, "{}: {}\n", name, message);
    std::fflush(stderr);
  }
  if (m_file) {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The part below a second, from the same clock reading as the stamp: 12345 ms since the epoch
    // gives 345.
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    fmt::print(m_file, "{}.{:03} {}: {}\n", stamp, millis, name, message);
    std::fflush(m_file);
  }
  // Sinks run with m_mutex held, so a sink must not write a log line or add or remove sinks: that
  // would lock the mutex twice on one thread.
  for (auto& [id, sink] : m_sinks) sink(level, message);
}

}  // namespace platform
