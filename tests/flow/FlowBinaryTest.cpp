// The real game binary, headless: start-up to the menu, a free drive by tapping the menu's button,
// and what the state dump and the data folder hold afterwards.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/FileSystem.h"
#include "platform/GameProcess.h"
#include "platform/TempFolder.h"

namespace {

using nlohmann::json;
using testing_support::TempFolder;

using testing_support::GameRun;
using testing_support::ReadJson;
using testing_support::RunGame;

// The script drives the menu as a player would and dumps the state twice: one frame after the last
// tap, while the load is still running, and again once the loading screen is gone. A failed step
// shows up in the exit code, which is checked before either dump is read.
TEST(FlowBinary, MenuToFreeDriveThroughTheScript) {
  TempFolder dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "drive.txt",
                                        "until /activeScene == \"Main Menu\" 10\n"
                                        "expect /loading/visible == false\n"
                                        "tap \"Play\"\n"
                                        "tap \"Free Mode\"\n"
                                        "tap \"Free Drive\"\n"
                                        "frames 1\n"
                                        "dump loading.json\n"
                                        "until /activeScene == \"Escort Mode\" 10\n"
                                        "until /loading/visible == false 600\n"
                                        "dump drive.json\n")
                  .IsOk());
  GameRun run = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "drive.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;

  json loading = ReadJson(dir / "loading.json");
  EXPECT_EQ(loading["timeScale"], 0.0) << "the clock is stopped while the drive loads";
  EXPECT_EQ(loading["loading"]["visible"], true);
  // The match is on the start of the text only, because the rest changes with how far the load has
  // got after one frame.
  EXPECT_EQ(loading["loading"]["text"].get<std::string>().rfind("Loading ", 0), 0u) << loading["loading"];

  json drive = ReadJson(dir / "drive.json");
  EXPECT_EQ(drive["activeScene"], "Escort Mode");
  // The drive scene stays loaded and the environment is added beside it, so both are listed, in
  // load order.
  EXPECT_EQ(drive["scenes"], json::array({"Escort Mode", "Environtment 1"}));
  EXPECT_EQ(drive["timeScale"], 1.0);
  // The loading text keeps its last value after the screen is hidden, so the finished percentage
  // can still be read here.
  EXPECT_EQ(drive["loading"]["text"], "Loading Environtment (100%)");
  EXPECT_EQ(drive["prefs"]["GameMode"], 0);
  EXPECT_EQ(drive["sound"]["plays"][0], 4) << "the start-up click and one for each of the three buttons";
  EXPECT_EQ(drive["sound"]["bgm"], true);
  EXPECT_TRUE(drive["profile"].is_object());
}

// The script's last two steps are there to be cut off. If the game kept running after the tap, it
// would play 600 more frames and then fail on a frame number of -1. An exit code of 0 therefore
// means that the quit ended the run first.
TEST(FlowBinary, QuitSavesTheProfileAndEndsTheGame) {
  TempFolder dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "quit.txt",
                                        "until /activeScene == \"Main Menu\" 10\n"
                                        "tap Quit\n"
                                        "tap \"Quit Yes\"\n"
                                        "frames 600\n"
                                        "expect /frame == -1\n")
                  .IsOk());
  GameRun run = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "quit.txt",
                              "--dump-state", "end.json"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  json end = ReadJson(dir / "end.json");
  // The frame number is counted from start-up, so it also covers the way to the menu. The two
  // bounds together place the end after the save's wait of about 60 frames and well before the
  // script's 600 frames.
  EXPECT_LT(end["frame"].get<int>(), 200) << "the game ended about a second after the tap";
  EXPECT_GT(end["frame"].get<int>(), 60) << "after the save's one-second wait";
  EXPECT_TRUE(platform::Exists(dir / "data/datas1.22.zdx"));
}

// No script is given: the run ends by itself after 30 frames, and even that short start has to
// leave both files on disk.
TEST(FlowBinary, FirstStartLeavesTheProfileAndTheDefaultPreferences) {
  TempFolder dir;
  GameRun run = RunGame(dir, {"--headless", "--fixed-step", "--frames", "30", "--data-dir", dir / "data"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(platform::Exists(dir / "data/datas1.22.zdx"));
  auto prefs = platform::ReadFile(dir / "data/prefs.ini");
  ASSERT_TRUE(prefs.IsOk()) << prefs.Message();
  // Each entry carries its line end, so a longer value cannot pass for a shorter one: "Quality=2"
  // would also be found in "Quality=20". The whole file is added to the message when an entry is
  // absent.
  for (const char* line :
       {"Quality=2\n", "SteerMode=0\n", "Traffic=1\n", "Shadow=0\n", "BGM=1\n", "SFX=1\n", "Sensitivity=100\n",
        "GameMode=0\n", "FreeCarRoute=0\n", "EscortCarType=0\n", "EscortCarLevel0=2\n", "EscortCarLevel1=2\n",
        "EscortCarLevel2=2\n", "EscortCarRoute0=0\n", "EscortCarTrack2=0\n"})
    EXPECT_NE(prefs.Value().find(line), std::string::npos) << line << prefs.Value();
}

// What the settings say is in force matches what the window got: no window, no vertical sync;
// in a window (under a virtual display, where the driver refuses a swap interval) the dump and
// the window's log line agree.
TEST(FlowBinary, SettingsReportTheVerticalSyncInForce) {
  TempFolder dir;
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "menu.txt",
                                        "until /activeScene == \"Main Menu\" 20\n"
                                        "dump menu.json\n")
                  .IsOk());
  // Both runs use the same folder, script and data. The second therefore starts with the
  // preferences the first one left, and its menu.json replaces the first, which is why the
  // headless dump is read and checked before the windowed run.
  GameRun headless = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "menu.txt"});
  ASSERT_EQ(headless.exitCode, 0) << headless.err;
  json menu = ReadJson(dir / "menu.json");
  EXPECT_EQ(menu["settings"]["vsync"], false);
  EXPECT_EQ(menu["settings"]["frameRateCapFps"], 60) << "quality 2, the first-start default";

  // The program started here is xvfb-run, which brings up a virtual display and then runs the game
  // binary inside it. The -a option picks a free display number, so runs side by side do not
  // collide.
  GameRun windowed =
      testing_support::RunProgram(dir, {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24", PATROLI_BINARY, "--fixed-step",
                                        "--size", "320x240", "--data-dir", dir / "data", "--script", "menu.txt"});
  ASSERT_EQ(windowed.exitCode, 0) << windowed.err;
  const std::size_t line = windowed.err.find("window: 320x240");
  ASSERT_NE(line, std::string::npos) << windowed.err;
  // Cuts the log down to the window's own line, so that "vsync on" elsewhere in the output cannot
  // count. If the line is the last one and has no line end, find returns npos and substr simply
  // stops at the end of the text.
  const std::string logged = windowed.err.substr(line, windowed.err.find('\n', line) - line);
  const bool on = logged.find("vsync on") != std::string::npos;
  // Either state is accepted, as it depends on the driver, but the line has to name one of them.
  // Without this check a line that says nothing about it would count as off.
  EXPECT_TRUE(on || logged.find("vsync off") != std::string::npos) << logged;
  menu = ReadJson(dir / "menu.json");
  EXPECT_EQ(menu["settings"]["vsync"], on) << logged;
}

// Each value written here lies outside what the game offers. The game still has to reach the
// drive, and the dump shows what it used instead.
TEST(FlowBinary, HandEditedPreferencesOutsideTheirOptionsStartTheGame) {
  TempFolder dir;
  // The game has not run yet, so the data folder must be made before the preferences can be placed
  // in it.
  ASSERT_TRUE(platform::CreateFolder(dir / "data").IsOk());
  ASSERT_TRUE(platform::WriteFileAtomic(
                  dir / "data/prefs.ini",
                  "Quality=9\nTraffic=-1\nSelectedCar=7\nEscortCarType=5\nFreeCarRoute=4\nEscortCarLevel0=9\n")
                  .IsOk());
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "drive.txt",
                                        "until /activeScene == \"Main Menu\" 10\n"
                                        "tap \"Play\"\n"
                                        "tap \"Free Mode\"\n"
                                        "tap \"Free Drive\"\n"
                                        "until /activeScene == \"Escort Mode\" 10\n"
                                        "until /loading/busy == false 600\n"
                                        "dump drive.json\n")
                  .IsOk());
  GameRun run = RunGame(dir, {"--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "drive.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  json drive = ReadJson(dir / "drive.json");
  // The out-of-range numbers come back as usable ones: Quality 9 as 3 and Traffic -1 as 0.
  EXPECT_EQ(drive["prefs"]["Quality"], 3);
  EXPECT_EQ(drive["prefs"]["Traffic"], 0);
  EXPECT_EQ(drive["scenes"], json::array({"Escort Mode", "Environtment 1"})) << "an unknown route drives route 0";
  // The log has to quote the key with the value as it stood in the file, so that whoever edited it
  // can find the entry.
  EXPECT_NE(run.err.find("Quality=9"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("FreeCarRoute=4"), std::string::npos) << run.err;
}

}  // namespace
