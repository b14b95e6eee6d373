// The real game binary, headless, on the long drive: a free drive with the densest traffic from
// Jakarta onto the toll road and along it to Bandung. The car is teleported into each road
// trigger on the eastbound carriageway (a trigger fires when the car enters it); the script checks
// that the environments swap, that there is one traffic spawner and that about fifty traffic cars
// stay around after every swap, and dumps the state at each stage for the checks below.
#include <cmath>
#include <string>
#include <vector>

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

// The eastbound lanes of the toll road at its two road triggers (assets/maps: Jakarta's trigger
// at x 1450 on the road from the Cawang toll gate, the intercity map's at x 7800 before the
// Pasteur toll gate), in the eastbound lane by the median, north of it as traffic keeps left,
// just above the road surface, facing along the road.
struct RoutePoint {
  const char* name;
  float x, y, z, heading;
  const char* environment;  // what the trigger there loads
};
constexpr RoutePoint kRoute[] = {
    {"highway", 1450.f, 1.f, -553.3f, 92.8f, "Environtment 2"},
    {"bandung", 7799.7f, 1.f, -464.9f, 83.9f, "Environtment 3"},
};

// After a swap: the new environment alone, at least forty traffic cars soon after, and close to
// the full fifty from then on.
std::string AfterSwap(const RoutePoint& p) {
  std::string s;
  s += "until /scenes/1 == \"" + std::string(p.environment) + "\" 60\n";
  s += "until /loading/visible == false 300\n";
  s += "until /traffic/count >= 40 60\n";
  s += "expect /traffic/spawners == 1\n";
  // The spawner tops the new environment's traffic up to about fifty, and it stays there.
  s += "until /traffic/count >= 48 30\n";
  for (int i = 0; i < 3; ++i) {
    s += "frames 300\n";
    s += "expect /traffic/count >= 45\n";
    s += "expect /traffic/spawners == 1\n";
  }
  s += "dump " + std::string(p.name) + ".json\n";
  return s;
}

std::string RouteScript() {
  std::string s =
      "until /activeScene == \"Main Menu\" 20\n"
      "pref Traffic 3\n"
      "tap \"Play\"\n"
      "tap \"Free Mode\"\n"
      "tap \"Free Drive\"\n"
      "frames 1\n"
      "until /activeScene == \"Escort Mode\" 20\n"
      "until /loading/visible == false 300\n"
      "until /scenes/1 == \"Environtment 1\" 1\n"
      "until /traffic/count >= 40 60\n"
      "expect /traffic/spawners == 1\n"
      "dump jakarta.json\n";
  for (const RoutePoint& p : kRoute) {
    s += "teleport " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + " " +
         std::to_string(p.heading) + "\n";
    s += AfterSwap(p);
  }
  return s;
}

TEST(RouteDrive, JakartaAlongTheTollRoadToBandungSwapsEnvironmentsAndKeepsTraffic) {
  TempFolder dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "route.txt", RouteScript()).IsOk());
  GameRun run = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "route.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  json jakarta = ReadJson(dir / "jakarta.json");
  EXPECT_EQ(jakarta["scenes"], json::array({"Escort Mode", "Environtment 1"}));
  EXPECT_EQ(jakarta["drive"]["trafficTotal"], 50);

  const char* expectedScenes[] = {"Environtment 2", "Environtment 3"};
  for (std::size_t i = 0; i < std::size(kRoute); ++i) {
    const RoutePoint& p = kRoute[i];
    SCOPED_TRACE(p.name);
    json d = ReadJson(dir / (std::string(p.name) + ".json"));
    // The environment before it is gone: only the drive and the new environment are loaded.
    EXPECT_EQ(d["scenes"], json::array({"Escort Mode", expectedScenes[i]}));
    EXPECT_EQ(d["traffic"]["spawners"], 1);
    EXPECT_GE(d["traffic"]["count"].get<int>(), 40);
    EXPECT_LE(d["traffic"]["count"].get<int>(), 50);
    EXPECT_EQ(d["drive"]["trafficTotal"], 50);

    // The car is where it was put, resting on the road rather than fallen through it or
    // thrown off it, still facing along the road.
    const json& player = d["player"];
    ASSERT_TRUE(player.contains("position")) << player.dump();
    EXPECT_NEAR(player["position"][0].get<double>(), p.x, 3.0);
    EXPECT_NEAR(player["position"][2].get<double>(), p.z, 3.0);
    EXPECT_NEAR(player["position"][1].get<double>(), 0.0, 1.5);
    EXPECT_NEAR(player["heading"].get<double>(), p.heading, 5.0);
    EXPECT_LT(std::abs(player["speedKmh"].get<double>()), 5.0);
    // Every part of the section is there: the car's own fields and the equipment's.
    for (const char* key : {"gear", "rpm", "engineOn", "fuelLitres"}) EXPECT_TRUE(player.contains(key)) << key;
  }
}

}  // namespace
