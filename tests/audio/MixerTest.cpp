/*
 * Checks what the audio server mixes by recording its output to a temporary WAV file and measuring
 * the samples read back. The fixture starts recording before a test creates its sources; the test
 * then plays them, moves time on with Advance and calls Finish, which must come last because it
 * closes the file. Since recording runs from the start, an index into the result is also a time:
 * one second in is frame 48000. Levels are compared as RMS and pitch by counting zero crossings.
 * One test stands outside the fixture and starts its recording through an environment variable.
 */
#include "audio/Mixer.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "audio/AudioServer.h"
#include "audio/Wav.h"

namespace audio {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::shared_ptr<Clip> Sine(double hz, double seconds, int rate, float amplitude = 0.8f) {
  auto clip = std::make_shared<Clip>();
  clip->sampleRate = rate;
  const auto frames = static_cast<std::size_t>(std::lround(seconds * rate));
  for (std::size_t i = 0; i < frames; ++i) {
    clip->samples.push_back(amplitude * static_cast<float>(std::sin(2 * kPi * hz * i / rate)));
  }
  return clip;
}

// A sine changes sign twice per period, so n crossings in a second mean n / 2 Hz. Zero counts as
// positive, so a sample of exactly 0 on the way through is not counted twice.
int ZeroCrossings(const Clip& clip, int channel, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t i = from + 1; i < to && i < clip.FrameCount(); ++i) {
    if ((clip.Sample(i - 1, channel) < 0.f) != (clip.Sample(i, channel) < 0.f)) ++n;
  }
  return n;
}

// The window is cut off at the end of the clip and the sum is divided by the frames actually read;
// an empty window gives 0.
double Rms(const Clip& clip, int channel, std::size_t from, std::size_t to) {
  double sum = 0.0;
  std::size_t n = 0;
  for (std::size_t i = from; i < to && i < clip.FrameCount(); ++i, ++n) {
    sum += clip.Sample(i, channel) * clip.Sample(i, channel);
  }
  return n ? std::sqrt(sum / n) : 0.0;
}

class Recording : public ::testing::Test {
 protected:
  void SetUp() override {
    m_path = (std::filesystem::temp_directory_path() /
              (std::string("patroli_rec_") + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav"))
                 .string();
    ServerOptions options;
    options.backend = BackendKind::Null;
    // Keeps PATROLI_AUDIO_RECORD from starting a recording of its own beside the one started
    // below.
    options.readEnvironment = false;
    m_server = AudioServer::Create(options);
    ASSERT_TRUE(m_server->StartRecording(m_path, kRate));
  }
  void TearDown() override { std::filesystem::remove(m_path); }
  // Each step of 1/60 s is 800 frames at kRate, so Advance(0.5) is 30 steps and 24000 frames. This
  // is why tests can change a setting between two calls and expect the change at an exact frame.
  void Advance(double seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 60)); ++i) m_server->Update(1.0 / 60);
  }
  Clip Finish() {
    EXPECT_TRUE(m_server->StopRecording());
    std::string error;
    std::optional<Clip> clip = ReadWavFile(m_path, &error);
    EXPECT_TRUE(clip) << error;
    return clip ? *clip : Clip{};
  }
  static constexpr int kRate = 48000;
  std::string m_path;
  std::unique_ptr<AudioServer> m_server;
};

TEST_F(Recording, HoldsExactlyWhatWasPlayedAndSilenceAfterIt) {
  auto clip = Sine(440, 0.5, kRate);
  SourceId s = m_server->CreateSource();
  m_server->SetClip(s, clip);
  m_server->SetVolume(s, 0.5f);
  m_server->Play(s);
  Advance(1.0);
  Clip rec = Finish();
  EXPECT_EQ(rec.channels, 2);
  EXPECT_EQ(rec.sampleRate, kRate);
  // The recording goes on after the clip ends, so it lasts the full second and not just the 0.5 s
  // of sound.
  ASSERT_EQ(rec.FrameCount(), static_cast<std::size_t>(kRate));
  for (std::size_t i = 0; i < clip->FrameCount(); ++i) {
    // The clip already has the recording's rate and pitch 1, so every frame can be compared
    // directly, scaled by the volume alone. A mono clip goes to both channels without loss.
    ASSERT_NEAR(rec.Sample(i, 0), 0.5f * clip->samples[i], 1e-4) << "frame " << i;
    ASSERT_NEAR(rec.Sample(i, 1), 0.5f * clip->samples[i], 1e-4) << "frame " << i;
  }
  EXPECT_EQ(Rms(rec, 0, clip->FrameCount(), rec.FrameCount()), 0.0);
}

TEST_F(Recording, ResamplesClipsAndFollowsPitch) {
  // The clip's rate differs from the recording's on purpose: played without conversion, it would
  // sound at 441 * 48000 / 22050 = 960 Hz. It is 2 s long because the test uses up 0.5 s at pitch
  // 1 and 1 s at pitch 2.
  auto clip = Sine(441, 2.0, 22050);
  SourceId s = m_server->CreateSource();
  m_server->SetClip(s, clip);
  m_server->Play(s);
  Advance(0.5);
  m_server->SetPitch(s, 2.f);
  Advance(0.5);
  Clip rec = Finish();
  // 441 Hz gives 882 crossings a second; twice that at pitch 2.
  EXPECT_NEAR(ZeroCrossings(rec, 0, 0, kRate / 2), 441, 2);
  // The margin of 2 covers crossings at the edges of the window.
  EXPECT_NEAR(ZeroCrossings(rec, 0, kRate / 2, kRate), 882, 2);
}

TEST_F(Recording, PlacesSpatialSourcesAroundTheListener) {
  auto clip = Sine(300, 3.0, kRate);
  SourceId s = m_server->CreateSource();
  m_server->SetClip(s, clip);
  m_server->SetSpatial(s, true);
  m_server->SetDistanceRange(s, 2.f, 100.f);
  ListenerState listener;  // looking down -z, so +x is to the right
  m_server->SetListener(listener);
  m_server->SetPosition(s, {2.f, 0.f, 0.f});
  m_server->Play(s);
  Advance(1.0);
  // Each move falls between two Advance calls, so every one-second window holds a single position.
  // Here 2 / 8 gives a quarter of the full level.
  m_server->SetPosition(s, {-8.f, 0.f, 0.f});
  Advance(1.0);
  // Closer than the start of the range, the source gets no louder than full level.
  m_server->SetPosition(s, {0.f, 0.f, -1.f});
  Advance(1.0);
  Clip rec = Finish();
  const double full = 0.8 / std::sqrt(2.0);
  EXPECT_NEAR(Rms(rec, 1, 0, kRate), full, 0.01);              // right, at the range start
  EXPECT_LT(Rms(rec, 0, 0, kRate), 0.01);                      // nothing on the left
  EXPECT_NEAR(Rms(rec, 0, kRate, 2 * kRate), full / 4, 0.01);  // left, 4x the range: 1/4
  EXPECT_LT(Rms(rec, 1, kRate, 2 * kRate), 0.01);
  EXPECT_NEAR(Rms(rec, 0, 2 * kRate, 3 * kRate), full, 0.01);  // ahead, inside the range
  EXPECT_NEAR(Rms(rec, 1, 2 * kRate, 3 * kRate), full, 0.01);
}

TEST_F(Recording, MutedGroupsAndGlobalPauseAreSilentAndPauseResumesInPlace) {
  auto clip = Sine(500, 2.0, kRate);
  SourceId music = m_server->CreateSource();
  m_server->SetGroup(music, Group::Music);
  m_server->SetClip(music, clip);
  m_server->Play(music);
  // Muting only silences the group; the clip moves on underneath. The pause further down holds the
  // clip in place, although the recording keeps growing with silence.
  m_server->SetGroupMuted(Group::Music, true);
  Advance(0.5);
  m_server->SetGroupMuted(Group::Music, false);
  Advance(0.5);
  m_server->SetPaused(true);
  Advance(0.5);
  m_server->SetPaused(false);
  Advance(0.5);
  Clip rec = Finish();
  ASSERT_EQ(rec.FrameCount(), static_cast<std::size_t>(2 * kRate));
  EXPECT_EQ(Rms(rec, 0, 0, kRate / 2), 0.0);
  EXPECT_GT(Rms(rec, 0, kRate / 2, kRate), 0.5);
  EXPECT_EQ(Rms(rec, 0, kRate, 3 * kRate / 2), 0.0);
  // After the pause the clip continues from 1 s, not from 1.5 s.
  const std::size_t resumed = 3 * kRate / 2;
  // The clip ran 0.5 s muted and 0.5 s audible before the pause, so recording frame 72000 must
  // match clip sample 48000.
  for (std::size_t i = 0; i < 1000; ++i) {
    ASSERT_NEAR(rec.Sample(resumed + i, 0), clip->samples[kRate + i], 1e-4) << i;
  }
}

TEST_F(Recording, KeepsStereoChannelsApart) {
  auto clip = std::make_shared<Clip>();
  clip->channels = 2;
  clip->sampleRate = kRate;
  for (int i = 0; i < kRate / 10; ++i) {
    // Left and right differ in sign and size, so swapped or blended channels would show.
    clip->samples.push_back(0.5f);
    clip->samples.push_back(-0.25f);
  }
  SourceId s = m_server->CreateSource();
  m_server->SetClip(s, clip);
  m_server->SetSpatial(s, true);  // stereo clips are not placed
  // A mono source this far to the right would be faint and missing on the left, so unchanged
  // values show the position was ignored.
  m_server->SetPosition(s, {50.f, 0.f, 0.f});
  m_server->Play(s);
  Advance(0.2);
  Clip rec = Finish();
  EXPECT_NEAR(rec.Sample(100, 0), 0.5f, 1e-6);
  EXPECT_NEAR(rec.Sample(100, 1), -0.25f, 1e-6);
  EXPECT_EQ(rec.Sample(kRate / 10 + 10, 0), 0.f);
}

TEST(RecordingEnv, PatroliAudioRecordStartsARecording) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("patroli_rec_env_" + std::to_string(getpid()) + ".wav")).string();
  // Must be set before Create, which reads it, and is removed right after so that servers created
  // later in this process do not record to the same file.
  setenv("PATROLI_AUDIO_RECORD", path.c_str(), 1);
  {
    ServerOptions options;
    options.backend = BackendKind::Null;
    auto server = AudioServer::Create(options);
    unsetenv("PATROLI_AUDIO_RECORD");
    EXPECT_TRUE(server->IsRecording());
    SourceId s = server->CreateSource();
    server->SetClip(s, Sine(200, 1.0, 44100));
    server->Play(s);
    for (int i = 0; i < 30; ++i) server->Update(1.0 / 60);
  }  // the server finishes the file when it goes away
  std::string error;
  std::optional<Clip> rec = ReadWavFile(path, &error);
  ASSERT_TRUE(rec) << error;
  // 30 steps of 1/60 s are half a second, so 22050 frames mean a recording rate of 44100.
  EXPECT_EQ(rec->FrameCount(), 22050u);
  EXPECT_GT(Rms(*rec, 0, 0, rec->FrameCount()), 0.5);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace audio
