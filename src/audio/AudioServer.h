#pragma once

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "audio/Clip.h"

namespace audio {

class Backend;
class Mixer;

// Mixing groups with their own mute and volume: the music setting mutes one, the sound-effects
// setting the other.
enum class Group : std::uint8_t { Effects = 0, Music = 1 };
inline constexpr int kGroupCount = 2;

// A generational handle to a source; stale or default handles are ignored by every call.
struct SourceId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0: no source
  bool IsValid() const { return generation != 0; }
  bool operator==(const SourceId&) const = default;
};

enum class BackendKind {
  Auto,    // the default OpenAL device, else the null backend
  OpenAL,  // the default OpenAL device, else the null backend (with a message)
  Null,    // no device: state and timing only, advanced by Update
};

struct ServerOptions {
  BackendKind backend = BackendKind::Auto;
  // Honour ALSOFT_DRIVERS=null (selects the null backend) and PATROLI_AUDIO_RECORD=file.wav
  // (records the mix from the start).
  bool readEnvironment = true;
  std::string recordPath;        // non-empty: record the mix into this WAV file from the start
  int recordSampleRate = 44100;  // Hz
  // Receives one line per problem (no device, bad file ...). Default: standard error.
  std::function<void(std::string_view)> log;
};

struct ListenerState {
  glm::vec3 position{0.f};  // metres
  glm::vec3 forward{0.f, 0.f, -1.f};
  glm::vec3 up{0.f, 1.f, 0.f};
  glm::vec3 velocity{0.f};  // metres per second
};

// The audio server: clips played by sources at a listener, in two mute groups, with a global
// pause for focus loss. One instance, owned by the application and driven by the engine's audio
// system (Update once a frame with the real frame time).
//
// Backends: OpenAL Soft when a device opens, else a null backend that keeps the same state and
// timing without a device: a playing source advances by Update's time times its pitch, and a
// non-looping source stops after its clip's duration. Both backends can record the mix into a
// WAV file through the server's own mixer, rendered from the same state.
class AudioServer {
 public:
  static constexpr float kMinPitch = 0.01f;
  static constexpr float kMaxPitch = 8.f;

  static std::unique_ptr<AudioServer> Create(ServerOptions options = {});
  ~AudioServer();
  AudioServer(const AudioServer&) = delete;
  AudioServer& operator=(const AudioServer&) = delete;

  std::string_view BackendName() const;  // "openal" or "null"
  bool HasDevice() const;                // false for the null backend

  SourceId CreateSource();
  void DestroySource(SourceId id);
  bool IsValid(SourceId id) const;

  // Changing the clip stops the source.
  void SetClip(SourceId id, std::shared_ptr<const Clip> clip);
  const std::shared_ptr<const Clip>& GetClip(SourceId id) const;
  void SetVolume(SourceId id, float volume);  // linear gain, 0 and up
  float GetVolume(SourceId id) const;
  void SetPitch(SourceId id, float pitch);  // playback rate, clamped to kMinPitch..kMaxPitch
  float GetPitch(SourceId id) const;
  void SetLoop(SourceId id, bool loop);
  bool GetLoop(SourceId id) const;
  // false: heard at the listener (interface, music); true: placed at its position.
  void SetSpatial(SourceId id, bool spatial);
  bool GetSpatial(SourceId id) const;
  void SetPosition(SourceId id, glm::vec3 position);  // metres
  glm::vec3 GetPosition(SourceId id) const;
  void SetVelocity(SourceId id, glm::vec3 velocity);  // metres per second
  // Full level up to minDistance, falling off as minDistance / distance, constant beyond
  // maxDistance (metres).
  void SetDistanceRange(SourceId id, float minDistance, float maxDistance);
  void SetMute(SourceId id, bool mute);  // keeps playing silently
  bool GetMute(SourceId id) const;
  void SetGroup(SourceId id, Group group);
  Group GetGroup(SourceId id) const;

  void Play(SourceId id);     // from the start, also when already playing
  void Stop(SourceId id);     // and rewinds; also stops the source's one-shots
  void Pause(SourceId id);    // keeps the position
  void UnPause(SourceId id);  // continues a paused source
  // Plays `clip` once over the source with its settings, without touching its own clip.
  void PlayOneShot(SourceId id, std::shared_ptr<const Clip> clip, float volumeScale = 1.f);
  // Playing, including while the whole server is paused; false when stopped or paused.
  bool IsPlaying(SourceId id) const;
  bool IsPaused(SourceId id) const;
  double GetTime(SourceId id) const;  // seconds into the clip
  void SetTime(SourceId id, double seconds);

  void SetListener(const ListenerState& listener);
  const ListenerState& GetListener() const { return m_listener; }

  void SetGroupMuted(Group group, bool muted);
  bool IsGroupMuted(Group group) const;
  void SetGroupVolume(Group group, float volume);
  float GetGroupVolume(Group group) const;
  void SetMasterVolume(float volume);
  float GetMasterVolume() const { return m_masterVolume; }

  // Pauses every sound without changing what is playing (focus loss, going to the background).
  void SetPaused(bool paused);
  bool IsPaused() const { return m_paused; }

  // Advances playback by `seconds` of real time: ends finished sources, feeds the recording.
  void Update(double seconds);

  bool StartRecording(const std::string& path, int sampleRate = 44100);
  bool StopRecording();  // finishes the file; false if it could not be written
  bool IsRecording() const;

  int PlayingVoiceCount() const;  // sources and one-shots that are playing

  // Effective gain of a source as sent to the device (volume, mutes, groups, master).
  float EffectiveGain(SourceId id) const;

 private:
  enum class State : std::uint8_t { Stopped, Playing, Paused };

  struct Voice {
    std::shared_ptr<const Clip> clip;
    State state = State::Stopped;
    double time = 0.0;  // seconds into the clip
    float oneShotScale = 1.f;
    std::uint32_t owner = 0;  // index of the owning source slot
    bool isOneShot = false;
    bool alive = false;
  };
  struct Source {
    std::uint32_t generation = 1;
    bool alive = false;
    std::uint32_t voice = 0;  // the source's own voice
    float volume = 1.f;
    float pitch = 1.f;
    bool loop = false;
    bool spatial = false;
    bool mute = false;
    Group group = Group::Effects;
    glm::vec3 position{0.f};
    glm::vec3 velocity{0.f};
    float minDistance = 1.f;    // metres
    float maxDistance = 500.f;  // metres
  };

  explicit AudioServer(ServerOptions options);
  Source* Find(SourceId id);
  const Source* Find(SourceId id) const;
  std::uint32_t AllocateVoice(std::uint32_t owner, bool isOneShot);
  void FreeVoice(std::uint32_t voice);
  void PushParams(std::uint32_t voice);
  void PushSourceParams(std::uint32_t sourceIndex);
  float VoiceGain(const Voice& voice) const;
  void StopVoice(std::uint32_t voice);
  void BindClip(std::uint32_t voice, std::shared_ptr<const Clip> clip);
  void ReleaseUnusedClips();
  void Log(std::string_view line) const;

  ServerOptions m_options;
  std::unique_ptr<Backend> m_backend;
  std::unique_ptr<Mixer> m_mixer;
  std::vector<Source> m_sources;
  std::vector<std::uint32_t> m_freeSources;
  std::vector<Voice> m_voices;
  std::vector<std::uint32_t> m_freeVoices;
  // Clips known to the backend, with how many voices hold each.
  std::unordered_map<const Clip*, std::pair<std::shared_ptr<const Clip>, int>> m_clips;
  ListenerState m_listener;
  std::array<bool, kGroupCount> m_groupMuted{};
  std::array<float, kGroupCount> m_groupVolume{1.f, 1.f};
  float m_masterVolume = 1.f;
  bool m_paused = false;
  double m_clock = 0.0;  // seconds advanced by Update
};

}  // namespace audio
