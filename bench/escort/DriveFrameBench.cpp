// Game logic per frame (everything but drawing) on the real binary, headless with --fixed-step:
// a drive in Jakarta with the heaviest traffic setting (Traffic 3) under the autopilot, once as
// an Escort Drive with the President's convoy at level 7 (nine vehicles) and once as a Free
// Drive with no convoy. After loading, the autopilot gets a few seconds to pull away; then the
// script dumps its state twice, kStretchSeconds of game time apart, and the wall time between
// the two dumps appearing, divided by the frames between them, is the time per frame. A headless
// run plans every frame as on screen but has no GL device and draws nothing, so this is the
// physics, AI, traffic, scripts and the frame's culling and lists together, without the drawing.
// Build type matters: measure a Release build.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSettleSeconds = 5;    // s of game time for the autopilot to pull away first
constexpr int kStretchSeconds = 20;  // s of game time measured (1200 frames at the fixed step)

std::string Script(bool convoy) {
  std::string script =
      "until /activeScene == \"Main Menu\" 60\n"
      "pref Traffic 3\n";
  if (convoy) {
    script +=
        "pref EscortCarType 0\n"
        "pref EscortCarLevel0 7\n"
        "tap \"Play\"\n"
        "tap \"Escort Mode\"\n"
        "tap \"Escort Drive\"\n";
  } else {
    script += "tap \"Play\"\ntap \"Free Mode\"\ntap \"Free Drive\"\n";
  }
  script +=
      "frames 1\n"
      "until /activeScene == \"Escort Mode\" 60\n"
      "until /loading/visible == false 300\n";
  if (convoy) script += "until /convoy/placed == true 10\n";
  script += "autopilot on\n";
  script += "wait " + std::to_string(kSettleSeconds) + "\n";
  script += "dump a.json\n";
  script += "wait " + std::to_string(kStretchSeconds) + "\n";
  script += "dump b.json\n";
  return script;
}

pid_t Spawn(std::vector<std::string> args, const std::string& dir) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Polls for the file while the game runs; the time it appeared, or nothing if the game ended first.
bool WaitForFile(pid_t& pid, const fs::path& file, Clock::time_point& seen) {
  while (!fs::exists(file)) {
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) pid = -1;
    if (pid < 0 && !fs::exists(file)) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  seen = Clock::now();
  return true;
}

nlohmann::json ReadJson(const fs::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in, nullptr, false);
}

void RunDrive(benchmark::State& state, bool convoy) {
  fs::path dir = fs::temp_directory_path() / ("patroli-drive-frame-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "drive.txt") << Script(convoy);
  double frames = 0.0;
  double convoyCount = 0.0;
  double trafficCount = 0.0;
  for (auto _ : state) {
    fs::remove_all(dir / "data");
    fs::remove(dir / "a.json");
    fs::remove(dir / "b.json");
    pid_t pid = Spawn(
        {PATROLI_BINARY, "--headless", "--fixed-step", "--data-dir", (dir / "data").string(), "--script", "drive.txt"},
        dir.string());
    if (pid < 0) {
      state.SkipWithError("cannot start the game");
      break;
    }
    Clock::time_point first, second;
    const bool ran = WaitForFile(pid, dir / "a.json", first) && WaitForFile(pid, dir / "b.json", second);
    if (pid > 0) Wait(pid);
    if (!ran) {
      state.SkipWithError("the game ended before both dumps");
      break;
    }
    // The dump is written atomically, so the file is whole once it is there.
    const nlohmann::json a = ReadJson(dir / "a.json");
    const nlohmann::json b = ReadJson(dir / "b.json");
    if (a.is_discarded() || b.is_discarded()) {
      state.SkipWithError("unreadable dump");
      break;
    }
    frames = b["frame"].get<double>() - a["frame"].get<double>();
    if (frames <= 0.0) {
      state.SkipWithError("no frames between the dumps");
      break;
    }
    if (b.contains("convoy") && b["convoy"].contains("count")) convoyCount = b["convoy"]["count"].get<double>();
    if (b.contains("traffic") && b["traffic"].contains("count")) trafficCount = b["traffic"]["count"].get<double>();
    state.SetIterationTime(std::chrono::duration<double>(second - first).count() / frames);
  }
  state.counters["frames"] = frames;
  state.counters["convoy"] = convoyCount;
  state.counters["traffic"] = trafficCount;
  fs::remove_all(dir);
}

void BM_DriveFrameTraffic3Convoy7(benchmark::State& state) { RunDrive(state, true); }
void BM_DriveFrameTraffic3NoConvoy(benchmark::State& state) { RunDrive(state, false); }

// One iteration is a whole game run (loading included), timed per frame of its measured stretch.
BENCHMARK(BM_DriveFrameTraffic3Convoy7)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DriveFrameTraffic3NoConvoy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
