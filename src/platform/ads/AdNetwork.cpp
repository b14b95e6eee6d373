/*
 * Simulates an advertising network: loads take time on a clock that Advance moves, may fail at
 * random, and report through one handler for each ad kind. Initialize and a unit id come first,
 * since a load without them fails at once. A load records a due time, Advance completes it, and
 * ShowUnit puts an interstitial or rewarded video in the single on-screen slot until CloseAd;
 * banners live in their own list. Methods collect events under m_mutex and call Deliver after
 * releasing it, so a handler may call back in. Deliver runs handlers on the caller's thread or
 * queues them for a worker.
 */
#include "platform/ads/AdNetwork.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <utility>

#include "platform/Log.h"

namespace platform::ads {

namespace {

constexpr std::string_view kNoFill = "Error 3: no fill";
constexpr std::string_view kNoUnit = "Error 1: the ad unit is not set";
constexpr std::string_view kNotInitialized = "Error 0: the network is not initialised";
constexpr std::string_view kReward = "Reward 1";

// The enum value is the index into m_handlers, and Advance casts an index back to a kind, so the
// enumerators have to run from 0 without gaps.
int Index(AdKind kind) { return static_cast<int>(kind); }

}  // namespace

std::string_view AdKindName(AdKind kind) {
  switch (kind) {
    case AdKind::Banner: return "banner";
    case AdKind::Interstitial: return "interstitial";
    case AdKind::RewardedVideo: return "rewardedVideo";
    case AdKind::NativeBanner: return "nativeBanner";
  }
  return "?";
}

// Each variable replaces its field of `base` only when its text is understood; otherwise `base`
// keeps its value. The match is exact, so "Always" is ignored, and so is a seed of "12x" or "-1".
NetworkOptions OptionsFromEnvironment(NetworkOptions base) {
  if (const char* fill = std::getenv("PATROLI_ADS_FILL")) {
    const std::string_view f = fill;
    if (f == "always") {
      base.fill = Fill::Always;
    } else if (f == "never") {
      base.fill = Fill::Never;
    } else if (f == "random") {
      base.fill = Fill::Random;
    } else {
      LogWarn("PATROLI_ADS_FILL: \"{}\" is not always, never or random; ignored", f);
    }
  }
  if (const char* seed = std::getenv("PATROLI_ADS_SEED")) {
    const std::string_view s = seed;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error == std::errc() && end == s.data() + s.size()) {
      base.seed = value;
    } else {
      LogWarn("PATROLI_ADS_SEED: \"{}\" is not a number; ignored", s);
    }
  }
  return base;
}

AdNetwork& AdNetwork::Instance() {
  static AdNetwork network;
  return network;
}

AdNetwork::AdNetwork(NetworkOptions options) { Reset(options); }

// A std::thread that is still joinable when destroyed ends the program, so the worker is joined
// first.
AdNetwork::~AdNetwork() { StopWorker(); }

// Drops ads, unit ids, handlers and undelivered events, so callers have to initialise and set
// their handlers again. It must not be called from a handler on the worker thread, because
// StopWorker joins that thread.
void AdNetwork::Reset(NetworkOptions options) {
  StopWorker();
  {
    std::lock_guard lock(m_mutex);
    m_options = options;
    // The ranges are settled once here: DecideLoadSeconds needs max >= min, and DecideCreative
    // takes a remainder by creativeCount, which must not be 0.
    m_options.failureRate = std::clamp(m_options.failureRate, 0.f, 1.f);
    m_options.maxLoadSeconds = std::max(m_options.maxLoadSeconds, m_options.minLoadSeconds);
    m_options.creativeCount = std::max(1, m_options.creativeCount);
    m_random = options.seed;
    m_now = 0;
    m_initialized = false;
    m_appId.clear();
    for (Unit& unit : m_units) unit = Unit{};
    m_shown.reset();
    m_banners.clear();
    for (Handler& handler : m_handlers) handler = nullptr;
  }
  {
    std::lock_guard lock(m_queueMutex);
    m_queue.clear();
    m_queued = 0;
    m_delivered = 0;
    // Must be cleared before StartWorker, or the new WorkerLoop would return at once.
    m_stopping = false;
  }
  if (m_options.threaded) StartWorker();
}

NetworkOptions AdNetwork::Options() const {
  std::lock_guard lock(m_mutex);
  return m_options;
}

void AdNetwork::SetFill(Fill fill) {
  std::lock_guard lock(m_mutex);
  m_options.fill = fill;
}

void AdNetwork::SetHandler(AdKind kind, Handler handler) {
  std::lock_guard lock(m_mutex);
  m_handlers[Index(kind)] = std::move(handler);
}

void AdNetwork::Initialize(std::string_view appId) {
  std::lock_guard lock(m_mutex);
  m_initialized = true;
  m_appId = appId;
}

void AdNetwork::InitializeUnits(std::string_view bannerId, std::string_view interstitialId) {
  std::lock_guard lock(m_mutex);
  UnitOf(AdKind::Banner).unitId = bannerId;
  UnitOf(AdKind::Interstitial).unitId = interstitialId;
}

bool AdNetwork::IsInitialized() const {
  std::lock_guard lock(m_mutex);
  return m_initialized;
}

// A null unitId keeps the id set earlier, as for interstitials. A given id is stored even when
// StartLoad then ignores the request because a load is running or an ad is waiting.
void AdNetwork::LoadUnit(AdKind kind, const std::string* unitId) {
  std::vector<Event> events;
  {
    std::lock_guard lock(m_mutex);
    if (unitId) UnitOf(kind).unitId = *unitId;
    StartLoad(kind, events);
  }
  Deliver(std::move(events));
}

bool AdNetwork::IsUnitReady(AdKind kind) const {
  std::lock_guard lock(m_mutex);
  return UnitOf(kind).loaded;
}

bool AdNetwork::ShowUnit(AdKind kind) {
  std::vector<Event> events;
  bool shown = false;
  {
    std::lock_guard lock(m_mutex);
    shown = Show(kind, events);
  }
  Deliver(std::move(events));
  return shown;
}

void AdNetwork::LoadRewardedVideo(std::string_view unitId) {
  const std::string id(unitId);
  LoadUnit(AdKind::RewardedVideo, &id);
}
bool AdNetwork::IsRewardedVideoReady() const { return IsUnitReady(AdKind::RewardedVideo); }
bool AdNetwork::ShowRewardedVideo() { return ShowUnit(AdKind::RewardedVideo); }

void AdNetwork::LoadInterstitial() { LoadUnit(AdKind::Interstitial, nullptr); }
bool AdNetwork::IsInterstitialReady() const { return IsUnitReady(AdKind::Interstitial); }
bool AdNetwork::ShowInterstitial() { return ShowUnit(AdKind::Interstitial); }

void AdNetwork::ShowBannerView(BannerView view) {
  std::vector<Event> events;
  {
    std::lock_guard lock(m_mutex);
    Unit& unit = UnitOf(view.kind);
    // A native banner names its unit with each call; a banner shows the unit it was loaded with.
    if (view.kind == AdKind::NativeBanner)
      unit.unitId = view.unitId;
    else
      view.unitId = unit.unitId;
    ShowBanner(std::move(view), events);
  }
  Deliver(std::move(events));
}

void AdNetwork::ShowBannerRelative(BannerSize size, BannerPosition position, int margin,
                                   std::string_view instanceName) {
  BannerView view;
  view.kind = AdKind::Banner;
  view.instanceName = instanceName;
  view.width = size == BannerSize::Smart ? kFullWidth : kBannerWidth;
  view.height = kBannerHeight;
  view.relative = true;
  view.position = position;
  view.margin = margin;
  ShowBannerView(std::move(view));
}

void AdNetwork::ShowBannerAbsolute(BannerSize size, int x, int y, std::string_view instanceName) {
  BannerView view;
  view.kind = AdKind::Banner;
  view.instanceName = instanceName;
  view.width = size == BannerSize::Smart ? kFullWidth : kBannerWidth;
  view.height = kBannerHeight;
  view.relative = false;
  view.x = x;
  view.y = y;
  ShowBannerView(std::move(view));
}

void AdNetwork::RemoveBanner(std::string_view instanceName) {
  std::lock_guard lock(m_mutex);
  RemoveBannerOf(AdKind::Banner, instanceName);
}

void AdNetwork::ShowNativeBannerRelative(int width, int height, BannerPosition position, int margin,
                                         std::string_view unitId, std::string_view instanceName) {
  BannerView view;
  view.kind = AdKind::NativeBanner;
  view.instanceName = instanceName;
  view.unitId = unitId;
  view.width = width;
  view.height = height;
  view.relative = true;
  view.position = position;
  view.margin = margin;
  ShowBannerView(std::move(view));
}

void AdNetwork::ShowNativeBannerAbsolute(int width, int height, int x, int y, std::string_view unitId,
                                         std::string_view instanceName) {
  BannerView view;
  view.kind = AdKind::NativeBanner;
  view.instanceName = instanceName;
  view.unitId = unitId;
  view.width = width;
  view.height = height;
  view.relative = false;
  view.x = x;
  view.y = y;
  ShowBannerView(std::move(view));
}

void AdNetwork::RemoveNativeBanner(std::string_view instanceName) {
  std::lock_guard lock(m_mutex);
  RemoveBannerOf(AdKind::NativeBanner, instanceName);
}

// False when nothing is on screen. Closing a rewarded video before Advance has marked it completed
// sends no reward event, since that event comes from Advance.
bool AdNetwork::CloseAd() {
  std::vector<Event> events;
  {
    std::lock_guard lock(m_mutex);
    if (!m_shown) return false;
    // The kind is copied before the reset destroys the ad. The slot is free before the events go
    // out, so a handler can show the next loaded ad at once.
    const AdKind kind = m_shown->ad.kind;
    m_shown.reset();
    events.push_back({kind, std::string(event::kWillDismissScreen), {}});
    events.push_back({kind, std::string(event::kClosed), {}});
  }
  Deliver(std::move(events));
  return true;
}

bool AdNetwork::ClickAd() {
  std::vector<Event> events;
  {
    std::lock_guard lock(m_mutex);
    if (!m_shown) return false;
    events.push_back({m_shown->ad.kind, std::string(event::kLeftApplication), {}});
  }
  Deliver(std::move(events));
  return true;
}

// Moves the clock and reports what has become due: unit loads first, then banners, then the ad on
// screen. For a load asked for at 10 s that takes 2 s, a step to 11.5 does nothing and a step to
// 12 completes it, as a due time equal to the clock counts.
void AdNetwork::Advance(double seconds) {
  // Written this way round so that NaN, like a negative step, becomes 0 and does not spoil the
  // clock.
  if (!(seconds > 0)) seconds = 0;
  std::vector<Event> events;
  {
    std::lock_guard lock(m_mutex);
    m_now += seconds;
    // Loads come back in the order they are due; a unit holds one load at a time.
    for (int k = 0; k < kAdKindCount; ++k) {
      Unit& unit = m_units[k];
      if (!unit.loading || unit.dueTime > m_now) continue;
      unit.loading = false;
      unit.loaded = unit.willFill;
      const AdKind kind = static_cast<AdKind>(k);
      if (unit.willFill) {
        events.push_back({kind, std::string(event::kLoaded), {}});
      } else {
        events.push_back({kind, std::string(event::kFailedToLoad), std::string(kNoFill)});
      }
    }
    for (PendingBanner& banner : m_banners) {
      // A negative dueTime marks a banner whose load failed, so it is passed over and its failure
      // is reported once.
      if (banner.view.loaded || banner.dueTime > m_now || banner.dueTime < 0) continue;
      if (banner.willFill) {
        banner.view.loaded = true;
        events.push_back({banner.view.kind, std::string(event::kLoaded), banner.view.instanceName});
      } else {
        banner.dueTime = -1;  // stays empty; asked again it loads again
        events.push_back({banner.view.kind, std::string(event::kFailedToLoad), std::string(kNoFill)});
      }
    }
    if (m_shown) {
      ShownAd& ad = m_shown->ad;
      ad.shownSeconds = static_cast<float>(m_now - m_shown->shownAt);
      // `completed` makes the reward a one-time event, although this test runs again on later
      // steps.
      if (ad.kind == AdKind::RewardedVideo && !m_shown->completed && ad.CanClose()) {
        m_shown->completed = true;
        ad.rewardEarned = true;
        events.push_back({ad.kind, std::string(event::kRewardedVideoCompleted), {}});
        events.push_back({ad.kind, std::string(event::kRewarded), std::string(kReward)});
      }
    }
  }
  Deliver(std::move(events));
}

double AdNetwork::Now() const {
  std::lock_guard lock(m_mutex);
  return m_now;
}

std::optional<ShownAd> AdNetwork::Shown() const {
  std::lock_guard lock(m_mutex);
  if (!m_shown) return std::nullopt;
  return m_shown->ad;
}

std::vector<BannerView> AdNetwork::Banners() const {
  std::lock_guard lock(m_mutex);
  std::vector<BannerView> views;
  for (const PendingBanner& banner : m_banners) views.push_back(banner.view);
  return views;
}

bool AdNetwork::IsLoading(AdKind kind) const {
  std::lock_guard lock(m_mutex);
  return UnitOf(kind).loading;
}

int AdNetwork::LoadsStarted(AdKind kind) const {
  std::lock_guard lock(m_mutex);
  return UnitOf(kind).loadsStarted;
}

std::string AdNetwork::AppId() const {
  std::lock_guard lock(m_mutex);
  return m_appId;
}

std::string AdNetwork::UnitId(AdKind kind) const {
  std::lock_guard lock(m_mutex);
  return UnitOf(kind).unitId;
}

// ---- under m_mutex

void AdNetwork::StartLoad(AdKind kind, std::vector<Event>& out) {
  Unit& unit = UnitOf(kind);
  // A unit holds one load or one waiting ad: a second request is dropped without an event, and
  // loadsStarted does not count it.
  if (unit.loading || unit.loaded) return;
  ++unit.loadsStarted;
  if (!m_initialized || unit.unitId.empty()) {
    out.push_back({kind, std::string(event::kFailedToLoad), std::string(m_initialized ? kNoUnit : kNotInitialized)});
    return;
  }
  unit.loading = true;
  // Fill, delay and creative are drawn in this order here and in ShowBanner. Changing the order or
  // leaving one out would give a different run for the same seed.
  unit.willFill = DecideFill();
  unit.dueTime = m_now + DecideLoadSeconds();
  unit.creative = DecideCreative();
}

bool AdNetwork::Show(AdKind kind, std::vector<Event>& out) {
  Unit& unit = UnitOf(kind);
  // While another ad is on screen the loaded one stays ready for later. Once shown it is used up,
  // and the next needs a new load.
  if (!unit.loaded || m_shown) return false;
  unit.loaded = false;
  OnScreen shown;
  shown.ad.kind = kind;
  shown.ad.creative = unit.creative;
  shown.ad.lengthSeconds =
      kind == AdKind::RewardedVideo ? m_options.rewardedVideoSeconds : m_options.interstitialSeconds;
  shown.shownAt = m_now;
  m_shown = shown;
  out.push_back({kind, std::string(event::kOpened), {}});
  if (kind == AdKind::RewardedVideo) out.push_back({kind, std::string(event::kRewardedVideoStarted), {}});
  return true;
}

void AdNetwork::ShowBanner(BannerView view, std::vector<Event>& out) {
  // A banner of the same kind and name is replaced, and the old one goes even when the new request
  // fails below.
  RemoveBannerOf(view.kind, view.instanceName);
  ++UnitOf(view.kind).loadsStarted;
  if (!m_initialized || view.unitId.empty()) {
    out.push_back(
        {view.kind, std::string(event::kFailedToLoad), std::string(m_initialized ? kNoUnit : kNotInitialized)});
    return;
  }
  PendingBanner banner;
  banner.willFill = DecideFill();
  banner.dueTime = m_now + DecideLoadSeconds();
  view.creative = DecideCreative();
  view.loaded = false;
  banner.view = std::move(view);
  m_banners.push_back(std::move(banner));
}

void AdNetwork::RemoveBannerOf(AdKind kind, std::string_view instanceName) {
  std::erase_if(m_banners,
                [&](const PendingBanner& b) { return b.view.kind == kind && b.view.instanceName == instanceName; });
}

// splitmix64: small, fast and the same sequence everywhere for a seed.
std::uint64_t AdNetwork::NextRandom() {
  std::uint64_t z = (m_random += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

bool AdNetwork::DecideFill() {
  // The top 53 bits over 2^53 give an even spread in [0, 1), as a double holds 53 bits exactly.
  // The roll is taken before the switch so that each fill mode uses up one number, and a seed
  // gives the same delays and creatives in all three.
  const double roll = static_cast<double>(NextRandom() >> 11) * (1.0 / 9007199254740992.0);
  switch (m_options.fill) {
    case Fill::Always: return true;
    case Fill::Never: return false;
    case Fill::Random: break;
  }
  // Since roll is below 1, a rate of 1 fails each time and a rate of 0 fills each time; at 0.25, a
  // roll of 0.2 fails and 0.6 fills.
  return roll >= m_options.failureRate;
}

float AdNetwork::DecideLoadSeconds() {
  const double u = static_cast<double>(NextRandom() >> 11) * (1.0 / 9007199254740992.0);
  // With a range of 1 to 3 s, u = 0.5 gives 1 + 0.5 * 2 = 2 s.
  return static_cast<float>(m_options.minLoadSeconds + u * (m_options.maxLoadSeconds - m_options.minLoadSeconds));
}

int AdNetwork::DecideCreative() {
  return static_cast<int>(NextRandom() % static_cast<std::uint64_t>(m_options.creativeCount));
}

// ---- delivery

void AdNetwork::Deliver(std::vector<Event> events) {
  if (events.empty()) return;
  // Without a worker the handlers run here and have finished when the public call returns.
  // DeliverNow locks m_mutex, so the caller must have released it.
  if (!m_worker.joinable()) {
    for (const Event& e : events) DeliverNow(e);
    return;
  }
  std::uint64_t last = 0;
  {
    std::lock_guard lock(m_queueMutex);
    for (Event& e : events) m_queue.push_back(std::move(e));
    m_queued += events.size();
    // The running total works as a ticket: with 5 events queued so far and 2 added, last is 7, and
    // the wait below ends once m_delivered reaches 7, after both handlers have returned.
    last = m_queued;
  }
  m_queueChanged.notify_all();
  // A handler that calls back into the network must not wait for itself.
  bool wait = false;
  {
    std::lock_guard lock(m_mutex);
    wait = m_options.waitForDelivery;
  }
  if (!wait || std::this_thread::get_id() == m_worker.get_id()) return;
  std::unique_lock lock(m_queueMutex);
  // m_stopping also ends the wait, since a stopping worker leaves the rest of the queue
  // undelivered and the count would not get there.
  m_queueChanged.wait(lock, [&] { return m_delivered >= last || m_stopping; });
}

void AdNetwork::DeliverNow(const Event& e) {
  // The handler is looked up now, not when the event was queued, and copied so that it runs
  // without the lock: it may call back into the network or replace itself with SetHandler.
  Handler handler;
  {
    std::lock_guard lock(m_mutex);
    handler = m_handlers[Index(e.kind)];
  }
  if (handler) handler(e.name, e.message);
}

void AdNetwork::StartWorker() {
  if (m_worker.joinable()) return;
  m_worker = std::thread([this] { WorkerLoop(); });
}

// Does nothing lasting when no worker runs, as Reset clears the flag again. The caller must not
// hold m_mutex, because the worker may need it in DeliverNow before it can finish.
void AdNetwork::StopWorker() {
  {
    std::lock_guard lock(m_queueMutex);
    m_stopping = true;
  }
  m_queueChanged.notify_all();
  if (m_worker.joinable()) m_worker.join();
}

void AdNetwork::WorkerLoop() {
  std::unique_lock lock(m_queueMutex);
  while (true) {
    m_queueChanged.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
    // Tested before the queue is read, so stopping drops the waiting events; a handler already
    // running finishes first, because the join waits for it.
    if (m_stopping) return;
    Event e = std::move(m_queue.front());
    m_queue.pop_front();
    // Unlocked while the handler runs, so that it and other threads can queue more events
    // meanwhile.
    lock.unlock();
    DeliverNow(e);
    lock.lock();
    // Counted only after the handler has returned, which a waiting Deliver relies on. Several
    // callers may wait on this condition for different totals, so all of them are woken.
    ++m_delivered;
    m_queueChanged.notify_all();
  }
}

}  // namespace platform::ads
