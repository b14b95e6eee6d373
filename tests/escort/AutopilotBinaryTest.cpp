// The real game binary, headless with --fixed-step: a free drive in Jakarta handed to the
// autopilot at once (the engine still off) must start the engine, keep to its lanes and reach the
// road trigger toward "Environtment 2" by itself, paying at the toll plaza on the way (`pay`). A
// dump every 5 s of game time says where the car was on the way.
#include <cmath>
#include <cstdio>
#include <string>

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "EscortScripts.h"
#include "platform/FileSystem.h"
#include "platform/GameProcess.h"
#include "platform/TempFolder.h"

namespace {

using nlohmann::json;
using testing_support::ReadJson;
using testing_support::RunGame;
using testing_support::TempFolder;

constexpr float kTriggerX = 1450.f;   // Jakarta's eastern road trigger toward "Environtment 2", m
constexpr int kChecks = 30;           // dumps on the way, 5 s of game time apart
constexpr double kTimeLimit = 300.0;  // s of game time from switching the autopilot on

TEST(AutopilotBinary, AFreeDriveInJakartaReachesTheRoadTriggerToTheTollRoadOnItsOwn) {
  TempFolder dir;
  std::string script = testing_support::FreeDriveFromMenu() +
                       "autopilot on pay\n"
                       "dump start.json\n";
  for (int i = 0; i < kChecks; ++i) script += fmt::format("wait 5\ndump way{}.json\n", i);
  script += fmt::format("until /scenes/1 == \"Environtment 2\" {}\ndump swap.json\n", kTimeLimit - 5.0 * kChecks);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "drive.txt", script).IsOk());
  auto game = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "drive.txt"});
  ASSERT_EQ(game.exitCode, 0) << game.err;

  const json start = ReadJson(dir / "start.json");
  EXPECT_EQ(start["player"]["engineOn"], false) << "the autopilot is to start the engine itself";
  EXPECT_EQ(start["autopilot"]["on"], true);
  double lastRemaining = 1e9;
  double reached = -1.0;
  for (int i = 0; i < kChecks; ++i) {
    SCOPED_TRACE(fmt::format("way{}.json", i));
    const json way = ReadJson(dir / fmt::format("way{}.json", i));
    if (way["scenes"][1] != "Environtment 1") {
      if (reached < 0.0) reached = way["time"].get<double>();
      continue;
    }
    const json& player = way["player"];
    const json& pilot = way["autopilot"];
    EXPECT_EQ(player["engineOn"], true);
    EXPECT_EQ(pilot["goal"]["kind"], "trigger");
    EXPECT_EQ(pilot["goal"]["environment"], 2);
    // On its lane: near the path's centre line and on the ground, not up a kerb or a wall.
    EXPECT_LT(pilot["offPathMetres"].get<double>(), 3.0);
    EXPECT_LT(std::abs(player["position"][1].get<double>()), 1.0);
    // Always getting closer along the lanes.
    const double remaining = pilot["pathLengthMetres"].get<double>();
    EXPECT_LT(remaining, lastRemaining);
    lastRemaining = remaining;
  }
  const json swap = ReadJson(dir / "swap.json");
  EXPECT_EQ(swap["scenes"], json::array({"Escort Mode", "Environtment 2"}));
  if (reached < 0.0) reached = swap["time"].get<double>();
  const double took = reached - start["time"].get<double>();
  EXPECT_LE(took, kTimeLimit);
  // Through the eastern trigger, on the eastbound carriageway of the toll road.
  EXPECT_NEAR(swap["player"]["position"][0].get<double>(), kTriggerX, 40.0);
  std::printf("the autopilot reached the road trigger %.1f s (game time) after it was switched on\n", took);
}

// With the escort's stored choices (Escort Mode, the first escort type's route 0 and track 0) the
// goal is the marker chain: the start marker the car stands on is passed over and the first
// checkpoint, (475, -198.2), is driven to. The menu's way into an escort drive is set up apart
// from this test, so the mode is switched once the free drive's Jakarta has loaded.
TEST(AutopilotBinary, WithTheEscortsChoicesItDrivesToTheFirstCheckpointMarker) {
  TempFolder dir;
  const std::string script = testing_support::FreeDriveFromMenu() +
                             "pref GameMode 1\n"
                             "autopilot on\n"
                             "frames 2\n"
                             "dump start.json\n"
                             "until /autopilot/goal/marker == 2 150\n"
                             "dump checkpoint.json\n";
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "drive.txt", script).IsOk());
  auto game = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "drive.txt"});
  ASSERT_EQ(game.exitCode, 0) << game.err;

  const json start = ReadJson(dir / "start.json");
  EXPECT_EQ(start["autopilot"]["goal"], json({{"kind", "marker"}, {"marker", 1}}));
  const json checkpoint = ReadJson(dir / "checkpoint.json");
  const json& at = checkpoint["player"]["position"];
  EXPECT_LT(std::hypot(at[0].get<double>() - 475.0, at[2].get<double>() + 198.2), 25.0);
  EXPECT_EQ(checkpoint["player"]["engineOn"], true);
  std::printf("the autopilot reached the first checkpoint %.1f s (game time) after it was switched on\n",
              checkpoint["time"].get<double>() - start["time"].get<double>());
}

}  // namespace
