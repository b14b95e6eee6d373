#pragma once
// AudioSystem: the engine's side of the audio server. The app creates one per World after the
// server (the server must outlive it); it registers itself as a system and each frame:
//   AfterUpdate: places the server's listener at the active AudioListener and every playing 3D
//                AudioSource at its object (engine axes, +z forward, are turned into the
//                server's right-handed ones);
//   EndFrame:    advances the server by the frame's real (unscaled) time, unless the app said it
//                advances the server itself.
// SetApplicationPaused(true) on focus loss or going to the background pauses every sound; the
// sources keep their state and continue where they were.
#include <cstdint>
#include <vector>

#include "audio/AudioServer.h"
#include "engine/Ref.h"
#include "engine/System.h"

namespace engine {

class AudioListener;
class AudioSource;
class World;

class AudioSystem final : public ISystem {
 public:
  AudioSystem(World& world, audio::AudioServer& server, bool advanceServer = true);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // The system of a World, or null when none was created.
  static AudioSystem* Of(const World& world);

  audio::AudioServer& Server() { return m_server; }
  World& GetWorld() const { return m_world; }
  // Changes whenever a system is created, so sources can tell a new server from the old one.
  std::uint64_t Serial() const { return m_serial; }

  void SetApplicationPaused(bool paused);
  bool IsApplicationPaused() const { return m_appPaused; }
  void SetMusicMuted(bool muted) { m_server.SetGroupMuted(audio::Group::Music, muted); }
  void SetEffectsMuted(bool muted) { m_server.SetGroupMuted(audio::Group::Effects, muted); }

  // The listener the server hears with: the first enabled one.
  AudioListener* ActiveListener() const;

  void AfterUpdate() override;
  void EndFrame() override;

  // Called by the components.
  void SourceCreated(AudioSource& source);
  void SourceReleased(AudioSource& source);
  void ListenerEnabled(AudioListener& listener);
  void ListenerDisabled(AudioListener& listener);

 private:
  World& m_world;
  audio::AudioServer& m_server;
  bool m_advanceServer;
  bool m_appPaused = false;
  std::uint64_t m_serial;
  std::vector<Ref<AudioSource>> m_sources;
  std::vector<Ref<AudioListener>> m_listeners;
};

// Engine positions and directions in the server's right-handed axes (z mirrored).
inline glm::vec3 ToAudioAxes(glm::vec3 v) { return {v.x, v.y, -v.z}; }

}  // namespace engine
