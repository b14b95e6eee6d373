/*
 * Plays the game's sounds through the audio sources on the manager's own object and tracks two
 * switches, one for music and one for effects. Public calls go through small helpers that check
 * the effects switch, look the source up by slot and start or stop it, so a missing source makes a
 * call do nothing. Starts made through StartSlot are counted, and the counts appear in the state
 * dump registered in Awake.
 */
#include "flow/SoundManager.h"

#include "engine/GameObject.h"
#include "engine/StateDump.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "flow/IDriveManager.h"
#include "platform/Log.h"

namespace flow {
namespace {
constexpr const char* kDumpSection = "sound";
}

void SoundManager::Awake() {
  // Ref-held instance check: a second manager leaves before collecting sources or registering the
  // dump, so the first one's state stays untouched.
  if (SoundManager* existing = Instance(); existing && existing != this) {
    GetGameObject().GetWorld().Destroy(GetGameObject());
    return;
  }
  s_instance = this;
  m_audioSources.clear();
  // A source's position on the object is its slot number, so reordering the components changes
  // which sound each slot plays.
  for (engine::AudioSource* source : GetGameObject().GetComponents<engine::AudioSource>())
    m_audioSources.emplace_back(source);
  if (m_audioSources.size() < kSoundSlotCount)
    platform::LogWarn("sound: SoundManager has {} of its {} audio sources; the missing ones stay silent",
                      m_audioSources.size(), kSoundSlotCount);
  // The callback captures nothing and looks the manager up on each call, giving null when there is
  // none.
  engine::StateDump::Register(kDumpSection, [] {
    const SoundManager* self = Instance();
    if (!self) return nlohmann::json(nullptr);
    nlohmann::json playing = nlohmann::json::array();
    nlohmann::json plays = nlohmann::json::array();
    for (int i = 0; i < kSoundSlotCount; ++i) {
      const engine::AudioSource* source = self->Source(static_cast<SoundSlot>(i));
      if (source && source->IsPlaying()) playing.push_back(i);
      plays.push_back(self->m_playCounts[static_cast<size_t>(i)]);
    }
    return nlohmann::json{{"bgm", self->m_isBGMOn}, {"sfx", self->m_isSFXOn}, {"playing", playing}, {"plays", plays}};
  });
}

void SoundManager::OnDestroy() {
  // A duplicate destroyed by Awake also ends here; without this test it would clear the live
  // manager's instance and dump section.
  if (Instance() == this) {
    s_instance.Reset();
    engine::StateDump::Unregister(kDumpSection);
  }
}

engine::AudioSource* SoundManager::Source(SoundSlot slot) const {
  auto index = static_cast<size_t>(slot);
  return index < m_audioSources.size() ? m_audioSources[index].Get() : nullptr;
}

void SoundManager::StartSlot(SoundSlot slot) {
  // Counted only when a source exists, so a silent slot stays at 0.
  if (engine::AudioSource* source = Source(slot)) {
    source->Play();
    ++m_playCounts[static_cast<size_t>(slot)];
  }
}

void SoundManager::StopSlot(SoundSlot slot) {
  if (engine::AudioSource* source = Source(slot)) source->Stop();
}

void SoundManager::PlayOnce(SoundSlot slot) {
  if (!m_isSFXOn) return;
  engine::AudioSource* source = Source(slot);
  if (source && !source->IsPlaying()) StartSlot(slot);
}

void SoundManager::PlayRestart(SoundSlot slot) {
  if (m_isSFXOn) StartSlot(slot);
}

void SoundManager::SetBGMOn(int value) {
  // Only exactly 1 means on; 0, 2 or -1 all switch the music off.
  m_isBGMOn = value == 1;
  PlayBGMSound();
}

void SoundManager::PlayBGMSound() {
  // Stopping first makes "on" restart the tune from its beginning.
  StopSlot(SoundSlot::Music);
  if (m_isBGMOn) StartSlot(SoundSlot::Music);
}

void SoundManager::SetSFXOn(int value) {
  // Set before the click, so switching effects on is confirmed by a sound while switching them off
  // is silent.
  m_isSFXOn = value == 1;
  PlayClickSound();
}

void SoundManager::PlayClickSound() { PlayOnce(SoundSlot::Click); }
void SoundManager::PlayPickSound() { PlayOnce(SoundSlot::Pick); }
void SoundManager::PlayWinGameSound() { PlayOnce(SoundSlot::Win); }
void SoundManager::PlayFailGameSound() { PlayOnce(SoundSlot::Fail); }
void SoundManager::PlayCoinSound() { PlayRestart(SoundSlot::Coin); }
void SoundManager::PlayNoCoinSound() { PlayRestart(SoundSlot::NoCoin); }

void SoundManager::PlayRainSound(bool isPlay) {
  if (!m_isSFXOn) return;
  engine::AudioSource* rain = Source(SoundSlot::Rain);
  if (!rain) return;
  if (!isPlay) {
    rain->Stop();
  } else if (!rain->IsPlaying()) {
    StartSlot(SoundSlot::Rain);  // a loop: asking again while it plays must not restart it
  }
}

void SoundManager::PlayStarterSound(bool isPlay) {
  if (!m_isSFXOn) return;
  if (isPlay) {
    StartSlot(SoundSlot::Starter);
  } else {
    StopSlot(SoundSlot::Starter);
  }
  engine::AudioSource* starter = Source(SoundSlot::Starter);
  // The clip's length is the delay before the car's audio is switched; with no source it is 0.
  StartRoutine(IStarter(isPlay, starter ? starter->ClipLength() : 0.f));
}

engine::Routine SoundManager::IStarter(bool isPlay, float seconds) {
  co_await engine::WaitSeconds{seconds};
  // The drive's manager switches the player car's engine sounds (outside a drive there are none).
  if (IDriveManager* drive = IDriveManager::Instance()) drive->DisableCarPlayerAudio(isPlay);
}

void SoundManager::StopAllSound() {
  StopSlot(SoundSlot::Music);
  if (IDriveManager* drive = IDriveManager::Instance()) drive->DisableCarPlayerAudio(false);
}

}  // namespace flow
