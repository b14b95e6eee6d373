/*
 * Keeps the playback settings in the component and mirrors them to a server source that is first
 * created by Play or PlayOneShot. Setters called earlier just store their values, and creation
 * pushes them all in one go. The source id is paired with the serial of the AudioSystem that
 * issued it, so an id left from another system counts as no source. Stop, Pause, UnPause and the
 * time functions act on an existing source and don't create one.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/audio/AudioSystem.h"

namespace engine {

// The serial must match because an id from another AudioSystem means nothing to this server and
// could name a different source there.
void AudioSource::OnDestroy() {
  // Server sources are only made while the component is active, so it has woken and this runs.
  if (AudioSystem* s = System(); s && m_systemSerial == s->Serial()) {
    s->Server().DestroySource(m_source);
    s->SourceReleased(*this);
  }
  m_source = {};
  m_systemSerial = 0;
}

AudioSystem* AudioSource::System() const { return AudioSystem::Of(GetGameObject().GetWorld()); }

// Looks up without creating. A valid result implies that System() is non-null, which is why
// callers dereference it unchecked.
audio::SourceId AudioSource::ExistingSource() const {
  AudioSystem* s = System();
  return s && m_systemSerial == s->Serial() ? m_source : audio::SourceId{};
}

audio::SourceId AudioSource::Source() {
  AudioSystem* s = System();
  if (!s) return {};
  // The serial is compared first, so the server is asked only about an id issued under the current
  // system.
  if (m_systemSerial != s->Serial() || !s->Server().IsValid(m_source)) {
    m_source = s->Server().CreateSource();
    m_systemSerial = s->Serial();
    // The id and serial are already stored here, so ExistingSource() finds the new source from
    // this call on.
    s->SourceCreated(*this);
    PushSettings(s->Server(), m_source);
  }
  return m_source;
}

void AudioSource::PushSettings(audio::AudioServer& server, audio::SourceId id) const {
  server.SetClip(id, m_clip);
  server.SetVolume(id, m_volume);
  server.SetMute(id, m_mute);
  server.SetPitch(id, m_pitch);
  server.SetLoop(id, m_loop);
  // The server takes spatial as on or off, so the blend is cut at one half: 0.49 is off, 0.5 is
  // on.
  server.SetSpatial(id, m_spatialBlend >= 0.5f);
  server.SetGroup(id, m_group);
  server.SetDistanceRange(id, m_minDistance, m_maxDistance);
  SyncPosition(server, id);
}

void AudioSource::SyncPosition(audio::AudioServer& server, audio::SourceId id) const {
  if (m_spatialBlend >= 0.5f) server.SetPosition(id, ToAudioAxes(GetTransform().Position()));
}

float AudioSource::ClipLength() const { return m_clip ? static_cast<float>(m_clip->Duration()) : 0.f; }

// Each setter keeps the value and passes it on when a server source exists.
#define ENGINE_AUDIO_APPLY(call)                             \
  if (audio::SourceId id = ExistingSource(); id.IsValid()) { \
    System()->Server().call;                                 \
  }

void AudioSource::SetClip(std::shared_ptr<const audio::Clip> clip) {
  m_clip = std::move(clip);
  ENGINE_AUDIO_APPLY(SetClip(id, m_clip))
}

void AudioSource::SetVolume(float volume) {
  // Negative and non-finite volumes become 0, but there is no upper limit: 1.5 stays 1.5.
  m_volume = std::isfinite(volume) ? std::max(volume, 0.f) : 0.f;
  ENGINE_AUDIO_APPLY(SetVolume(id, m_volume))
}

void AudioSource::SetPitch(float pitch) {
  m_pitch =
      std::isfinite(pitch) ? std::clamp(pitch, audio::AudioServer::kMinPitch, audio::AudioServer::kMaxPitch) : 1.f;
  ENGINE_AUDIO_APPLY(SetPitch(id, m_pitch))
}

void AudioSource::SetLoop(bool loop) {
  m_loop = loop;
  ENGINE_AUDIO_APPLY(SetLoop(id, m_loop))
}

void AudioSource::SetSpatialBlend(float blend) {
  m_spatialBlend = std::isfinite(blend) ? std::clamp(blend, 0.f, 1.f) : 0.f;
  if (audio::SourceId id = ExistingSource(); id.IsValid()) {
    System()->Server().SetSpatial(id, m_spatialBlend >= 0.5f);
    // SyncPosition sends nothing below 0.5, so a blend going from 0.3 to 0.7 needs the current
    // position now.
    SyncPosition(System()->Server(), id);
  }
}

void AudioSource::SetMute(bool mute) {
  m_mute = mute;
  ENGINE_AUDIO_APPLY(SetMute(id, m_mute))
}

void AudioSource::SetMixGroup(audio::Group group) {
  m_group = group;
  ENGINE_AUDIO_APPLY(SetGroup(id, m_group))
}

void AudioSource::SetDistanceRange(float minDistance, float maxDistance) {
  m_minDistance = std::isfinite(minDistance) ? std::max(minDistance, 0.01f) : 1.f;
  // Compared with the minimum just stored, so a range of (10, 5) becomes 10 and 10.
  m_maxDistance = std::isfinite(maxDistance) ? std::max(maxDistance, m_minDistance) : 500.f;
  ENGINE_AUDIO_APPLY(SetDistanceRange(id, m_minDistance, m_maxDistance))
}

#undef ENGINE_AUDIO_APPLY

void AudioSource::Play() {
  if (!IsActiveAndEnabled()) return;
  audio::SourceId id = Source();
  if (!id.IsValid()) return;
  // Sent before Play so that a spatial sound starts where the object is now.
  SyncPosition(System()->Server(), id);
  System()->Server().Play(id);
}

void AudioSource::Stop() {
  if (audio::SourceId id = ExistingSource(); id.IsValid()) System()->Server().Stop(id);
}

void AudioSource::Pause() {
  if (audio::SourceId id = ExistingSource(); id.IsValid()) System()->Server().Pause(id);
}

void AudioSource::UnPause() {
  if (!IsActiveAndEnabled()) return;
  if (audio::SourceId id = ExistingSource(); id.IsValid()) System()->Server().UnPause(id);
}

void AudioSource::PlayOneShot(std::shared_ptr<const audio::Clip> clip, float volumeScale) {
  // A null clip returns before Source(), so it creates no server source.
  if (!IsActiveAndEnabled() || !clip) return;
  audio::SourceId id = Source();
  if (!id.IsValid()) return;
  SyncPosition(System()->Server(), id);
  System()->Server().PlayOneShot(id, std::move(clip), volumeScale);
}

bool AudioSource::IsPlaying() const {
  audio::SourceId id = ExistingSource();
  return id.IsValid() && System()->Server().IsPlaying(id);
}

float AudioSource::PlaybackTime() const {
  audio::SourceId id = ExistingSource();
  return id.IsValid() ? static_cast<float>(System()->Server().GetTime(id)) : 0.f;
}

// The time isn't stored, so without a server source the call has no effect.
void AudioSource::SetPlaybackTime(float seconds) {
  if (audio::SourceId id = ExistingSource(); id.IsValid()) System()->Server().SetTime(id, seconds);
}

// Runs at each enable, so playOnAwake also plays again after a disable and re-enable.
void AudioSource::OnEnable() {
  if (playOnAwake) Play();
}

// The server source is kept for the next Play; OnDestroy releases it.
void AudioSource::OnDisable() { Stop(); }

}  // namespace engine
