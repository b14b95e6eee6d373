/*
 * Keeps the playback state of sources and voices in two slot vectors and mirrors changes to a
 * Backend. A source has one lasting voice of its own, and PlayOneShot adds temporary voices that
 * carry the source's index as owner. Create must choose the backend before the server is used,
 * because the methods call m_backend without a check. Setters store a value and resend parameters
 * to the owned voices. Update moves time forward: it renders the recording from the current state,
 * advances or polls the voices, frees finished one-shots and then drops unused clips.
 */
#include "audio/AudioServer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "audio/Backend.h"
#include "audio/Mixer.h"

namespace audio {
namespace {

// An unset variable and an empty one look the same to the callers.
std::string EnvOr(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Opening the default device without any sound hardware makes ALSA print a page of errors,
// so on Linux look for a device node or a sound server first.
bool MayHaveSoundOutput() {
#if defined(__linux__)
  // With an error_code, a path that can't be inspected counts as absent instead of throwing.
  std::error_code ec;
  if (std::filesystem::exists("/dev/snd", ec)) return true;
  if (!EnvOr("PULSE_SERVER").empty()) return true;
  const std::string runtime = EnvOr("XDG_RUNTIME_DIR");
  if (!runtime.empty()) {
    if (std::filesystem::exists(runtime + "/pulse/native", ec)) return true;
    if (std::filesystem::exists(runtime + "/pipewire-0", ec)) return true;
  }
  return false;
#else
  return true;
#endif
}

// Tests for finite first because std::clamp lets NaN through. Infinity also takes the fallback,
// not a bound, so an infinite volume becomes 0 rather than 16.
float Sanitize(float v, float lo, float hi, float fallback) {
  if (!std::isfinite(v)) return fallback;
  return std::clamp(v, lo, hi);
}

}  // namespace

std::unique_ptr<AudioServer> AudioServer::Create(ServerOptions options) {
  if (!options.log) {
    options.log = [](std::string_view line) {
      std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    };
  }
  BackendKind kind = options.backend;
  if (options.readEnvironment) {
    // The environment only turns Auto into Null; a backend the caller named explicitly stays.
    if (kind == BackendKind::Auto && EnvOr("ALSOFT_DRIVERS") == "null") kind = BackendKind::Null;
    const std::string record = EnvOr("PATROLI_AUDIO_RECORD");
    if (!record.empty() && options.recordPath.empty()) options.recordPath = record;
  }
  // The constructor is private, so make_unique can't reach it. The options are moved away here,
  // which is why the lines below read server->m_options.
  std::unique_ptr<AudioServer> server(new AudioServer(std::move(options)));
  if (kind == BackendKind::Auto || kind == BackendKind::OpenAL) {
    // An explicit OpenAL request skips the probe and tries the device anyway.
    if (kind == BackendKind::OpenAL || MayHaveSoundOutput()) {
      server->m_backend = MakeOpenALBackend(server->m_options.log);
    }
    if (!server->m_backend) {
      server->Log("audio: no sound output device could be opened; sound runs silently (null backend)");
    }
  }
  // Covers both a Null request and a device that didn't open, so m_backend is set from here on.
  if (!server->m_backend) server->m_backend = MakeNullBackend();
  server->m_backend->SetListener(server->m_listener);
  if (!server->m_options.recordPath.empty()) {
    server->StartRecording(server->m_options.recordPath, server->m_options.recordSampleRate);
  }
  return server;
}

AudioServer::AudioServer(ServerOptions options) : m_options(std::move(options)) {
  // Slot 0 is never used, so index 0 can mean "none".
  m_sources.emplace_back();
  m_voices.emplace_back();
}

AudioServer::~AudioServer() {
  // Finishes the file while the clips still exist, then destroys the voices before the clips they
  // may be using.
  StopRecording();
  for (std::uint32_t v = 1; v < m_voices.size(); ++v) {
    if (m_voices[v].alive) m_backend->DestroyVoice(v);
  }
  for (auto& [ptr, entry] : m_clips) m_backend->ReleaseClip(*entry.first);
}

std::string_view AudioServer::BackendName() const { return m_backend->Name(); }
bool AudioServer::HasDevice() const { return m_backend->HasDevice(); }

void AudioServer::Log(std::string_view line) const {
  if (m_options.log) m_options.log(line);
}

// Resolves a handle: the slot must be in range, alive and of the same generation. Destroying slot
// 3 at generation 1 raises it to 2, so an old handle {3, 1} gives nullptr even after the slot is
// reused.
AudioServer::Source* AudioServer::Find(SourceId id) {
  if (!id.IsValid() || id.index == 0 || id.index >= m_sources.size()) return nullptr;
  Source& s = m_sources[id.index];
  return s.alive && s.generation == id.generation ? &s : nullptr;
}

const AudioServer::Source* AudioServer::Find(SourceId id) const { return const_cast<AudioServer*>(this)->Find(id); }

bool AudioServer::IsValid(SourceId id) const { return Find(id) != nullptr; }

// Takes the last freed slot or grows the vector. Growing can move the voices, so don't hold a
// reference into m_voices across this call; keep the index, which is also the backend's voice id.
std::uint32_t AudioServer::AllocateVoice(std::uint32_t owner, bool isOneShot) {
  std::uint32_t v;
  if (!m_freeVoices.empty()) {
    v = m_freeVoices.back();
    m_freeVoices.pop_back();
  } else {
    v = static_cast<std::uint32_t>(m_voices.size());
    m_voices.emplace_back();
  }
  m_voices[v] = Voice{};
  m_voices[v].alive = true;
  m_voices[v].owner = owner;
  m_voices[v].isOneShot = isOneShot;
  m_backend->CreateVoice(v);
  return v;
}

void AudioServer::FreeVoice(std::uint32_t v) {
  Voice& voice = m_voices[v];
  if (!voice.alive) return;
  m_backend->Stop(v);
  // Unbinding lowers the clip's voice count. Clearing the slot without it would leave the count
  // too high, and the clip would stay in m_clips.
  BindClip(v, nullptr);
  m_backend->DestroyVoice(v);
  voice = Voice{};
  m_freeVoices.push_back(v);
}

SourceId AudioServer::CreateSource() {
  std::uint32_t index;
  if (!m_freeSources.empty()) {
    index = m_freeSources.back();
    m_freeSources.pop_back();
  } else {
    index = static_cast<std::uint32_t>(m_sources.size());
    m_sources.emplace_back();
  }
  Source& s = m_sources[index];
  // The generation has to survive the reset; going back to 1 could make old handles match again.
  const std::uint32_t generation = s.generation;
  s = Source{};
  s.generation = generation;
  s.alive = true;
  s.voice = AllocateVoice(index, false);
  PushParams(s.voice);
  return SourceId{index, generation};
}

void AudioServer::DestroySource(SourceId id) {
  Source* s = Find(id);
  if (!s) return;
  // The source's own voice and its one-shots all carry this index as owner, so one pass frees them
  // together.
  for (std::uint32_t v = 1; v < m_voices.size(); ++v) {
    if (m_voices[v].alive && m_voices[v].owner == id.index) FreeVoice(v);
  }
  s->alive = false;
  // Wraps to 1 because generation 0 marks a handle to no source.
  s->generation = s->generation == 0xFFFFFFFFu ? 1 : s->generation + 1;
  m_freeSources.push_back(id.index);
}

// Attaches a clip to a voice, or detaches it with null, and keeps the voice counts in m_clips in
// step. A clip with an unsupported channel count or no positive sample rate is logged and treated
// as null. An old clip whose count falls to 0 keeps its entry until ReleaseUnusedClips runs.
void AudioServer::BindClip(std::uint32_t v, std::shared_ptr<const Clip> clip) {
  Voice& voice = m_voices[v];
  if (clip && (clip->channels < 1 || clip->channels > 2 || clip->sampleRate <= 0)) {
    Log(fmt::format("audio: clip '{}' has {} channels at {} Hz; it is not played", clip->name, clip->channels,
                    clip->sampleRate));
    clip = nullptr;
  }
  if (voice.clip == clip) return;
  if (voice.clip) {
    auto it = m_clips.find(voice.clip.get());
    if (it != m_clips.end()) --it->second.second;
  }
  voice.clip = clip;
  if (clip) {
    // The shared_ptr in the entry keeps the clip alive for the backend, and also keeps its address
    // from being reused as the key of a different clip.
    auto& entry = m_clips[clip.get()];
    if (!entry.first) entry.first = clip;
    ++entry.second;
  }
  // An empty clip stays bound, so GetClip still returns it, but the backend gets nullptr.
  m_backend->SetClip(v, clip && clip->FrameCount() > 0 ? clip.get() : nullptr);
}

// A use_count of 1 means that the map itself holds the last reference. A clip the game still keeps
// therefore stays registered between plays.
void AudioServer::ReleaseUnusedClips() {
  for (auto it = m_clips.begin(); it != m_clips.end();) {
    // Free a device copy once no voice plays the clip and nobody else holds it.
    if (it->second.second <= 0 && it->second.first.use_count() == 1) {
      m_backend->ReleaseClip(*it->second.first);
      it = m_clips.erase(it);
    } else {
      ++it;
    }
  }
}

void AudioServer::PushParams(std::uint32_t v) {
  const Voice& voice = m_voices[v];
  const Source& s = m_sources[voice.owner];
  VoiceParams p;
  p.gain = VoiceGain(voice);
  p.pitch = s.pitch;
  // A one-shot ignores the source's loop flag; if it looped, it would not end and Update would not
  // free it.
  p.loop = voice.isOneShot ? false : s.loop;
  p.spatial = s.spatial;
  p.position = s.position;
  p.velocity = s.velocity;
  p.minDistance = s.minDistance;
  p.maxDistance = s.maxDistance;
  m_backend->SetParams(v, p);
}

void AudioServer::PushSourceParams(std::uint32_t sourceIndex) {
  for (std::uint32_t v = 1; v < m_voices.size(); ++v) {
    if (m_voices[v].alive && m_voices[v].owner == sourceIndex) PushParams(v);
  }
}

void AudioServer::SetClip(SourceId id, std::shared_ptr<const Clip> clip) {
  Source* s = Find(id);
  if (!s) return;
  // Stops here because BindClip returns early when the same clip is set again.
  StopVoice(s->voice);
  BindClip(s->voice, std::move(clip));
}

// The reference can point into m_voices, which may move when a voice is added, so copy the pointer
// to keep it across CreateSource or PlayOneShot.
const std::shared_ptr<const Clip>& AudioServer::GetClip(SourceId id) const {
  static const std::shared_ptr<const Clip> kNone;
  const Source* s = Find(id);
  return s ? m_voices[s->voice].clip : kNone;
}

// Each generated setter ignores a stale handle and resends the parameters of all the source's
// voices, so one-shots already running change too.
#define AUDIO_SETTER(Name, field, Type, expr)       \
  void AudioServer::Name(SourceId id, Type value) { \
    Source* s = Find(id);                           \
    if (!s) return;                                 \
    s->field = (expr);                              \
    PushSourceParams(id.index);                     \
  }

// A pitch of 20 is stored as 8 and a pitch of 0 as 0.01, so playback keeps moving forward.
AUDIO_SETTER(SetVolume, volume, float, Sanitize(value, 0.f, 16.f, 0.f))
AUDIO_SETTER(SetPitch, pitch, float, Sanitize(value, kMinPitch, kMaxPitch, 1.f))
AUDIO_SETTER(SetLoop, loop, bool, value)
AUDIO_SETTER(SetSpatial, spatial, bool, value)
AUDIO_SETTER(SetPosition, position, glm::vec3, value)
AUDIO_SETTER(SetVelocity, velocity, glm::vec3, value)
AUDIO_SETTER(SetMute, mute, bool, value)
AUDIO_SETTER(SetGroup, group, Group, value)
#undef AUDIO_SETTER

void AudioServer::SetDistanceRange(SourceId id, float minDistance, float maxDistance) {
  Source* s = Find(id);
  if (!s) return;
  s->minDistance = Sanitize(minDistance, 0.01f, 1e6f, 1.f);
  // The far limit can't fall below the near one: a range of 10 to 5 is stored as 10 to 10.
  s->maxDistance = std::max(s->minDistance, Sanitize(maxDistance, 0.01f, 1e6f, 500.f));
  PushSourceParams(id.index);
}

float AudioServer::GetVolume(SourceId id) const {
  const Source* s = Find(id);
  return s ? s->volume : 0.f;
}
float AudioServer::GetPitch(SourceId id) const {
  const Source* s = Find(id);
  return s ? s->pitch : 1.f;
}
bool AudioServer::GetLoop(SourceId id) const {
  const Source* s = Find(id);
  return s && s->loop;
}
bool AudioServer::GetSpatial(SourceId id) const {
  const Source* s = Find(id);
  return s && s->spatial;
}
glm::vec3 AudioServer::GetPosition(SourceId id) const {
  const Source* s = Find(id);
  return s ? s->position : glm::vec3(0.f);
}
bool AudioServer::GetMute(SourceId id) const {
  const Source* s = Find(id);
  return s && s->mute;
}
Group AudioServer::GetGroup(SourceId id) const {
  const Source* s = Find(id);
  return s ? s->group : Group::Effects;
}

// Mutes give 0 without touching the stored volumes, so unmuting restores the level. Otherwise the
// factors multiply: source 0.5, group 0.5, master 1 and scale 1 give 0.25.
float AudioServer::VoiceGain(const Voice& voice) const {
  const Source& s = m_sources[voice.owner];
  const int g = static_cast<int>(s.group);
  if (s.mute || m_groupMuted[g]) return 0.f;
  return s.volume * m_groupVolume[g] * m_masterVolume * voice.oneShotScale;
}

float AudioServer::EffectiveGain(SourceId id) const {
  const Source* s = Find(id);
  return s ? VoiceGain(m_voices[s->voice]) : 0.f;
}

void AudioServer::StopVoice(std::uint32_t v) {
  Voice& voice = m_voices[v];
  voice.state = State::Stopped;
  voice.time = 0.0;
  m_backend->Stop(v);
}

// Restarts only the source's own voice, leaving its one-shots running. Without a clip, or with an
// empty one, the state stays as it was.
void AudioServer::Play(SourceId id) {
  Source* s = Find(id);
  if (!s) return;
  Voice& voice = m_voices[s->voice];
  if (!voice.clip || voice.clip->FrameCount() == 0) return;
  voice.state = State::Playing;
  voice.time = 0.0;
  m_backend->Play(s->voice, 0.0);
}

void AudioServer::Stop(SourceId id) {
  Source* s = Find(id);
  if (!s) return;
  StopVoice(s->voice);
  // One-shots give their slots back, while the source's own voice stays allocated for the next
  // Play.
  for (std::uint32_t v = 1; v < m_voices.size(); ++v) {
    if (m_voices[v].alive && m_voices[v].isOneShot && m_voices[v].owner == id.index) FreeVoice(v);
  }
}

void AudioServer::Pause(SourceId id) {
  if (!Find(id)) return;
  for (std::uint32_t v = 1; v < m_voices.size(); ++v) {
    Voice& voice = m_voices[v];
    if (voice.alive && voice.owner == id.index && voice.state == State::Playing) {
      voice.state = State::Paused;
      m_backend->Pause(v);
    }
  }
}

void AudioServer::UnPause(SourceId id) {
  if (!Find(id)) return;
  for (std::uint32_t v = 1; v < m_voices.size(); ++v) {
    Voice& voice = m_voices[v];
    // Only paused voices resume, so a stopped source isn't started here.
    if (voice.alive && voice.owner == id.index && voice.state == State::Paused) {
      voice.state = State::Playing;
      m_backend->Resume(v);
    }
  }
}

void AudioServer::PlayOneShot(SourceId id, std::shared_ptr<const Clip> clip, float volumeScale) {
  Source* s = Find(id);
  if (!s || !clip || clip->FrameCount() == 0) return;
  const std::uint32_t v = AllocateVoice(id.index, true);
  // The scale must be set before PushParams, which folds it into the gain.
  m_voices[v].oneShotScale = Sanitize(volumeScale, 0.f, 16.f, 0.f);
  BindClip(v, std::move(clip));
  // BindClip leaves the voice without a clip when it rejects the format, so the new slot is
  // returned at once.
  if (!m_voices[v].clip) {
    FreeVoice(v);
    return;
  }
  PushParams(v);
  m_voices[v].state = State::Playing;
  m_backend->Play(v, 0.0);
}

// Looks at the source's own voice; a source with only a one-shot running reports false.
bool AudioServer::IsPlaying(SourceId id) const {
  const Source* s = Find(id);
  return s && m_voices[s->voice].state == State::Playing;
}

bool AudioServer::IsPaused(SourceId id) const {
  const Source* s = Find(id);
  return s && m_voices[s->voice].state == State::Paused;
}

double AudioServer::GetTime(SourceId id) const {
  const Source* s = Find(id);
  return s ? m_voices[s->voice].time : 0.0;
}

void AudioServer::SetTime(SourceId id, double seconds) {
  Source* s = Find(id);
  if (!s) return;
  Voice& voice = m_voices[s->voice];
  if (!voice.clip) return;
  const double duration = voice.clip->Duration();
  voice.time = std::isfinite(seconds) ? std::clamp(seconds, 0.0, duration) : 0.0;
  m_backend->Seek(s->voice, voice.time);
}

void AudioServer::SetListener(const ListenerState& listener) {
  m_listener = listener;
  m_backend->SetListener(listener);
}

void AudioServer::SetGroupMuted(Group group, bool muted) {
  m_groupMuted[static_cast<int>(group)] = muted;
  // Resends every live voice whatever its group; for voices of the other group VoiceGain gives the
  // same result as before.
  for (std::uint32_t v = 1; v < m_voices.size(); ++v) {
    if (m_voices[v].alive) PushParams(v);
  }
}

bool AudioServer::IsGroupMuted(Group group) const { return m_groupMuted[static_cast<int>(group)]; }

void AudioServer::SetGroupVolume(Group group, float volume) {
  m_groupVolume[static_cast<int>(group)] = Sanitize(volume, 0.f, 16.f, 1.f);
  for (std::uint32_t v = 1; v < m_voices.size(); ++v) {
    if (m_voices[v].alive) PushParams(v);
  }
}

float AudioServer::GetGroupVolume(Group group) const { return m_groupVolume[static_cast<int>(group)]; }

void AudioServer::SetMasterVolume(float volume) {
  m_masterVolume = Sanitize(volume, 0.f, 16.f, 1.f);
  for (std::uint32_t v = 1; v < m_voices.size(); ++v) {
    if (m_voices[v].alive) PushParams(v);
  }
}

void AudioServer::SetPaused(bool paused) {
  m_paused = paused;
  m_backend->SetDevicePaused(paused);
}

void AudioServer::Update(double seconds) {
  // A bad time step counts as 0, so polling and cleanup below still run.
  if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
  if (m_mixer) {
    std::vector<MixVoice> mix;
    // While paused, the list stays empty but Render still gets the elapsed time.
    if (!m_paused) {
      for (std::uint32_t v = 1; v < m_voices.size(); ++v) {
        const Voice& voice = m_voices[v];
        if (!voice.alive || voice.state != State::Playing || !voice.clip) continue;
        const Source& s = m_sources[voice.owner];
        MixVoice m;
        m.clip = voice.clip.get();
        m.time = voice.time;
        m.gain = VoiceGain(voice);
        m.pitch = s.pitch;
        m.loop = !voice.isOneShot && s.loop;
        m.spatial = s.spatial;
        m.position = s.position;
        m.minDistance = s.minDistance;
        m.maxDistance = s.maxDistance;
        mix.push_back(m);
      }
    }
    // Renders before the voices advance, so the mix starts from their positions at the beginning
    // of this step.
    m_mixer->Render(seconds, mix, m_listener);
  }
  if (!m_paused) {
    m_clock += seconds;
    for (std::uint32_t v = 1; v < m_voices.size(); ++v) {
      Voice& voice = m_voices[v];
      if (!voice.alive || voice.state != State::Playing || !voice.clip) continue;
      const Source& s = m_sources[voice.owner];
      const bool loop = !voice.isOneShot && s.loop;
      const double duration = voice.clip->Duration();
      bool playing = true;
      double deviceTime = 0.0;
      // A backend that tracks the voice decides its position and end; otherwise the server
      // computes both.
      if (m_backend->Query(v, &playing, &deviceTime)) {
        voice.time = deviceTime;
        if (!playing) voice.state = State::Stopped;
      } else {
        voice.time += seconds * s.pitch;
        if (voice.time >= duration) {
          if (loop && duration > 0.0) {
            // Keeps the overshoot: in a 2 s loop, 1.9 s plus 0.1 s at pitch 3 makes 2.2 s, which
            // wraps to 0.2 s. A clip that doesn't loop stops instead.
            voice.time = std::fmod(voice.time, duration);
          } else {
            voice.state = State::Stopped;
          }
        }
      }
      if (voice.state == State::Stopped) voice.time = 0.0;
    }
    // Finished one-shots are freed in a pass of their own, after every voice has its new state.
    for (std::uint32_t v = 1; v < m_voices.size(); ++v) {
      if (m_voices[v].alive && m_voices[v].isOneShot && m_voices[v].state == State::Stopped) {
        FreeVoice(v);
      }
    }
  }
  ReleaseUnusedClips();
}

// Ends a running recording first, even if the new file then fails to open.
bool AudioServer::StartRecording(const std::string& path, int sampleRate) {
  StopRecording();
  auto mixer = std::make_unique<Mixer>();
  std::string error;
  if (!mixer->Open(path, sampleRate, &error)) {
    Log(fmt::format("audio: recording disabled: {}", error));
    return false;
  }
  m_mixer = std::move(mixer);
  return true;
}

bool AudioServer::StopRecording() {
  if (!m_mixer) return true;
  std::string error;
  const bool ok = m_mixer->Close(&error);
  if (!ok) Log(fmt::format("audio: {}", error));
  // The mixer goes away even when closing failed, so a second call returns true.
  m_mixer.reset();
  return ok;
}

bool AudioServer::IsRecording() const { return m_mixer != nullptr; }

// Counts muted voices too, and keeps its value while the whole server is paused.
int AudioServer::PlayingVoiceCount() const {
  int count = 0;
  for (const Voice& voice : m_voices) {
    if (voice.alive && voice.state == State::Playing) ++count;
  }
  return count;
}

}  // namespace audio
