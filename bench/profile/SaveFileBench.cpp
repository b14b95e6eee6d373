// Save-file figures: serialise and parse one profile, a full save including the atomic replace
// (through SaveLoadManager's routine), and, where Mono is installed, the .NET formatter on the
// same profile in the same run (rows "DotNet*", with our time over theirs as "ratio").
#include <benchmark/benchmark.h>

#include <fmt/core.h>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "engine/World.h"
#include "platform/App.h"
#include "platform/Log.h"
#include "profile/DataManager.h"
#include "profile/ProfileManagers.h"
#include "profile/SaveFile.h"
#include "profile/SaveGameFiles.h"
#include "profile/SaveLoadManager.h"
#include "profile/nrbf/Message.h"

namespace {

namespace fs = std::filesystem;
using profile::PlayerData;

// Serialised once on first use, then shared as the input of the parsing rows and of the .NET peer,
// so both sides read the same bytes.
const std::vector<std::uint8_t>& DefaultFile() {
  static const std::vector<std::uint8_t> bytes = profile::SerializePlayerData(PlayerData::New());
  return bytes;
}

void BM_Serialize(benchmark::State& state) {
  const PlayerData p = PlayerData::New();
  std::vector<std::uint8_t> out;
  // Since clear() keeps the capacity, growing the buffer is not part of what the loop measures.
  out.reserve(2048);
  for (auto _ : state) {
    out.clear();
    profile::SerializePlayerData(p, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * DefaultFile().size()));
}
BENCHMARK(BM_Serialize);

void BM_ParseMessage(benchmark::State& state) {
  for (auto _ : state) {
    auto parsed = nrbf::Parse(DefaultFile());
    benchmark::DoNotOptimize(parsed.message->root);
  }
}
BENCHMARK(BM_ParseMessage);

// Goes all the way to a PlayerData, where BM_ParseMessage stops at the message, so the difference
// between the two rows is roughly the cost of the mapping.
void BM_Deserialize(benchmark::State& state) {
  for (auto _ : state) {
    auto decoded = profile::DeserializePlayerData(DefaultFile());
    benchmark::DoNotOptimize(decoded.data->coin);
  }
}
BENCHMARK(BM_Deserialize);

// A folder on the build tree's disk (not a tmpfs), removed at the end.
struct DiskFolder {
  // The process id keeps parallel runs apart, but two instances alive in one process would share
  // the folder and the first to end would delete it under the other. Their lifetimes must not
  // overlap.
  std::string path;
  DiskFolder() {
    path = (fs::current_path() / fmt::format("profile-bench-{}", ::getpid())).string();
    fs::create_directories(path);
  }
  ~DiskFolder() {
    // With an error_code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

void BM_WriteProfileAtomic(benchmark::State& state) {
  DiskFolder dir;
  profile::SaveGameFiles files;
  files.dataFolder = dir.path;
  files.CheckedExistSavedFile();
  const PlayerData p = PlayerData::New();
  for (auto _ : state) {
    // Marks the row as failed, so that saves which broke off early are not reported as fast ones.
    if (!files.WriteProfile(p)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_WriteProfileAtomic)->Unit(benchmark::kMicrosecond);

// The routine's write step, as the game runs it; its one-second wait is not timed.
void BM_ISaveGame(benchmark::State& state) {
  DiskFolder dir;
  platform::App::SetDataFolder(dir.path);
  platform::Log::Instance().SetLevel(platform::LogLevel::Warn);
  engine::World world;
  auto managers = profile::CreateProfileManagers(world);
  world.Frame(0.02f);
  for (auto _ : state) {
    // No world frame runs inside the loop, so whatever is to be timed must happen within
    // StartRoutine itself. The waiting routine is then dropped with the clock paused, which keeps
    // routines from piling up.
    managers.saveLoad->StartRoutine(managers.saveLoad->ISaveGame(false));
    state.PauseTiming();
    managers.saveLoad->StopAllRoutines();
    state.ResumeTiming();
  }
  // Starting a routine gives no result to test, so the number of saves written is compared with
  // the number of passes instead.
  if (managers.saveLoad->SavesWritten() < static_cast<int>(state.iterations())) state.SkipWithError("save failed");
}
BENCHMARK(BM_ISaveGame)->Unit(benchmark::kMicrosecond);

// Mono's formatter on the same file, timed by the peer itself (microseconds per operation).
struct DotNetFigures {
  // Zero stands for "not reported"; RunDotNet rejects figures that are still zero.
  double serialize = 0, deserialize = 0;
};

std::optional<DotNetFigures> RunDotNet() {
  if (std::system("command -v mcs >/dev/null 2>&1 && command -v mono >/dev/null 2>&1") != 0) return std::nullopt;
  DiskFolder dir;
  const std::string exe = dir.path + "/Assembly-CSharp.exe";
  const std::string file = dir.path + "/default.zdx";
  // The unnamed stream is closed at the end of this statement, so the file is complete before the
  // peer opens it.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(DefaultFile().data()), static_cast<std::streamsize>(DefaultFile().size()));
  if (std::system(fmt::format("mcs -nologo -out:'{}' '{}' >/dev/null 2>&1", exe, PATROLI_PEER_SOURCE).c_str()) != 0)
    return std::nullopt;
  // The last argument equals kRuns in OursMicroseconds; change them together.
  std::FILE* pipe = ::popen(fmt::format("mono '{}' bench '{}' 20000", exe, file).c_str(), "r");
  if (!pipe) return std::nullopt;
  DotNetFigures f;
  std::array<char, 256> line{};
  while (std::fgets(line.data(), line.size(), pipe)) {
    // Each pattern matches only a line that begins with its own word. "deserialize_us 12.5" fails
    // the first pattern at its first letter and leaves f.serialize alone, so the lines may come in
    // either order.
    std::sscanf(line.data(), "serialize_us %lf", &f.serialize);
    std::sscanf(line.data(), "deserialize_us %lf", &f.deserialize);
  }
  // pclose comes first in the test, so the child is waited for whatever the figures are.
  if (::pclose(pipe) != 0 || f.serialize <= 0 || f.deserialize <= 0) return std::nullopt;
  return f;
}

// Keeps a failed attempt as well as a good one, so the peer is compiled and run at most once for
// both rows. The first call sits in their opening check, outside the timed loop.
const std::optional<DotNetFigures>& DotNet() {
  static const std::optional<DotNetFigures> figures = RunDotNet();
  return figures;
}

// Mean wall time over 20,000 calls: a total of 40 ms gives 40,000 / 20,000 = 2 microseconds. The
// result has the same unit as DotNetFigures, so the two can be divided.
template <class F>
double OursMicroseconds(F&& op) {
  constexpr int kRuns = 20000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRuns; ++i) op();
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kRuns;
}

void BM_DotNetSerialize(benchmark::State& state) {
  if (!DotNet()) return state.SkipWithError("Mono is not installed");
  std::vector<std::uint8_t> out;
  const PlayerData p = PlayerData::New();
  const double ours = OursMicroseconds([&] {
    out.clear();
    profile::SerializePlayerData(p, out);
    benchmark::DoNotOptimize(out.data());
  });
  // Nothing is measured here: the peer's figure is handed over as the time of the pass, converted
  // from microseconds to the seconds the library expects.
  for (auto _ : state) state.SetIterationTime(DotNet()->serialize / 1e6);
  // Below 1 means our code is faster: 2 microseconds against 10 gives 0.2.
  state.counters["ratio"] = ours / DotNet()->serialize;
}
// SetIterationTime counts only with UseManualTime, and one pass is enough because the value is
// fixed.
BENCHMARK(BM_DotNetSerialize)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_DotNetDeserialize(benchmark::State& state) {
  if (!DotNet()) return state.SkipWithError("Mono is not installed");
  const double ours = OursMicroseconds([] {
    auto decoded = profile::DeserializePlayerData(DefaultFile());
    benchmark::DoNotOptimize(decoded.data->coin);
  });
  for (auto _ : state) state.SetIterationTime(DotNet()->deserialize / 1e6);
  state.counters["ratio"] = ours / DotNet()->deserialize;
}
BENCHMARK(BM_DotNetDeserialize)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace
