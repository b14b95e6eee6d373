#pragma once
// AdNetwork: the advertising network the game takes its interstitials, rewarded videos and
// banners from. This one is local and simulated, and behaves as a phone's advertising SDK does,
// so the game's side (AdmobManager) is written against the real thing's habits:
//   - a load takes time (a few hundred milliseconds to a few seconds of network time) and may
//     fail ("onAdFailedToLoad", no fill); a unit holds at most one loaded ad, used up by a show;
//   - a shown interstitial or rewarded video covers the screen until the player closes it; a
//     rewarded video pays ("onRewarded") only once it has played to its end;
//   - every event reaches the handler registered for its kind on the network's own worker
//     thread, never on the caller's, as an SDK's callbacks do.
// Nothing is downloaded: the "creatives" are numbers the game draws as its own ad cards.
//
// Time is the network's own: Advance(seconds) moves it on (the game passes its real frame time,
// so a --fixed-step run replays exactly). Loads succeed or fail by a seeded generator and a
// failure rate, or always or never (Fill) for tests. With waitForDelivery every call returns only
// once the events it caused were handled, which keeps deterministic runs deterministic; with
// threaded off (a browser without threads) handlers are called on the caller's thread.
//   AdNetwork& ad = AdNetwork::Instance();
//   ad.SetHandler(AdKind::RewardedVideo, [](std::string_view event, std::string_view msg) { ... });
//   ad.Initialize(appId); ad.InitializeUnits(bannerId, interstitialId);
//   ad.LoadRewardedVideo(videoId);  ...  if (ad.IsRewardedVideoReady()) ad.ShowRewardedVideo();
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform::ads {

enum class AdKind : int { Banner = 0, Interstitial = 1, RewardedVideo = 2, NativeBanner = 3 };
inline constexpr int kAdKindCount = 4;
// "banner", "interstitial", "rewardedVideo", "nativeBanner".
std::string_view AdKindName(AdKind kind);

// The nine events the network reports, by the names its handlers receive.
namespace event {
inline constexpr std::string_view kLoaded = "onAdLoaded";
inline constexpr std::string_view kFailedToLoad = "onAdFailedToLoad";
inline constexpr std::string_view kOpened = "onAdOpened";
inline constexpr std::string_view kWillDismissScreen = "adViewWillDismissScreen";
inline constexpr std::string_view kClosed = "onAdClosed";
inline constexpr std::string_view kLeftApplication = "onAdLeftApplication";
inline constexpr std::string_view kRewardedVideoStarted = "onRewardedVideoStarted";
inline constexpr std::string_view kRewardedVideoCompleted = "onRewardedVideoCompleted";
inline constexpr std::string_view kRewarded = "onRewarded";
}  // namespace event

// Whether loads find an ad: by the failure rate, or always, or never.
enum class Fill { Random, Always, Never };

// Banner sizes: the standard 320 x 50, and the smart banner, the screen's width x 50.
enum class BannerSize { Standard, Smart };
inline constexpr int kBannerWidth = 320;  // dp
inline constexpr int kBannerHeight = 50;  // dp
inline constexpr int kFullWidth = -1;     // a native banner's width that spans the screen

// Where a relatively placed banner sits on the screen.
enum class BannerPosition { TopLeft, TopCenter, TopRight, Center, BottomLeft, BottomCenter, BottomRight };

struct NetworkOptions {
  std::uint64_t seed = 1;
  float failureRate = 0.1f;  // share of loads that find no ad, with Fill::Random
  Fill fill = Fill::Random;
  float minLoadSeconds = 0.3f;        // s of network time
  float maxLoadSeconds = 2.5f;        // s
  float interstitialSeconds = 5.f;    // s before an interstitial can be closed
  float rewardedVideoSeconds = 10.f;  // s, the video's length; the reward comes at its end
  int creativeCount = 6;              // different ads the network serves, numbered 0..n-1
#if PATROLI_PLATFORM_WEB
  bool threaded = false;
#else
  bool threaded = true;
#endif
  bool waitForDelivery = false;
};

// The fill and seed asked for by the environment, for runs of the whole game under test:
// PATROLI_ADS_FILL = "always" | "never" | "random" and PATROLI_ADS_SEED = a number. What is not
// set keeps the value in `base`; a value that cannot be read is logged and ignored.
NetworkOptions OptionsFromEnvironment(NetworkOptions base);

// A full-screen ad on screen now.
struct ShownAd {
  AdKind kind = AdKind::Interstitial;
  int creative = 0;
  float shownSeconds = 0.f;   // s since it opened
  float lengthSeconds = 0.f;  // s of the countdown (the video's length)
  bool rewardEarned = false;  // a rewarded video that played to its end
  // Frame times summed up miss a whole second by a hair; a millisecond counts as there.
  static constexpr float kSlack = 1e-3f;  // s
  bool CanClose() const { return shownSeconds + kSlack >= lengthSeconds; }
  float SecondsLeft() const { return CanClose() ? 0.f : lengthSeconds - shownSeconds; }
};

// A banner asked for: placed relative to the screen (position, margin) or at x, y.
struct BannerView {
  AdKind kind = AdKind::Banner;  // Banner or NativeBanner
  std::string instanceName;
  std::string unitId;
  int width = kBannerWidth;    // dp; kFullWidth spans the screen
  int height = kBannerHeight;  // dp
  bool relative = true;
  BannerPosition position = BannerPosition::TopCenter;
  int margin = 0;       // dp
  int x = 0;            // dp from the left
  int y = 0;            // dp from the top
  bool loaded = false;  // shown once its load came back with an ad
  int creative = 0;
};

class AdNetwork {
 public:
  using Handler = std::function<void(std::string_view eventName, std::string_view message)>;

  // The network's single instance, as the game uses it.
  static AdNetwork& Instance();

  explicit AdNetwork(NetworkOptions options = {});
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  // Starts again with these options: every ad, banner, handler and count is dropped.
  void Reset(NetworkOptions options);
  NetworkOptions Options() const;
  // Loads from now on find an ad always, never, or by the failure rate (for tests).
  void SetFill(Fill fill);

  // The SDK's operations.
  void SetHandler(AdKind kind, Handler handler);  // replaces the kind's handler
  void Initialize(std::string_view appId);
  void InitializeUnits(std::string_view bannerId, std::string_view interstitialId);
  bool IsInitialized() const;
  void LoadRewardedVideo(std::string_view unitId);
  bool IsRewardedVideoReady() const;
  bool ShowRewardedVideo();  // false (and nothing shown) when none is ready
  void LoadInterstitial();
  bool IsInterstitialReady() const;
  bool ShowInterstitial();
  void ShowBannerRelative(BannerSize size, BannerPosition position, int margin, std::string_view instanceName);
  void ShowBannerAbsolute(BannerSize size, int x, int y, std::string_view instanceName);
  void RemoveBanner(std::string_view instanceName);
  void ShowNativeBannerRelative(int width, int height, BannerPosition position, int margin, std::string_view unitId,
                                std::string_view instanceName);
  void ShowNativeBannerAbsolute(int width, int height, int x, int y, std::string_view unitId,
                                std::string_view instanceName);
  void RemoveNativeBanner(std::string_view instanceName);

  // The player on the ad: its close button (or the back key); false when no ad covers the
  // screen. A rewarded video closed before its end pays nothing.
  bool CloseAd();
  // The player taps the ad itself: it reports leaving the application (nothing is opened).
  bool ClickAd();

  // Moves the network's clock on: loads come back, the shown ad plays on.
  void Advance(double seconds);
  double Now() const;

  // What the screen shows and what is held, for the game's drawing and its state dump.
  std::optional<ShownAd> Shown() const;
  std::vector<BannerView> Banners() const;
  bool IsLoading(AdKind kind) const;
  int LoadsStarted(AdKind kind) const;
  std::string AppId() const;
  std::string UnitId(AdKind kind) const;

 private:
  struct Event {
    AdKind kind;
    std::string name;
    std::string message;
  };
  struct Unit {
    std::string unitId;
    bool loading = false;
    bool loaded = false;
    bool willFill = false;
    double dueTime = 0;  // s of network time when the load comes back
    int creative = 0;
    int loadsStarted = 0;
  };
  struct OnScreen {
    ShownAd ad;
    double shownAt = 0;  // s of network time
    bool completed = false;
  };
  struct PendingBanner {
    BannerView view;
    double dueTime = 0;
    bool willFill = false;
  };

  Unit& UnitOf(AdKind kind) { return m_units[static_cast<int>(kind)]; }
  const Unit& UnitOf(AdKind kind) const { return m_units[static_cast<int>(kind)]; }
  // The public load, ready and show calls of one kind, under the lock, events delivered after it.
  void LoadUnit(AdKind kind, const std::string* unitId);
  bool IsUnitReady(AdKind kind) const;
  bool ShowUnit(AdKind kind);
  void StartLoad(AdKind kind, std::vector<Event>& out);
  bool Show(AdKind kind, std::vector<Event>& out);
  void ShowBanner(BannerView view, std::vector<Event>& out);
  // ShowBanner under the lock, with the view's unit id, and its events delivered after it.
  void ShowBannerView(BannerView view);
  void RemoveBannerOf(AdKind kind, std::string_view instanceName);
  bool DecideFill();
  float DecideLoadSeconds();
  int DecideCreative();
  std::uint64_t NextRandom();
  void Deliver(std::vector<Event> events);
  void DeliverNow(const Event& e);
  void StartWorker();
  void StopWorker();
  void WorkerLoop();

  mutable std::mutex m_mutex;
  NetworkOptions m_options;
  std::uint64_t m_random = 0;
  double m_now = 0;  // s of network time
  bool m_initialized = false;
  std::string m_appId;
  Unit m_units[kAdKindCount];
  std::optional<OnScreen> m_shown;
  std::vector<PendingBanner> m_banners;
  Handler m_handlers[kAdKindCount];

  // Delivery: the worker takes events in order and calls the handlers without the lock held.
  std::mutex m_queueMutex;
  std::condition_variable m_queueChanged;
  std::deque<Event> m_queue;
  std::uint64_t m_queued = 0;     // events handed to the worker
  std::uint64_t m_delivered = 0;  // events it has handled
  bool m_stopping = false;
  std::thread m_worker;
};

}  // namespace platform::ads
