// AdmobManager over the simulated network, in the HUD's stand-in drive: a request with nothing
// loaded only starts a load, failures wait for the next request, the rewarded video pays the
// toll or the fuel once on the frame after its reward (what was chosen when it was shown), the
// network's events are acted on in the main loop's frame only, the clock and the sound stand
// while an ad covers the screen, and with the Ads setting off nothing shows and the HUD hides
// its watch-a-video buttons.
#include "ui/AdmobManager.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/Time.h"
#include "flow/PrefKeys.h"
#include "platform/Log.h"
#include "ui/AdOverlay.h"
#include "ui/HudFixture.h"
#include "ui/ITollGate.h"

namespace ui_test {
namespace {

namespace ads = platform::ads;
namespace obj = ui::hudobj;

class TollGateProbe : public engine::Component, public ui::ITollGate {
 public:
  void OpenPlangAnim(bool isOpen) override {
    if (isOpen) ++opened;
  }
  int opened = 0;
};

// Log lines at warning level and above, while it lives.
class LogLines {
 public:
  LogLines() {
    m_id = platform::Log::Instance().AddSink([this](platform::LogLevel level, std::string_view line) {
      if (level >= platform::LogLevel::Warn) lines.emplace_back(line);
    });
  }
  ~LogLines() { platform::Log::Instance().RemoveSink(m_id); }
  bool Contains(std::string_view part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  int m_id = 0;
};

class AdmobManagerTest : public HudFixture {
 protected:
  static constexpr float kLoad = 0.5f;         // s, every load
  static constexpr float kVideo = 3.f;         // s
  static constexpr float kInterstitial = 2.f;  // s

  // The manager on a persistent object of its own, its network's loads always or never filled.
  ui::AdmobManager& Manager(ads::Fill fill = ads::Fill::Always) {
    engine::GameObject& go = world->CreateObject("AdmobManager");
    go.SetActive(false);
    auto& m = go.AddComponent<ui::AdmobManager>();
    m.networkOptions.fill = fill;
    m.networkOptions.waitForDelivery = true;
    m.networkOptions.minLoadSeconds = kLoad;
    m.networkOptions.maxLoadSeconds = kLoad;
    m.networkOptions.rewardedVideoSeconds = kVideo;
    m.networkOptions.interstitialSeconds = kInterstitial;
    world->DontDestroyOnLoad(go);
    go.SetActive(true);
    return m;
  }
  // The manager with advertising started and both ads loaded.
  ui::AdmobManager& Started() {
    ui::AdmobManager& m = Manager();
    m.StartAdvertising();
    Frames(FramesFor(kLoad) + 2);
    EXPECT_TRUE(Net().IsRewardedVideoReady());
    EXPECT_TRUE(Net().IsInterstitialReady());
    return m;
  }
  static int FramesFor(float seconds) { return static_cast<int>(seconds * 60.f + 0.5f); }
  static ads::AdNetwork& Net() { return ads::AdNetwork::Instance(); }
  static ui::AdmobManager& Ads() { return *ui::AdmobManager::Instance(); }
  // Frames until the manager has taken the network's "onRewarded" (the flag is up).
  void UntilRewardTaken() {
    for (int i = 0; i < FramesFor(kVideo) + 10 && !Ads().IsWatchTillEnd(); ++i) Frame();
    ASSERT_TRUE(Ads().IsWatchTillEnd());
  }
};

TEST_F(AdmobManagerTest, ARequestWithNothingLoadedOnlyStartsALoad) {
  ui::AdmobManager& m = Manager(ads::Fill::Never);
  m.StartAdvertising();
  EXPECT_EQ(Net().LoadsStarted(ads::AdKind::RewardedVideo), 1);
  EXPECT_EQ(Net().LoadsStarted(ads::AdKind::Interstitial), 1);
  Frames(FramesFor(kLoad) + 2);
  EXPECT_EQ(ui::AdmobManager::StateJson()["lastEvent"]["name"], "onAdFailedToLoad");
  // A failed load is only logged: nothing tries again until the next request.
  Frames(300);
  EXPECT_EQ(Net().LoadsStarted(ads::AdKind::RewardedVideo), 1);

  Net().SetFill(ads::Fill::Always);
  m.SetAdModeIndex(ui::kAdModeFuel);
  m.ShowRewardedVideoAd();
  EXPECT_FALSE(m.IsAdOnScreen());
  EXPECT_EQ(Net().LoadsStarted(ads::AdKind::RewardedVideo), 2);
  EXPECT_EQ(Net().UnitId(ads::AdKind::RewardedVideo), ui::testads::kVideoId);
  m.ShowInterstitialAd();
  EXPECT_FALSE(m.IsAdOnScreen());
  EXPECT_EQ(Net().LoadsStarted(ads::AdKind::Interstitial), 2);
  Frames(FramesFor(kLoad) + 2);
  m.ShowRewardedVideoAd();
  ASSERT_TRUE(m.IsAdOnScreen());
  EXPECT_EQ(Net().Shown()->kind, ads::AdKind::RewardedVideo);
}

struct RewardCase {
  const char* name;
  int mode;
  int litresAdded;
  int gatesOpened;
};

class AdmobRewardTest : public AdmobManagerTest, public testing::WithParamInterface<RewardCase> {};

TEST_P(AdmobRewardTest, AVideoPaysOnceOnTheFrameAfterItsReward) {
  const RewardCase c = GetParam();
  Started();
  StartDrive();
  auto& gate = world->CreateObject("Toll Gate").AddComponent<TollGateProbe>();
  Data().SetFuel(12.f);
  if (c.mode == ui::kAdModeToll) {
    Hud()->ShowHideTolPanel(true, &gate);
    Tap(std::string(obj::kTolAdsButton));
  } else if (c.mode == ui::kAdModeFuel) {
    Hud()->ShowHideGasPanel();  // offers the 38 litres of room
    Tap(std::string(obj::kGasAdsButton));
  } else {
    Ads().SetAdModeIndex(c.mode);
    Ads().ShowRewardedVideoAd();
  }
  ASSERT_TRUE(Ads().IsAdOnScreen());
  EXPECT_EQ(Ads().modeIndex, c.mode);
  const int saves = Saves();
  const int coins = Data().GetPlayerCoinAmount();

  UntilRewardTaken();
  // The frame that took the event has not paid yet.
  EXPECT_FLOAT_EQ(Data().GetFuel(), 12.f);
  EXPECT_EQ(gate.opened, 0);
  Frame();
  EXPECT_FALSE(Ads().IsWatchTillEnd());
  EXPECT_FLOAT_EQ(Data().GetFuel(), 12.f + static_cast<float>(c.litresAdded));
  EXPECT_EQ(gate.opened, c.gatesOpened);
  EXPECT_EQ(Ads().RewardsHandedOver(), c.litresAdded || c.gatesOpened ? 1 : 0);
  EXPECT_EQ(Saves(), saves + (c.litresAdded || c.gatesOpened ? 1 : 0));
  EXPECT_EQ(Data().GetPlayerCoinAmount(), coins);

  // Later frames, closing the video and the next video's load pay nothing more.
  Frames(30);
  Ads().CloseAd();
  Frames(FramesFor(kLoad) + 30);
  EXPECT_FLOAT_EQ(Data().GetFuel(), 12.f + static_cast<float>(c.litresAdded));
  EXPECT_EQ(gate.opened, c.gatesOpened);
  EXPECT_TRUE(Net().IsRewardedVideoReady()) << "the next video is loaded once this one closes";
}

INSTANTIATE_TEST_SUITE_P(Modes, AdmobRewardTest,
                         testing::Values(RewardCase{"Fuel", ui::kAdModeFuel, 38, 0},
                                         RewardCase{"Toll", ui::kAdModeToll, 0, 1},
                                         RewardCase{"Restart", ui::kAdModeNone, 0, 0}, RewardCase{"Unknown", 5, 0, 0}),
                         [](const testing::TestParamInfo<RewardCase>& info) { return info.param.name; });

TEST_F(AdmobManagerTest, TheRewardIsWhatWasChosenWhenTheVideoWasShown) {
  Started();
  StartDrive();
  Data().SetFuel(40.f);
  Hud()->ShowHideGasPanel();
  Tap(std::string(obj::kGasAdsButton));
  auto& gate = world->CreateObject("Toll Gate").AddComponent<TollGateProbe>();
  Hud()->ShowHideTolPanel(true, &gate);
  Ads().SetAdModeIndex(ui::kAdModeToll);  // another offer while the fuel video plays
  UntilRewardTaken();
  Frame();
  EXPECT_FLOAT_EQ(Data().GetFuel(), 50.f);
  EXPECT_EQ(gate.opened, 0);
}

TEST_F(AdmobManagerTest, ClosingAVideoBeforeItsEndPaysNothing) {
  Started();
  StartDrive();
  Data().SetFuel(40.f);
  Hud()->ShowHideGasPanel();
  Tap(std::string(obj::kGasAdsButton));
  Frames(FramesFor(kVideo) / 2);
  Ads().CloseAd();
  Frames(FramesFor(kVideo) * 2);
  EXPECT_FLOAT_EQ(Data().GetFuel(), 40.f);
  EXPECT_TRUE(IsOpen(obj::kGasPanel)) << "the offer stays open to try again";
  EXPECT_EQ(Ads().RewardsHandedOver(), 0);
}

TEST_F(AdmobManagerTest, ARewardWithNoDriveHudIsDroppedWithALogLine) {
  Started();
  LogLines log;
  Ads().SetAdModeIndex(ui::kAdModeFuel);
  Ads().ShowRewardedVideoAd();
  UntilRewardTaken();
  Frame();
  EXPECT_FALSE(Ads().IsWatchTillEnd());
  EXPECT_EQ(Ads().RewardsHandedOver(), 0);
  EXPECT_TRUE(log.Contains("no drive HUD")) << testing::PrintToString(log.lines);
  // A drive started afterwards is not paid late.
  Ads().CloseAd();
  StartDrive();
  const float fuel = Data().GetFuel();
  Frames(10);
  EXPECT_FLOAT_EQ(Data().GetFuel(), fuel);
}

TEST_F(AdmobManagerTest, TheNetworksEventsAreActedOnInTheMainLoopsFrame) {
  ui::AdmobManager& m = Manager();
  m.StartAdvertising();
  const int taken = m.EventsTaken();
  // The loads come back: the worker has handed both events over when Advance returns ...
  Net().Advance(kLoad + 0.1);
  EXPECT_TRUE(Net().IsRewardedVideoReady());
  EXPECT_EQ(m.EventsTaken(), taken);
  EXPECT_TRUE(ui::AdmobManager::StateJson()["lastEvent"].is_null());
  // ... and the manager acts on them in its Update.
  Frame();
  EXPECT_EQ(m.EventsTaken(), taken + 2);
  EXPECT_EQ(ui::AdmobManager::StateJson()["lastEvent"]["name"], "onAdLoaded");
}

TEST_F(AdmobManagerTest, HandlersAreRegisteredOnceHoweverOftenAdvertisingStarts) {
  ui::AdmobManager& m = Manager();
  m.CheckUseAdmob(true);
  m.CheckUseAdmob(true);
  m.StartAdvertising();
  Frames(FramesFor(kLoad) + 2);
  EXPECT_EQ(m.EventsTaken(), 2) << "one load each of the interstitial and the video, each heard once";
  EXPECT_EQ(Net().LoadsStarted(ads::AdKind::Interstitial), 1);
}

TEST_F(AdmobManagerTest, TheTestIdsAreInForceWhenTestingWhateverIsConfigured) {
  ui::AdmobManager& m = Manager();
  m.androidAppID = "own-app";
  m.androidBannerID = "own-banner";
  m.androidInterstitialID = "own-interstitial";
  m.androidVideoID = "own-video";
  m.androidNativeBannerID = "own-native";
  m.isTestingAds = true;
  m.InitAdmob();
  EXPECT_EQ(m.appID, ui::testads::kAppId);
  EXPECT_EQ(m.bannerID, ui::testads::kBannerId);
  EXPECT_EQ(m.interstitialID, ui::testads::kInterstitialId);
  EXPECT_EQ(m.videoID, ui::testads::kVideoId);
  EXPECT_EQ(m.nativeBannerID, ui::testads::kNativeBannerId);
  EXPECT_EQ(Net().AppId(), ui::testads::kAppId);
  EXPECT_EQ(Net().UnitId(ads::AdKind::Interstitial), ui::testads::kInterstitialId);
  m.isTestingAds = false;
  m.InitAdmob();
  EXPECT_EQ(m.appID, "own-app");
  EXPECT_EQ(m.videoID, "own-video");
  EXPECT_EQ(m.nativeBannerID, "own-native");
  EXPECT_EQ(Net().UnitId(ads::AdKind::Banner), "own-banner");
}

TEST_F(AdmobManagerTest, BeforeStartingOrWithTheSettingOffNothingShows) {
  ui::AdmobManager& m = Manager();
  m.ShowInterstitialAd();
  m.ShowRewardedVideoAd();
  EXPECT_EQ(Net().LoadsStarted(ads::AdKind::Interstitial), 0);

  flow::Prefs::Set(flow::prefkeys::kAds, 0);
  m.StartAdvertising();
  EXPECT_FALSE(m.IsUseAds());
  Frames(60);
  m.ShowInterstitialAd();
  m.ShowRewardedVideoAd();
  m.ShowRewardedVideoAd();
  Frames(60);
  EXPECT_FALSE(m.IsAdOnScreen());
  EXPECT_EQ(Net().LoadsStarted(ads::AdKind::Interstitial), 0);
  EXPECT_EQ(Net().LoadsStarted(ads::AdKind::RewardedVideo), 0);

  // The HUD hides the buttons that pay with a video; the others stay.
  StartDrive();
  Hud()->ShowHideGasPanel();
  Hud()->ShowHideTolPanel(true, nullptr);
  Hud()->ShowHideWarningPanel(true);
  Frame();
  EXPECT_FALSE(IsOpen(obj::kGasAdsButton));
  EXPECT_FALSE(IsOpen(obj::kTolAdsButton));
  EXPECT_FALSE(IsOpen(obj::kWarningAdsButton));
  EXPECT_TRUE(IsOpen(obj::kGasBuyButton));
  EXPECT_TRUE(IsOpen(obj::kTolPayButton));

  // Switched on from the menu: stored, loaded, and offered the next time a panel opens.
  Hud()->ShowHideGasPanel();
  m.SetAdsEnabled(true);
  EXPECT_EQ(flow::Prefs::Get(flow::prefkeys::kAds), 1);
  Frames(FramesFor(kLoad) + 2);
  EXPECT_TRUE(Net().IsRewardedVideoReady());
  Hud()->ShowHideGasPanel();
  Frame();
  EXPECT_TRUE(IsOpen(obj::kGasAdsButton));
}

TEST_F(AdmobManagerTest, TheClockAndTheSoundStandWhileAnAdCoversTheScreen) {
  Started();
  ASSERT_EQ(engine::Time::TimeScale(), 1.f);
  Ads().ShowInterstitialAd();
  ASSERT_TRUE(Ads().IsAdOnScreen());
  EXPECT_EQ(engine::Time::TimeScale(), 0.f);
  EXPECT_TRUE(audioSystem->IsApplicationPaused());
  EXPECT_TRUE(server->IsPaused());
  const double gameTime = engine::Time::TimeSinceStart();
  Frames(30);
  EXPECT_DOUBLE_EQ(engine::Time::TimeSinceStart(), gameTime);

  // A scene change that ends behind the ad does not start the clock under it.
  flow::SceneManagement::Instance()->StartLoadingLevel(flow::kEscortModeScene, flow::LoadMode::SCENEONLY, 0, 0);
  SettleLoads();
  EXPECT_EQ(engine::Time::TimeScale(), 0.f);
  EXPECT_TRUE(Ads().IsAdOnScreen());

  // The close button shows once the countdown has run; it gives the clock and the sound back.
  std::string reason;
  gui->BuildFrame();
  EXPECT_FALSE(gui->TapButton(std::string(ui::adobj::kCloseButton), &reason));
  Frames(FramesFor(kInterstitial));
  Tap(std::string(ui::adobj::kCloseButton));
  EXPECT_FALSE(Ads().IsAdOnScreen());
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
  EXPECT_FALSE(audioSystem->IsApplicationPaused());
  Frames(2);
  EXPECT_GT(engine::Time::TimeSinceStart(), gameTime);
  EXPECT_EQ(Net().LoadsStarted(ads::AdKind::Interstitial), 2) << "the next interstitial loads once one closes";
}

TEST_F(AdmobManagerTest, AScenesLoadStillRunningWhenTheAdClosesKeepsTheClockStopped) {
  Started();
  Ads().ShowInterstitialAd();
  flow::SceneManagement::Instance()->StartLoadingLevel(flow::kEscortModeScene, flow::LoadMode::SCENEONLY, 0, 0);
  Frame();
  ASSERT_TRUE(flow::SceneManagement::Instance()->IsLoading());
  Ads().CloseAd();
  EXPECT_EQ(engine::Time::TimeScale(), 0.f);
  SettleLoads();
  EXPECT_EQ(engine::Time::TimeScale(), 1.f);
}

TEST_F(AdmobManagerTest, TheStateDumpSaysWhatIsLoadedAndShowing) {
  nlohmann::json none = ui::AdmobManager::StateJson();
  EXPECT_FALSE(none["present"].get<bool>());
  Started();
  Ads().ShowBannerRelativeAd();
  Frames(FramesFor(kLoad) + 2);
  Ads().SetAdModeIndex(ui::kAdModeToll);
  Ads().ShowRewardedVideoAd();
  Frame();
  const nlohmann::json s = ui::AdmobManager::StateJson();
  EXPECT_EQ(s["showing"], "rewardedVideo");
  EXPECT_EQ(s["loaded"]["rewardedVideo"], false);
  EXPECT_EQ(s["loaded"]["interstitial"], true);
  EXPECT_EQ(s["loaded"]["banner"], true);
  EXPECT_EQ(s["banners"], nlohmann::json::array({"defaultBanner"}));
  EXPECT_EQ(s["modeIndex"], 1);
  EXPECT_EQ(s["clockPaused"], true);
  EXPECT_EQ(s["lastEvent"]["name"], "onRewardedVideoStarted");
  EXPECT_EQ(s["lastEvent"]["kind"], "rewardedVideo");
  EXPECT_NEAR(s["secondsLeft"].get<double>(), kVideo - 1.0 / 60.0, 1e-3);
  Ads().RemoveBannerAd();
  EXPECT_TRUE(ui::AdmobManager::StateJson()["banners"].empty());
}

}  // namespace
}  // namespace ui_test
