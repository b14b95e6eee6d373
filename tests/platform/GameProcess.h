#pragma once
// Runs the real patroli binary (PATROLI_BINARY, set by the test's CMake) in a folder, with stdin
// from /dev/null and stdout/stderr captured to files there, and reads what it wrote. Shared by the
// integration tests that drive the game through its command line and scripts.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/FileSystem.h"
#include "platform/TempFolder.h"

extern char** environ;

namespace testing_support {

struct GameRun {
  int exitCode = -1;  // 128 + signal when the process was killed
  std::string out;
  std::string err;
};

// argv[0] is the program to run, found on PATH when it has no slash (e.g. xvfb-run).
inline GameRun RunProgram(const TempFolder& folder, std::vector<std::string> argv) {
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const std::string outPath = folder / ".stdout";
  const std::string errPath = folder / ".stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.Path().c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  GameRun run;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(rc);
    return run;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = platform::ReadFile(outPath).Value();
  run.err = platform::ReadFile(errPath).Value();
  platform::RemoveFile(outPath).IsOk();
  platform::RemoveFile(errPath).IsOk();
  return run;
}

inline GameRun RunGame(const TempFolder& folder, std::vector<std::string> args) {
  args.insert(args.begin(), PATROLI_BINARY);
  return RunProgram(folder, std::move(args));
}

inline nlohmann::json ReadJson(const std::string& path) {
  auto text = platform::ReadFile(path);
  EXPECT_TRUE(text.IsOk()) << path << ": " << text.Message();
  return text ? nlohmann::json::parse(text.Value(), nullptr, false) : nlohmann::json();
}

}  // namespace testing_support
