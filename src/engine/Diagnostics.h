#pragma once
// Where the engine reports problems it recovers from (an unknown scene or template name, a routine
// that threw). The app points the sink at the platform log; by default lines go to stderr.
#include <functional>
#include <string_view>

#include <fmt/core.h>

namespace engine {

using DiagnosticSink = std::function<void(std::string_view line)>;

// Replaces the sink; an empty function restores the stderr default.
void SetDiagnosticSink(DiagnosticSink sink);
void ReportLine(std::string_view line);

template <class... Args>
void Warn(fmt::format_string<Args...> format, Args&&... args) {
  ReportLine(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace engine
