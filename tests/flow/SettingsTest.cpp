// GameSettings' Change operations and the typed preference readers.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "audio/Clip.h"
#include "engine/GameObject.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/RenderSettings.h"
#include "flow/FlowWorld.h"
#include "flow/GameSettings.h"
#include "flow/Prefs.h"
#include "flow/SceneManagement.h"
#include "flow/SoundManager.h"
#include "profile/LogCapture.h"

namespace {

using flow::GameSettings;
using flow::Prefs;
using flow_test::FlowWorld;
namespace keys = flow::prefkeys;

// One row: the option handed to ChangeResolution, then the drawing size and frame-rate cap that
// must be in force afterwards.
struct ResolutionCase {
  int option;
  int width;
  int height;
  int fps;
};
class ChangeResolution : public ::testing::TestWithParam<ResolutionCase> {};

// Runs once per table row against a 2400x1080 display. Options 0 and 1 draw at half that size and
// differ only in the cap, 30 against 60, while 2 and 3 both give the full size at 60.
TEST_P(ChangeResolution, SetsSizeAndFrameRateFromTheDisplay) {
  FlowWorld game(2, {2400, 1080});
  ASSERT_TRUE(game.StartToMenu());
  GameSettings& settings = *GameSettings::Instance();
  // The rows for the unknown options 9 and -1 depend on this call: they expect 1200x540 at 30,
  // which is what option 0 sets. Without it they would see whatever quality the start had applied.
  settings.ChangeResolution(0);  // from a known state
  settings.ChangeResolution(GetParam().option);
  // The fallback of -99 matches no row, so a key that was never written cannot pass. Even 9 and -1
  // are stored unchanged here; only the applied size and cap ignore them.
  EXPECT_EQ(game.prefs.GetInt("Quality", -99), GetParam().option) << "stored as given";
  EXPECT_EQ(settings.Resolution().width, GetParam().width);
  EXPECT_EQ(settings.Resolution().height, GetParam().height);
  EXPECT_EQ(engine::Time::TargetFrameRate(), GetParam().fps);
  // The render scale is the drawing width over the display width, so options 0 and 1 give 1200 /
  // 2400 = 0.5 and options 2 and 3 give 1. The divisor must stay equal to the display width passed
  // to FlowWorld above.
  EXPECT_FLOAT_EQ(engine::RenderSettings::Current().renderScale, GetParam().width / 2400.f);
}
INSTANTIATE_TEST_SUITE_P(Options, ChangeResolution,
                         ::testing::Values(ResolutionCase{0, 1200, 540, 30}, ResolutionCase{1, 1200, 540, 60},
                                           ResolutionCase{2, 2400, 1080, 60}, ResolutionCase{3, 2400, 1080, 60},
                                           // unknown: left as option 0 made them
                                           ResolutionCase{9, 1200, 540, 30}, ResolutionCase{-1, 1200, 540, 30}),
                         [](const ::testing::TestParamInfo<ResolutionCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameter name, so a minus sign is spelled out: -1 becomes
                           // OptionMinus1.
                           const int n = info.param.option;
                           return "Option" + (n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n));
                         });

// Records what the settings screen is asked to re-highlight.
class FakeSettingsScreen : public engine::Behaviour, public flow::ISettingsScreen {
 public:
  // Names of the highlight calls in the order they arrive. The test compares the whole list, so a
  // second call or a call for the wrong row fails as surely as a missing one.
  std::vector<std::string> calls;
  void ChangeResolutionColor() override { calls.push_back("resolution"); }
  void ChangeControlColor() override { calls.push_back("control"); }
  void ChangeTrafficColor() override { calls.push_back("traffic"); }
  void ChangeShadowColor() override { calls.push_back("shadow"); }
  void ChangeBGMSoundColor() override { calls.push_back("bgm"); }
  void ChangeSFXSoundColor() override { calls.push_back("sfx"); }
};

// Drives all six Change operations through one table, in the menu, and checks three effects of
// each: the stored value, exactly one more click, and one highlight call of the matching kind. A
// last change made during a drive must still store but reach no screen.
TEST(GameSettings, EachChangeStoresClicksAndRehighlightsOnlyInTheMenu) {
  FlowWorld game;
  ASSERT_TRUE(game.StartToMenu());
  GameSettings& settings = *GameSettings::Instance();
  flow::SoundManager& sound = *flow::SoundManager::Instance();
  // The fake stands in for the menu's own settings screen, which steps aside.
  if (engine::GameObject* menu = game.world->Find("GarageUIManager")) menu->SetActive(false);
  auto& screen = game.world->CreateObject("Settings Screen").AddComponent<FakeSettingsScreen>();
  // A click that lasts, so the click of switching effects on is dropped while the first plays.
  std::vector<float> silence(1600, 0.f);
  // 1600 samples at 8000 per second last 0.2 s, which is the length the frame loop at the end of
  // each case has to outlast.
  sound.Source(flow::SoundSlot::Click)
      ->SetClip(std::make_shared<audio::Clip>(audio::Clip::FromFloat(silence, 1, 8000)));
  game.Frame();

  struct Case {
    // A member pointer lets one loop call every operation, which works because they all take a
    // single int and return nothing.
    void (GameSettings::*change)(int);
    const char* key;
    int value;
    const char* highlight;
  };
  // The first five values differ from the first-start defaults, so reading them back proves a
  // write. SFX keeps the value 1 because a click can only be counted while effects are on.
  const Case cases[] = {
      {&GameSettings::ChangeResolution, "Quality", 1, "resolution"},
      {&GameSettings::ChangeSteerMode, "SteerMode", 2, "control"},
      {&GameSettings::ChangeTrafficMode, "Traffic", 3, "traffic"},
      {&GameSettings::ChangeShadowMode, "Shadow", 1, "shadow"},
      {&GameSettings::ChangeBGMSoundMode, "BGM", 0, "bgm"},
      {&GameSettings::ChangeSFXSoundMode, "SFX", 1, "sfx"},
  };
  for (const Case& c : cases) {
    screen.calls.clear();
    // Play counts only grow, and the start has already made a click, so each case compares with
    // the count just before its own change.
    int clicks = sound.PlayCount(flow::SoundSlot::Click);
    (settings.*c.change)(c.value);
    EXPECT_EQ(game.prefs.GetInt(c.key, -99), c.value) << c.key;
    EXPECT_EQ(sound.PlayCount(flow::SoundSlot::Click), clicks + 1) << c.key;
    EXPECT_EQ(screen.calls, std::vector<std::string>{c.highlight}) << c.key;
    // 20 frames are about 0.33 s. With fewer, the click of this case could still be playing and
    // the next case's click would be dropped, leaving its count one short.
    for (int i = 0; i < 20; ++i) game.Frame();  // the 0.2 s click ends
  }

  // During a drive nothing asks the menu's screen.
  flow::SceneManagement::Instance()->StartLoadingLevel(flow::kEscortModeScene, flow::LoadMode::SCENEENVI, 1, 0);
  // Loading spreads over frames, so the test waits until it has ended before it treats the game as
  // being in a drive.
  ASSERT_TRUE(game.RunUntil([] { return !flow::SceneManagement::Instance()->IsLoading(); }));
  // A new fake starts with an empty list, so any entry in it could only come from the change made
  // below.
  auto& driveScreen = game.world->CreateObject("Drive Screen").AddComponent<FakeSettingsScreen>();
  game.Frame();
  // The loop above left Traffic at 3, so reading 0 shows that a change during a drive is still
  // stored.
  settings.ChangeTrafficMode(0);
  EXPECT_EQ(game.prefs.GetInt("Traffic", -99), 0);
  EXPECT_TRUE(driveScreen.calls.empty());
}

// The settings tell what the window really got, in the object and in the state dump, together
// with the frame-rate cap and the drawing size of the quality in force.
TEST(GameSettings, ReportTheVerticalSyncTheWindowGot) {
  for (bool vsync : {true, false}) {
    SCOPED_TRACE(vsync ? "vsync granted" : "vsync refused");
    // The flag is static and set before the world exists, so the settings object created at the
    // start has to pick it up from there.
    GameSettings::SetVSync(vsync);
    FlowWorld game(2, {2400, 1080});
    // Stored before the start so that the start itself applies option 0. That is where the 30 fps
    // cap, the 1200x540 size and the 0.5 scale expected below come from.
    game.prefs.SetInt("Quality", 0);
    ASSERT_TRUE(game.StartToMenu());
    EXPECT_EQ(GameSettings::Instance()->VSync(), vsync);
    const nlohmann::json state = engine::StateDump::Collect();
    ASSERT_TRUE(state.contains("settings")) << state.dump();
    const nlohmann::json& s = state["settings"];
    EXPECT_EQ(s["vsync"], vsync);
    EXPECT_EQ(s["frameRateCapFps"], 30);
    EXPECT_EQ(s["resolutionPx"], nlohmann::json::array({1200, 540}));
    EXPECT_FLOAT_EQ(s["renderScale"].get<float>(), 0.5f);
    EXPECT_EQ(s["antiAliasingSamples"], 0);
    EXPECT_EQ(s["keepsScreenOn"], true);
  }
  // The flag outlives each FlowWorld, so it is put back to false for the tests that follow. Both
  // worlds ended with their loop pass, which is why the dump no longer has a settings section.
  GameSettings::SetVSync(false);
  EXPECT_FALSE(engine::StateDump::Collect().contains("settings")) << "gone with the settings object";
}

TEST(GameSettings, MusicOffStopsItAndOnRestartsIt) {
  FlowWorld game;
  ASSERT_TRUE(game.StartToMenu());
  flow::SoundManager& sound = *flow::SoundManager::Instance();
  // The start has already played the music once, so the final check is relative: switching off
  // adds no play and switching on adds exactly one.
  int plays = sound.PlayCount(flow::SoundSlot::Music);
  GameSettings::Instance()->ChangeBGMSoundMode(0);
  EXPECT_FALSE(sound.IsBGMOn());
  EXPECT_EQ(game.prefs.GetInt("BGM"), 0);
  GameSettings::Instance()->ChangeBGMSoundMode(1);
  EXPECT_TRUE(sound.IsBGMOn());
  EXPECT_EQ(sound.PlayCount(flow::SoundSlot::Music), plays + 1);
}

// One row: a raw stored value and the option a reader must get for that key.
struct SanitizeCase {
  keys::PrefKey key;
  int stored;
  int expected;
};
class PrefsSanitize : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(PrefsSanitize, KeepsEveryReadInsideTheOptions) {
  EXPECT_EQ(Prefs::Sanitize(GetParam().key, GetParam().stored), GetParam().expected)
      << GetParam().key.name << "=" << GetParam().stored;
}
// Two rules show in the rows. Graded keys go to the nearest bound: Quality 9 reads 3,
// EscortCarLevel 8 reads 7, Sensitivity 250 reads 100. Keys that name a choice fall back to 0
// instead: SelectedCar 7, SelectedCarSkin 5 and SteerMode 3 all read 0.
INSTANTIATE_TEST_SUITE_P(
    Table, PrefsSanitize,
    ::testing::Values(SanitizeCase{keys::kQuality, 9, 3}, SanitizeCase{keys::kQuality, -4, 0},
                      SanitizeCase{keys::kQuality, 1, 1}, SanitizeCase{keys::kTraffic, -1, 0},
                      SanitizeCase{keys::kTraffic, 4, 3}, SanitizeCase{keys::kSelectedCar, 7, 0},
                      SanitizeCase{keys::kSelectedCar, 2, 2}, SanitizeCase{keys::kEscortCarType, 5, 0},
                      SanitizeCase{keys::kEscortCarLevel, 8, 7}, SanitizeCase{keys::kEscortCarLevel, -2, 0},
                      SanitizeCase{keys::kSelectedCarSkin, 4, 4}, SanitizeCase{keys::kSelectedCarSkin, 5, 0},
                      SanitizeCase{keys::kSensitivity, 250, 100}, SanitizeCase{keys::kSteerMode, 3, 0},
                      SanitizeCase{keys::kGameMode, 2, 0}, SanitizeCase{keys::kPlayerPhoto, -1, 0}),
    [](const ::testing::TestParamInfo<SanitizeCase>& info) {
      // Key name plus value keeps the names unique where a key has several rows, as in Quality9,
      // QualityMinus4 and Quality1.
      const int n = info.param.stored;
      return std::string(info.param.key.name) + (n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n));
    });

TEST(Prefs, ReadersUseDefaultsForAbsentKeysAndLogABadValueOnce) {
  profile_test::LogCapture log;
  testing_support::TempFolder dir;
  platform::Preferences store(dir / "prefs.ini");
  // Prefs keeps this pointer in static state while the store is a local, so the test must hand
  // back nullptr before it ends.
  Prefs::UseStore(&store);
  EXPECT_EQ(Prefs::Get(keys::kQuality), 2);
  EXPECT_EQ(Prefs::Get(keys::kEscortCarLevel, 1), 2);
  EXPECT_FALSE(Prefs::Has(keys::kQuality));
  store.SetInt("SelectedCar", 7);
  // Five reads of the same bad value must yield one log line, since a reader may run every frame.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Prefs::Get(keys::kSelectedCar), 0);
  EXPECT_EQ(log.Matching("SelectedCar=7").size(), 1u);
  EXPECT_EQ(store.GetInt("SelectedCar"), 7) << "reading does not rewrite the store";

  // An index outside the family (a bad escort type used as index) reads the nearest entry.
  store.SetInt("EscortCarRoute2", 1);
  // Index 5 lies past the last entry, EscortCarRoute2, so the read goes there and finds the 1
  // stored above.
  EXPECT_EQ(Prefs::Get(keys::kEscortCarRoute, 5), 1);
  EXPECT_EQ(Prefs::KeyName(keys::kEscortCarRoute, 1), "EscortCarRoute1");
  // The index comes before the value: this writes 4 to SelectedCarSkin2.
  Prefs::Set(keys::kSelectedCarSkin, 2, 4);
  EXPECT_EQ(store.GetInt("SelectedCarSkin2"), 4);
  EXPECT_EQ(Prefs::GetOr(keys::kBGM, 0), 0) << "absent with a caller's own fallback";
  Prefs::UseStore(nullptr);
}

// Walks the whole key table, so a newly added key is checked without touching this test. The
// default must lie between the bounds, ends included.
TEST(Prefs, TheTableHoldsEveryKeyOnceWithItsDefaultInsideItsOptions) {
  std::vector<std::string> names;
  for (const keys::PrefKey& key : keys::kAll) {
    EXPECT_LE(key.minValue, key.defaultValue) << key.name;
    EXPECT_GE(key.maxValue, key.defaultValue) << key.name;
    // Counted before the name is added, so a repeated name fails at its second entry and the
    // message names it.
    EXPECT_EQ(std::count(names.begin(), names.end(), std::string(key.name)), 0) << key.name;
    names.emplace_back(key.name);
  }
}

}  // namespace
