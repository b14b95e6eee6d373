// The menu in the real game binary, headless: a script taps through the garage and the set-up
// panels and reads the state dump's "menu" section.
#include <string>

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

// The script works on the real binary, so the checks rest on the three dumps it leaves behind.
// Each dump is a snapshot: later taps do not change it, which lets one run cover the garage, the
// skins and the escort panel.
TEST(MenuBinary, ScriptTapsThroughTheGarageAndTheEscortSetUp) {
  TempFolder dir;
  // The two "until" lines hold the taps back until the menu scene is active and the loading screen
  // has gone. The second "Skins" tap leaves skin mode again before "Play" is pressed.
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "menu.txt",
                                        "until /activeScene == \"Main Menu\" 20\n"
                                        "until /loading/visible == false 20\n"
                                        "dump garage.json\n"
                                        "tap \"Prev Car\"\n"
                                        "tap \"Skins\"\n"
                                        "dump skins.json\n"
                                        "tap \"Skins\"\n"
                                        "tap \"Play\"\n"
                                        "tap \"Escort Mode\"\n"
                                        "tap \"Escort Tab 1\"\n"
                                        "tap \"Escort Track\"\n"
                                        "dump escort.json\n")
                  .IsOk());
  // The script and its dumps use bare file names that must land in the temporary folder, where
  // they are read back below.
  GameRun run = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "menu.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const json garage = ReadJson(dir / "garage.json")["menu"];
  EXPECT_EQ(garage["panels"], json::array({"garage"}));
  EXPECT_EQ(garage["car"], 0);
  EXPECT_EQ(garage["selectedCar"], 0);
  EXPECT_EQ(garage["skin"], 0);
  const json skins = ReadJson(dir / "skins.json")["menu"];
  EXPECT_EQ(skins["car"], 2) << "back from car 0 wraps to the last car";
  EXPECT_EQ(skins["garageMode"], "skin");
  // Nothing was bought in this run, so the car reached by stepping back is still locked.
  EXPECT_EQ(skins["carLocked"], true);
  const json escort = ReadJson(dir / "escort.json")["menu"];
  EXPECT_EQ(escort["panels"], json::array({"escort"}));
  EXPECT_EQ(escort["escortType"], 1);
  EXPECT_EQ(escort["track"], "MOUNTAIN");
  // The script taps the track but not the route, so the route still shows its starting direction.
  EXPECT_EQ(escort["route"], "JKT - BDG");
  EXPECT_EQ(escort["level"], 2);
  // Governor at two escort cars: (6 + 4)(2 + 2) + 350 coins, (4 + 4)(2 + 2) + 40 points.
  EXPECT_EQ(escort["reward"], (json{{"coins", 390}, {"points", 72}}));
  // The trailing 1 in the key is the escort type, the value 1 is the mountain track.
  EXPECT_EQ(ReadJson(dir / "escort.json")["prefs"]["EscortCarTrack1"], 1);
}

}  // namespace
