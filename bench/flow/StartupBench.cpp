// Process start to the main menu shown and interactive: the game is started with a script that
// waits for "Main Menu" with its loading screen gone and then writes a state dump; the time is
// taken when that dump appears. Headless, and on screen under a private Xvfb server (started
// here when Xvfb is installed). Build type matters: measure a Release build.
// The quit cases time the other end: the script ends right after that dump, which quits the
// game while the menu's sounds may still be being made (on screen only: a headless run makes
// none), and the time runs from the dump to the process's exit.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* kScript =
    "until /activeScene == \"Main Menu\" 30\n"
    "until /loading/visible == false 30\n"
    "dump menu.json\n";

pid_t Spawn(std::vector<std::string> args, const std::vector<std::string>& extraEnv, const std::string& dir) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore(extraEnv);
  for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A private X server for the on-screen runs, stopped at exit.
struct Xvfb {
  pid_t pid = -1;
  std::string display;
  Xvfb() {
    for (int n = 140; n < 160 && pid < 0; ++n) {
      const std::string number = std::to_string(n);
      const fs::path socket = fs::path("/tmp/.X11-unix") / ("X" + number);
      const fs::path lock = fs::path("/tmp") / (".X" + number + "-lock");
      if (fs::exists(socket) || fs::exists(lock)) continue;
      std::string name(":");
      name += number;
      pid_t p = Spawn({"Xvfb", name, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"}, {}, "");
      if (p < 0) return;
      for (int i = 0; i < 200 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (!fs::exists(socket)) {
        kill(p, SIGTERM);
        Wait(p);
        continue;
      }
      pid = p;
      display = name;
    }
  }
  ~Xvfb() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      Wait(pid);
    }
  }
};

Xvfb& Server() {
  static Xvfb server;
  return server;
}

enum class Measure { StartToMenu, MenuToExit };

void RunToMenu(benchmark::State& state, bool onScreen, Measure measure) {
  if (onScreen && Server().pid < 0) {
    state.SkipWithError("Xvfb is not available");
    return;
  }
  fs::path dir = fs::temp_directory_path() / ("patroli-startup-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "menu.txt") << kScript;
  std::vector<std::string> env;
  if (onScreen) {
    env.push_back("DISPLAY=" + Server().display);
    env.push_back("MESA_SHADER_CACHE_DIR=" + (dir / "mesa-cache").string());  // warm after the first run
  }
  for (auto _ : state) {
    fs::remove_all(dir / "data");
    fs::remove(dir / "menu.json");
    std::vector<std::string> args{PATROLI_BINARY, "--data-dir", (dir / "data").string(), "--script", "menu.txt"};
    if (!onScreen) args.insert(args.begin() + 1, "--headless");
    auto start = Clock::now();
    pid_t pid = Spawn(args, env, dir.string());
    if (pid < 0) {
      state.SkipWithError("cannot start the game");
      break;
    }
    while (!fs::exists(dir / "menu.json")) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    auto shown = Clock::now();
    if (pid < 0 && !fs::exists(dir / "menu.json")) {
      state.SkipWithError("the game ended before the menu");
      break;
    }
    if (pid > 0) Wait(pid);
    auto exited = Clock::now();
    state.SetIterationTime(
        std::chrono::duration<double>(measure == Measure::StartToMenu ? shown - start : exited - shown).count());
  }
  fs::remove_all(dir);
}

void BM_StartToMenuHeadless(benchmark::State& state) { RunToMenu(state, false, Measure::StartToMenu); }
void BM_StartToMenuOnScreen(benchmark::State& state) { RunToMenu(state, true, Measure::StartToMenu); }
void BM_QuitAtMenuHeadless(benchmark::State& state) { RunToMenu(state, false, Measure::MenuToExit); }
void BM_QuitAtMenuOnScreen(benchmark::State& state) { RunToMenu(state, true, Measure::MenuToExit); }

BENCHMARK(BM_StartToMenuHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartToMenuOnScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_QuitAtMenuHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_QuitAtMenuOnScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
