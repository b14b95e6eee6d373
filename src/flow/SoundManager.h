#pragma once
// SoundManager: the interface and event sounds and the background music, played from nine audio
// sources on its own object (slot order below), honouring the music and sound-effect settings.
// Sits on a persistent object of the start-up scene; one live copy, a second destroys its own
// object. Starts with music and effects off; GameSettings switches them on at start-up.
#include <array>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {
class AudioSource;
}

namespace flow {

enum class SoundSlot : int {
  Click = 0,
  Music = 1,
  Pick = 2,
  Win = 3,
  Fail = 4,
  Coin = 5,
  NoCoin = 6,
  Starter = 7,
  Rain = 8,
};
inline constexpr int kSoundSlotCount = 9;

class SoundManager : public engine::Behaviour {
 public:
  static SoundManager* Instance() { return s_instance.Get(); }

  void Awake() override;
  void OnDestroy() override;

  void SetBGMOn(int value);
  void PlayBGMSound();
  void SetSFXOn(int value);
  void PlayClickSound();
  void PlayPickSound();
  void PlayWinGameSound();
  void PlayFailGameSound();
  void PlayCoinSound();
  void PlayNoCoinSound();
  void PlayStarterSound(bool isPlay);
  void PlayRainSound(bool isPlay);
  void StopAllSound();

  bool IsSFXOn() const { return m_isSFXOn; }
  bool IsBGMOn() const { return m_isBGMOn; }
  // The sources collected when the manager woke, in slot order (null past the ones present).
  engine::AudioSource* Source(SoundSlot slot) const;
  int SourceCount() const { return static_cast<int>(m_audioSources.size()); }
  // Times each slot was started, for the state dump and tests.
  int PlayCount(SoundSlot slot) const { return m_playCounts[static_cast<size_t>(slot)]; }

 private:
  void PlayOnce(SoundSlot slot);     // effects on and not already playing
  void PlayRestart(SoundSlot slot);  // effects on; restarts a playing clip
  void StartSlot(SoundSlot slot);
  void StopSlot(SoundSlot slot);
  engine::Routine IStarter(bool isPlay, float seconds);

  static inline engine::Ref<SoundManager> s_instance;
  bool m_isSFXOn = false;
  bool m_isBGMOn = false;
  // Every audio source on the manager's object, in their order there.
  std::vector<engine::Ref<engine::AudioSource>> m_audioSources;
  std::array<int, kSoundSlotCount> m_playCounts{};
};

}  // namespace flow
