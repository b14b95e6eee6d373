#pragma once
// The game's command line. This is also the automation contract every test drives the game
// through, so flags and their meaning stay stable (the README documents them).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace app {

struct Options {
  bool headless = false;               // null renderer and audio, no window
  bool fixedStep = false;              // every frame advances exactly 1/60 s of unscaled time
  std::optional<std::int64_t> frames;  // stop after this many frames
  std::string dataDir;                 // empty: the XDG data folder
  std::string scriptFile;
  std::string dumpStateFile;  // state dump written at exit
  int width = 1280;           // window pixels
  int height = 720;
  platform::LogLevel logLevel = platform::LogLevel::Info;
  bool showFps = false;
  bool gallery = false;
  bool track = false;

  bool isSaveCommand = false;         // `patroli save ...`
  std::vector<std::string> saveArgs;  // what follows `save`
};

// Either options to run with, or an exit code with the text to print (help on stdout with
// code 0; one error line on stderr with code 2).
struct CommandLine {
  std::optional<Options> options;
  int exitCode = 0;
  std::string message;
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// "1280x720" into width and height; nothing unless both are whole numbers in 1..16384.
std::optional<std::pair<int, int>> ParseSize(const std::string& text);

}  // namespace app
