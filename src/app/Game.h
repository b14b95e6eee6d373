#pragma once
// The whole run of the game after the command line: platform start-up, engine, scenes, the
// main loop, the automation script and the exit dump.
#include "app/CommandLine.h"

namespace app {

// Exit codes of the process.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // a script failed, or a runtime error
inline constexpr int kExitUsage = 2;

// Runs the game with parsed options and returns the process exit code.
int RunGame(const Options& options);

// `patroli save ...`: the profile file command.
int RunSaveCommand(const std::vector<std::string>& args);

// main(): parses the command line and runs.
int Main(int argc, const char* const* argv);

}  // namespace app
