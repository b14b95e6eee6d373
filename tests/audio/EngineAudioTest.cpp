// The engine components on the audio server: sources follow their objects and their component's
// state, the listener follows its object, the system advances and pauses the server.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "audio/AudioServer.h"
#include "audio/Wav.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"

namespace {

using namespace engine;

// One frame of 1/60 s covers exactly 800 samples of a clip at kRate, so whole world frames fall on
// whole sample positions.
constexpr float kDt = 1.f / 60.f;
constexpr int kRate = 48000;

std::shared_ptr<const audio::Clip> Tone(double seconds, double hz = 300.0) {
  auto clip = std::make_shared<audio::Clip>();
  clip->sampleRate = kRate;
  const auto frames = static_cast<std::size_t>(std::lround(seconds * kRate));
  for (std::size_t i = 0; i < frames; ++i) {
    clip->samples.push_back(0.5f * static_cast<float>(std::sin(2 * M_PI * hz * i / kRate)));
  }
  return clip;
}

// Environment reading is off so that a PATROLI_AUDIO_RECORD set in the shell cannot start a
// recording during these tests.
std::unique_ptr<audio::AudioServer> NullServer() {
  audio::ServerOptions options;
  options.backend = audio::BackendKind::Null;
  options.readEnvironment = false;
  return audio::AudioServer::Create(options);
}

// The member order matters: the system holds on to the world and the server, so it is declared
// last and destroyed first. It sits in an optional so that a test can remove it and put in another
// while the world and server live on.
struct Scene {
  std::unique_ptr<audio::AudioServer> server = NullServer();
  World world;
  std::optional<AudioSystem> system{std::in_place, world, *server};

  // Rounds to the nearest whole number of frames, since a float division such as 0.25 / kDt may
  // land just under 15 and would lose a frame if truncated. Run(kDt) is exactly one frame.
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kDt)); ++i) world.Frame(kDt);
  }
  // Sets the clip but does not start it. The reference points to a component owned by its object
  // in the world, so it must not be used once that object is destroyed.
  AudioSource& Source(const char* name, std::shared_ptr<const audio::Clip> clip) {
    auto& source = world.CreateObject(name).AddComponent<AudioSource>();
    source.SetClip(std::move(clip));
    return source;
  }
};

TEST(EngineAudio, SourcePlaysStopsAndEndsWithItsClip) {
  Scene s;
  AudioSource& a = s.Source("Click", Tone(0.5));
  s.Run(kDt);
  EXPECT_FALSE(a.IsPlaying());
  a.Play();
  EXPECT_TRUE(a.IsPlaying());
  s.Run(0.25f);
  // The tolerance is a little more than one frame (0.0167 s), so a position that lags by a frame
  // still passes.
  EXPECT_NEAR(a.PlaybackTime(), 0.25f, 0.02f);
  // Brings the total to 0.55 s, past the end of the 0.5 s clip, so the source must have ended
  // without a Stop.
  s.Run(0.3f);
  EXPECT_FALSE(a.IsPlaying());
  a.Play();
  a.Stop();
  EXPECT_FALSE(a.IsPlaying());
  EXPECT_FLOAT_EQ(a.ClipLength(), 0.5f);
}

TEST(EngineAudio, SettingsMadeBeforePlayingAreApplied) {
  Scene s;
  AudioSource& a = s.Source("Siren", Tone(0.2));
  a.SetLoop(true);
  a.SetPitch(2.f);
  s.Run(kDt);
  a.Play();
  // At pitch 2 the clip takes 0.1 s, so this is about ten passes; only looping can keep it
  // playing.
  s.Run(1.f);
  EXPECT_TRUE(a.IsPlaying()) << "looping";
  // Changed in mid-play: the pass under way runs out and no new one begins.
  a.SetLoop(false);
  s.Run(0.2f);  // at pitch 2 the 0.2 s clip lasts 0.1 s
  EXPECT_FALSE(a.IsPlaying());
}

TEST(EngineAudio, DisabledSourcesDoNotPlayAndDisablingStops) {
  Scene s;
  AudioSource& a = s.Source("Horn", Tone(2.0));
  s.Run(kDt);
  a.SetEnabled(false);
  a.Play();
  EXPECT_FALSE(a.IsPlaying());
  a.SetEnabled(true);
  a.Play();
  EXPECT_TRUE(a.IsPlaying());
  // Here the object is switched off rather than the component. No frame runs before the check, so
  // the sound has to stop within this call.
  a.GetGameObject().SetActive(false);
  EXPECT_FALSE(a.IsPlaying());
}

TEST(EngineAudio, PlayOnAwakeStartsWhenEnabled) {
  Scene s;
  GameObject& go = s.world.CreateObject("Music");
  // Keeps the component from being enabled until its clip and playOnAwake are set.
  go.SetActive(false);
  auto& a = go.AddComponent<AudioSource>();
  a.SetClip(Tone(3.0));
  a.playOnAwake = true;
  s.Run(kDt);
  EXPECT_FALSE(a.IsPlaying());
  // Playback has to begin inside this call, as no frame follows before the check.
  go.SetActive(true);
  EXPECT_TRUE(a.IsPlaying());
}

TEST(EngineAudio, DestroyingTheObjectReleasesItsSound) {
  Scene s;
  AudioSource& a = s.Source("Engine", Tone(5.0));
  s.Run(kDt);
  a.Play();
  a.PlayOneShot(Tone(1.0));
  // The source's own clip and the one-shot take a voice each.
  EXPECT_EQ(s.server->PlayingVoiceCount(), 2);
  Destroy(a.GetGameObject());
  // The sounds had 5 s and 1 s to run, so after a single frame only the destruction can explain a
  // count of zero. The count comes from the server because the source is gone by then.
  s.Run(kDt);
  EXPECT_EQ(s.server->PlayingVoiceCount(), 0);
}

TEST(EngineAudio, OneShotsPlayOverTheSourceClip) {
  Scene s;
  AudioSource& a = s.Source("Coins", Tone(1.0));
  s.Run(kDt);
  a.PlayOneShot(Tone(0.2));
  a.PlayOneShot(Tone(0.2));
  // IsPlaying speaks for the source's own clip; one-shots show up only in the server's voice
  // count.
  EXPECT_FALSE(a.IsPlaying());
  EXPECT_EQ(s.server->PlayingVoiceCount(), 2);
  s.Run(0.3f);
  EXPECT_EQ(s.server->PlayingVoiceCount(), 0);
}

TEST(EngineAudio, ApplicationPauseFreezesSoundsAndResumesThem) {
  Scene s;
  AudioSource& a = s.Source("Rain", Tone(1.0));
  s.Run(kDt);
  a.Play();
  s.Run(0.5f);
  s.system->SetApplicationPaused(true);
  EXPECT_TRUE(s.server->IsPaused());
  // World frames keep coming during the pause. Had they moved the sound, the remaining 0.5 s would
  // have run out well within these 2 s.
  s.Run(2.f);
  // A paused sound still counts as playing; only its position stands still.
  EXPECT_TRUE(a.IsPlaying());
  EXPECT_NEAR(a.PlaybackTime(), 0.5f, 0.02f);
  s.system->SetApplicationPaused(false);
  // Only 0.5 s of the clip is left, so it ends within this run if it resumed from where it froze.
  s.Run(0.6f);
  EXPECT_FALSE(a.IsPlaying());
}

TEST(EngineAudio, SoundKeepsRunningWhenGameTimeStops) {
  // The game's pause menu sets the time scale to 0; its clicks and music must still play.
  Scene s;
  AudioSource& a = s.Source("Click", Tone(0.3));
  s.Run(kDt);
  s.world.GetClock().timeScale = 0.f;
  a.Play();
  // With the time scale at 0 the 0.3 s clip can only end if the system advances the server by
  // unscaled time.
  s.Run(0.5f);
  EXPECT_FALSE(a.IsPlaying());
}

TEST(EngineAudio, ServerAdvancedByTheAppIsNotAdvancedTwice) {
  auto server = NullServer();
  World world;
  // Passing false leaves advancing the server to the caller, so the 30 world frames below, half a
  // second, must not move the playback position at all.
  AudioSystem system(world, *server, false);
  auto& a = world.CreateObject("A").AddComponent<AudioSource>();
  a.SetClip(Tone(1.0));
  world.Frame(kDt);
  a.Play();
  for (int i = 0; i < 30; ++i) world.Frame(kDt);
  EXPECT_EQ(a.PlaybackTime(), 0.f);
  // If the system had added its own 0.5 s as well, the position would be near 1 s, the end of the
  // clip.
  server->Update(0.5);
  EXPECT_NEAR(a.PlaybackTime(), 0.5f, 1e-4f);
}

TEST(EngineAudio, WorksOnceASystemAppearsAndSurvivesItsRemoval) {
  Scene s;
  s.system.reset();
  AudioSource& a = s.Source("Late", Tone(1.0));
  a.SetLoop(true);
  s.Run(kDt);
  a.Play();  // nothing to play on yet: no crash, nothing plays
  EXPECT_FALSE(a.IsPlaying());
  // The source was created while no system existed and has to find this one without being rebuilt.
  s.system.emplace(s.world, *s.server);
  a.Play();
  EXPECT_TRUE(a.IsPlaying());
  s.Run(1.5f);
  EXPECT_TRUE(a.IsPlaying()) << "the loop setting made before the system existed holds";
  // Removing the system stops its sounds and gives back their voices, although both the server and
  // the source remain.
  s.system.reset();
  EXPECT_FALSE(a.IsPlaying());
  EXPECT_EQ(s.server->PlayingVoiceCount(), 0);
  s.system.emplace(s.world, *s.server);
  a.Play();
  EXPECT_TRUE(a.IsPlaying());
}

// What the listener hears, recorded from the server's mix.
class Heard : public ::testing::Test {
 protected:
  // Process id and test name keep runs side by side from writing to the same file. Recording
  // starts before any source plays, so positions in the file count from the start of the test.
  void SetUp() override {
    m_path = (std::filesystem::temp_directory_path() /
              (std::string("patroli_engine_audio_") + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav"))
                 .string();
    ASSERT_TRUE(m_scene.server->StartRecording(m_path, kRate));
  }
  void TearDown() override { std::filesystem::remove(m_path); }
  // Closes the recording before reading it. A function that returns a value cannot use ASSERT, so
  // a failed read is reported and gives an empty clip.
  audio::Clip Finish() {
    EXPECT_TRUE(m_scene.server->StopRecording());
    std::string error;
    auto clip = audio::ReadWavFile(m_path, &error);
    EXPECT_TRUE(clip) << error;
    return clip ? *clip : audio::Clip{};
  }
  // Takes its window in seconds: 0.1 to 0.9 is samples 4800 to 43200. The tests stay 0.1 s clear
  // of each change because the first Run(kDt) shifts everything by one frame.
  static double Rms(const audio::Clip& clip, int channel, double from, double to) {
    double sum = 0.0;
    const auto a = static_cast<std::size_t>(from * kRate), b = static_cast<std::size_t>(to * kRate);
    for (std::size_t i = a; i < b; ++i) sum += clip.Sample(i, channel) * clip.Sample(i, channel);
    return std::sqrt(sum / static_cast<double>(b - a));
  }
  Scene m_scene;
  std::string m_path;
};

TEST_F(Heard, SpatialSourcesAreHeardFromWhereTheyAreRelativeToTheListener) {
  GameObject& camera = m_scene.world.CreateObject("Camera");
  camera.AddComponent<AudioListener>();
  AudioSource& siren = m_scene.Source("Siren", Tone(4.0));
  siren.SetSpatialBlend(1.f);
  // Up to 2 m the source is at full level; beyond that the level falls as 2 / distance, so 8 m
  // gives 1/4.
  siren.SetDistanceRange(2.f, 200.f);
  siren.GetTransform().SetPosition({2.f, 0.f, 0.f});  // to the listener's right (+x, facing +z)
  m_scene.Run(kDt);
  siren.Play();
  m_scene.Run(1.f);
  // The listener turns round: the same place is now on its left.
  camera.GetTransform().SetRotation(glm::angleAxis(glm::radians(180.f), glm::vec3(0, 1, 0)));
  m_scene.Run(1.f);
  // The source drives off to 8 m, straight ahead of the turned listener (-z).
  siren.GetTransform().SetPosition({0.f, 0.f, -8.f});
  m_scene.Run(1.f);
  audio::Clip heard = Finish();
  // The RMS of a sine with the peak of 0.5 that Tone uses. A source fully to one side puts all of
  // this into that channel.
  const double full = 0.5 / std::sqrt(2.0);
  EXPECT_NEAR(Rms(heard, 1, 0.1, 0.9), full, 0.02);
  EXPECT_LT(Rms(heard, 0, 0.1, 0.9), 0.01);
  EXPECT_NEAR(Rms(heard, 0, 1.1, 1.9), full, 0.02);
  EXPECT_LT(Rms(heard, 1, 1.1, 1.9), 0.01);
  EXPECT_NEAR(Rms(heard, 0, 2.1, 2.9), full / 4, 0.01);  // 4x the full-level range: 1/4
  EXPECT_NEAR(Rms(heard, 1, 2.1, 2.9), full / 4, 0.01);
}

TEST_F(Heard, InterfaceSoundsIgnorePositionAndMutedGroupsAreSilent) {
  AudioSource& click = m_scene.Source("Click", Tone(3.0));
  // With no spatial blend set, even 500 m must change neither level nor balance.
  click.GetTransform().SetPosition({500.f, 0.f, 0.f});
  AudioSource& music = m_scene.Source("Music", Tone(3.0, 500.0));
  music.SetMixGroup(audio::Group::Music);
  m_scene.Run(kDt);
  click.Play();
  music.Play();
  m_scene.system->SetMusicMuted(true);
  m_scene.Run(1.f);
  m_scene.system->SetMusicMuted(false);
  m_scene.system->SetEffectsMuted(true);
  m_scene.Run(1.f);
  audio::Clip heard = Finish();
  const double full = 0.5 / std::sqrt(2.0);
  // If the music leaked in, the two tones would add up to an RMS of about 0.5 instead of 0.354.
  EXPECT_NEAR(Rms(heard, 0, 0.1, 0.9), full, 0.02);  // the click alone, at full level
  EXPECT_NEAR(Rms(heard, 1, 1.1, 1.9), full, 0.02);  // the music alone
}

}  // namespace
