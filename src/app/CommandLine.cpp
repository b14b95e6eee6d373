/*
 * Turns the arguments into checked options, or into an exit code with a message. CLI11 sorts out
 * the flags first; the size and the frame count arrive as plain text and are parsed afterwards, so
 * that bad values get an error line worded here. Each failure returns at once, so options are
 * handed out only when everything has passed.
 */
#include "app/CommandLine.h"

#include <charconv>

#include <fmt/core.h>
#include <CLI/CLI.hpp>

namespace app {
namespace {

constexpr int kMaxSide = 16384;  // pixels

// The whole text must be a number: "720p" stops early and fails, as do signs, spaces and overflow.
// On failure, out may still have been changed, for example to 20000.
bool ParseSide(std::string_view text, int& out) {
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size() && out >= 1 && out <= kMaxSide;
}

}  // namespace

// Splits at the first x, so "1280x720x2" fails on its second half, "720x2".
std::optional<std::pair<int, int>> ParseSize(const std::string& text) {
  auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  int width = 0;
  int height = 0;
  if (!ParseSide(std::string_view(text).substr(0, x), width)) return std::nullopt;
  if (!ParseSide(std::string_view(text).substr(x + 1), height)) return std::nullopt;
  return std::pair{width, height};
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  Options options;
  std::string size;
  std::string logLevel = "info";
  std::string frames;

  CLI::App cli{"Patroli: a police patrol driving game.", "patroli"};
  cli.add_flag("--headless", options.headless, "Run without a window: null renderer and null audio");
  cli.add_option("--data-dir", options.dataDir,
                 "Folder for preferences, profile and log (default: $XDG_DATA_HOME/patroli)")
      ->type_name("DIR");
  cli.add_flag("--fixed-step", options.fixedStep, "Advance exactly 1/60 s per frame (deterministic runs)");
  cli.add_option("--frames", frames, "Quit after N frames (N >= 1)")->type_name("N");
  cli.add_option("--script", options.scriptFile, "Play an automation script")
      ->check(CLI::Validator(CLI::ExistingFile).description(""))
      ->type_name("FILE");
  cli.add_option("--dump-state", options.dumpStateFile, "Write the state dump (JSON) to FILE at exit")
      ->type_name("FILE");
  cli.add_option("--size", size, "Window size WIDTHxHEIGHT (default 1280x720)")->type_name("WxH");
  cli.add_option("--log-level", logLevel, "debug, info, warn or error")
      ->check(CLI::IsMember({"debug", "info", "warn", "error"}))
      ->type_name("LEVEL");
  cli.add_flag("--fps", options.showFps,
               "Log the frame rate, triangles and draw calls once a second; show the readout");
  cli.add_flag("--gallery", options.gallery,
               "Start on the feature gallery (every renderer effect and GUI widget in one scene)");
  cli.add_flag("--track", options.track, "Start on the vehicle test track (flat ground, ramp, slalom, skid pad)");

  CLI::App* save = cli.add_subcommand("save", "Read or write profile files: save dump|new|write FILE");
  // Everything after the subcommand is left unparsed for the save command to read.
  save->prefix_command();

  std::vector<std::string> args;
  // The program name is skipped: "--size 800x600" becomes "800x600", "--size".
  for (int i = argc - 1; i > 0; --i) args.emplace_back(argv[i]);  // CLI11 takes them reversed
  // CallForHelp is itself a ParseError, so it has to be caught first, or asking for help would
  // exit with code 2.
  try {
    cli.parse(args);
  } catch (const CLI::CallForHelp&) {
    return {std::nullopt, 0, cli.help()};
  } catch (const CLI::ParseError& error) {
    return {std::nullopt, 2, fmt::format("patroli: {} (see patroli --help)", error.what())};
  }

  // Empty text means that the option was not given, and the default size stays.
  if (!size.empty()) {
    auto parsed = ParseSize(size);
    if (!parsed) {
      return {std::nullopt, 2,
              fmt::format("patroli: --size: expected WIDTHxHEIGHT such as 1280x720 (1..{} each), got '{}'", kMaxSide,
                          size)};
    }
    options.width = parsed->first;
    options.height = parsed->second;
  }
  if (!frames.empty()) {
    std::int64_t n = 0;
    auto [ptr, ec] = std::from_chars(frames.data(), frames.data() + frames.size(), n);
    // Refuses "10.5", where parsing stops at the point, and numbers too large for 64 bits.
    if (ec != std::errc() || ptr != frames.data() + frames.size() || n < 1) {
      return {std::nullopt, 2,
              fmt::format("patroli: --frames: expected a whole number of at least 1, got '{}'", frames)};
    }
    options.frames = n;
  }
  // Other words were already refused by the IsMember check, so the fallback only covers a mismatch
  // between that list and ParseLogLevel.
  options.logLevel = platform::ParseLogLevel(logLevel).value_or(platform::LogLevel::Info);
  if (save->parsed()) {
    options.isSaveCommand = true;
    options.saveArgs = save->remaining();
  }
  return {std::move(options), 0, {}};
}

}  // namespace app
