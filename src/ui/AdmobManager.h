#pragma once
// AdmobManager: the game's side of the advertising network (platform/ads). It chooses the ad
// unit ids, registers once for the network's events, keeps one interstitial and one rewarded
// video loaded, shows an interstitial when a drive is started from the menu and a rewarded video
// when the player pays a toll or buys fuel by watching one, and hands the reward to the drive
// HUD. Lives for the whole run on a persistent object of the start-up scene; a second copy
// destroys its own object. It does nothing until DataManager's first frame calls
// StartAdvertising; the "Ads" preference can switch advertising off entirely.
//
// Threads: the network calls its handlers on its own worker thread. They only put the event in
// a queue; Update takes the queue on the main loop and acts there. "onRewarded" raises an
// atomic flag, and the Update of the next frame takes it with an exchange and pays the reward
// that was recorded when the video was shown (modeIndex at that moment): 0 the fuel, 1 the toll,
// anything else nothing. A reward with no drive HUD to take it is dropped with a log line.
//
// While an interstitial or a rewarded video covers the screen the game clock stands (time scale
// 0, given back as it was when the ad closes) and the sound pauses; AdOverlay draws the ad.
// For the menu: ShowInterstitialAd() before a drive starts, SetAdsEnabled(on) for its toggle.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "platform/ads/AdNetwork.h"
#include "ui/IAdvertising.h"

namespace ui {

class AdOverlay;

// What rewarded video pays for (modeIndex).
inline constexpr int kAdModeNone = -1;
inline constexpr int kAdModeFuel = 0;
inline constexpr int kAdModeToll = 1;

// The network's published sample units, in force when isTestingAds is set.
namespace testads {
inline constexpr std::string_view kAppId = "ca-app-pub-3940256099942544~3347511713";
inline constexpr std::string_view kBannerId = "ca-app-pub-3940256099942544/6300978111";
inline constexpr std::string_view kInterstitialId = "ca-app-pub-3940256099942544/1033173712";
inline constexpr std::string_view kVideoId = "ca-app-pub-3940256099942544/5224354917";
inline constexpr std::string_view kNativeBannerId = "ca-app-pub-3940256099942544/2247696110";
}  // namespace testads

inline constexpr std::string_view kDefaultBanner = "defaultBanner";
inline constexpr std::string_view kDefaultNativeBanner = "defaultNativeBanner";

class AdmobManager : public engine::Behaviour, public IAdvertising {
 public:
  // The live instance, or null.
  static AdmobManager* Instance() { return s_instance.Get(); }

  // Configured by the scene.
  bool isTestingAds = true;
  std::string androidAppID, androidBannerID, androidInterstitialID, androidVideoID, androidNativeBannerID;
  std::string iosAppID, iosBannerID, iosInterstitialID, iosVideoID, iosNativeBannerID;  // nothing reads them
  // Read when the manager wakes (set them on an inactive object): the network's options, whose
  // fill and seed the environment can override (OptionsFromEnvironment), and whether to draw.
  platform::ads::NetworkOptions networkOptions;
  bool buildOverlay = true;  // AdOverlay on a child object

  // The ids in force, chosen by InitAdmob.
  std::string appID, bannerID, interstitialID, videoID, nativeBannerID;
  // What the next rewarded video pays for; each offer sets it just before asking for a video.
  int modeIndex = kAdModeNone;

  void Awake() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // DataManager's first frame: advertising on, unless the player switched it off.
  void StartAdvertising();
  // Chooses the ids, registers the handlers (the first time only), initialises the network and
  // loads a rewarded video and an interstitial.
  void InitAdmob();
  void CheckUseAdmob(bool isUse);
  bool IsUseAds() const { return m_isUseAds; }

  // The "Ads" setting (the menu's toggle): stored, and in force at once. Off, nothing is shown,
  // banners go, and the HUD hides its watch-a-video buttons.
  static bool IsAdsSettingOn();
  void SetAdsEnabled(bool on);

  void ShowInterstitialAd();
  void ShowRewardedVideoAd() override;
  void SetAdModeIndex(int index) override { modeIndex = index; }
  bool OffersRewardedVideos() const override { return m_isUseAds; }
  void ShowBannerRelativeAd();
  void ShowBannerCustomAd();
  void RemoveBannerAd();
  void ShowNativeBannerRelativeAd();
  void ShowNativeBannerCustomAd();
  void RemoveNativeBannerAd();

  // The network's events, on the main loop.
  void OnBannerEvent(std::string_view eventName, std::string_view message);
  void OnInterstitialEvent(std::string_view eventName, std::string_view message);
  void OnRewardedVideoEvent(std::string_view eventName, std::string_view message);
  void OnNativeBannerEvent(std::string_view eventName, std::string_view message);

  // The ad card's close button (and a script's tap on it).
  void CloseAd();
  // An interstitial or a rewarded video covers the screen.
  bool IsAdOnScreen() const;
  bool IsWatchTillEnd() const { return m_isWatchTillEnd.load(); }
  int RewardsHandedOver() const { return m_rewardsHandedOver; }
  int EventsTaken() const { return m_eventsTaken; }
  platform::ads::AdNetwork& Network() const { return *m_ad; }

  // The "ads" section of the state dump (also without a manager).
  static nlohmann::json StateJson();

 private:
  struct Inbox;
  void TakeEvents();
  void HandOverReward(int mode);
  void UpdatePause();
  void RegisterHandlers();

  static inline engine::Ref<AdmobManager> s_instance;
  platform::ads::AdNetwork* m_ad = nullptr;
  std::shared_ptr<Inbox> m_inbox;
  bool m_isUseAds = false;
  bool m_handlersRegistered = false;
  std::atomic<bool> m_isWatchTillEnd{false};
  int m_shownModeIndex = kAdModeNone;  // modeIndex when the video on screen was shown
  int m_rewardsHandedOver = 0;
  int m_eventsTaken = 0;
  struct LastEvent {
    std::string kind, name, message;
  };
  std::optional<LastEvent> m_lastEvent;
  bool m_pausing = false;
  float m_timeScaleToRestore = 1.f;
  engine::Ref<AdOverlay> m_overlay;
};

}  // namespace ui
