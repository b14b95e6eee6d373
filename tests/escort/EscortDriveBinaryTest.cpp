// The real game binary, headless with --fixed-step: an "Escort Drive" from the main menu with a
// full convoy (level 7, nine vehicles) handed to the autopilot for three minutes of game time.
// A dump every 10 s: the column keeps its order, every vehicle stays within reach of the one it
// follows, none is lost and none struck anything. Traffic is off (the traffic keeping clear of
// the convoy is its own business). A second test carries the column across the swap from Jakarta
// to the intercity road, where the environment under the drive scene is replaced; the autopilot
// pays at the toll plaza on the way.
#include <algorithm>
#include <chrono>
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

constexpr int kConvoySize = 9;        // lead, seven escorts, the escorted car
constexpr double kReachMargin = 6.0;  // m beyond a vehicle's own far spacing edge
constexpr double kCheckEvery = 10.0;  // s of game time between dumps
constexpr int kChecks = 18;           // three minutes
constexpr double kSwapLimit = 300.0;  // s of game time to reach the intercity road

struct EscortCase {
  int type;
  const char* dignitary;  // what the escorted car is, for the messages
  int traffic = 0;        // the "Traffic" preference: 1 puts traffic on the roads
};

std::string EscortDriveOpening(int type, int traffic = 0) {
  return testing_support::EscortDriveFromMenu(type, 7, 0, 0, traffic) + "autopilot on pay\nframes 2\ndump start.json\n";
}

enum class Hits { Checked, Unchecked };

// The column whole and in order, each vehicle near what it follows and (unless told) unharmed.
void ExpectConvoyHolds(const json& convoy, Hits hits = Hits::Checked) {
  ASSERT_EQ(convoy["count"], kConvoySize);
  const json& vehicles = convoy["vehicles"];
  ASSERT_EQ(vehicles.size(), static_cast<size_t>(kConvoySize));
  EXPECT_EQ(vehicles[0]["name"], "Lead");
  EXPECT_EQ(vehicles[kConvoySize - 1]["name"], "Dignitary");
  EXPECT_TRUE(vehicles[0]["follows"].is_string());
  for (int i = 0; i < kConvoySize; ++i) {
    const json& v = vehicles[i];
    SCOPED_TRACE(v.dump());
    if (i > 0) {
      EXPECT_EQ(v["follows"], vehicles[i - 1]["name"]);
    }
    EXPECT_FALSE(v["lost"].get<bool>());
    if (hits == Hits::Checked) {
      EXPECT_EQ(v["hits"], 0);
    }
    EXPECT_LT(v["distance"].get<double>(), v["maxDistance"].get<double>() + kReachMargin);
  }
}

void PrintConvoy(const char* label, const json& dump) {
  std::printf("%s at %.1f s: police car (%.0f, %.0f) %.0f km/h\n", label, dump["time"].get<double>(),
              dump["player"]["position"][0].get<double>(), dump["player"]["position"][2].get<double>(),
              dump["player"]["speedKmh"].get<double>());
  for (const json& v : dump["convoy"]["vehicles"])
    std::printf("  %-9s (%.0f, %.0f) %5.1f km/h, %4.1f m behind %s, hits %d\n", v["name"].get<std::string>().c_str(),
                v["position"][0].get<double>(), v["position"][2].get<double>(), v["speedKmh"].get<double>(),
                v["distance"].get<double>(), v["follows"].is_string() ? v["follows"].get<std::string>().c_str() : "-",
                v["hits"].get<int>());
}

class EscortDriveBinary : public testing::TestWithParam<EscortCase> {};

TEST_P(EscortDriveBinary, AFullConvoyUnderTheAutopilotHoldsForThreeMinutes) {
  const EscortCase c = GetParam();
  TempFolder dir;
  std::string script = EscortDriveOpening(c.type, c.traffic);
  for (int i = 0; i < kChecks; ++i) script += fmt::format("wait {}\ndump way{}.json\n", kCheckEvery, i);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "drive.txt", script).IsOk());
  const auto began = std::chrono::steady_clock::now();
  auto game = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "drive.txt"});
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  ASSERT_EQ(game.exitCode, 0) << game.err;

  const json start = ReadJson(dir / "start.json");
  EXPECT_EQ(start["prefs"]["GameMode"], 1);
  EXPECT_EQ(start["autopilot"]["on"], true);
  EXPECT_EQ(start["prefs"]["Traffic"], c.traffic);
  ExpectConvoyHolds(start["convoy"]);
  double farthest = 0.0;
  int mostTraffic = 0;
  json last;
  for (int i = 0; i < kChecks; ++i) {
    SCOPED_TRACE(fmt::format("{}, way{}.json", c.dignitary, i));
    last = ReadJson(dir / fmt::format("way{}.json", i));
    ExpectConvoyHolds(last["convoy"]);
    for (const json& v : last["convoy"]["vehicles"]) farthest = std::max(farthest, v["distance"].get<double>());
    mostTraffic = std::max(mostTraffic, last["traffic"]["count"].get<int>());
  }
  // With traffic on, the column really drove among it.
  if (c.traffic == 1) {
    EXPECT_GT(mostTraffic, 5);
  }
  // The police car really drove the route, not stood at the start with its column.
  const double dx = last["player"]["position"][0].get<double>() - start["player"]["position"][0].get<double>();
  const double dz = last["player"]["position"][2].get<double>() - start["player"]["position"][2].get<double>();
  EXPECT_GT(std::hypot(dx, dz), 300.0);
  std::printf("%s: %.1f s wall time, farthest gap seen %.1f m\n", c.dignitary, wall, farthest);
  PrintConvoy("end", last);
}

INSTANTIATE_TEST_SUITE_P(EachEscortType, EscortDriveBinary,
                         testing::Values(EscortCase{0, "President"}, EscortCase{1, "Governor"},
                                         EscortCase{2, "TourBus"}, EscortCase{0, "PresidentInTraffic", 1},
                                         EscortCase{2, "TourBusInTraffic", 1}),
                         [](const testing::TestParamInfo<EscortCase>& info) { return info.param.dignitary; });

// The convoy lives in the drive scene; at the road trigger the Jakarta environment under it is
// replaced by the intercity one. The column must come through whole and keep holding after, and
// the swap itself must strike nothing: the hit counts stay as they were when it came.
TEST(EscortDriveBinarySwap, TheConvoyComesThroughTheSwapFromJakartaToTheIntercityRoad) {
  TempFolder dir;
  std::string script = EscortDriveOpening(0);
  script += "until /scenes/1 == \"Environtment 1\" 1\n";
  script += fmt::format("until /scenes/1 == \"Environtment 2\" {}\ndump swap.json\n", kSwapLimit);
  script += "until /loading/visible == false 60\n";
  for (int i = 0; i < 3; ++i) script += fmt::format("wait {}\ndump after{}.json\n", kCheckEvery, i);
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "drive.txt", script).IsOk());
  const auto began = std::chrono::steady_clock::now();
  auto game = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "drive.txt"});
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  ASSERT_EQ(game.exitCode, 0) << game.err;

  const json start = ReadJson(dir / "start.json");
  ExpectConvoyHolds(start["convoy"]);
  const json swap = ReadJson(dir / "swap.json");
  EXPECT_EQ(swap["scenes"][0], "Escort Mode");
  EXPECT_EQ(swap["scenes"][1], "Environtment 2");
  {
    SCOPED_TRACE("swap.json");
    ExpectConvoyHolds(swap["convoy"], Hits::Unchecked);
  }
  json last;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(fmt::format("after{}.json", i));
    last = ReadJson(dir / fmt::format("after{}.json", i));
    EXPECT_EQ(last["scenes"][1], "Environtment 2");
    ExpectConvoyHolds(last["convoy"], Hits::Unchecked);
    for (int v = 0; v < kConvoySize; ++v)
      EXPECT_EQ(last["convoy"]["vehicles"][v]["hits"], swap["convoy"]["vehicles"][v]["hits"]) << v;
  }
  std::printf("swap reached %.1f s (game time) after the autopilot took over; %.1f s wall time\n",
              swap["time"].get<double>() - start["time"].get<double>(), wall);
  PrintConvoy("after the swap", last);
}

}  // namespace
