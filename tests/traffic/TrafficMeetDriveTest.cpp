// The real game binary, headless: a free drive up Jakarta's first avenue with the engine started
// and the gas held, dumping the state every second. The traffic is placed where the drive meets
// it, so cars come into the main camera's view in the first 20 s, and more of them with more
// traffic.
#include <algorithm>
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

constexpr int kSeconds = 20;

struct Drive {
  int mostVisible = -1;  // traffic cars in view at once, the most of any second
  json last;             // the dump of the last second
};

Drive DriveWithTraffic(int traffic) {
  TempFolder dir;
  std::string script =
      "until /activeScene == \"Main Menu\" 20\n"
      "pref Traffic " +
      std::to_string(traffic) +
      "\n"
      "tap \"Play\"\n"
      "tap \"Free Mode\"\n"
      "tap \"Free Drive\"\n"
      "frames 1\n"
      "until /activeScene == \"Escort Mode\" 20\n"
      "until /loading/visible == false 1500\n"
      "press Starter\n"
      "axis Gas 1\n";
  for (int second = 0; second <= kSeconds; ++second) {
    script += "dump s" + std::to_string(second) + ".json\n";
    if (second < kSeconds) script += "wait 1\n";
  }
  Drive drive;
  if (!platform::WriteFileAtomic(dir / "meet.txt", script).IsOk()) {
    ADD_FAILURE() << "cannot write the script";
    return drive;
  }
  GameRun run = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "meet.txt"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  if (run.exitCode != 0) return drive;
  for (int second = 0; second <= kSeconds; ++second) {
    drive.last = ReadJson(dir / ("s" + std::to_string(second) + ".json"));
    drive.mostVisible = std::max(drive.mostVisible, drive.last["traffic"]["visible"].get<int>());
  }
  return drive;
}

TEST(TrafficMeetDrive, AFreeDriveMeetsTrafficInItsFirstTwentySeconds) {
  const Drive light = DriveWithTraffic(1);
  const Drive heavy = DriveWithTraffic(3);
  ASSERT_FALSE(light.last.is_null());
  ASSERT_FALSE(heavy.last.is_null());
  EXPECT_EQ(light.last["scenes"], json::array({"Escort Mode", "Environtment 1"}));
  EXPECT_EQ(light.last["traffic"]["count"], 15);
  EXPECT_EQ(heavy.last["traffic"]["count"], 50);
  EXPECT_GT(light.last["drive"]["position"][2].get<float>() - (-505.f), 200.f) << "the car drove up the avenue";
  EXPECT_GE(light.mostVisible, 3);
  EXPECT_GT(heavy.mostVisible, light.mostVisible);
}

}  // namespace
