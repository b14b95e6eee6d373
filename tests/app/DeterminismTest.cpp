// The real game binary, headless with --fixed-step, plays one script twice at the same time and
// must write the same state dumps byte for byte: a free drive with the densest traffic, the map
// load of Jakarta, a stretch of driving there, the swap to the toll road's environment (the car
// is put into Jakarta's road trigger on the eastbound carriageway) and more driving along it, a
// minute of game time in all. Anything that depends on how fast the machine or a worker thread
// is (how many frames a map load takes, the order clips arrive in, wall-clock fields) shows up
// as a difference here.
#include <future>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/FileSystem.h"
#include "platform/GameProcess.h"
#include "platform/TempFolder.h"

namespace {

using nlohmann::json;
using testing_support::GameRun;
using testing_support::ReadJson;
using testing_support::RunGame;
using testing_support::TempFolder;

constexpr float kTriggerX = 1450.f;  // Jakarta's road trigger toward "Environtment 2", m

const char* kScript =
    "until /activeScene == \"Main Menu\" 60\n"
    "pref Traffic 3\n"
    "tap \"Play\"\n"
    "tap \"Free Mode\"\n"
    "tap \"Free Drive\"\n"
    "frames 1\n"
    "until /activeScene == \"Escort Mode\" 60\n"
    "until /loading/visible == false 300\n"
    "until /scenes/1 == \"Environtment 1\" 1\n"
    "press Starter\n"
    "frames 30\n"
    "axis Gas 1\n"
    "wait 20\n"
    "dump jakarta.json\n"
    "teleport 1450 1 -553.3 92.8\n"
    "until /scenes/1 == \"Environtment 2\" 60\n"
    "until /loading/visible == false 300\n"
    "axis Gas 1\n"
    "wait 40\n"
    "dump highway.json\n";

struct ScriptRun {
  TempFolder dir;
  GameRun game;
};

void Play(ScriptRun& run) {
  ASSERT_TRUE(platform::WriteFileAtomic(run.dir / "drive.txt", kScript).IsOk());
  run.game = RunGame(run.dir, {"--headless", "--fixed-step", "--data-dir", run.dir / "data", "--script", "drive.txt",
                               "--dump-state", "end.json"});
}

TEST(Determinism, AFixedStepDriveWithAMapLoadAndASwapDumpsTheSameStateEveryRun) {
  ScriptRun first, second;
  // At the same time, so the two compete for the processor and their worker threads run at
  // different speeds.
  auto other = std::async(std::launch::async, [&second] { Play(second); });
  Play(first);
  other.get();
  ASSERT_EQ(first.game.exitCode, 0) << first.game.err;
  ASSERT_EQ(second.game.exitCode, 0) << second.game.err;

  for (const char* file : {"jakarta.json", "highway.json", "end.json"}) {
    SCOPED_TRACE(file);
    auto a = platform::ReadFile(first.dir / file);
    auto b = platform::ReadFile(second.dir / file);
    ASSERT_TRUE(a.IsOk() && b.IsOk());
    EXPECT_FALSE(a.Value().empty());
    // Byte for byte; on a difference the dumps themselves say where.
    if (a.Value() != b.Value()) {
      json da = json::parse(a.Value()), db = json::parse(b.Value());
      ADD_FAILURE() << "the dumps differ: " << json::diff(da, db).dump();
    }
  }

  // What was compared is a real drive: the swap happened, the traffic is there, and the car
  // drove a long way along the toll road after a minute of game time.
  json jakarta = ReadJson(first.dir / "jakarta.json");
  EXPECT_EQ(jakarta["scenes"], json::array({"Escort Mode", "Environtment 1"}));
  EXPECT_GE(jakarta["traffic"]["count"].get<int>(), 40);
  json highway = ReadJson(first.dir / "highway.json");
  EXPECT_EQ(highway["scenes"], json::array({"Escort Mode", "Environtment 2"}));
  EXPECT_EQ(highway["prefs"]["Traffic"], 3);
  EXPECT_GE(highway["traffic"]["count"].get<int>(), 40);
  EXPECT_GE(highway["time"].get<double>(), 60.0);
  EXPECT_GT(highway["player"]["position"][0].get<double>(), kTriggerX + 500.0);
  EXPECT_GT(highway["player"]["speedKmh"].get<double>(), 50.0);
}

}  // namespace
