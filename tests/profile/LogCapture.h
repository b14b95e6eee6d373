#pragma once
// Collects the platform log's lines for the lifetime of a test, and keeps them off stderr.
#include <mutex>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace profile_test {

class LogCapture {
 public:
  LogCapture() {
    platform::Log::Instance().SetStderrEnabled(false);
    m_id = platform::Log::Instance().AddSink([this](platform::LogLevel, std::string_view line) {
      std::lock_guard lock(m_mutex);
      m_lines.emplace_back(line);
    });
  }
  ~LogCapture() {
    platform::Log::Instance().RemoveSink(m_id);
    platform::Log::Instance().SetStderrEnabled(true);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> Lines() const {
    std::lock_guard lock(m_mutex);
    return m_lines;
  }
  // Lines that contain `text`.
  std::vector<std::string> Matching(std::string_view text) const {
    std::vector<std::string> out;
    for (const auto& l : Lines())
      if (l.find(text) != std::string::npos) out.push_back(l);
    return out;
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_lines;
  int m_id = 0;
};

}  // namespace profile_test
