// The simulated advertising network: loads take time and can fail, a unit holds one ad that a
// show uses up, a rewarded video pays only at its end, events come from the network's worker
// thread (or the caller's, without threads), and a seed replays the same run.
#include "platform/ads/AdNetwork.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::ads::AdKind;
using platform::ads::AdNetwork;
using platform::ads::Fill;
using platform::ads::NetworkOptions;
namespace event = platform::ads::event;

// What the handlers heard, and on which thread.
struct Heard {
  // The thread id is taken inside the handler, so it names the thread that delivered the event,
  // not the one that later reads the entry.
  struct Entry {
    AdKind kind;
    std::string name;
    std::string message;
    std::thread::id thread;
  };
  // Guards entries, because a threaded network appends from its worker while the test thread
  // reads.
  std::mutex mutex;
  std::vector<Entry> entries;

  // A handler is told only the event's name and message, so each one captures the kind it was
  // registered for.
  void Listen(AdNetwork& net) {
    for (AdKind kind : {AdKind::Banner, AdKind::Interstitial, AdKind::RewardedVideo, AdKind::NativeBanner}) {
      net.SetHandler(kind, [this, kind](std::string_view name, std::string_view message) {
        std::lock_guard lock(mutex);
        // The views are copied into strings because the entry is read long after the handler has
        // returned.
        entries.push_back({kind, std::string(name), std::string(message), std::this_thread::get_id()});
      });
    }
  }
  // Keeps arrival order and returns a copy, so comparing it with a full expected list checks the
  // order, the number and the absence of extra events at once.
  std::vector<std::string> Names(AdKind kind) {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const Entry& e : entries)
      if (e.kind == kind) out.push_back(e.name);
    return out;
  }
  std::vector<Entry> All() {
    std::lock_guard lock(mutex);
    return entries;
  }
};

// The tests' numbers rest on these times: a load takes 0.5 to 1.5 s, so Advance(2.0) outlasts it,
// an interstitial runs 2 s and a video 4 s. With waitForDelivery on, a test can read Heard right
// after a call; the test that turns it off has to poll.
NetworkOptions Options(Fill fill, bool threaded = true) {
  NetworkOptions o;
  o.fill = fill;
  o.threaded = threaded;
  o.waitForDelivery = true;
  o.minLoadSeconds = 0.5f;
  o.maxLoadSeconds = 1.5f;
  o.interstitialSeconds = 2.f;
  o.rewardedVideoSeconds = 4.f;
  return o;
}

// Gives no unit for rewarded video, whose id comes with each load call instead.
void Ready(AdNetwork& net) {
  net.Initialize("app");
  net.InitializeUnits("banner-unit", "interstitial-unit");
}

// Advances in frames of 1/60 s for `seconds`.
void PlayFor(AdNetwork& net, double seconds) {
  // Adding 0.5 rounds to the nearest whole frame where the cast alone would cut down: 3.9 s is 234
  // frames even if the product lands a hair under 234.
  for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) net.Advance(1.0 / 60.0);
}

TEST(AdNetwork, ALoadTakesTimeAndComesBackFromTheWorkerThread) {
  AdNetwork net(Options(Fill::Always));
  Heard heard;
  heard.Listen(net);
  Ready(net);
  net.LoadRewardedVideo("video-unit");
  EXPECT_TRUE(net.IsLoading(AdKind::RewardedVideo));
  // Stops just short of the 0.5 s minimum, so any load that ignores the lower bound shows up here.
  net.Advance(0.49);
  EXPECT_FALSE(net.IsRewardedVideoReady()) << "no load is quicker than the shortest load time";
  EXPECT_TRUE(heard.Names(AdKind::RewardedVideo).empty());
  // Brings the total to 1.51 s, just past the 1.5 s maximum, whatever load time was drawn.
  net.Advance(1.02);
  EXPECT_TRUE(net.IsRewardedVideoReady()) << "every load is back by the longest load time";
  ASSERT_EQ(heard.Names(AdKind::RewardedVideo), std::vector<std::string>{std::string(event::kLoaded)});
  EXPECT_NE(heard.All()[0].thread, std::this_thread::get_id());
  EXPECT_EQ(net.UnitId(AdKind::RewardedVideo), "video-unit");
}

TEST(AdNetwork, WithoutThreadsEventsComeOnTheCallersThread) {
  AdNetwork net(Options(Fill::Always, false));
  Heard heard;
  heard.Listen(net);
  Ready(net);
  net.LoadInterstitial();
  net.Advance(2.0);
  // Must hold before entry 0 is read below, hence ASSERT; it also shows that one load gives one
  // event.
  ASSERT_EQ(heard.All().size(), 1u);
  EXPECT_EQ(heard.All()[0].thread, std::this_thread::get_id());
}

TEST(AdNetwork, ALoadWithoutFillFailsAndTheUnitStaysEmpty) {
  AdNetwork net(Options(Fill::Never));
  Heard heard;
  heard.Listen(net);
  Ready(net);
  net.LoadInterstitial();
  net.Advance(2.0);
  EXPECT_FALSE(net.IsInterstitialReady());
  // A failed load has to clear the loading state, or the later request would be turned away as a
  // second one.
  EXPECT_FALSE(net.IsLoading(AdKind::Interstitial));
  ASSERT_EQ(heard.Names(AdKind::Interstitial), std::vector<std::string>{std::string(event::kFailedToLoad)});
  EXPECT_FALSE(net.ShowInterstitial());
  EXPECT_FALSE(net.Shown().has_value());
  // Nothing retries by itself: a new request starts a new load.
  net.Advance(10.0);
  EXPECT_EQ(net.LoadsStarted(AdKind::Interstitial), 1);
  net.LoadInterstitial();
  EXPECT_EQ(net.LoadsStarted(AdKind::Interstitial), 2);
}

TEST(AdNetwork, LoadsBeforeInitialisingOrWithoutAUnitFail) {
  AdNetwork net(Options(Fill::Always));
  Heard heard;
  heard.Listen(net);
  // Asked before Initialize. Initialising afterwards does not rescue the request: it still ends in
  // one failure event and no ad.
  net.LoadRewardedVideo("video-unit");
  net.Initialize("app");
  net.LoadInterstitial();  // no interstitial unit given
  net.Advance(2.0);
  EXPECT_FALSE(net.IsRewardedVideoReady());
  EXPECT_FALSE(net.IsInterstitialReady());
  EXPECT_EQ(heard.Names(AdKind::RewardedVideo), std::vector<std::string>{std::string(event::kFailedToLoad)});
  EXPECT_EQ(heard.Names(AdKind::Interstitial), std::vector<std::string>{std::string(event::kFailedToLoad)});
}

TEST(AdNetwork, AUnitHoldsOneLoadAtATime) {
  AdNetwork net(Options(Fill::Always));
  Ready(net);
  net.LoadInterstitial();
  net.LoadInterstitial();
  EXPECT_EQ(net.LoadsStarted(AdKind::Interstitial), 1) << "a second request while loading starts nothing";
  // Finishes the load, so the next request meets a held ad instead of a load under way. Both cases
  // must leave the count at 1.
  net.Advance(2.0);
  net.LoadInterstitial();
  EXPECT_EQ(net.LoadsStarted(AdKind::Interstitial), 1) << "nor does one while an ad is held";
}

TEST(AdNetwork, AnInterstitialCoversTheScreenUntilClosedAndIsUsedUp) {
  AdNetwork net(Options(Fill::Always));
  Heard heard;
  heard.Listen(net);
  Ready(net);
  net.LoadInterstitial();
  net.Advance(2.0);
  ASSERT_TRUE(net.ShowInterstitial());
  // The ad is used up as soon as it is shown, not when it is closed.
  EXPECT_FALSE(net.IsInterstitialReady());
  ASSERT_TRUE(net.Shown().has_value());
  EXPECT_EQ(net.Shown()->kind, AdKind::Interstitial);
  EXPECT_FALSE(net.Shown()->CanClose());
  EXPECT_FALSE(net.ShowInterstitial()) << "one ad on screen at a time";
  // Exactly the interstitial's 2 s, played as 120 frames.
  PlayFor(net, 2.0);
  EXPECT_TRUE(net.Shown()->CanClose());
  // EXPECT_FLOAT_EQ leaves practically no slack around zero, so a small rounding remainder from
  // adding up 120 frames would fail here.
  EXPECT_FLOAT_EQ(net.Shown()->SecondsLeft(), 0.f);
  EXPECT_TRUE(net.ClickAd());
  // Succeeds after the click, so a click reports that the player left but does not take the ad off
  // the screen.
  EXPECT_TRUE(net.CloseAd());
  EXPECT_FALSE(net.Shown().has_value());
  EXPECT_FALSE(net.CloseAd());
  // The list is compared whole, so the refused second show and the refused second close must not
  // have sent any event.
  const std::vector<std::string> expected = {std::string(event::kLoaded), std::string(event::kOpened),
                                             std::string(event::kLeftApplication),
                                             std::string(event::kWillDismissScreen), std::string(event::kClosed)};
  EXPECT_EQ(heard.Names(AdKind::Interstitial), expected);
}

TEST(AdNetwork, ARewardedVideoPaysOnceAtItsEnd) {
  AdNetwork net(Options(Fill::Always));
  Heard heard;
  heard.Listen(net);
  Ready(net);
  net.LoadRewardedVideo("video-unit");
  net.Advance(2.0);
  ASSERT_TRUE(net.ShowRewardedVideo());
  // 234 frames of 1/60 s leave 0.1 s of the 4 s video. The tolerance of 0.02 below is a little
  // more than one frame.
  PlayFor(net, 3.9);
  EXPECT_FALSE(net.Shown()->rewardEarned);
  EXPECT_NEAR(net.Shown()->SecondsLeft(), 0.1f, 0.02f);
  // Runs 4.9 s past the end. The reward must not repeat in those extra frames, which the single
  // kRewarded in the expected list checks.
  PlayFor(net, 5.0);
  // The video stays on screen after it has ended, until CloseAd, so Shown still has a value to
  // read.
  EXPECT_TRUE(net.Shown()->rewardEarned);
  EXPECT_TRUE(net.CloseAd());
  const std::vector<std::string> expected = {std::string(event::kLoaded),
                                             std::string(event::kOpened),
                                             std::string(event::kRewardedVideoStarted),
                                             std::string(event::kRewardedVideoCompleted),
                                             std::string(event::kRewarded),
                                             std::string(event::kWillDismissScreen),
                                             std::string(event::kClosed)};
  EXPECT_EQ(heard.Names(AdKind::RewardedVideo), expected);
}

TEST(AdNetwork, ARewardedVideoClosedEarlyPaysNothing) {
  AdNetwork net(Options(Fill::Always));
  Heard heard;
  heard.Listen(net);
  Ready(net);
  net.LoadRewardedVideo("video-unit");
  net.Advance(2.0);
  ASSERT_TRUE(net.ShowRewardedVideo());
  // Half of the 4 s video, so the close below comes before the reward is due.
  PlayFor(net, 2.0);
  EXPECT_TRUE(net.CloseAd());
  // Long enough for the rest of the video to have run out, so a countdown that carried on after
  // the close would pay here and be caught.
  PlayFor(net, 10.0);
  for (const std::string& name : heard.Names(AdKind::RewardedVideo)) {
    EXPECT_NE(name, event::kRewarded);
    EXPECT_NE(name, event::kRewardedVideoCompleted);
  }
}

TEST(AdNetwork, BannersLoadThenShowAndGoByInstanceName) {
  AdNetwork net(Options(Fill::Always));
  Heard heard;
  heard.Listen(net);
  Ready(net);
  // Takes no unit id: the banner uses the one given in Ready, as the unitId check below shows. The
  // native banner brings its own.
  net.ShowBannerRelative(platform::ads::BannerSize::Smart, platform::ads::BannerPosition::TopCenter, 0, "top");
  net.ShowNativeBannerAbsolute(platform::ads::kFullWidth, 132, 20, 300, "native-unit", "native");
  // Both are listed from the moment they are requested, before their loads are back, in the order
  // of the calls.
  ASSERT_EQ(net.Banners().size(), 2u);
  EXPECT_FALSE(net.Banners()[0].loaded);
  net.Advance(2.0);
  const auto banners = net.Banners();
  EXPECT_TRUE(banners[0].loaded);
  // A Smart banner reads back as full width, not as a size in numbers.
  EXPECT_EQ(banners[0].width, platform::ads::kFullWidth);
  EXPECT_EQ(banners[0].unitId, "banner-unit");
  EXPECT_TRUE(banners[1].loaded);
  EXPECT_FALSE(banners[1].relative);
  EXPECT_EQ(banners[1].y, 300);
  EXPECT_EQ(heard.Names(AdKind::Banner), std::vector<std::string>{std::string(event::kLoaded)});
  EXPECT_EQ(heard.Names(AdKind::NativeBanner), std::vector<std::string>{std::string(event::kLoaded)});
  net.RemoveBanner("native");  // a banner's name does not remove a native banner
  EXPECT_EQ(net.Banners().size(), 2u);
  net.RemoveNativeBanner("native");
  net.RemoveBanner("top");
  EXPECT_TRUE(net.Banners().empty());
}

TEST(AdNetwork, TheFailureRateIsKeptAndASeedReplaysTheSameRun) {
  auto outcomes = [](std::uint64_t seed) {
    // Runs without the worker thread, so the 400 rounds need no handover between threads.
    NetworkOptions o = Options(Fill::Random, false);
    o.seed = seed;
    o.failureRate = 0.3f;
    AdNetwork net(o);
    Ready(net);
    std::string run;
    for (int i = 0; i < 400; ++i) {
      net.LoadInterstitial();
      net.Advance(2.0);
      const bool filled = net.IsInterstitialReady();
      run += filled ? '1' : '0';
      if (filled) {
        // Showing and closing empties the unit. If the ad were kept, the next LoadInterstitial
        // would start nothing and the rest of the run would read as filled.
        net.ShowInterstitial();
        net.CloseAd();
      }
    }
    return run;
  };
  const std::string a = outcomes(7);
  EXPECT_EQ(a, outcomes(7));
  EXPECT_NE(a, outcomes(8));
  const auto failures = std::count(a.begin(), a.end(), '0');
  // 0.3 of 400 is 120, with a standard deviation of about 9. The bounds lie 40 away on each side,
  // so a fair draw stays well inside them while a wrong rate does not.
  EXPECT_GT(failures, 80);  // about 120 of 400
  EXPECT_LT(failures, 160);
}

TEST(AdNetwork, EventsAreDeliveredInOrderEvenWithoutWaiting) {
  NetworkOptions o = Options(Fill::Always);
  o.waitForDelivery = false;
  AdNetwork net(o);
  Heard heard;
  heard.Listen(net);
  Ready(net);
  net.LoadRewardedVideo("video-unit");
  net.Advance(2.0);
  // Advance may return before the load has been delivered, so the test polls, at most 200 times
  // with 1 ms sleeps, and the ASSERT below reports a timeout.
  for (int i = 0; i < 200 && !net.IsRewardedVideoReady(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(net.ShowRewardedVideo());
  // One step longer than the whole 4 s video; the completed and rewarded events must still come
  // out, in order.
  net.Advance(5.0);
  net.CloseAd();
  // Seven events make a full run: loaded, opened, started, completed, rewarded, will dismiss,
  // closed. That puts the reward at index 4.
  for (int i = 0; i < 500 && heard.Names(AdKind::RewardedVideo).size() < 7; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto names = heard.Names(AdKind::RewardedVideo);
  ASSERT_EQ(names.size(), 7u);
  EXPECT_EQ(names.front(), event::kLoaded);
  EXPECT_EQ(names[4], event::kRewarded);
  EXPECT_EQ(names.back(), event::kClosed);
}

TEST(AdNetwork, TheEnvironmentCanForceTheFillAndSeed) {
  // The last argument of 1 overwrites a value already set in the environment, so the outcome does
  // not depend on the shell that runs the tests.
  setenv("PATROLI_ADS_FILL", "never", 1);
  setenv("PATROLI_ADS_SEED", "42", 1);
  NetworkOptions o = platform::ads::OptionsFromEnvironment({});
  EXPECT_EQ(o.fill, Fill::Never);
  EXPECT_EQ(o.seed, 42u);
  setenv("PATROLI_ADS_FILL", "sometimes", 1);
  setenv("PATROLI_ADS_SEED", "x1", 1);
  // Passes the earlier result in as the base, so a rejected value shows as Never and 42 left
  // unchanged.
  o = platform::ads::OptionsFromEnvironment(o);
  EXPECT_EQ(o.fill, Fill::Never) << "an unreadable value keeps what was there";
  EXPECT_EQ(o.seed, 42u);
  // The environment belongs to the whole process, so the variables are removed before other tests
  // run.
  unsetenv("PATROLI_ADS_FILL");
  unsetenv("PATROLI_ADS_SEED");
}

}  // namespace
