// The real game binary, headless with --fixed-step: an "Escort Drive" of the President with two
// escort cars on JKT - BDG over the HIGHWAY (and the MOUNTAIN, and back from BDG to JKT),
// handed to the autopilot (which taps the pay button of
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

#include "EscortScripts.h"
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
constexpr double kRunLimit = 3600.0;  // s of game time to reach the end marker (the mountain road is long)
// GetEscortCoinLevelBased(0, 2) and GetEscortPointLevelBased(0, 2): (5 + 4)(2 + 2) + 250 and + 50.
constexpr int kRewardCoins = 286;
constexpr int kRewardPoints = 86;

// Into an escort drive of the President with two escort cars on the given route and track, the
// autopilot driving (and paying at the gas and toll panels) unless `drive` is false.
std::string Opening(int route = 0, int track = 0, bool drive = true) {
  return testing_support::EscortDriveFromMenu(0, 2, route, track) + "frames 5\ndump start.json\n" +
         (drive ? "autopilot on pay\n" : "");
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

struct WholeRoute {
  int route;
  int track;
  int lastEnvironment;  // where the end marker stands
  const char* name;
};

class EscortDriveBinaryMissionRoute : public ::testing::TestWithParam<WholeRoute> {};

TEST_P(EscortDriveBinaryMissionRoute, APresidentRunEndsAtTheEndMarkerWithTheWholeConvoyAndPays) {
  const WholeRoute& r = GetParam();
  TempFolder dir;
  std::string script = Opening(r.route, r.track);
  script += fmt::format("until /escort/environment == {} {}\n", r.lastEnvironment, kRunLimit);
  script += fmt::format("until /escort/activeMarker/name contains \"End\" {}\n", kRunLimit);
  // From here on nothing is bought (the last stretch can pass a gas station), so the coins the
  // run ends with are those of the last dump and the reward.
  script += "dump last.json\nautopilot on\n";
  script += fmt::format("until /escort/ended == true {}\n", kRunLimit);
  script += "dump end.json\nwait 4\ndump counted.json\n";
  const json start = RunScript(dir, script);
  ASSERT_FALSE(::testing::Test::HasFailure());
  EXPECT_EQ(start["profile"]["point"], 0);
  EXPECT_EQ(start["drive"]["fuelLitres"].get<double>(), 20.0);

  // On the last stretch in Bandung: the tank was filled on the way, or the car would have stood
  // dry on the intercity road (coins went on fuel).
  const json last = ReadJson(dir / "last.json");
  EXPECT_EQ(last["scenes"][1], fmt::format("Environtment {}", r.lastEnvironment));
  EXPECT_EQ(last["escort"]["activeMarker"]["name"].get<std::string>().rfind("End ", 0), 0u);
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
  std::printf("%s: arrived %.0f s (game time) after the start with %d coins\n", r.name,
              end["time"].get<double>() - start["time"].get<double>(), profile["coin"].get<int>());
}

INSTANTIATE_TEST_SUITE_P(EscortDriveBinaryMission, EscortDriveBinaryMissionRoute,
                         ::testing::Values(WholeRoute{0, 0, 3, "JakartaToBandungHighway"},
                                           WholeRoute{0, 1, 3, "JakartaToBandungMountain"},
                                           WholeRoute{1, 0, 1, "BandungToJakartaHighway"}),
                         [](const ::testing::TestParamInfo<WholeRoute>& info) { return info.param.name; });

// The police car drives off and leaves its convoy behind: every vehicle falls beyond its
// limit and is lost, and the end marker pays nothing.
TEST(EscortDriveBinaryMission, LeavingTheConvoyBehindFailsWithNoReward) {
  TempFolder dir;
  // The autopilot leads the convoy through the first checkpoint (a fuel stop, where it fills the
  // tank), then the police car is 850 m up the road in an instant: every vehicle is lost.
  std::string script = Opening(0, 0);
  script += "until /escort/markerIndex == 2 600\n";
  script += "teleport 1249.9 0.5 -547.7 90\n";
  script += "until /escort/remaining == -2 60\n";
  script += "dump lost.json\n";
  script += fmt::format("until /escort/ended == true {}\n", kRunLimit);
  script += "dump end.json\nwait 4\ndump after.json\n";
  const json start = RunScript(dir, script);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const json lost = ReadJson(dir / "lost.json");
  for (const json& v : lost["convoy"]["vehicles"]) EXPECT_TRUE(v["lost"].get<bool>()) << v.dump();
  const json end = ReadJson(dir / "end.json");
  EXPECT_EQ(end["escort"]["ended"], true);
  EXPECT_EQ(end["escort"]["won"], false);
  EXPECT_FALSE(end["escort"].contains("reward") && end["escort"]["reward"].is_object() &&
               end["escort"]["reward"].contains("coins"))
      << end["escort"].dump();
  const json after = ReadJson(dir / "after.json");
  EXPECT_EQ(after["profile"]["point"], 0);
  EXPECT_EQ(after["profile"]["coin"], end["profile"]["coin"]);  // nothing paid after the end
  EXPECT_LE(after["profile"]["coin"].get<int>(), start["profile"]["coin"].get<int>());
  EXPECT_EQ(after["hud"]["panels"]["win"], false);
}

}  // namespace
