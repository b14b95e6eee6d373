/*
 * Checks the generated sounds by measuring their samples instead of comparing them with
 * recordings. One table of expectations drives the parameterized tests of layout, level and loop
 * seams, and the registry test holds that table and AllSounds to the same names. The tests of
 * single sounds then measure pitch, timing and loudness on clips from one shared library at kRate,
 * while those of caching, seeds and rates make their own clips. The analysis helpers are tried on
 * synthetic tones first.
 */
#include "content/sound/SoundGenerators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "content/sound/SoundAnalysis.h"
#include "content/sound/SoundLibrary.h"

namespace content::sound {
namespace {

using namespace analysis;

constexpr int kRate = 44100;

// What each sound must be: its layout, length and level. Levels: loud enough to be heard
// (peak) without clipping; RMS bounds keep sounds from being thin ticks or walls of noise.
struct Expect {
  const char* name;
  int channels;
  double minSeconds, maxSeconds;
  bool loops;
  bool continuous;  // a loop that sounds all the way through (no designed gaps)
  float minPeak;
};

// A sound added to the registry needs a row here, or the count in ListsEveryExpectedSoundOnce
// fails. Rows marked continuous also run in the ContinuousLoop suite.
const Expect kExpected[] = {
    {"Click", 1, 0.01, 0.1, false, false, 0.5f},       {"Music", 2, 60.0, 120.0, true, true, 0.5f},
    {"Pick", 1, 0.2, 1.2, false, false, 0.5f},         {"Win", 1, 1.0, 4.0, false, false, 0.7f},
    {"Fail", 1, 1.0, 3.0, false, false, 0.7f},         {"Coin", 1, 0.2, 1.2, false, false, 0.6f},
    {"NoCoin", 1, 0.15, 0.8, false, false, 0.4f},      {"Starter", 1, 1.5, 4.0, false, false, 0.7f},
    {"Rain", 2, 4.0, 20.0, true, true, 0.6f},          {"Thunder", 1, 2.0, 8.0, false, false, 0.8f},
    {"SirenWail", 1, 3.9, 8.1, true, true, 0.8f},      {"SirenYelp", 1, 0.29, 6.0, true, true, 0.8f},
    {"SirenHiLo", 1, 0.99, 4.1, true, true, 0.8f},     {"Horn", 1, 0.2, 4.0, true, true, 0.8f},
    {"SignalTick", 1, 0.3, 0.8, true, false, 0.5f},    {"Reverse", 1, 0.5, 2.1, true, false, 0.6f},
    {"EngineLoop", 1, 0.5, 4.0, true, true, 0.7f},     {"Skid", 1, 0.5, 4.0, true, true, 0.7f},
    {"Wind", 1, 2.0, 10.0, true, true, 0.6f},          {"Thump", 1, 0.2, 1.5, false, false, 0.8f},
    {"CountTick", 1, 0.005, 0.08, false, false, 0.4f},
};

// Generating every sound once per test program keeps the suite quick in debug builds.
SoundLibrary& Library() {
  // Built on the first call. Its rate must stay kRate, because the tests below turn seconds into
  // sample positions with that constant.
  static SoundLibrary library(kRate);
  return library;
}

class EverySound : public ::testing::TestWithParam<Expect> {};

TEST_P(EverySound, HasItsLayoutLengthAndLevel) {
  const Expect e = GetParam();
  auto clip = Library().Get(e.name);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->sampleRate, kRate);
  EXPECT_EQ(clip->channels, e.channels);
  EXPECT_GE(clip->Duration(), e.minSeconds);
  EXPECT_LE(clip->Duration(), e.maxSeconds);
  EXPECT_EQ(FindSound(e.name)->loops, e.loops);
  float peak = 0.f;
  for (float v : clip->samples) {
    // This must come before the maximum: comparing with NaN is false, so std::max would keep the
    // old peak and hide the bad sample.
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, std::fabs(v));
  }
  EXPECT_GE(peak, e.minPeak) << "too quiet";
  EXPECT_LE(peak, 0.95f) << "too close to clipping";
}

TEST_P(EverySound, LoopsJoinWithoutAJumpAndOneShotsStartAndEndSilent) {
  const Expect e = GetParam();
  auto clip = Library().Get(e.name);
  ASSERT_TRUE(clip);
  for (int c = 0; c < clip->channels; ++c) {
    const std::vector<float> x = Channel(*clip, c);
    if (e.loops) {
      // The jump from the last sample back to the first is judged against steps found in the clip
      // itself, not a fixed limit, because a loud, high tone moves far between neighbouring
      // samples anyway.
      const Seam seam = MeasureSeam(x, 2048);
      EXPECT_TRUE(IsSeamless(seam)) << "channel " << c << ": jump " << seam.jump << " against steps of up to "
                                    << seam.localStep;
    } else {
      // A one-shot that starts or stops on a loud sample clicks.
      EXPECT_LT(std::fabs(x.front()), 0.02f) << "channel " << c;
      EXPECT_LT(std::fabs(x.back()), 0.02f) << "channel " << c;
    }
  }
}

// The sound's name becomes part of the test's name, so table names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Sounds, EverySound, ::testing::ValuesIn(kExpected),
                         [](const ::testing::TestParamInfo<Expect>& info) { return std::string(info.param.name); });

// Loops with designed gaps are left out because they may rightly be quiet at either end, which the
// level test would take for a fade.
std::vector<Expect> ContinuousLoops() {
  std::vector<Expect> out;
  for (const Expect& e : kExpected) {
    if (e.continuous) out.push_back(e);
  }
  return out;
}

class ContinuousLoop : public ::testing::TestWithParam<Expect> {};

TEST_P(ContinuousLoop, KeepsItsLevelAcrossTheSeam) {
  // A loop faded out at its end to hide the seam dips audibly every pass.
  auto clip = Library().Get(GetParam().name);
  const std::vector<float> x = Channel(*clip, 0);
  // 50 ms, or 2205 samples at 44100 Hz, is measured at each end of the loop.
  const auto window = static_cast<std::size_t>(0.05 * kRate);
  const double overall = Rms(x, 0, x.size());
  EXPECT_GT(Rms(x, 0, window), 0.3 * overall);
  EXPECT_GT(Rms(x, x.size() - window, x.size()), 0.3 * overall);
}

INSTANTIATE_TEST_SUITE_P(Sounds, ContinuousLoop, ::testing::ValuesIn(ContinuousLoops()),
                         [](const ::testing::TestParamInfo<Expect>& info) { return std::string(info.param.name); });

TEST(SoundRegistry, ListsEveryExpectedSoundOnce) {
  std::map<std::string, int> seen;
  for (const SoundInfo& info : AllSounds()) ++seen[std::string(info.name)];
  // The size is checked before the loop below, since seen[e.name] inserts a zero entry for a
  // missing name and would change the count. Together the two checks rule out missing, extra and
  // repeated names.
  EXPECT_EQ(seen.size(), std::size(kExpected));
  for (const Expect& e : kExpected) EXPECT_EQ(seen[e.name], 1) << e.name;
}

TEST(SoundRegistry, CachesClipsAndRejectsUnknownNames) {
  SoundLibrary library(22050);
  auto first = library.Get(kClick);
  // This compares pointers, so the second call must return the very same clip, not an equal one
  // made again.
  EXPECT_EQ(library.Get(kClick), first);
  EXPECT_EQ(first->sampleRate, 22050);
  std::string error;
  EXPECT_EQ(library.Get("Siren", &error), nullptr);
  EXPECT_NE(error.find("'Siren'"), std::string::npos) << error;
}

TEST(SoundGenerators, AreDeterministicPerSeed) {
  // The second value is the seed: a and b agree in everything, and c differs from them by its seed
  // alone.
  SoundParams a{kRate, 7}, b{kRate, 7}, c{kRate, 8};
  EXPECT_EQ(MakeRain(a).samples, MakeRain(b).samples);
  EXPECT_NE(MakeRain(a).samples, MakeRain(c).samples);
  EXPECT_EQ(MakeThump(a).samples, MakeThump(b).samples);
}

TEST(SoundGenerators, RenderAtTheRequestedRateWithTheSameLength) {
  for (int rate : {22050, 48000}) {
    SoundParams p{rate, 1};
    for (auto make : {MakeSirenWail, MakeEngineLoop, MakeCoin, MakeSkid}) {
      audio::Clip clip = make(p);
      audio::Clip reference = make(SoundParams{kRate, 1});
      EXPECT_EQ(clip.sampleRate, rate) << clip.name;
      // Lengths are whole numbers of samples, so durations at two rates can differ slightly. Two
      // samples at 22050 Hz allow about 0.09 ms.
      EXPECT_NEAR(clip.Duration(), reference.Duration(), 2.0 / rate) << clip.name;
    }
  }
}

// The measuring tools themselves: a seam check that cannot fail, or a pitch estimate that is
// off, would let every test below pass.
TEST(SoundAnalysis, SeamCheckCatchesALoopCutMidCycle) {
  std::vector<float> cut, whole;
  for (int i = 0; i < kRate; ++i) {
    // After one second this tone is a quarter cycle on, near its peak of 0.8, while the loop
    // restarts at 0. Ordinary steps are at most about 0.05, so the jump stands out. The 440 Hz
    // tone completes whole cycles and joins smoothly.
    cut.push_back(0.8f * static_cast<float>(std::sin(2 * M_PI * 440.25 * i / kRate)));
    whole.push_back(0.8f * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / kRate)));
  }
  EXPECT_FALSE(IsSeamless(MeasureSeam(cut, 2048)));
  EXPECT_TRUE(IsSeamless(MeasureSeam(whole, 2048)));
}

TEST(SoundAnalysis, PitchEstimateFindsTheFundamentalOfARichTone) {
  std::vector<float> x;
  for (int i = 0; i < 8192; ++i) {
    const double ph = 2 * M_PI * 880.0 * i / kRate;
    x.push_back(static_cast<float>(std::sin(ph) + 0.6 * std::sin(2 * ph) + 0.4 * std::sin(3 * ph)));
  }
  // One period is about 50.1 samples. Rounded to 50 it would read as 882 Hz, which the tolerance
  // of 3 Hz still accepts.
  EXPECT_NEAR(EstimatePitch(x, kRate, 0, 1024, 300, 2000), 880.0, 3.0);
}

struct SirenSweep {
  const char* name;
  double period;   // seconds
  double lo, hi;   // Hz, the sweep stays within
  double minSpan;  // Hz, at least this much between lowest and highest
};

class Sirens : public ::testing::TestWithParam<SirenSweep> {};

TEST_P(Sirens, SweepWithinTheRangeOfRealSirensAtTheirPeriod) {
  const SirenSweep s = GetParam();
  auto clip = Library().Get(s.name);
  ASSERT_TRUE(clip);
  // Two passes of the loop, as a looping source plays them.
  const std::vector<float> x = Tiled(Channel(*clip, 0), 2);
  // 441 samples are 10 ms at kRate. The track holds one pitch per hop, which is how its size is
  // turned back into seconds below.
  const std::size_t hop = 441;
  std::vector<double> track = PitchTrack(x, kRate, 768, hop, 450.0, 2000.0);
  ASSERT_FALSE(track.empty());
  const auto unvoiced = std::count(track.begin(), track.end(), 0.0);
  // A pitch of 0.0 marks a spot where none was found. Under about 2% may be lost: a track of 800
  // entries allows at most 15.
  EXPECT_LT(unvoiced, static_cast<long>(track.size() / 50)) << "pitch lost too often";
  // Left in, the zeros would become the lowest pitch and break the range checks. Dropping them
  // shortens the measured time by under about 2%, well inside the 10% allowed for the period.
  track.erase(std::remove(track.begin(), track.end(), 0.0), track.end());
  const auto [lo, hi] = std::minmax_element(track.begin(), track.end());
  EXPECT_GE(*lo, s.lo);
  EXPECT_LE(*hi, s.hi);
  EXPECT_GE(*hi - *lo, s.minSpan);
  const double seconds = static_cast<double>(track.size()) * hop / kRate;
  const int cycles = CountCycles(track);
  ASSERT_GT(cycles, 0);
  EXPECT_NEAR(seconds / cycles, s.period, 0.1 * s.period) << cycles << " cycles in " << seconds << " s";
}

INSTANTIATE_TEST_SUITE_P(Sweeps, Sirens,
                         ::testing::Values(SirenSweep{"SirenWail", 4.0, 600.0, 1500.0, 600.0},
                                           SirenSweep{"SirenYelp", 0.3, 600.0, 1500.0, 500.0}),
                         [](const ::testing::TestParamInfo<SirenSweep>& info) { return std::string(info.param.name); });

TEST(Sirens, HiLoAlternatesTwoTonesEveryHalfSecond) {
  auto clip = Library().Get(kSirenHiLo);
  const std::vector<float> x = Channel(*clip, 0);
  // Measure in the middle of each half second, away from the glides.
  std::vector<double> tones;
  // Starts at 0.25 s and steps by half a second, stopping while 50 ms are still left to measure. A
  // loop of 1 s gives 0.25 and 0.75 s, just the two tones required below.
  for (double t = 0.25; t + 0.05 < clip->Duration(); t += 0.5) {
    tones.push_back(EstimatePitch(x, kRate, static_cast<std::size_t>(t * kRate), 1024, 450, 2000));
  }
  ASSERT_GE(tones.size(), 2u);
  for (std::size_t i = 0; i < tones.size(); ++i) {
    EXPECT_GE(tones[i], 600.0) << i;
    EXPECT_LE(tones[i], 1500.0) << i;
    // Even entries are held to the first tone and odd ones to the second.
    EXPECT_NEAR(tones[i], tones[i % 2], 5.0) << "the tones alternate: " << i;
  }
  // Without this, one steady tone would pass the whole loop above.
  EXPECT_GT(std::fabs(tones[0] - tones[1]), 100.0);
}

TEST(Horn, SoundsItsTwoTones) {
  auto clip = Library().Get(kHorn);
  const std::vector<float> x = Channel(*clip, 0);
  // Two tones at 420 and 500 Hz repeat together every 1/20 s.
  const double pitch = EstimatePitch(x, kRate, 0, 4096, 15.0, 600.0);
  EXPECT_NEAR(pitch, 20.0, 0.5);
}

TEST(EngineLoop, FiresAtTheRateOfItsBaseRpm) {
  auto clip = Library().Get(kEngineLoop);
  const std::vector<float> x = Channel(*clip, 0);
  // Four cylinders, four strokes: two firings per revolution.
  const double firingHz = kEngineLoopRpm / 60.0 * 2.0;
  // The limits shut out half and twice the firing rate, where a periodic sound could also seem to
  // repeat. At 3000 rpm, for example, firing is at 100 Hz and the search runs from 60 to 160 Hz.
  const double pitch = EstimatePitch(x, kRate, 0, 8192, 0.6 * firingHz, 1.6 * firingHz);
  EXPECT_NEAR(pitch, firingHz, 2.0);
}

TEST(SignalTick, ClicksOnAndOffWithSilenceBetween) {
  auto clip = Library().Get(kSignalTick);
  const std::vector<float> x = Channel(*clip, 0);
  auto at = [](double s) { return static_cast<std::size_t>(s * kRate); };
  const double on = Rms(x, 0, at(0.02));
  const double off = Rms(x, at(kSignalOffSeconds), at(kSignalOffSeconds + 0.02));
  EXPECT_GT(on, 0.05);
  EXPECT_GT(off, 0.03);
  // The first click gets 60 ms to die away, and the window closes 5 ms early so that the start of
  // the second click cannot leak in.
  EXPECT_LT(Rms(x, at(0.06), at(kSignalOffSeconds - 0.005)), 0.002);
  EXPECT_LT(Rms(x, at(kSignalOffSeconds + 0.06), x.size()), 0.002);
  EXPECT_NEAR(clip->Duration(), kSignalLoopSeconds, 1.0 / kRate);
}

TEST(Starter, CranksThenTheEngineCatchesAndIdles) {
  auto clip = Library().Get(kStarter);
  const std::vector<float> x = Channel(*clip, 0);
  auto at = [](double s) { return static_cast<std::size_t>(s * kRate); };
  EXPECT_GT(Rms(x, at(0.3), at(1.3)), 0.05) << "cranking";
  // After catching the engine fires regularly: strong periodicity at idle firing rates.
  const double idle = EstimatePitch(x, kRate, at(2.1), at(0.2), 15.0, 90.0);
  EXPECT_GT(idle, 20.0);
  EXPECT_LT(idle, 80.0);
}

TEST(Music, IsAtLeastAMinuteOfStereoMixedUnderTheEffects) {
  auto music = Library().Get(kMusic);
  ASSERT_TRUE(music);
  EXPECT_GE(music->Duration(), 60.0);
  // Four beats to the bar: 32 bars at 120 beats per minute, for instance, would last 64 s.
  EXPECT_NEAR(music->Duration(), kMusicBars * 4 * 60.0 / kMusicBeatsPerMinute, 0.01);
  const std::vector<float> left = Channel(*music, 0), right = Channel(*music, 1);
  EXPECT_NE(left, right) << "stereo, not doubled mono";
  const double musicRms = Rms(left, 0, left.size());
  const std::vector<float> wail = Channel(*Library().Get(kSirenWail), 0);
  // The siren serves as the yardstick for the effects: music must stay below 60% of its RMS, while
  // the next check keeps it from being inaudible.
  EXPECT_LT(musicRms, 0.6 * Rms(wail, 0, wail.size()));
  EXPECT_GT(musicRms, 0.04);
  // Every part of the minute carries sound: no silent stretch of a second or more.
  for (std::size_t s = 0; s + kRate <= left.size(); s += kRate) {
    EXPECT_GT(Rms(left, s, s + kRate), 0.02) << "second " << s / kRate;
  }
}

}  // namespace
}  // namespace content::sound
