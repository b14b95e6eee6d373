#pragma once
// AudioSource: plays clips from its object: 2D (heard at the listener: interface, music) or 3D
// (placed at the object: sirens, engines). Settings can be changed at any time and apply at once.
// Disabling the component stops it; Play on a disabled source does nothing. Without an
// AudioSystem for its World it keeps its settings and plays nothing.
//   auto& s = go.AddComponent<AudioSource>();  s.SetClip(clip);  s.SetLoop(true);  s.Play();
#include <cstdint>
#include <memory>

#include "audio/AudioServer.h"
#include "audio/Clip.h"
#include "engine/Component.h"

namespace engine {

class AudioSystem;

class AudioSource final : public Behaviour {
 public:
  // Starts playing each time the component becomes enabled.
  bool playOnAwake = false;

  void SetClip(std::shared_ptr<const audio::Clip> clip);  // stops the source
  const std::shared_ptr<const audio::Clip>& Clip() const { return m_clip; }
  float ClipLength() const;  // seconds; 0 without a clip

  void SetVolume(float volume);  // linear gain, 0 and up
  float Volume() const { return m_volume; }
  void SetPitch(float pitch);  // playback rate
  float Pitch() const { return m_pitch; }
  void SetLoop(bool loop);
  bool Loop() const { return m_loop; }
  // 0: 2D, heard at the listener; 1: 3D, placed at the object. In between counts as the nearer.
  void SetSpatialBlend(float blend);
  float SpatialBlend() const { return m_spatialBlend; }
  void SetMute(bool mute);  // keeps playing silently
  bool Mute() const { return m_mute; }
  void SetMixGroup(audio::Group group);  // music or effects, muted by the sound settings
  audio::Group MixGroup() const { return m_group; }
  // Full level within minDistance, fading as minDistance / distance out to maxDistance (metres).
  void SetDistanceRange(float minDistance, float maxDistance);
  float MinDistance() const { return m_minDistance; }
  float MaxDistance() const { return m_maxDistance; }

  void Play();  // from the start
  void Stop();  // and rewinds; stops one-shots too
  void Pause();
  void UnPause();
  // Plays `clip` once with this source's settings, over whatever it plays.
  void PlayOneShot(std::shared_ptr<const audio::Clip> clip, float volumeScale = 1.f);
  bool IsPlaying() const;
  float PlaybackTime() const;           // seconds into the clip
  void SetPlaybackTime(float seconds);  // while it has a clip and has played

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;

  AudioSystem* System() const;
  // The server source, created (and given every setting) on first need or after the system
  // changed; invalid without a system.
  audio::SourceId Source();
  audio::SourceId ExistingSource() const;  // without creating one
  void PushSettings(audio::AudioServer& server, audio::SourceId id) const;
  void SyncPosition(audio::AudioServer& server, audio::SourceId id) const;

  std::shared_ptr<const audio::Clip> m_clip;
  float m_volume = 1.f;
  float m_pitch = 1.f;
  bool m_loop = false;
  float m_spatialBlend = 0.f;
  bool m_mute = false;
  audio::Group m_group = audio::Group::Effects;
  float m_minDistance = 1.f;    // metres
  float m_maxDistance = 500.f;  // metres
  audio::SourceId m_source;
  std::uint64_t m_systemSerial = 0;  // which system m_source belongs to
};

}  // namespace engine
