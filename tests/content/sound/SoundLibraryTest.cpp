#include "content/sound/SoundLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace content::sound {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(5);  // far longer than any step here should take

// Test generators share their state through these; each test resets what it uses.
std::atomic<bool> g_slowStarted{false};
std::atomic<bool> g_quickMade{false};
std::atomic<int> g_countedCalls{0};

audio::Clip OneSample(float value) {
  audio::Clip clip;
  clip.sampleRate = 8000;
  clip.channels = 1;
  clip.samples = {value};
  return clip;
}

// Waits for "Quick" to be made meanwhile: 1 when it was, 0 when it never came (the library made
// the two one after another).
audio::Clip MakeSlow(const SoundParams&) {
  g_slowStarted = true;
  const auto until = Clock::now() + kPatience;
  while (!g_quickMade && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return OneSample(g_quickMade ? 1.f : 0.f);
}

audio::Clip MakeQuick(const SoundParams&) {
  g_quickMade = true;
  return OneSample(2.f);
}

audio::Clip MakeCounted(const SoundParams&) {
  ++g_countedCalls;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // long enough for the others to ask
  return OneSample(3.f);
}

// Runs until it is cancelled (or gives up), as a long generator does.
audio::Clip MakeEndless(const SoundParams& params) {
  g_slowStarted = true;
  const auto until = Clock::now() + kPatience;
  while (!IsCancelled(params) && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return OneSample(IsCancelled(params) ? -1.f : 4.f);
}

constexpr SoundInfo kTestSounds[] = {
    {"Slow", MakeSlow, false},
    {"Quick", MakeQuick, false},
    {"Counted", MakeCounted, false},
    {"Endless", MakeEndless, false},
};

void WaitFor(const std::atomic<bool>& flag) {
  const auto until = Clock::now() + kPatience;
  while (!flag && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(flag) << "the generator never started";
}

TEST(SoundLibrary, MakesDifferentClipsAtTheSameTime) {
  g_slowStarted = false;
  g_quickMade = false;
  SoundLibrary library(8000, 1, kTestSounds);
  auto slow = std::async(std::launch::async, [&] { return library.Get("Slow"); });
  WaitFor(g_slowStarted);
  // "Slow" is being made now; "Quick" must not wait for it.
  auto quick = std::async(std::launch::async, [&] { return library.Get("Quick"); });
  ASSERT_EQ(quick.wait_for(kPatience), std::future_status::ready) << "the second clip waited for the first";
  ASSERT_NE(quick.get(), nullptr);
  auto slowClip = slow.get();
  ASSERT_NE(slowClip, nullptr);
  EXPECT_EQ(slowClip->samples, std::vector<float>{1.f}) << "the clips were made one after another";
}

TEST(SoundLibrary, MakesAClipOnceWhenManyThreadsAskForIt) {
  g_countedCalls = 0;
  SoundLibrary library(8000, 1, kTestSounds);
  std::vector<std::future<std::shared_ptr<const audio::Clip>>> asks;
  for (int i = 0; i < 8; ++i) asks.push_back(std::async(std::launch::async, [&] { return library.Get("Counted"); }));
  std::vector<std::shared_ptr<const audio::Clip>> clips;
  for (auto& ask : asks) clips.push_back(ask.get());
  EXPECT_EQ(g_countedCalls, 1);
  for (const auto& clip : clips) EXPECT_EQ(clip, clips.front());
  EXPECT_EQ(library.Get("Counted"), clips.front());
  EXPECT_EQ(g_countedCalls, 1);
}

TEST(SoundLibrary, CancelStopsTheClipBeingMadeAndKeepsWhatWasMade) {
  g_slowStarted = false;
  SoundLibrary library(8000, 1, kTestSounds);
  auto made = library.Get("Quick");
  ASSERT_NE(made, nullptr);
  auto endless = std::async(std::launch::async, [&] {
    std::string error;
    auto clip = library.Get("Endless", &error);
    return std::make_pair(clip, error);
  });
  WaitFor(g_slowStarted);
  const auto cancelledAt = Clock::now();
  library.Cancel();
  ASSERT_EQ(endless.wait_for(kPatience), std::future_status::ready);
  EXPECT_LT(Clock::now() - cancelledAt, std::chrono::seconds(1));
  auto [clip, error] = endless.get();
  // The generator's unfinished clip is thrown away, with a reason.
  EXPECT_EQ(clip, nullptr);
  EXPECT_NE(error.find("Endless"), std::string::npos) << error;
  EXPECT_NE(error.find("cancelled"), std::string::npos) << error;
  EXPECT_TRUE(library.IsCancelled());
  EXPECT_TRUE(*library.CancelFlag());
  // Nothing new is made from now on; what was made stays.
  EXPECT_EQ(library.Get("Counted"), nullptr);
  EXPECT_EQ(library.Get("Quick"), made);
}

TEST(SoundLibrary, TheSharedCancelFlagCancelsAndOutlivesTheLibrary) {
  std::shared_ptr<std::atomic<bool>> flag;
  {
    SoundLibrary library(8000, 1, kTestSounds);
    flag = library.CancelFlag();
    ASSERT_FALSE(*flag);
    *flag = true;
    EXPECT_TRUE(library.IsCancelled());
    EXPECT_EQ(library.Get("Quick"), nullptr);
  }
  EXPECT_TRUE(*flag);
}

// The long generators of the menu's clips give up at once when they start cancelled.
class CancelledGenerator : public testing::TestWithParam<const char*> {};

TEST_P(CancelledGenerator, ReturnsNothing) {
  const SoundInfo* info = FindSound(GetParam());
  ASSERT_NE(info, nullptr);
  std::atomic<bool> cancel{true};
  SoundParams params;
  params.cancel = &cancel;
  EXPECT_TRUE(info->generate(params).samples.empty());
  // And the flag alone changes nothing while it is down.
  cancel = false;
  EXPECT_EQ(info->generate(params).samples, info->generate(SoundParams{}).samples);
}

INSTANTIATE_TEST_SUITE_P(SoundLibrary, CancelledGenerator, testing::Values("Music", "Rain", "Win"));

TEST(SoundLibrary, CancelledMusicStopsLongBeforeItWouldHaveEnded) {
  const SoundInfo* music = FindSound(kMusic);
  ASSERT_NE(music, nullptr);
  const auto start = Clock::now();
  ASSERT_FALSE(music->generate(SoundParams{}).samples.empty());
  const auto whole = Clock::now() - start;
  std::atomic<bool> cancel{false};
  SoundParams params;
  params.cancel = &cancel;
  auto made = std::async(std::launch::async, [&] { return music->generate(params); });
  std::this_thread::sleep_for(whole / 10);
  const auto cancelledAt = Clock::now();
  cancel = true;
  audio::Clip clip = made.get();
  // It checks a few milliseconds of work apart: far sooner than the rest of the render.
  EXPECT_LT(Clock::now() - cancelledAt, whole / 4);
  EXPECT_TRUE(clip.samples.empty());
}

}  // namespace
}  // namespace content::sound
