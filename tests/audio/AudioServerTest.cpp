/*
 * Tests the audio server mainly on its null backend, where playback moves only through Update, so
 * positions and end times can be checked without sound hardware or real waiting. Tests create a
 * source, give it a clip, play it, advance the time and read the state back through the source's
 * handle. Log lines are collected, because some failures must be reported exactly once. The later
 * tests deal with the choice of backend through an environment variable, and one plays on OpenAL
 * in real time.
 */
#include "audio/AudioServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace audio {
namespace {

// Makes a clip of the given length in which every sample is 0.25; the tests care about its
// duration, not its sound. The sample count is frames times channels: 2 s at 8000 Hz in mono is
// 16000. Rounding keeps a product just below a whole number from losing a frame.
std::shared_ptr<const Clip> Tone(double seconds, int rate = 8000, int channels = 1) {
  auto clip = std::make_shared<Clip>();
  clip->name = "tone";
  clip->sampleRate = rate;
  clip->channels = channels;
  const auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
  clip->samples.resize(frames * static_cast<std::size_t>(channels), 0.25f);
  return clip;
}

class NullServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerOptions options;
    options.backend = BackendKind::Null;
    // Keeps the variables of the machine that runs the tests from having a say in the backend.
    options.readEnvironment = false;
    options.log = [this](std::string_view line) { m_log.emplace_back(line); };
    m_server = AudioServer::Create(options);
  }
  // Advances in frame-sized steps, as the engine does.
  void Advance(double seconds, double step = 1.0 / 60.0) {
    // The last step is cut to what remains, so the steps add up to the requested time and
    // positions can be compared closely. The 1e-9 margin keeps rounding in t from adding one more
    // tiny step.
    for (double t = 0.0; t < seconds - 1e-9; t += step) m_server->Update(std::min(step, seconds - t));
  }
  std::unique_ptr<AudioServer> m_server;
  std::vector<std::string> m_log;
};

TEST_F(NullServer, ReportsTheNullBackend) {
  EXPECT_EQ(m_server->BackendName(), "null");
  EXPECT_FALSE(m_server->HasDevice());
}

TEST_F(NullServer, PlayPauseUnPauseAndStopKeepStateAndTime) {
  SourceId s = m_server->CreateSource();
  m_server->SetClip(s, Tone(2.0));
  EXPECT_FALSE(m_server->IsPlaying(s));
  m_server->Play(s);
  EXPECT_TRUE(m_server->IsPlaying(s));
  Advance(0.5);
  EXPECT_NEAR(m_server->GetTime(s), 0.5, 1e-6);

  m_server->Pause(s);
  EXPECT_FALSE(m_server->IsPlaying(s));
  EXPECT_TRUE(m_server->IsPaused(s));
  Advance(3.0);  // longer than the clip: a paused source neither moves nor ends
  EXPECT_NEAR(m_server->GetTime(s), 0.5, 1e-6);

  m_server->UnPause(s);
  EXPECT_TRUE(m_server->IsPlaying(s));
  Advance(0.25);
  EXPECT_NEAR(m_server->GetTime(s), 0.75, 1e-6);

  m_server->Stop(s);
  EXPECT_FALSE(m_server->IsPlaying(s));
  EXPECT_FALSE(m_server->IsPaused(s));
  // Stop goes back to the start, whereas Pause above kept 0.5 s.
  EXPECT_EQ(m_server->GetTime(s), 0.0);
  m_server->UnPause(s);  // a stopped source is not resumed by UnPause
  EXPECT_FALSE(m_server->IsPlaying(s));
}

TEST_F(NullServer, PlayRestartsFromTheBeginning) {
  SourceId s = m_server->CreateSource();
  m_server->SetClip(s, Tone(2.0));
  m_server->Play(s);
  Advance(1.0);
  // Play on a source that is already playing starts over; to go on from a position, the tests use
  // UnPause.
  m_server->Play(s);
  EXPECT_EQ(m_server->GetTime(s), 0.0);
  EXPECT_TRUE(m_server->IsPlaying(s));
}

TEST_F(NullServer, NonLoopingClipEndsAfterItsDurationOverPitch) {
  struct Case {
    double duration;  // seconds
    float pitch;
    double expectedEnd;  // seconds
  };
  // Pitch scales the speed of playback, so the end comes at duration / pitch: 1.0 / 2 = 0.5 s and
  // 0.6 / 0.5 = 1.2 s.
  for (const Case c : {Case{1.0, 1.f, 1.0}, Case{1.0, 2.f, 0.5}, Case{0.6, 0.5f, 1.2}}) {
    SourceId s = m_server->CreateSource();
    m_server->SetClip(s, Tone(c.duration));
    m_server->SetPitch(s, c.pitch);
    m_server->Play(s);
    const double step = 0.01;
    // Looks two steps before the end and one step after it. For the 1 s clip at pitch 1 that is
    // 0.98 s, still playing, and 1.01 s, ended. The margin absorbs rounding in the sum of the
    // steps.
    Advance(c.expectedEnd - 2 * step, step);
    EXPECT_TRUE(m_server->IsPlaying(s)) << "pitch " << c.pitch;
    Advance(3 * step, step);
    EXPECT_FALSE(m_server->IsPlaying(s)) << "pitch " << c.pitch;
    // A clip that runs out leaves its source at 0, just as Stop does.
    EXPECT_EQ(m_server->GetTime(s), 0.0);
    m_server->DestroySource(s);
  }
}

TEST_F(NullServer, LoopingClipKeepsPlayingAndWrapsItsTime) {
  SourceId s = m_server->CreateSource();
  m_server->SetClip(s, Tone(1.0));
  m_server->SetLoop(s, true);
  m_server->Play(s);
  Advance(2.5, 0.05);
  EXPECT_TRUE(m_server->IsPlaying(s));
  // 2.5 s on a clip of 1 s is two full passes and a half, so the position is 0.5 and not 2.5.
  EXPECT_NEAR(m_server->GetTime(s), 0.5, 1e-6);
  m_server->SetLoop(s, false);  // turning looping off lets the current pass finish
  // From 0.5 s, another 0.6 s passes the end of the clip, which now stops the source.
  Advance(0.6, 0.05);
  EXPECT_FALSE(m_server->IsPlaying(s));
}

TEST_F(NullServer, SetTimeSeeksWithinTheClip) {
  SourceId s = m_server->CreateSource();
  m_server->SetClip(s, Tone(1.0));
  m_server->Play(s);
  m_server->SetTime(s, 0.9);
  Advance(0.05, 0.05);
  EXPECT_NEAR(m_server->GetTime(s), 0.95, 1e-6);
  // 0.95 + 0.1 lies beyond the 1 s clip, so the source ends.
  Advance(0.1, 0.05);
  EXPECT_FALSE(m_server->IsPlaying(s));
  // Seeking also works on a source that has ended: it moves the position without starting
  // playback.
  m_server->SetTime(s, 50.0);  // clamped to the clip
  EXPECT_NEAR(m_server->GetTime(s), 1.0, 1e-6);
}

TEST_F(NullServer, MutedGroupKeepsPlayingSilentlyAndLeavesTheOtherGroupAlone) {
  SourceId music = m_server->CreateSource();
  // Gets no group of its own. The gain checks below show that a new source belongs to Effects.
  SourceId click = m_server->CreateSource();
  m_server->SetGroup(music, Group::Music);
  m_server->SetClip(music, Tone(5.0));
  m_server->SetClip(click, Tone(5.0));
  m_server->SetVolume(music, 0.5f);
  m_server->Play(music);
  m_server->Play(click);

  m_server->SetGroupMuted(Group::Music, true);
  EXPECT_TRUE(m_server->IsGroupMuted(Group::Music));
  EXPECT_EQ(m_server->EffectiveGain(music), 0.f);
  EXPECT_EQ(m_server->EffectiveGain(click), 1.f);
  // Muting changes only the gain: the position moves on, so music that is unmuted later is where
  // it would have been.
  Advance(1.0);
  EXPECT_TRUE(m_server->IsPlaying(music));
  EXPECT_NEAR(m_server->GetTime(music), 1.0, 1e-6);

  m_server->SetGroupMuted(Group::Music, false);
  EXPECT_FLOAT_EQ(m_server->EffectiveGain(music), 0.5f);
  m_server->SetGroupVolume(Group::Effects, 0.5f);
  m_server->SetMasterVolume(0.5f);
  // The gain is the product of source, group and master volume: 1 * 0.5 * 0.5 for the click. The
  // music has 0.5 * 1 * 0.5, as its own group was left at 1.
  EXPECT_FLOAT_EQ(m_server->EffectiveGain(click), 0.25f);
  EXPECT_FLOAT_EQ(m_server->EffectiveGain(music), 0.25f);
  m_server->SetMute(click, true);
  EXPECT_EQ(m_server->EffectiveGain(click), 0.f);
  EXPECT_TRUE(m_server->IsPlaying(click));
}

TEST_F(NullServer, GlobalPauseFreezesEverySourceWithoutStoppingIt) {
  SourceId a = m_server->CreateSource();
  SourceId b = m_server->CreateSource();
  m_server->SetClip(a, Tone(0.5));
  m_server->SetClip(b, Tone(3.0));
  m_server->Play(a);
  m_server->Play(b);
  Advance(0.25);
  m_server->SetPaused(true);
  EXPECT_TRUE(m_server->IsPaused());
  // Ten times the length of the first clip, which would have ended long ago if the pause let time
  // through.
  Advance(5.0);
  // Under the global pause a source still counts as playing, unlike after Pause on the source
  // itself. Code that waits for a sound to end therefore doesn't take the pause for the end.
  EXPECT_TRUE(m_server->IsPlaying(a));
  EXPECT_TRUE(m_server->IsPlaying(b));
  EXPECT_NEAR(m_server->GetTime(a), 0.25, 1e-6);
  m_server->SetPaused(false);
  // Both go on from 0.25 s. The first passes its end at 0.5 s, and the second reaches 0.55 s.
  Advance(0.3);
  EXPECT_FALSE(m_server->IsPlaying(a));
  EXPECT_TRUE(m_server->IsPlaying(b));
  EXPECT_NEAR(m_server->GetTime(b), 0.55, 1e-6);
}

TEST_F(NullServer, OneShotsPlayOverTheSourceAndEndOnTheirOwn) {
  SourceId s = m_server->CreateSource();
  auto own = Tone(5.0);
  m_server->SetClip(s, own);
  m_server->PlayOneShot(s, Tone(0.2), 0.5f);
  m_server->PlayOneShot(s, Tone(0.4));
  // Each one-shot is a voice of its own. They last 0.2 s and 0.4 s, so one is left after 0.3 s and
  // none after 0.5 s.
  EXPECT_EQ(m_server->PlayingVoiceCount(), 2);
  EXPECT_FALSE(m_server->IsPlaying(s));  // the source's own clip was not started
  EXPECT_EQ(m_server->GetClip(s), own);
  Advance(0.3);
  EXPECT_EQ(m_server->PlayingVoiceCount(), 1);
  Advance(0.2);
  EXPECT_EQ(m_server->PlayingVoiceCount(), 0);

  m_server->PlayOneShot(s, Tone(1.0));
  m_server->Play(s);
  // The source's own clip counts as a voice as well, next to the one-shot.
  EXPECT_EQ(m_server->PlayingVoiceCount(), 2);
  m_server->Stop(s);  // stops the one-shots too
  EXPECT_EQ(m_server->PlayingVoiceCount(), 0);
}

TEST_F(NullServer, ChangingTheClipStopsAndNoClipPlaysNothing) {
  SourceId s = m_server->CreateSource();
  // No clip has been set yet: Play must do nothing and leave the source stopped.
  m_server->Play(s);
  EXPECT_FALSE(m_server->IsPlaying(s));
  m_server->SetClip(s, Tone(1.0));
  m_server->Play(s);
  // A different clip object, even of the same length, stops the source; it has to be played again.
  m_server->SetClip(s, Tone(1.0));
  EXPECT_FALSE(m_server->IsPlaying(s));
  m_server->SetClip(s, std::make_shared<Clip>());  // empty clip
  m_server->Play(s);
  EXPECT_FALSE(m_server->IsPlaying(s));
}

TEST_F(NullServer, RejectsClipsWithUnsupportedLayoutWithOneLine) {
  SourceId s = m_server->CreateSource();
  // Tone returns a pointer to a const clip, so the test copies the clip to be able to change its
  // layout.
  auto clip = std::make_shared<Clip>(*Tone(1.0));
  clip->channels = 6;
  m_server->SetClip(s, clip);
  m_server->Play(s);
  EXPECT_FALSE(m_server->IsPlaying(s));
  // SetClip and Play both meet the bad clip, yet the log must hold one line for the two together.
  ASSERT_EQ(m_log.size(), 1u);
  EXPECT_NE(m_log[0].find("6 channels"), std::string::npos) << m_log[0];
}

// A handle pairs a slot index with a generation. Destroying a source frees the slot, and the next
// source in it gets another generation, so calls through the old handle can't touch the new owner.
// A default-made SourceId names no source either.
TEST_F(NullServer, StaleHandlesAreIgnored) {
  SourceId old = m_server->CreateSource();
  m_server->DestroySource(old);
  EXPECT_FALSE(m_server->IsValid(old));
  SourceId fresh = m_server->CreateSource();
  EXPECT_EQ(fresh.index, old.index);  // the slot is reused under a new generation
  EXPECT_NE(fresh.generation, old.generation);
  m_server->SetClip(fresh, Tone(1.0));
  m_server->Play(fresh);
  m_server->Stop(old);
  m_server->SetVolume(old, 0.f);
  m_server->DestroySource(old);
  EXPECT_TRUE(m_server->IsPlaying(fresh));
  EXPECT_EQ(m_server->GetVolume(fresh), 1.f);
  EXPECT_FALSE(m_server->IsPlaying(SourceId{}));
}

TEST_F(NullServer, SanitisesInvalidParameters) {
  SourceId s = m_server->CreateSource();
  // NaN can't be clamped to a range, so the pitch goes to 1. Numbers out of range go to the
  // nearest limit instead.
  m_server->SetPitch(s, NAN);
  EXPECT_EQ(m_server->GetPitch(s), 1.f);
  m_server->SetPitch(s, 100.f);
  EXPECT_EQ(m_server->GetPitch(s), AudioServer::kMaxPitch);
  m_server->SetPitch(s, -1.f);
  EXPECT_EQ(m_server->GetPitch(s), AudioServer::kMinPitch);
  m_server->SetVolume(s, -2.f);
  EXPECT_EQ(m_server->GetVolume(s), 0.f);
  m_server->SetVolume(s, INFINITY);
  EXPECT_EQ(m_server->GetVolume(s), 0.f);
  // Negative and NaN time steps must be survived; there is no further result to check.
  m_server->Update(-1.0);
  m_server->Update(NAN);
}

TEST_F(NullServer, ReleasesAClipOnceNoSourceOrOwnerHoldsIt) {
  auto clip = Tone(1.0);
  // A weak pointer watches the clip without keeping it alive, so expired() turns true as soon as
  // the last real owner lets go.
  std::weak_ptr<const Clip> weak = clip;
  SourceId s = m_server->CreateSource();
  m_server->SetClip(s, clip);
  clip.reset();
  m_server->Update(0.01);
  EXPECT_FALSE(weak.expired());  // the source still uses it
  m_server->SetClip(s, nullptr);
  // The update gives the server the chance to drop what it still holds, so the test allows the
  // release to come as late as this.
  m_server->Update(0.01);
  EXPECT_TRUE(weak.expired());
}

TEST_F(NullServer, ReportsARecordingThatCannotBeOpened) {
  // The folder doesn't exist, so the file can't be created. The call returns false, recording
  // stays off and one log line names the file.
  EXPECT_FALSE(m_server->StartRecording("/nonexistent-dir/x/out.wav"));
  EXPECT_FALSE(m_server->IsRecording());
  ASSERT_EQ(m_log.size(), 1u);
  EXPECT_NE(m_log[0].find("out.wav"), std::string::npos) << m_log[0];
}

// Environment switches, restored afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
      // Copied into a string before setenv below, because the text getenv points to may change
      // once the variable is set.
      m_old = old;
      m_had = true;
    }
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (m_had) {
      // Puts the old value back. A variable that wasn't set before is removed, since an empty
      // value isn't the same as none.
      setenv(m_name, m_old.c_str(), 1);
    } else {
      unsetenv(m_name);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; the tests pass string
  // literals.
  const char* m_name;
  std::string m_old;
  bool m_had = false;
};

TEST(AudioServerCreate, HonoursAlsoftDriversNull) {
  // Must come before Create, which picks the backend. The variable is restored when the test ends.
  ScopedEnv env("ALSOFT_DRIVERS", "null");
  std::vector<std::string> log;
  ServerOptions options;
  options.log = [&](std::string_view line) { log.emplace_back(line); };
  auto server = AudioServer::Create(options);
  EXPECT_EQ(server->BackendName(), "null");
  // The null driver was asked for, so this is no fallback and nothing is reported.
  EXPECT_TRUE(log.empty());
}

TEST(AudioServerCreate, WithoutADeviceFallsBackToNullWithOneLine) {
  // Whatever this machine has, the server works; without a device it says so once.
  const char* old = std::getenv("ALSOFT_DRIVERS");
  // Saved as a copy, because the pointer from getenv may not survive unsetenv.
  const std::string saved = old ? old : "";
  unsetenv("ALSOFT_DRIVERS");
  std::vector<std::string> log;
  ServerOptions options;
  options.log = [&](std::string_view line) { log.emplace_back(line); };
  auto server = AudioServer::Create(options);
  // Restored right after Create, so that an ASSERT that leaves the test early can't leave the
  // variable unset for later tests.
  if (old) setenv("ALSOFT_DRIVERS", saved.c_str(), 1);
  // Both outcomes are right, depending on the machine: a fallback with one line in the log, or a
  // device and an empty log.
  if (server->BackendName() == "null") {
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("null backend"), std::string::npos) << log[0];
  } else {
    EXPECT_TRUE(log.empty());
  }
  SourceId s = server->CreateSource();
  server->SetClip(s, Tone(0.1));
  server->Play(s);
  EXPECT_TRUE(server->IsPlaying(s));
}

// The OpenAL backend on OpenAL Soft's own null device (no sound card needed): the state comes
// from the device and follows real time.
TEST(AudioServerOpenAL, PlaysAndEndsOnTheDevice) {
  ScopedEnv env("ALSOFT_DRIVERS", "null");
  std::vector<std::string> log;
  ServerOptions options;
  options.backend = BackendKind::OpenAL;
  options.log = [&](std::string_view line) { log.emplace_back(line); };
  auto server = AudioServer::Create(options);
  // Where OpenAL can't be opened there is nothing to test, so this is a skip and not a failure.
  if (server->BackendName() != "openal") GTEST_SKIP() << "no OpenAL device here";
  SourceId s = server->CreateSource();
  server->SetClip(s, Tone(0.2, 22050));
  server->SetSpatial(s, true);
  server->SetPosition(s, {3.f, 0.f, 0.f});
  server->Play(s);
  server->Update(0.0);
  EXPECT_TRUE(server->IsPlaying(s));
  // Pausing and resuming at once must neither stop the source nor keep it from reaching its end.
  server->SetPaused(true);
  server->SetPaused(false);
  const auto start = std::chrono::steady_clock::now();
  // The device plays in real time, so the loop sleeps and passes the same 20 ms to Update. The
  // clip lasts 0.2 s; the limit of 3 s leaves room for a slow machine and keeps a source that
  // never ends from hanging the test.
  while (server->IsPlaying(s) && std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server->Update(0.02);
  }
  EXPECT_FALSE(server->IsPlaying(s));
  // GoogleTest evaluates the streamed text only when the check fails, so front() isn't called on
  // an empty log.
  EXPECT_TRUE(log.empty()) << log.front();
}

}  // namespace
}  // namespace audio
