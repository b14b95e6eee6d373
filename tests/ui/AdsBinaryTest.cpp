// The real game binary with --fixed-step and the network always filling (PATROLI_ADS_FILL):
//   - headless, a free drive under the autopilot (paying its tolls) until the tank runs dry;
//     the out-of-fuel panel's video button shows the rewarded video over the stopped game, its
//     reward fills the tank once on the next frame, and the ad's close button gives the clock
//     back; the gas panel that then opens (its offer taken down to 0 and up to 3) buys three
//     litres with another video, again exactly once;
//   - headless, a drive started from the menu opens with an interstitial; the drive loads
//     behind it and its clock waits until the player closes the ad;
//   - on screen under Xvfb, restarting a drive plays a video that pays nothing, while the drive
//     reloads behind it; the card is saved as a picture in the build folder for a look.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/FileSystem.h"
#include "platform/GameProcess.h"
#include "platform/TempFolder.h"

namespace {

using nlohmann::json;
using testing_support::ReadJson;
using testing_support::TempFolder;

// Runs the game with the network always finding an ad.
testing_support::GameRun RunWithAds(const TempFolder& dir, std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"env", "PATROLI_ADS_FILL=always"});
  return testing_support::RunProgram(dir, std::move(argv));
}

double Fuel(const json& dump) { return dump["profile"]["fuel"].get<double>(); }

TEST(AdsBinary, AVideoFromTheFuelPanelsFillsTheTankOnce) {
  TempFolder dir;
  const std::string script =
      "until /activeScene == \"Main Menu\" 60\n"
      "pref Traffic 0\n"
      "tap \"Play\"\n"
      "tap \"Free Mode\"\n"
      "tap \"Free Drive\"\n"
      "until /activeScene == \"Escort Mode\" 120\n"
      "until /timeScale == 1 120\n"
      "autopilot on pay\n"
      "until /hud/panels/warning == true 900\n"
      "autopilot on\n"
      "expect /ads/loaded/rewardedVideo == true\n"
      "dump empty.json\n"
      "tap WarningAdsButton\n"
      "frames 1\n"
      "dump shown.json\n"
      "wait 2\n"
      "dump playing.json\n"
      "until /ads/rewardEarned == true 15\n"
      "frames 3\n"
      "dump paid.json\n"
      "frames 60\n"
      "dump later.json\n"
      "tap AdCloseButton\n"
      "frames 2\n"
      "dump closed.json\n"
      "until /profile/fuel < 46 300\n"
      "until /ads/loaded/rewardedVideo == true 10\n"
      "tap GasMinusButton\n"
      "tap GasMinusButton\n"
      "tap GasMinusButton\n"
      "tap GasMinusButton\n"
      "tap GasMinusButton\n"
      "tap GasMinusButton\n"
      "tap GasPlusButton\n"
      "tap GasPlusButton\n"
      "tap GasPlusButton\n"
      "tap GasAdsButton\n"
      "frames 1\n"
      "dump shown2.json\n"
      "until /ads/rewardEarned == true 15\n"
      "frames 3\n"
      "dump paid2.json\n"
      "tap AdCloseButton\n"
      "frames 2\n"
      "dump closed2.json\n"
      "quit\n";
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "fuel.txt", script).IsOk());
  auto game = RunWithAds(
      dir, {PATROLI_BINARY, "--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "fuel.txt"});
  ASSERT_EQ(game.exitCode, 0) << game.err;

  const json empty = ReadJson(dir / "empty.json");
  EXPECT_LT(Fuel(empty), 0.01);

  // The video covers the game and the clock stands.
  const json shown = ReadJson(dir / "shown.json");
  EXPECT_EQ(shown["ads"]["showing"], "rewardedVideo");
  EXPECT_EQ(shown["ads"]["modeIndex"], 0);
  EXPECT_EQ(shown["timeScale"], 0);
  EXPECT_EQ(shown["ads"]["clockPaused"], true);
  const json playing = ReadJson(dir / "playing.json");
  EXPECT_DOUBLE_EQ(playing["time"].get<double>(), shown["time"].get<double>());
  EXPECT_LT(playing["ads"]["secondsLeft"].get<double>(), shown["ads"]["secondsLeft"].get<double>() - 1.5);
  EXPECT_EQ(playing["ads"]["rewardsHandedOver"], 0);
  EXPECT_LT(Fuel(playing), 0.01);

  // Paid once: 50 litres (the warning panel's offer), the warning closed, the gas panel opened.
  const json paid = ReadJson(dir / "paid.json");
  EXPECT_EQ(paid["ads"]["rewardsHandedOver"], 1);
  EXPECT_NEAR(Fuel(paid), 50.0, 1e-3);
  EXPECT_EQ(paid["hud"]["panels"]["warning"], false);
  EXPECT_EQ(paid["hud"]["panels"]["gas"], true);
  EXPECT_EQ(paid["profile"]["coin"], empty["profile"]["coin"]);
  const json later = ReadJson(dir / "later.json");
  EXPECT_EQ(later["ads"]["rewardsHandedOver"], 1);
  EXPECT_NEAR(Fuel(later), 50.0, 1e-3);

  const json closed = ReadJson(dir / "closed.json");
  EXPECT_TRUE(closed["ads"]["showing"].is_null());
  EXPECT_EQ(closed["ads"]["lastEvent"]["name"], "onAdClosed");
  EXPECT_EQ(closed["timeScale"], 1);
  EXPECT_GT(closed["time"].get<double>(), paid["time"].get<double>());

  // The gas panel's own video: the three litres chosen, once.
  const json shown2 = ReadJson(dir / "shown2.json");
  EXPECT_EQ(shown2["ads"]["showing"], "rewardedVideo");
  EXPECT_EQ(shown2["hud"]["gasLitres"], 3);
  const json paid2 = ReadJson(dir / "paid2.json");
  EXPECT_EQ(paid2["ads"]["rewardsHandedOver"], 2);
  EXPECT_NEAR(Fuel(paid2), Fuel(shown2) + 3.0, 1e-3);
  const json closed2 = ReadJson(dir / "closed2.json");
  EXPECT_NEAR(Fuel(closed2), Fuel(paid2), 0.05);
  EXPECT_EQ(closed2["ads"]["rewardsHandedOver"], 2);
}

TEST(AdsBinary, ADriveFromTheMenuOpensWithAnInterstitial) {
  TempFolder dir;
  const std::string script =
      "until /activeScene == \"Main Menu\" 60\n"
      "until /ads/loaded/interstitial == true 10\n"
      "tap \"Play\"\n"
      "tap \"Free Mode\"\n"
      "tap \"Free Drive\"\n"
      "frames 1\n"
      "dump opened.json\n"
      "until /activeScene == \"Escort Mode\" 120\n"
      "until /loading/visible == false 120\n"
      "frames 30\n"
      "dump loaded.json\n"
      "until /ads/canClose == true 10\n"
      "tap AdCloseButton\n"
      "frames 1\n"
      "dump closed.json\n"
      "until /timeScale == 1 10\n"
      "wait 1\n"
      "dump driving.json\n"
      "quit\n";
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "menu.txt", script).IsOk());
  auto game = RunWithAds(
      dir, {PATROLI_BINARY, "--headless", "--fixed-step", "--data-dir", dir / "data", "--script", "menu.txt"});
  ASSERT_EQ(game.exitCode, 0) << game.err;
  const json opened = ReadJson(dir / "opened.json");
  EXPECT_EQ(opened["ads"]["showing"], "interstitial");
  EXPECT_EQ(opened["ads"]["lastEvent"]["name"], "onAdOpened");
  const json loaded = ReadJson(dir / "loaded.json");
  EXPECT_EQ(loaded["ads"]["showing"], "interstitial");
  EXPECT_EQ(loaded["timeScale"], 0) << "the drive's clock waits under the ad";
  const json driving = ReadJson(dir / "driving.json");
  EXPECT_TRUE(driving["ads"]["showing"].is_null());
  EXPECT_EQ(driving["timeScale"], 1);
  EXPECT_GT(driving["time"].get<double>(), loaded["time"].get<double>());
  const json closed = ReadJson(dir / "closed.json");
  EXPECT_EQ(closed["ads"]["loading"]["interstitial"], true) << "the next one loads once one closes";
}

bool OnPath(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

TEST(AdsBinary, RestartingADrivePlaysAVideoThatPaysNothing) {
  if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed; the pictures need a display";
  TempFolder dir;
  const std::string card = std::string(PATROLI_PICTURES) + "/ads_restart_video.png";
  const std::string reward = std::string(PATROLI_PICTURES) + "/ads_restart_reward.png";
  const std::string script =
      "until /activeScene == \"Main Menu\" 60\n"
      "tap \"Play\"\n"
      "tap \"Free Mode\"\n"
      "tap \"Free Drive\"\n"
      "until /activeScene == \"Escort Mode\" 120\n"
      "until /timeScale == 1 120\n"
      "until /ads/loaded/rewardedVideo == true 10\n"
      "press Reset\n"
      "frames 2\n"
      "tap ResetRestartButton\n"
      "wait 3\n"
      "dump video.json\n"
      "screenshot " +
      card +
      "\n"
      "until /ads/rewardEarned == true 15\n"
      "frames 3\n"
      "dump reward.json\n"
      "screenshot " +
      reward +
      "\n"
      "tap AdCloseButton\n"
      "until /timeScale == 1 120\n"
      "dump after.json\n"
      "quit\n";
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "restart.txt", script).IsOk());
  auto game = RunWithAds(dir, {"xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", PATROLI_BINARY, "--fixed-step",
                               "--size", "1280x720", "--data-dir", dir / "data", "--script", "restart.txt"});
  ASSERT_EQ(game.exitCode, 0) << game.err;
  const json video = ReadJson(dir / "video.json");
  EXPECT_EQ(video["ads"]["showing"], "rewardedVideo");
  EXPECT_EQ(video["ads"]["modeIndex"], -1);
  EXPECT_EQ(video["timeScale"], 0);
  EXPECT_EQ(video["hud"]["AdCountdownText"], "Reward in 7 s");
  const json rewardDump = ReadJson(dir / "reward.json");
  EXPECT_EQ(rewardDump["hud"]["AdRewardText"], "REWARD EARNED!");
  EXPECT_EQ(rewardDump["ads"]["rewardsHandedOver"], 0);
  const json after = ReadJson(dir / "after.json");
  EXPECT_TRUE(after["ads"]["showing"].is_null());
  EXPECT_EQ(after["activeScene"], "Escort Mode");
  EXPECT_EQ(after["ads"]["rewardsHandedOver"], 0);
  EXPECT_TRUE(platform::Exists(card));
  EXPECT_TRUE(platform::Exists(reward));
}

}  // namespace
