// The real game binary from the main menu's "Free Drive" into the drive: headless with the stored
// car and skin, and (the *Views tests, run under Xvfb) a drive with the engine started, the gas
// pressed and the camera stepped through its five views, each screenshot written and checked.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/App.h"
#include "platform/FileSystem.h"
#include "platform/GameProcess.h"
#include "platform/TempFolder.h"
#include "render/Texture.h"

namespace {

using nlohmann::json;
using testing_support::TempFolder;

using testing_support::GameRun;
using testing_support::ReadJson;
using testing_support::RunGame;

constexpr const char* kToDrive =
    "until /activeScene == \"Main Menu\" 20\n"
    "tap \"Play\"\n"
    "tap \"Free Mode\"\n"
    "tap \"Free Drive\"\n"
    "frames 1\n"
    "until /activeScene == \"Escort Mode\" 20\n"
    "until /loading/visible == false 1500\n"
    "frames 30\n";

// Leaves in the game's data folder ("data" in `dir`) a profile of a first start that has bought
// car `car` and its skin `skin`, made and written by the binary's own save command.
void StoreProfileOwning(const TempFolder& dir, int car, int skin) {
  ASSERT_TRUE(platform::CreateFolder(dir / "data").IsOk());
  const std::string save = dir / ("data/datas" + std::string(platform::App::Version()) + ".zdx");
  GameRun made = RunGame(dir, {"save", "new", save});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  GameRun dumped = RunGame(dir, {"save", "dump", save});
  ASSERT_EQ(dumped.exitCode, 0) << dumped.err;
  json profile = json::parse(dumped.out, nullptr, false);
  ASSERT_TRUE(profile.is_object()) << dumped.out;
  profile["unlocked"][car] = true;
  profile["skinData"][car][skin] = true;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "profile.json", profile.dump()).IsOk());
  GameRun written = testing_support::RunProgram(
      dir, {"sh", "-c", std::string(PATROLI_BINARY) + " save write '" + save + "' < profile.json"});
  ASSERT_EQ(written.exitCode, 0) << written.err;
}

TEST(DriveBinary, FreeDriveLoadsTheStoredCarAndSkin) {
  TempFolder dir;
  StoreProfileOwning(dir, 2, 3);
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "drive.txt", std::string("until /activeScene == \"Main Menu\" 20\n"
                                                                       "pref SelectedCar 2\n"
                                                                       "pref SelectedCarSkin2 3\n"
                                                                       "pref Traffic 3\n") +
                                                               (kToDrive + std::string(kToDrive).find("tap")) +
                                                               "dump drive.json\n")
                  .IsOk());
  GameRun run = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "drive.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  json d = ReadJson(dir / "drive.json");
  EXPECT_EQ(d["scenes"], json::array({"Escort Mode", "Environtment 1"}));
  EXPECT_EQ(d["drive"]["car"], "EVX");
  EXPECT_EQ(d["drive"]["carIndex"], 2);
  EXPECT_EQ(d["drive"]["skin"], 3);
  EXPECT_EQ(d["drive"]["fuelLitres"], 20.0);
  EXPECT_EQ(d["drive"]["carStarting"], false);
  EXPECT_EQ(d["drive"]["trafficTotal"], 50);
  EXPECT_EQ(d["drive"]["trafficActive"], 50);
  EXPECT_EQ(d["traffic"]["spawners"], 1);
  EXPECT_EQ(d["hud"]["camera"], "1/5");
}

// A fresh profile owns car 0 and skin 0 only: a stored car never bought is not driven, nor is an
// unbought skin of the car that is.
TEST(DriveBinary, StoredCarOrSkinNeverBoughtIsNotDriven) {
  TempFolder dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "drive.txt", std::string("until /activeScene == \"Main Menu\" 20\n"
                                                                       "pref SelectedCar 2\n"
                                                                       "pref SelectedCarSkin2 3\n"
                                                                       "pref SelectedCarSkin0 2\n") +
                                                               (kToDrive + std::string(kToDrive).find("tap")) +
                                                               "dump drive.json\n")
                  .IsOk());
  GameRun run = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "drive.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  json d = ReadJson(dir / "drive.json");
  EXPECT_EQ(d["drive"]["carIndex"], 0);
  EXPECT_EQ(d["drive"]["car"], "MZ6");
  EXPECT_EQ(d["drive"]["skin"], 0);
  EXPECT_EQ(d["drive"]["carStarting"], false);
}

TEST(DriveBinaryViews, EveryCameraViewOfADrive) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
  TempFolder dir;
  const char* shots = std::getenv("PATROLI_TEST_SHOTS");
  const std::string out = shots ? std::string(shots) : dir.Path();
  std::string script = kToDrive;
  script +=
      "press Starter\n"
      "frames 30\n"
      "axis Gas 1\n"
      "frames 200\n"
      "axis Gas 0\n"
      "frames 10\n";
  for (int view = 1; view <= 5; ++view) {
    script += "expect /hud/camera == \"" + std::to_string(view) + "/5\"\n";
    script += "screenshot " + out + "/drive_view" + std::to_string(view) + ".png\n";
    script += "press Camera\nframes 40\n";
  }
  script += "dump drive.json\n";
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "views.txt", script).IsOk());
  GameRun run =
      RunGame(dir, {"--fixed-step", "--size", "1280x720", "--data-dir", dir / "data", "--script", "views.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  json d = ReadJson(dir / "drive.json");
  EXPECT_EQ(d["hud"]["camera"], "1/5") << "five presses come back to the first view";
  EXPECT_GT(std::stoi(d["hud"]["gauges"]["speed"]["text"].get<std::string>()), 10) << "the car drove off";
  EXPECT_LT(d["drive"]["fuelLitres"].get<double>(), 20.0) << "and burnt fuel";
  for (int view = 1; view <= 5; ++view) {
    const std::string path = out + "/drive_view" + std::to_string(view) + ".png";
    auto file = platform::ReadFile(path);
    ASSERT_TRUE(file) << path;
    render::Texture shot;
    const std::string& bytes = file.Value();
    ASSERT_TRUE(shot.DecodePNG({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})) << path;
    EXPECT_EQ(shot.Width(), 1280);
    // Not a blank frame: dark road and bright sky or paint both present.
    int dark = 0, bright = 0;
    for (const render::Color32& p : shot.Pixels()) {
      int l = (p.r + p.g + p.b) / 3;
      dark += l < 60;
      bright += l > 170;
    }
    EXPECT_GT(dark, 5000) << path;
    EXPECT_GT(bright, 5000) << path;
  }
}

}  // namespace
