// The real game binary, headless with --fixed-step: a free drive in Jakarta is put on the
// eastbound approach of the toll plaza "Gerbang Tol Cawang" and handed to the autopilot. With
// `autopilot on pay` the gate holds the car, the toll panel opens, its pay button is tapped, the
// barrier rises, the car drives through and the barrier comes down behind it, for 10 coins taken
// once. With a plain `autopilot on` nobody pays: the car waits at the lowered barrier.
#include <string>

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

constexpr double kGateX = 1250.0;  // the plaza's barrier line on the eastbound carriageway, m
constexpr int kFirstCoins = 1000;  // a first start's profile
constexpr int kTollPrice = 10;

// Into a free drive, then onto the inner eastbound lane 35 m before the plaza, at rest.
const std::string kToThePlaza = testing_support::FreeDriveFromMenu() +
                                "frames 30\n"
                                "teleport 1215 0.5 -547.7 90\n"
                                "frames 5\n";

json EastboundGate(const json& dump) {
  for (const json& gate : dump["tollGates"])
    if (gate["name"] == "Gerbang Tol Cawang") return gate;
  ADD_FAILURE() << "no eastbound gate in " << dump["tollGates"].dump();
  return json::object();
}

TEST(TollGateBinary, TheAutopilotPaysAtThePlazaAndDrivesThroughTheRaisedBarrier) {
  TempFolder dir;
  const std::string script = std::string(kToThePlaza) +
                             "dump start.json\n"
                             "autopilot on pay\n"
                             "until /tollGates/0/open == true 30\n"
                             "dump opened.json\n"
                             "until /tollGates/0/holding == null 30\n"
                             "dump through.json\n"
                             "wait 3\n"
                             "dump after.json\n";
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "drive.txt", script).IsOk());
  auto game = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "drive.txt"});
  ASSERT_EQ(game.exitCode, 0) << game.err;

  const json start = ReadJson(dir / "start.json");
  ASSERT_EQ(start["tollGates"][0]["name"], "Gerbang Tol Cawang");
  EXPECT_EQ(EastboundGate(start), json({{"name", "Gerbang Tol Cawang"}, {"holding", nullptr}, {"open", false}}));
  EXPECT_EQ(start["profile"]["coin"], kFirstCoins);
  const std::string car = start["drive"]["car"];

  // Opened by the payment while it holds the player's car; the panel is closed again.
  const json opened = ReadJson(dir / "opened.json");
  EXPECT_EQ(EastboundGate(opened)["holding"], car);
  EXPECT_EQ(opened["profile"]["coin"], kFirstCoins - kTollPrice);
  EXPECT_EQ(opened["hud"]["panels"]["toll"], false);
  EXPECT_LT(opened["player"]["position"][0].get<double>(), kGateX + 2.0);

  // Let go once the car has left the gate's volume on the far side; the barrier is down again.
  const json through = ReadJson(dir / "through.json");
  EXPECT_EQ(EastboundGate(through)["open"], false);
  EXPECT_GT(through["player"]["position"][0].get<double>(), kGateX + 4.0);

  const json after = ReadJson(dir / "after.json");
  EXPECT_EQ(after["profile"]["coin"], kFirstCoins - kTollPrice) << "the toll is paid once";
  EXPECT_GT(after["player"]["position"][0].get<double>(), through["player"]["position"][0].get<double>() + 10.0);
  EXPECT_EQ(after["hud"]["panels"]["toll"], false);
}

TEST(TollGateBinary, UnpaidTheAutopilotWaitsAtTheLoweredBarrier) {
  TempFolder dir;
  const std::string script = std::string(kToThePlaza) +
                             "autopilot on\n"
                             "until /hud/panels/toll == true 30\n"
                             "wait 8\n"
                             "dump waiting.json\n";
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "drive.txt", script).IsOk());
  auto game = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "drive.txt"});
  ASSERT_EQ(game.exitCode, 0) << game.err;

  const json waiting = ReadJson(dir / "waiting.json");
  const json gate = EastboundGate(waiting);
  EXPECT_EQ(gate["open"], false);
  EXPECT_EQ(gate["holding"], waiting["drive"]["car"]);
  EXPECT_EQ(waiting["hud"]["panels"]["toll"], true);
  EXPECT_EQ(waiting["profile"]["coin"], kFirstCoins);
  const double x = waiting["player"]["position"][0].get<double>();
  EXPECT_LT(x, kGateX);
  EXPECT_GT(x, kGateX - 8.0);
  EXPECT_LT(waiting["player"]["speedKmh"].get<double>(), 1.0);
}

}  // namespace
