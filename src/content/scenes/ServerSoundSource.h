#pragma once
// An audio source component for the sound manager's object: a named clip played through the
// audio server, looping or once, in the music or effects group. Without a server (headless) it
// keeps the same playing state by time, so the game's rules behave alike in both.
#include <memory>
#include <string>

#include "audio/AudioServer.h"
#include "engine/Component.h"
#include "profile/SoundSource.h"

namespace content::scenes {

class ServerSoundSource : public engine::Behaviour, public profile::ISoundSource {
 public:
  std::string clipName;
  bool loop = false;
  audio::Group group = audio::Group::Effects;
  float volume = 1.f;

  static void SetServer(audio::AudioServer* server);

  void Play() override;
  void Stop() override;
  bool IsPlaying() const override;
  float ClipLength() const override;

  void Update() override;
  void OnDestroy() override;

 private:
  bool FetchClip() const;
  void StartVoice();

  mutable std::shared_ptr<const audio::Clip> m_clip;
  audio::SourceId m_source;
  audio::AudioServer* m_server = nullptr;
  bool m_wanted = false;      // asked to play
  double m_startedAt = 0;     // s, unscaled time of the last start
  bool m_voiceStarted = false;
};

}  // namespace content::scenes
