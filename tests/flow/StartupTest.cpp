// Start-up: the persistent managers, first-start defaults, stored choices, out-of-range values.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "flow/DDOL.h"
#include "flow/Debugging.h"
#include "flow/FlowWorld.h"
#include "flow/GameSettings.h"
#include "flow/SceneManagement.h"
#include "flow/SoundManager.h"
#include "flow/StateManager.h"
#include "profile/DataManager.h"
#include "profile/LogCapture.h"
#include "profile/SaveLoadManager.h"

namespace {

using flow::SoundSlot;
using flow_test::FlowWorld;

// Starts with an empty store and compares the result with a complete list, both ways: every listed
// key must hold its value, and no other key may exist. A new preference written at start therefore
// has to be added to the list.
TEST(Startup, FirstStartWritesTheDefaultsAndTheProfile) {
  FlowWorld game;
  ASSERT_TRUE(game.StartToMenu());
  const std::vector<std::pair<std::string, int>> expected = {
      {"Quality", 2},
      {"SteerMode", 0},
      {"Traffic", 1},
      {"Shadow", 0},
      {"BGM", 1},
      {"SFX", 1},
      {"Sensitivity", 100},
      {"GameMode", 0},
      {"FreeCarRoute", 0},
      {"EscortCarType", 0},
      {"EscortCarLevel0", 2},
      {"EscortCarLevel1", 2},
      {"EscortCarLevel2", 2},
      {"EscortCarRoute0", 0},
      {"EscortCarRoute1", 0},
      {"EscortCarRoute2", 0},
      {"EscortCarTrack0", 0},
      {"EscortCarTrack1", 0},
      {"EscortCarTrack2", 0},
      // The garage's first opening: car 0 selected, its paint remembered, no player photo yet.
      {"SelectedCar", 0},
      {"SelectedCarSkin0", 0},
      {"PlayerPhoto", 0},
  };
  for (const auto& [key, value] : expected) {
    EXPECT_TRUE(game.prefs.HasKey(key)) << key;
    EXPECT_EQ(game.prefs.GetInt(key, -99), value) << key;
  }
  // The loop only finds missing or wrong keys. Comparing the sizes catches an extra one.
  EXPECT_EQ(game.prefs.Entries().size(), expected.size()) << "nothing else is written at start";
  EXPECT_TRUE(std::filesystem::exists(game.dir / "datas1.22.zdx"));
}

// Fills the store before the start, as an earlier run would have, with values that mostly differ
// from the defaults, so an overwrite would show.
TEST(Startup, SecondStartKeepsEveryChoice) {
  FlowWorld game;
  const std::vector<std::pair<std::string, int>> stored = {
      {"Quality", 0},         {"SteerMode", 2},       {"Traffic", 3},         {"Shadow", 1},
      {"Sensitivity", 40},    {"GameMode", 1},        {"FreeCarRoute", 1},    {"EscortCarType", 2},
      {"EscortCarLevel0", 5}, {"EscortCarLevel2", 7}, {"EscortCarRoute1", 1}, {"EscortCarTrack2", 1},
  };
  for (const auto& [key, value] : stored) game.prefs.SetInt(key, value);
  ASSERT_TRUE(game.StartToMenu());
  for (const auto& [key, value] : stored) EXPECT_EQ(game.prefs.GetInt(key, -99), value) << key;
  // The stored list leaves this key out on purpose. Its absence after the start shows that the
  // defaults were not filled in around the stored choices.
  EXPECT_FALSE(game.prefs.HasKey("EscortCarLevel1")) << "first-start defaults are not written again";
  auto* settings = flow::GameSettings::Instance();
  ASSERT_NE(settings, nullptr);
  // The stored Quality 0 must also be applied, not just kept: half of the 2400x1080 display and a
  // cap of 30.
  EXPECT_EQ(settings->Resolution().width, 1200);
  EXPECT_EQ(settings->Resolution().height, 540);
  EXPECT_EQ(engine::Time::TargetFrameRate(), 30);
}

// Values that no option of the game matches, as a hand-edited file or another version leaves
// them: the start must not crash, and what is applied and stored again is an option.
TEST(Startup, OutOfRangeSettingsAreTakenToAnOptionAndLoggedOnce) {
  // The capture is made before the world so that it is already listening when the start reads the
  // bad values.
  profile_test::LogCapture log;
  FlowWorld game;
  game.prefs.SetInt("Quality", 9);
  game.prefs.SetInt("Traffic", -1);
  game.prefs.SetInt("SteerMode", 12);
  game.prefs.SetInt("BGM", 7);
  game.prefs.SetInt("SFX", -3);
  ASSERT_TRUE(game.StartToMenu());
  // The corrected value is also written back, so the raw store is read here: 9 becomes 3 and -1
  // becomes 0, the nearest bounds. SteerMode has no nearest layout, so 12 becomes 0. The switches
  // end at the nearer of 0 and 1: BGM 7 gives 1 and SFX -3 gives 0.
  EXPECT_EQ(game.prefs.GetInt("Quality"), 3) << "nearest quality";
  EXPECT_EQ(game.prefs.GetInt("Traffic"), 0) << "nearest traffic density";
  EXPECT_EQ(game.prefs.GetInt("SteerMode"), 0) << "an unknown layout falls back to the default";
  EXPECT_EQ(game.prefs.GetInt("BGM"), 1);
  EXPECT_EQ(game.prefs.GetInt("SFX"), 0);
  EXPECT_EQ(flow::GameSettings::Instance()->Resolution().width, 2400);
  EXPECT_EQ(log.Matching("Quality=9").size(), 1u) << "one line for the bad value";
  EXPECT_TRUE(flow::SoundManager::Instance()->IsBGMOn());
  EXPECT_FALSE(flow::SoundManager::Instance()->IsSFXOn());
}

// One row: the stored SFX value and the number of clicks the start may make with it.
struct ClickCase {
  int sfx;
  int clicks;
};
class StartupClicks : public ::testing::TestWithParam<ClickCase> {};

// Switching effects on makes a click of its own, so a start with SFX 1 counts exactly one, and a
// start with SFX 0 counts none. A second click would mean the setting was applied in a way that
// sounds twice.
TEST_P(StartupClicks, OneClickWhenEffectsAreOn) {
  FlowWorld game;
  game.prefs.SetInt("SFX", GetParam().sfx);
  ASSERT_TRUE(game.StartToMenu());
  auto* sound = flow::SoundManager::Instance();
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(sound->PlayCount(SoundSlot::Click), GetParam().clicks);
  // Only SFX is stored, so the music follows its default in both rows, whatever the effects
  // setting.
  EXPECT_EQ(sound->PlayCount(SoundSlot::Music), 1) << "music on by default starts once";
}
INSTANTIATE_TEST_SUITE_P(Effects, StartupClicks, ::testing::Values(ClickCase{1, 1}, ClickCase{0, 0}),
                         [](const ::testing::TestParamInfo<ClickCase>& info) {
                           return "Sfx" + std::to_string(info.param.sfx);
                         });

// Checks that the managers are the first children of the kept object, in a fixed order, and that
// this object lives in the persistent scene.
TEST(Startup, ManagersSitUnderTheKeptObjectInTheirOrder) {
  FlowWorld game;
  ASSERT_TRUE(game.StartToMenu());
  engine::GameObject* root = game.world->Find("DDOL");
  ASSERT_NE(root, nullptr);
  EXPECT_NE(root->GetComponent<flow::DDOL>(), nullptr);
  EXPECT_EQ(root->GetScene().Name(), engine::World::kPersistentSceneName);
  const std::vector<std::string> order = {"DataManager",  "SaveLoadManager", "SceneManagement", "SoundManager",
                                          "AdmobManager", "GameSettings",    "StateManager"};
  std::vector<std::string> children;
  for (int i = 0; i < root->GetTransform().ChildCount(); ++i)
    children.push_back(root->GetTransform().GetChild(i)->GetGameObject().Name());
  // This has to stop the test when children are missing, because the range built next would
  // otherwise run past the end of the list. More children after the seven managers are allowed.
  ASSERT_GE(children.size(), order.size());
  EXPECT_EQ(std::vector<std::string>(children.begin(), children.begin() + static_cast<long>(order.size())), order);
  EXPECT_EQ(flow::SoundManager::Instance()->SourceCount(), flow::kSoundSlotCount);
  EXPECT_TRUE(flow::StateManager::Instance()->SetStartup()) << "the garage has opened once in this run";
}

TEST(Startup, MainMenuIsLoadedOnceAlthoughTheSaveLoaderAlsoWantsIt) {
  FlowWorld game;
  // Start is used instead of StartToMenu so that the loop sees each frame on the way to the menu.
  game.Start();
  int menuActivations = 0;
  std::string last;
  for (int i = 0; i < 120; ++i) {
    game.Frame();
    std::string active = game.ActiveScene();
    // Counts changes into the menu, not frames spent in it: only a frame whose predecessor had
    // another scene active adds one. Leaving the menu and coming back would make it 2.
    if (active == flow::kMainMenuScene && last != flow::kMainMenuScene) ++menuActivations;
    last = active;
  }
  EXPECT_EQ(menuActivations, 1);
  EXPECT_EQ(game.world->FindObjectsOfType<flow::SceneManagement>().size(), 1u);
  EXPECT_EQ(game.world->LoadedSceneNames(), std::vector<std::string>{"Main Menu"});
}

// Adds a second StateManager, DDOL and SoundManager to a running game. After one frame just one of
// each may be left.
TEST(Startup, SecondCopiesOfTheManagersRemoveThemselves) {
  FlowWorld game;
  ASSERT_TRUE(game.StartToMenu());
  engine::GameObject& extra = game.world->CreateObject("Extra");
  extra.AddComponent<flow::StateManager>();
  engine::GameObject& extraRoot = game.world->CreateObject("Extra DDOL");
  extraRoot.AddComponent<flow::DDOL>();
  engine::GameObject& extraSound = game.world->CreateObject("Extra Sound");
  extraSound.AddComponent<flow::SoundManager>();
  game.Frame();
  EXPECT_EQ(game.world->FindObjectsOfType<flow::StateManager>().size(), 1u);
  EXPECT_EQ(game.world->FindObjectsOfType<flow::DDOL>().size(), 1u);
  EXPECT_EQ(game.world->FindObjectsOfType<flow::SoundManager>().size(), 1u);
  // The whole object is gone, not just its component, so the reference taken above must not be
  // used after the frame.
  EXPECT_EQ(game.world->Find("Extra"), nullptr);
}

}  // namespace
