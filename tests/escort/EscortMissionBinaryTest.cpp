// The real game binary, headless with --fixed-step: an "Escort Drive" of the President with two
// escort cars on JKT - BDG over the HIGHWAY, handed to the autopilot (which taps the pay button of
// a gas panel that opens). The police car starts on the start marker; the mission runs through
// the checkpoints of Jakarta, the intercity road and Bandung (the chain goes on across both
// environment swaps), refuels at the checkpoints by gas stations (20 litres would not reach
// Bandung) and ends at the end marker with the whole convoy, paying the level-based reward into
// the saved profile. The suite's name keeps these long runs out of the sanitizer run.
#include <cstdio>
#include <string>

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/App.h"
#include "platform/FileSystem.h"
#include "platform/GameProcess.h"
#include "platform/TempFolder.h"

namespace {

using nlohmann::json;
using testing_support::ReadJson;
using testing_support::RunGame;
using testing_support::TempFolder;

constexpr int kConvoySize = 4;        // lead, two escort cars, the escorted car
constexpr int kRouteMarkers = 14;     // 5 in Jakarta, 5 on the intercity road, 4 in Bandung
constexpr double kRunLimit = 1800.0;  // s of game time to reach the end marker
// GetEscortCoinLevelBased(0, 2) and GetEscortPointLevelBased(0, 2): (5 + 4)(2 + 2) + 250 and + 50.
constexpr int kRewardCoins = 286;
constexpr int kRewardPoints = 86;

std::string Opening() {
  return "until /activeScene == \"Main Menu\" 60\n"
         "pref Traffic 0\n"
         "pref EscortCarType 0\n"
         "pref EscortCarLevel0 2\n"
         "pref EscortCarRoute0 0\n"
         "pref EscortCarTrack0 0\n"
         "tap \"Play\"\n"
         "tap \"Escort Mode\"\n"
         "tap \"Escort Drive\"\n"
         "frames 1\n"
         "until /activeScene == \"Escort Mode\" 60\n"
         "until /loading/visible == false 300\n"
         "until /convoy/placed == true 10\n"
         "frames 5\n"
         "dump start.json\n"
         "autopilot on pay\n";
}

json RunScript(const TempFolder& dir, const std::string& script) {
  EXPECT_TRUE(platform::WriteFileAtomic(dir / "drive.txt", script).IsOk());
  auto game = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "drive.txt"});
  EXPECT_EQ(game.exitCode, 0) << game.err;
  return ReadJson(dir / "start.json");
}

TEST(EscortDriveBinaryMission, TheStartMarkerStartsTheMissionAndTheCheckpointsFollow) {
  TempFolder dir;
  const json start = RunScript(dir, Opening() + "wait 100\ndump later.json\n");
  ASSERT_FALSE(::testing::Test::HasFailure());
  // The police car stands on the start marker: the mission runs from the first step, the guide
  // line hangs over the first checkpoint, the start marker is gone.
  const json& escort = start["escort"];
  EXPECT_EQ(escort["started"], true);
  EXPECT_EQ(escort["ended"], false);
  EXPECT_EQ(escort["markerIndex"], 1);
  EXPECT_EQ(escort["markers"], 5);
  EXPECT_EQ(escort["guideLine"], true);
  EXPECT_EQ(escort["activeMarker"]["name"], "Checkpoint 1");
  EXPECT_EQ(escort["remaining"], 2);
  EXPECT_EQ(start["convoy"]["count"], kConvoySize);

  const json later = ReadJson(dir / "later.json");
  EXPECT_EQ(later["escort"]["started"], true);
  EXPECT_GE(later["escort"]["markerIndex"].get<int>(), 2);  // a checkpoint passed under the autopilot
  EXPECT_EQ(later["escort"]["guideLine"], true);
  EXPECT_EQ(later["escort"]["remaining"], 2);
  for (const json& v : later["convoy"]["vehicles"]) EXPECT_FALSE(v["lost"].get<bool>()) << v.dump();
}

TEST(EscortDriveBinaryMission, APresidentRunEndsAtTheEndMarkerWithTheWholeConvoyAndPays) {
  TempFolder dir;
  std::string script = Opening();
  script += fmt::format("until /escort/environment == 3 {}\n", kRunLimit);
  script += fmt::format("until /escort/markerIndex == {} {}\n", kRouteMarkers - 1, kRunLimit);
  script += "dump last.json\n";
  script += fmt::format("until /escort/ended == true {}\n", kRunLimit);
  script += "dump end.json\nwait 4\ndump counted.json\n";
  const json start = RunScript(dir, script);
  ASSERT_FALSE(::testing::Test::HasFailure());
  EXPECT_EQ(start["profile"]["point"], 0);
  EXPECT_EQ(start["drive"]["fuelLitres"].get<double>(), 20.0);

  // On the last stretch in Bandung: the tank was filled on the way, or the car would have stood
  // dry on the intercity road (coins went on fuel).
  const json last = ReadJson(dir / "last.json");
  EXPECT_EQ(last["scenes"][1], "Environtment 3");
  EXPECT_EQ(last["escort"]["activeMarker"]["name"], fmt::format("End {}", 3));
  EXPECT_LT(last["profile"]["coin"].get<int>(), start["profile"]["coin"].get<int>());

  const json end = ReadJson(dir / "end.json");
  const json& escort = end["escort"];
  EXPECT_EQ(escort["ended"], true);
  EXPECT_EQ(escort["won"], true);
  EXPECT_EQ(escort["remaining"], 2);
  EXPECT_EQ(escort["guideLine"], false);
  EXPECT_EQ(escort["reward"]["coins"], kRewardCoins);
  EXPECT_EQ(escort["reward"]["points"], kRewardPoints);
  for (const json& v : end["convoy"]["vehicles"]) EXPECT_FALSE(v["lost"].get<bool>()) << v.dump();
  EXPECT_EQ(end["profile"]["coin"].get<int>(), last["profile"]["coin"].get<int>() + kRewardCoins);
  EXPECT_EQ(end["profile"]["point"], kRewardPoints);

  const json counted = ReadJson(dir / "counted.json");
  EXPECT_EQ(counted["hud"]["WinCoinText"], fmt::format("+{}", kRewardCoins));
  EXPECT_EQ(counted["hud"]["WinPointText"], fmt::format("+{}", kRewardPoints));

  // The saved profile holds the reward.
  const std::string save = dir / ("data/datas" + std::string(platform::App::Version()) + ".zdx");
  auto dumped = RunGame(dir, {"save", "dump", save});
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  const json profile = json::parse(dumped.out, nullptr, false);
  ASSERT_TRUE(profile.is_object()) << dumped.out;
  EXPECT_EQ(profile["coin"], end["profile"]["coin"]);
  EXPECT_EQ(profile["point"], kRewardPoints);
  std::printf("arrived %.0f s (game time) after the start with %d coins\n",
              end["time"].get<double>() - start["time"].get<double>(), profile["coin"].get<int>());
}

}  // namespace
