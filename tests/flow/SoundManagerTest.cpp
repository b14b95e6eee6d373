// SoundManager's slots and effect rules on real engine audio sources (null audio device).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/Clip.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioSource.h"
#include "flow/FlowWorld.h"
#include "flow/IDriveManager.h"
#include "flow/SoundManager.h"

namespace {

using flow::SoundManager;
using flow::SoundSlot;
using flow_test::FlowWorld;

// Makes a mono clip of zeros at 8000 samples per second, so 0.2 s is 1600 samples. The content
// does not matter; the tests look only at play state, time and counts.
std::shared_ptr<const audio::Clip> Silence(float seconds) {
  std::vector<float> samples(static_cast<size_t>(seconds * 8000.f), 0.f);
  return std::make_shared<audio::Clip>(audio::Clip::FromFloat(samples, 1, 8000));
}

// A sound manager of its own, with a clip in each slot: 0.2 s effects, a 3 s music loop, a 1 s
// starter and a rain loop. The rig stands in for the drive's manager and records each switch of
// the car's sounds.
struct SoundRig final : flow::IDriveManager {
  // One entry for each switch the sound manager asks for, in order, so tests can check both the
  // values and how many there were.
  std::vector<bool> carAudio;
  FlowWorld game;
  SoundManager* sound = nullptr;
  std::vector<engine::AudioSource*> sources;

  void DestroyTrafficManager() override {}
  void DisableCarPlayerAudio(bool on) override { carAudio.push_back(on); }
  // The destructor body runs before the members are destroyed, so the rig is unregistered while
  // its world still exists.
  ~SoundRig() { flow::IDriveManager::Unregister(*this); }

  SoundRig() {
    // The sources are added in slot order and before the manager, so that source i belongs to slot
    // i. The frame at the end runs after everything is in place and before a test makes its first
    // request.
    engine::GameObject& object = game.world->CreateObject("SoundManager");
    for (int i = 0; i < flow::kSoundSlotCount; ++i) {
      auto& source = object.AddComponent<engine::AudioSource>();
      auto slot = static_cast<SoundSlot>(i);
      bool loop = slot == SoundSlot::Music || slot == SoundSlot::Rain;
      source.SetClip(Silence(slot == SoundSlot::Music ? 3.f : slot == SoundSlot::Starter ? 1.f : 0.2f));
      source.SetLoop(loop);
      sources.push_back(&source);
    }
    sound = &object.AddComponent<SoundManager>();
    flow::IDriveManager::Register(*this);
    game.Frame();
  }
  // Gives the source the rig itself created for a slot, not the manager's view of it; the first
  // test checks that the two agree.
  engine::AudioSource& Source(SoundSlot slot) { return *sources[static_cast<size_t>(slot)]; }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) game.Frame();
  }
};

TEST(SoundManager, StartsSilentWithEverySourceInSlotOrder) {
  SoundRig rig;
  EXPECT_FALSE(rig.sound->IsBGMOn());
  EXPECT_FALSE(rig.sound->IsSFXOn());
  ASSERT_EQ(rig.sound->SourceCount(), flow::kSoundSlotCount);
  for (int i = 0; i < flow::kSoundSlotCount; ++i)
    EXPECT_EQ(rig.sound->Source(static_cast<SoundSlot>(i)), rig.sources[i]);
}

// Effects are off from the start, so no setting is changed here. Each request must be dropped
// outright, without being counted or remembered for later.
TEST(SoundManager, EffectsOffDropsEveryEffectAndTheStarter) {
  SoundRig rig;
  rig.sound->PlayClickSound();
  rig.sound->PlayCoinSound();
  rig.sound->PlayPickSound();
  rig.sound->PlayNoCoinSound();
  rig.sound->PlayWinGameSound();
  rig.sound->PlayRainSound(true);
  rig.sound->PlayStarterSound(true);
  // 90 frames are 1.5 s, longer than the 1 s starter clip, so a delayed engine switch would have
  // shown up by the end.
  rig.Frames(90);
  for (engine::AudioSource* source : rig.sources) EXPECT_FALSE(source->IsPlaying());
  for (int i = 0; i < flow::kSoundSlotCount; ++i) EXPECT_EQ(rig.sound->PlayCount(static_cast<SoundSlot>(i)), 0);
  EXPECT_TRUE(rig.carAudio.empty()) << "the engine sounds stay off";
}

TEST(SoundManager, ClicksAtOnceMakeOneSoundAndCoinsRestart) {
  SoundRig rig;
  rig.sound->SetSFXOn(1);  // its own click
  EXPECT_EQ(rig.sound->PlayCount(SoundSlot::Click), 1);
  rig.sound->PlayClickSound();
  EXPECT_EQ(rig.sound->PlayCount(SoundSlot::Click), 1) << "dropped while the first still plays";
  rig.Frames(20);  // 0.33 s: the click is over
  rig.sound->PlayClickSound();
  EXPECT_EQ(rig.sound->PlayCount(SoundSlot::Click), 2);

  rig.sound->PlayCoinSound();
  // 3 frames are about 0.05 s, well inside the 0.2 s clip, so the coin is still playing when the
  // second request comes. Unlike a click it is not dropped: the count rises and the time goes back
  // to 0.
  rig.Frames(3);
  EXPECT_GT(rig.Source(SoundSlot::Coin).PlaybackTime(), 0.f);
  rig.sound->PlayCoinSound();
  EXPECT_EQ(rig.sound->PlayCount(SoundSlot::Coin), 2);
  EXPECT_FLOAT_EQ(rig.Source(SoundSlot::Coin).PlaybackTime(), 0.f) << "the coin clip starts again";
}

TEST(SoundManager, MusicOffThenOnRestartsFromTheBeginning) {
  SoundRig rig;
  rig.sound->SetBGMOn(1);
  // 60 frames bring the music to about 1 s, past the 0.5 s checked and well short of the 3 s at
  // which the loop would wrap to 0.
  rig.Frames(60);
  engine::AudioSource& music = rig.Source(SoundSlot::Music);
  EXPECT_TRUE(music.IsPlaying());
  EXPECT_GT(music.PlaybackTime(), 0.5f);
  rig.sound->SetBGMOn(0);
  EXPECT_FALSE(music.IsPlaying());
  rig.sound->SetBGMOn(1);
  EXPECT_TRUE(music.IsPlaying());
  EXPECT_FLOAT_EQ(music.PlaybackTime(), 0.f);
}

// Switching effects off does not stop rain that is already playing, and a stop request made
// meanwhile is lost. The rain ends only when the stop is asked for again with effects back on.
TEST(SoundManager, RainFollowsRequestsOnlyWhileEffectsAreOn) {
  SoundRig rig;
  rig.sound->SetSFXOn(1);
  rig.sound->PlayRainSound(true);
  EXPECT_TRUE(rig.Source(SoundSlot::Rain).IsPlaying());
  rig.sound->SetSFXOn(0);
  rig.sound->PlayRainSound(false);
  EXPECT_TRUE(rig.Source(SoundSlot::Rain).IsPlaying()) << "with effects off a stop does nothing either";
  rig.sound->SetSFXOn(1);
  rig.sound->PlayRainSound(false);
  EXPECT_FALSE(rig.Source(SoundSlot::Rain).IsPlaying());
}

// Each press waits out the 1 s clip, 60 frames, on its own before it switches the engine sounds.
// The presses come at frames 0 and 30, so the switches fall due near frames 60 and 90.
TEST(SoundManager, StarterSwitchesTheEngineSoundsAfterItsClipAndTheLastPressWins) {
  SoundRig rig;
  rig.sound->SetSFXOn(1);
  rig.sound->PlayStarterSound(true);
  EXPECT_TRUE(rig.Source(SoundSlot::Starter).IsPlaying());
  rig.Frames(30);  // half the 1 s starter clip
  EXPECT_TRUE(rig.carAudio.empty());
  rig.sound->PlayStarterSound(false);
  EXPECT_FALSE(rig.Source(SoundSlot::Starter).IsPlaying()) << "the second press stops the starter";
  // This reaches frame 62: the first press has applied its true although its clip was cut off, and
  // the second is not due yet. The 30 frames after it reach 92, a little past the second press's
  // turn.
  rig.Frames(32);  // the first press's routine is due
  EXPECT_EQ(rig.carAudio, std::vector<bool>{true});
  rig.Frames(30);
  EXPECT_EQ(rig.carAudio, (std::vector<bool>{true, false})) << "each press applies its own value, the last winning";
}

// Effects are switched on because the win sound is dropped without them. The engine switch to
// false is recorded at once, with no frame in between, unlike the delayed one of the starter.
TEST(SoundManager, WinningStopsMusicAndEngineThenPlaysTheWinSound) {
  SoundRig rig;
  rig.sound->SetBGMOn(1);
  rig.sound->SetSFXOn(1);
  rig.sound->StopAllSound();
  rig.sound->PlayWinGameSound();
  EXPECT_FALSE(rig.Source(SoundSlot::Music).IsPlaying());
  EXPECT_EQ(rig.carAudio, std::vector<bool>{false});
  EXPECT_TRUE(rig.Source(SoundSlot::Win).IsPlaying());
  // Half a second passes, more than the 0.2 s win clip, to show that the music does not come back
  // by itself once the win sound is over.
  rig.Frames(30);
  EXPECT_FALSE(rig.Source(SoundSlot::Music).IsPlaying()) << "silent until the music setting is applied again";
}

}  // namespace
