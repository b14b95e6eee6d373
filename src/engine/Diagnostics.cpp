#include "engine/Diagnostics.h"

#include <cstdio>
#include <string>

namespace engine {
namespace {
DiagnosticSink& Sink() {
  // Never destroyed: objects torn down during static destruction may still report.
  static DiagnosticSink* sink = new DiagnosticSink;
  return *sink;
}
}  // namespace

void SetDiagnosticSink(DiagnosticSink sink) { Sink() = std::move(sink); }

void ReportLine(std::string_view line) {
  if (Sink()) {
    Sink()(line);
    return;
  }
  std::string text = fmt::format("engine: {}\n", line);
  std::fputs(text.c_str(), stderr);
}

}  // namespace engine
