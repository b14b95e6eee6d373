// The real game binary, headless with --fixed-step: a free drive in Jakarta, the police car left
// standing at its start, for 60 s of game time with a dump every 5 s. The random AI cars come out
// of their pool onto Jakarta's routes (at least three on the road at once by the end, never more
// than ten), drive along them at a town pace and none stands still for long.
#include <algorithm>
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

constexpr int kChecks = 12;           // dumps, 5 s of game time apart
constexpr int kMaxActive = 10;        // AI cars on the road at once
constexpr double kStuckLimit = 15.0;  // s without progress that counts as stuck for long

double Distance2D(const json& a, const json& b) {
  const double dx = a[0].get<double>() - b[0].get<double>();
  const double dz = a[2].get<double>() - b[2].get<double>();
  return std::sqrt(dx * dx + dz * dz);
}

TEST(AICarsBinary, AJakartaFreeDriveFillsWithAICarsThatDriveTheirRoutes) {
  TempFolder dir;
  std::string script = testing_support::FreeDriveFromMenu() + "dump start.json\n";
  for (int i = 0; i < kChecks; ++i) script += fmt::format("wait 5\ndump ai{}.json\n", i);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "drive.txt", script).IsOk());
  auto game = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "drive.txt"});
  ASSERT_EQ(game.exitCode, 0) << game.err;

  const json start = ReadJson(dir / "start.json");
  const json& player = start["player"]["position"];
  json previous = json::array();  // the cars 5 s before
  int maxActive = 0, moving = 0, measured = 0;
  double fastest = 0.0, speeds = 0.0;
  int speedCount = 0;
  for (int i = 0; i < kChecks; ++i) {
    SCOPED_TRACE(fmt::format("ai{}.json", i));
    const json ai = ReadJson(dir / fmt::format("ai{}.json", i))["aiCars"];
    const int active = ai["active"].get<int>();
    std::printf("t+%ds: %d AI cars on the road, %d in the pool\n", 5 * (i + 1), active, ai["pooled"].get<int>());
    EXPECT_LE(active, kMaxActive);
    EXPECT_EQ(ai["cars"].size(), static_cast<size_t>(active));
    maxActive = std::max(maxActive, active);
    for (const json& car : ai["cars"]) {
      SCOPED_TRACE(car.dump());
      EXPECT_LT(car["stuck"].get<double>(), kStuckLimit);
      // Out of the player's sight when it came out: never right next to the standing police car.
      EXPECT_GT(Distance2D(car["position"], player), 15.0);
      const double speed = car["speedKmh"].get<double>();
      fastest = std::max(fastest, speed);
      if (car["progress"].get<double>() > 20.0) {  // under way
        speeds += speed;
        ++speedCount;
      }
      // The same car 5 s before (the pool's copies of a model share its name): one of that name
      // on the same trip, no farther over the ground than along its route.
      for (const json& was : previous) {
        if (was["name"] != car["name"]) continue;
        const double along = car["progress"].get<double>() - was["progress"].get<double>();
        const double gone = Distance2D(car["position"], was["position"]);
        if (along < 0.0 || gone > along + 10.0 || gone < along * 0.5) continue;
        ++measured;
        if (gone > 20.0) ++moving;
        break;
      }
    }
    previous = ai["cars"];
  }
  EXPECT_GE(maxActive, 3);
  ASSERT_GT(measured, 5);
  // Nearly every car seen twice covered a fair distance in between, and none raced.
  EXPECT_GE(moving * 10, measured * 8) << moving << " of " << measured;
  EXPECT_LT(fastest, 75.0);
  ASSERT_GT(speedCount, 0);
  std::printf(
      "AI cars: at most %d on the road; %d of %d five-second spans moved over 20 m; mean %.0f km/h, "
      "fastest %.0f km/h\n",
      maxActive, moving, measured, speeds / speedCount, fastest);
}

}  // namespace
