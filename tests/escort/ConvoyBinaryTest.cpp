// The real game binary, headless with --fixed-step: "Escort Drive" from the main menu with the
// President's convoy at level 7, the engine started and the car driven straight up to escort
// speed (full throttle for 8 s, to about 90 km/h), then rolling on; after 20 s the whole column of
// nine has moved off with the police car, each vehicle close behind the one it follows, none
// struck another. Traffic is off: keeping the lanes behind the player clear for the convoy is
// the traffic's own business.
#include <cmath>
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

constexpr int kConvoySize = 9;           // lead, seven escorts, the President's car
constexpr double kMaxDistance = 16.0;    // m, the cars' spacing band's far edge
constexpr double kReachMargin = 4.0;     // m
constexpr double kSpeedMatchKmh = 15.0;  // how far a vehicle's speed may be from the police car's

const std::string kScript = testing_support::EscortDriveFromMenu(0, 7) +
                            "dump start.json\n"
                            "press Starter\n"
                            "frames 30\n"
                            "axis Gas 1\n"
                            "wait 8\n"
                            "axis Gas 0\n"
                            "wait 12\n"
                            "dump convoy.json\n";

double Distance2D(const json& a, const json& b) {
  const double dx = a[0].get<double>() - b[0].get<double>();
  const double dz = a[2].get<double>() - b[2].get<double>();
  return std::sqrt(dx * dx + dz * dz);
}

// Every vehicle present, in column order, each following the one in front of it.
void ExpectColumn(const json& convoy) {
  ASSERT_EQ(convoy["count"], kConvoySize);
  const json& vehicles = convoy["vehicles"];
  ASSERT_EQ(vehicles.size(), static_cast<size_t>(kConvoySize));
  EXPECT_EQ(vehicles[0]["name"], "Lead");
  EXPECT_EQ(vehicles[kConvoySize - 1]["name"], "Dignitary");
  EXPECT_TRUE(vehicles[0]["follows"].is_string());
  for (int i = 1; i < kConvoySize; ++i) EXPECT_EQ(vehicles[i]["follows"], vehicles[i - 1]["name"]) << i;
}

TEST(ConvoyBinary, TheFullPresidentialConvoyMovesOffWithThePoliceCarAndKeepsItsSpacing) {
  TempFolder dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "escort.txt", kScript).IsOk());
  auto game = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "escort.txt"});
  ASSERT_EQ(game.exitCode, 0) << game.err;

  const json start = ReadJson(dir / "start.json");
  EXPECT_EQ(start["prefs"]["GameMode"], 1);
  EXPECT_EQ(start["convoy"]["mode"], 1);
  ExpectColumn(start["convoy"]);

  const json end = ReadJson(dir / "convoy.json");
  ExpectColumn(end["convoy"]);
  // The police car really drove: a long way from where it stood, still at speed.
  const double moved = Distance2D(end["player"]["position"], start["player"]["position"]);
  EXPECT_GT(moved, 350.0);
  const double playerSpeed = end["player"]["speedKmh"].get<double>();
  EXPECT_GT(playerSpeed, 50.0);
  for (const json& v : end["convoy"]["vehicles"]) {
    SCOPED_TRACE(v.dump());
    EXPECT_FALSE(v["lost"].get<bool>());
    EXPECT_EQ(v["hits"], 0);
    // Close behind what it follows, and at the police car's pace: the column moved with it.
    EXPECT_GT(v["distance"].get<double>(), 4.0);
    EXPECT_LT(v["distance"].get<double>(), kMaxDistance + kReachMargin);
    EXPECT_NEAR(v["speedKmh"].get<double>(), playerSpeed, kSpeedMatchKmh);
  }
}

}  // namespace
