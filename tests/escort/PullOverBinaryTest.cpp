// The real game binary, headless with --fixed-step: a free drive through Jakarta with the heaviest
// traffic, the continuous siren switched on ("Claxon3") and the autopilot driving. The traffic the
// police car comes up behind gives way: the state dump's "pullOver" section shows cars pulling
// over, standing at the side, and handed back to the traffic once the police car is far enough
// on; the police car is never held up by them for good. With the siren off nothing pulls over.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/FileSystem.h"
#include "platform/GameProcess.h"
#include "platform/TempFolder.h"

namespace {

using nlohmann::json;
using testing_support::ReadJson;
using testing_support::RunGame;
using testing_support::TempFolder;

constexpr int kDumps = 50;          // one every 2 s of game time: 100 s
constexpr double kDumpEvery = 2.0;  // s

struct Drive {
  int mostStanding = 0;  // cars waiting or turning back at once
  int mostPulling = 0;   // cars turning out and driving off at once
  int pullOvers = 0;     // at the end
  int released = 0;
  double firstPull = -1.0;  // s of game time of the first dump with a pull-over started
  double firstRelease = -1.0;
  double travelled = 0.0;  // m the police car got along, start to end
};

Drive RunDrive(bool siren) {
  TempFolder dir;
  std::string script =
      "until /activeScene == \"Main Menu\" 20\n"
      "pref Traffic 3\n"
      "tap \"Play\"\n"
      "tap \"Free Mode\"\n"
      "tap \"Free Drive\"\n"
      "frames 1\n"
      "until /activeScene == \"Escort Mode\" 20\n"
      "until /loading/visible == false 1500\n";
  if (siren) script += "press Claxon3\n";
  script += "autopilot on\nframes 2\ndump start.json\n";
  for (int i = 0; i < kDumps; ++i) script += fmt::format("wait {}\ndump p{}.json\n", kDumpEvery, i);
  Drive drive;
  if (!platform::WriteFileAtomic(dir / "pull.txt", script).IsOk()) {
    ADD_FAILURE() << "cannot write the script";
    return drive;
  }
  auto game = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "pull.txt"});
  EXPECT_EQ(game.exitCode, 0) << game.err;
  if (game.exitCode != 0) return drive;
  const json start = ReadJson(dir / "start.json");
  EXPECT_EQ(start["drive"]["sirineOn"], siren);
  json last;
  for (int i = 0; i < kDumps; ++i) {
    last = ReadJson(dir / fmt::format("p{}.json", i));
    const json& p = last["pullOver"];
    SCOPED_TRACE(fmt::format("p{}.json: {}", i, p.dump()));
    EXPECT_GE(p["cars"].get<int>(), 40);  // every traffic car carries it
    const int standing = p["waiting"].get<int>() + p["returning"].get<int>();
    drive.mostStanding = std::max(drive.mostStanding, standing);
    drive.mostPulling = std::max(drive.mostPulling, p["pullingOver"].get<int>());
    const double t = last["time"].get<double>();
    if (drive.firstPull < 0.0 && p["pullOvers"].get<int>() > 0) drive.firstPull = t;
    if (drive.firstRelease < 0.0 && p["released"].get<int>() > 0) drive.firstRelease = t;
    // Each pull-over started is either still under way or handed back.
    EXPECT_EQ(p["pullOvers"].get<int>() - p["released"].get<int>(), p["pullingOver"].get<int>() + standing);
  }
  drive.pullOvers = last["pullOver"]["pullOvers"];
  drive.released = last["pullOver"]["released"];
  const double dx = last["drive"]["position"][0].get<double>() - start["drive"]["position"][0].get<double>();
  const double dz = last["drive"]["position"][2].get<double>() - start["drive"]["position"][2].get<double>();
  drive.travelled = std::hypot(dx, dz);
  std::printf(
      "siren %s: %d pull-overs, %d handed back, at most %d pulling and %d standing; first at %.0f s, "
      "first back at %.0f s; %.0f m driven\n",
      siren ? "on" : "off", drive.pullOvers, drive.released, drive.mostPulling, drive.mostStanding, drive.firstPull,
      drive.firstRelease, drive.travelled);
  return drive;
}

TEST(PullOverBinary, TrafficAheadGivesWayToTheSirenAndRejoins) {
  const Drive d = RunDrive(true);
  EXPECT_GE(d.pullOvers, 3);
  EXPECT_GE(d.mostPulling, 1);
  EXPECT_GE(d.mostStanding, 1);
  EXPECT_GE(d.released, 2);
  ASSERT_GE(d.firstPull, 0.0);
  ASSERT_GE(d.firstRelease, 0.0);
  EXPECT_GT(d.firstRelease, d.firstPull);  // a car is handed back after it pulled over
  // The police car drove on past the cars that gave way.
  EXPECT_GT(d.travelled, 400.0);
}

TEST(PullOverBinary, WithoutTheSirenNothingPullsOver) {
  const Drive d = RunDrive(false);
  EXPECT_EQ(d.pullOvers, 0);
  EXPECT_EQ(d.mostStanding, 0);
  EXPECT_GT(d.travelled, 400.0);
}

}  // namespace
