/*
 * Carries ad requests from the game to the network and the network's events back to the main loop.
 * Handlers post into a shared inbox; Update moves the network on, pays a reward flagged earlier
 * and then drains the inbox, where a closed full-screen ad leads to the next load. The pause logic
 * runs apart from the events: it compares what the network says is on screen with m_pausing and
 * stops or restores clock and sound on a change. Awake has to run first, since it supplies the
 * network pointer and the inbox that the rest depends on.
 */
#include "ui/AdmobManager.h"

#include <mutex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "engine/audio/AudioSystem.h"
#include "flow/PrefKeys.h"
#include "flow/Prefs.h"
#include "flow/SceneManagement.h"
#include "platform/Log.h"
#include "ui/AdOverlay.h"
#include "ui/UIManager.h"

namespace ui {

namespace ads = platform::ads;

// The network's events as its worker thread hands them over, waiting for the main loop. Shared
// with the handlers, so a late event after the manager has gone lands here and is dropped.
struct AdmobManager::Inbox {
  struct Event {
    ads::AdKind kind;
    std::string name;
    std::string message;
  };
  std::mutex mutex;
  std::vector<Event> events;

  // The views are copied into strings because the event is read later, after the handler call that
  // supplied them has returned.
  void Post(ads::AdKind kind, std::string_view name, std::string_view message) {
    std::lock_guard lock(mutex);
    events.push_back({kind, std::string(name), std::string(message)});
  }
  // Swaps the whole list out under the lock, so the caller works through it with the mutex free.
  // An event posted meanwhile goes into the fresh list and waits for the next call.
  std::vector<Event> Take() {
    std::lock_guard lock(mutex);
    return std::exchange(events, {});
  }
};

namespace {

// The X and Y here place both the plain and the native banner when the custom position is asked
// for.
constexpr int kCustomBannerX = 20;              // dp
constexpr int kCustomBannerY = 300;             // dp
constexpr int kNativeBannerWidth = 320;         // dp
constexpr int kNativeBannerHeight = 100;        // dp
constexpr int kNativeCustomBannerHeight = 132;  // dp

}  // namespace

void AdmobManager::Awake() {
  // A second copy leaves before it registers itself or resets the network, so the live manager's
  // ads and handlers are untouched. Its m_ad stays null, which the checks in the other methods
  // allow for.
  if (AdmobManager* existing = Instance(); existing && existing != this) {
    GetGameObject().GetWorld().Destroy(GetGameObject());
    return;
  }
  s_instance = this;
  IAdvertising::Register(*this);
  m_ad = &ads::AdNetwork::Instance();
  // A run that must repeat exactly has the network hand over each event before going on.
  ads::NetworkOptions options = ads::OptionsFromEnvironment(networkOptions);
  // Combined with "or", so a repeatable run can switch waiting on but never switches off a wait
  // the options already ask for.
  options.waitForDelivery = options.waitForDelivery || engine::WaitsForWorkers();
  m_ad->Reset(options);
  // Has to exist before RegisterHandlers runs: the handlers capture a weak pointer to it, and one
  // taken from an empty pointer would drop every event.
  m_inbox = std::make_shared<Inbox>();
  if (buildOverlay) {
    engine::World& world = GetGameObject().GetWorld();
    engine::GameObject& overlay = world.CreateObject("Ad Overlay", &GetGameObject().GetTransform());
    m_overlay = overlay.AddComponent<AdOverlay>();
  }
}

void AdmobManager::OnDestroy() {
  // A duplicate destroyed by Awake owns neither the registration nor the handlers nor the pause,
  // so it must not undo them for the live manager.
  if (Instance() != this) return;
  // With the manager gone no later UpdatePause would run, so an ad still up at this point would
  // leave the time scale at 0 and the sound paused.
  if (m_pausing) {
    engine::Time::SetTimeScale(m_timeScaleToRestore);
    if (auto* audio = engine::AudioSystem::Of(GetGameObject().GetWorld())) audio->SetApplicationPaused(false);
    m_pausing = false;
  }
  if (m_handlersRegistered && m_ad) {
    for (int k = 0; k < ads::kAdKindCount; ++k) m_ad->SetHandler(static_cast<ads::AdKind>(k), nullptr);
  }
  IAdvertising::Unregister(*this);
  s_instance.Reset();
}

// ---- start-up and settings

void AdmobManager::StartAdvertising() { CheckUseAdmob(IsAdsSettingOn()); }

// Switching off removes the two default banners but does not unload a waiting interstitial or
// video; those are held back by the m_isUseAds test in the show methods. Switching on again
// repeats InitAdmob, with the handlers kept from the first time.
void AdmobManager::CheckUseAdmob(bool isUse) {
  m_isUseAds = isUse;
  if (isUse) {
    InitAdmob();
  } else if (m_ad) {
    m_ad->RemoveBanner(kDefaultBanner);
    m_ad->RemoveNativeBanner(kDefaultNativeBanner);
  }
}

bool AdmobManager::IsAdsSettingOn() { return flow::Prefs::Get(flow::prefkeys::kAds) != 0; }

void AdmobManager::SetAdsEnabled(bool on) {
  flow::Prefs::Set(flow::prefkeys::kAds, on ? 1 : 0);
  CheckUseAdmob(on);
  platform::LogInfo("ads: advertising switched {}", on ? "on" : "off");
}

void AdmobManager::InitAdmob() {
  if (!m_ad) return;
  // The ids are settled before anything else because the calls below pass them on, and videoID is
  // used again for each later reload of the rewarded video.
  if (isTestingAds) {
    appID = testads::kAppId;
    bannerID = testads::kBannerId;
    interstitialID = testads::kInterstitialId;
    videoID = testads::kVideoId;
    nativeBannerID = testads::kNativeBannerId;
  } else {
    appID = androidAppID;
    bannerID = androidBannerID;
    interstitialID = androidInterstitialID;
    videoID = androidVideoID;
    nativeBannerID = androidNativeBannerID;
  }
  // Comes before the network is initialised, so that events from the first loads already have a
  // handler to go to.
  if (!m_handlersRegistered) RegisterHandlers();
  m_ad->Initialize(appID);
  m_ad->InitializeUnits(bannerID, interstitialID);
  m_ad->LoadRewardedVideo(videoID);
  m_ad->LoadInterstitial();
}

void AdmobManager::RegisterHandlers() {
  m_handlersRegistered = true;
  // Kinds in the order banner, interstitial, rewarded video, native banner.
  for (int k = 0; k < ads::kAdKindCount; ++k) {
    const auto kind = static_cast<ads::AdKind>(k);
    // The handler holds the inbox weakly and the kind by value, and never the manager itself, so
    // it stays valid on the worker thread even while the manager is being destroyed.
    std::weak_ptr<Inbox> inbox = m_inbox;
    m_ad->SetHandler(kind, [inbox, kind](std::string_view name, std::string_view message) {
      if (auto box = inbox.lock()) box->Post(kind, name, message);
    });
  }
}

// ---- showing

void AdmobManager::ShowInterstitialAd() {
  // With nothing ready the call only asks for a load and returns. No ad appears later on its
  // account; the caller has to ask again.
  if (!m_isUseAds || !m_ad) return;
  if (m_ad->IsInterstitialReady()) {
    // Pausing here stops the clock within this call instead of leaving it running until
    // LateUpdate.
    if (m_ad->ShowInterstitial()) UpdatePause();
  } else {
    m_ad->LoadInterstitial();
  }
}

void AdmobManager::ShowRewardedVideoAd() {
  if (!m_isUseAds || !m_ad) return;
  if (m_ad->IsRewardedVideoReady()) {
    if (m_ad->ShowRewardedVideo()) {
      // Recorded only once the video is really showing. If it starts with modeIndex 0 and another
      // offer sets 1 while it plays, it still pays fuel.
      m_shownModeIndex = modeIndex;
      UpdatePause();
    }
  } else {
    m_ad->LoadRewardedVideo(videoID);
  }
}

void AdmobManager::ShowBannerRelativeAd() {
  // Both plain placements use the same instance name, so RemoveBannerAd takes down whichever one
  // is up.
  if (m_ad) m_ad->ShowBannerRelative(ads::BannerSize::Smart, ads::BannerPosition::TopCenter, 0, kDefaultBanner);
}

void AdmobManager::ShowBannerCustomAd() {
  if (m_ad) m_ad->ShowBannerAbsolute(ads::BannerSize::Standard, kCustomBannerX, kCustomBannerY, kDefaultBanner);
}

void AdmobManager::RemoveBannerAd() {
  if (m_ad) m_ad->RemoveBanner(kDefaultBanner);
}

void AdmobManager::ShowNativeBannerRelativeAd() {
  if (m_ad)
    m_ad->ShowNativeBannerRelative(kNativeBannerWidth, kNativeBannerHeight, ads::BannerPosition::TopCenter, 0,
                                   nativeBannerID, kDefaultNativeBanner);
}

void AdmobManager::ShowNativeBannerCustomAd() {
  if (m_ad)
    m_ad->ShowNativeBannerAbsolute(ads::kFullWidth, kNativeCustomBannerHeight, kCustomBannerX, kCustomBannerY,
                                   nativeBannerID, kDefaultNativeBanner);
}

void AdmobManager::RemoveNativeBannerAd() {
  if (m_ad) m_ad->RemoveNativeBanner(kDefaultNativeBanner);
}

void AdmobManager::CloseAd() {
  // When the network refuses to close, the clock and the sound stay as they are.
  if (m_ad && m_ad->CloseAd()) UpdatePause();
}

bool AdmobManager::IsAdOnScreen() const { return m_ad && m_ad->Shown().has_value(); }

// ---- events

void AdmobManager::OnBannerEvent(std::string_view eventName, std::string_view message) {
  platform::LogInfo("handler onAdmobBannerEvent---{}   {}", eventName, message);
}

void AdmobManager::OnInterstitialEvent(std::string_view eventName, std::string_view message) {
  platform::LogInfo("handler onAdmobEvent---{}   {}", eventName, message);
  // Loads the next one as soon as this one has closed, so that a later ShowInterstitialAd can find
  // it ready.
  if (eventName == ads::event::kClosed && m_ad) m_ad->LoadInterstitial();
}

void AdmobManager::OnRewardedVideoEvent(std::string_view eventName, std::string_view message) {
  platform::LogInfo("handler onRewardedVideoEvent---{}  rewarded: {}", eventName, message);
  if (eventName == ads::event::kRewarded) m_isWatchTillEnd.store(true);
  if (eventName == ads::event::kClosed && m_ad) m_ad->LoadRewardedVideo(videoID);
}

void AdmobManager::OnNativeBannerEvent(std::string_view eventName, std::string_view message) {
  platform::LogInfo("handler onAdmobNativeBannerEvent---{}   {}", eventName, message);
}

// ---- every frame

void AdmobManager::Update() {
  if (Instance() != this || !m_ad) return;
  // Unscaled time is needed because the time scale is 0 while an ad is up; with scaled time the
  // ad's countdown would stand still.
  m_ad->Advance(GetGameObject().GetWorld().GetClock().unscaledDeltaTime);
  // A reward raised on an earlier frame is paid now, once: the flag is taken, not read.
  if (m_isWatchTillEnd.exchange(false)) HandOverReward(m_shownModeIndex);
  // Comes after the exchange above, so a reward found in the inbox now raises the flag for the
  // next frame's Update.
  TakeEvents();
}

void AdmobManager::TakeEvents() {
  for (const Inbox::Event& e : m_inbox->Take()) {
    ++m_eventsTaken;
    // Overwritten by each event, so after a batch the state dump shows the last one taken.
    m_lastEvent = LastEvent{std::string(ads::AdKindName(e.kind)), e.name, e.message};
    switch (e.kind) {
      case ads::AdKind::Banner: OnBannerEvent(e.name, e.message); break;
      case ads::AdKind::Interstitial: OnInterstitialEvent(e.name, e.message); break;
      case ads::AdKind::RewardedVideo: OnRewardedVideoEvent(e.name, e.message); break;
      case ads::AdKind::NativeBanner: OnNativeBannerEvent(e.name, e.message); break;
    }
  }
}

void AdmobManager::HandOverReward(int mode) {
  if (mode != kAdModeFuel && mode != kAdModeToll) return;  // a restart's video pays nothing
  UIManager* hud = UIManager::Instance();
  if (!hud) {
    platform::LogWarn("ads: a video's reward ({}) came with no drive HUD to take it; dropped",
                      mode == kAdModeFuel ? "fuel" : "toll pass");
    return;
  }
  // Counted only past the HUD check, so a dropped reward does not show in rewardsHandedOver.
  ++m_rewardsHandedOver;
  if (mode == kAdModeFuel) {
    hud->RewardGasFuelAfterWatchAds();
  } else {
    hud->RewardTollPassAfterWatchAds();
  }
}

void AdmobManager::LateUpdate() {
  if (Instance() != this) return;
  UpdatePause();
}

// After the routines of the frame (a scene load gives the clock back when it ends), so the time
// scale holds at 0 for the next frame's fixed steps whatever ran meanwhile.
void AdmobManager::UpdatePause() {
  const bool onScreen = IsAdOnScreen();
  engine::AudioSystem* audio = engine::AudioSystem::Of(GetGameObject().GetWorld());
  if (onScreen) {
    // m_pausing marks the change from no ad to ad. Only then is the scale saved unconditionally,
    // so a game already stopped at 0 is given back 0.
    if (!m_pausing) {
      m_pausing = true;
      m_timeScaleToRestore = engine::Time::TimeScale();
      if (audio) audio->SetApplicationPaused(true);
    } else if (engine::Time::TimeScale() != 0.f) {
      // If the ad came up at scale 1, later frames read the 0 set below and keep the saved 1. If
      // other code sets 0.5 meanwhile, 0.5 is saved, the clock goes back to 0, and closing the ad
      // restores 0.5.
      m_timeScaleToRestore = engine::Time::TimeScale();  // set by someone else while the ad was up
    }
    engine::Time::SetTimeScale(0.f);
  } else if (m_pausing) {
    m_pausing = false;
    // Catches a scale set since the last call. A 0 is taken for the ad's own stop and does not
    // replace the saved value.
    if (engine::Time::TimeScale() != 0.f) m_timeScaleToRestore = engine::Time::TimeScale();
    // A scene load still under way keeps the clock stopped and gives it back itself.
    const flow::SceneManagement* scenes = flow::SceneManagement::Instance();
    if (!scenes || !scenes->IsLoading()) engine::Time::SetTimeScale(m_timeScaleToRestore);
    if (audio) audio->SetApplicationPaused(false);
  }
}

// ---- state dump

nlohmann::json AdmobManager::StateJson() {
  nlohmann::json out;
  // Reads through this pointer are guarded: without a manager the counter is 0, modeIndex is
  // kAdModeNone and lastEvent is null. The network is asked directly, so its part is filled in
  // either way.
  const AdmobManager* m = Instance();
  out["present"] = m != nullptr;
  out["setting"] = IsAdsSettingOn();
  out["useAds"] = m && m->m_isUseAds;
  const ads::AdNetwork& net = ads::AdNetwork::Instance();
  const auto banners = net.Banners();
  auto bannerLoaded = [&](ads::AdKind kind) {
    for (const auto& b : banners)
      if (b.kind == kind && b.loaded) return true;
    return false;
  };
  out["loaded"] = {{"interstitial", net.IsInterstitialReady()},
                   {"rewardedVideo", net.IsRewardedVideoReady()},
                   {"banner", bannerLoaded(ads::AdKind::Banner)},
                   {"nativeBanner", bannerLoaded(ads::AdKind::NativeBanner)}};
  out["loading"] = {{"interstitial", net.IsLoading(ads::AdKind::Interstitial)},
                    {"rewardedVideo", net.IsLoading(ads::AdKind::RewardedVideo)}};
  // The secondsLeft, canClose and rewardEarned keys exist only while an ad is showing; otherwise a
  // reader finds just a null "showing".
  if (const auto shown = net.Shown()) {
    out["showing"] = std::string(ads::AdKindName(shown->kind));
    out["secondsLeft"] = shown->SecondsLeft();
    out["canClose"] = shown->CanClose();
    out["rewardEarned"] = shown->rewardEarned;
  } else {
    out["showing"] = nullptr;
  }
  // Made an array explicitly, so that no loaded banners gives an empty list; a default json value
  // would come out as null.
  nlohmann::json shownBanners = nlohmann::json::array();
  for (const auto& b : banners)
    if (b.loaded) shownBanners.push_back(b.instanceName);
  out["banners"] = shownBanners;
  if (m && m->m_lastEvent) {
    out["lastEvent"] = {
        {"kind", m->m_lastEvent->kind}, {"name", m->m_lastEvent->name}, {"message", m->m_lastEvent->message}};
  } else {
    out["lastEvent"] = nullptr;
  }
  out["modeIndex"] = m ? m->modeIndex : kAdModeNone;
  out["rewardsHandedOver"] = m ? m->m_rewardsHandedOver : 0;
  out["clockPaused"] = m && m->m_pausing;
  return out;
}

}  // namespace ui
