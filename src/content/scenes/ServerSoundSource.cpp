/*
 * Play records that sound is wanted and starts a voice if the clip is ready; for a loop still
 * waiting, Update tries again. StartVoice notes the time before it looks for a server, so
 * IsPlaying can fall back on elapsed time against the clip's length. An existing source is used
 * only while its server is still the current one.
 */
#include "content/scenes/ServerSoundSource.h"

#include "content/scenes/SoundClips.h"
#include "engine/Time.h"

namespace content::scenes {
namespace {
audio::AudioServer* g_server = nullptr;
}

void ServerSoundSource::SetServer(audio::AudioServer* server) { g_server = server; }

// A found clip is kept, so changing clipName afterwards has no effect.
bool ServerSoundSource::FetchClip() const {
  if (!m_clip && !clipName.empty()) m_clip = SoundClips::Instance().TryGet(clipName);
  return m_clip != nullptr;
}

void ServerSoundSource::StartVoice() {
  m_voiceStarted = true;
  m_startedAt = engine::Time::UnscaledTime();
  if (!g_server) return;
  // Loop, group and volume reach the server only here, when a source is created; a replay reuses
  // them as they were.
  if (m_server != g_server || !g_server->IsValid(m_source)) {
    m_server = g_server;
    m_source = m_server->CreateSource();
    m_server->SetClip(m_source, m_clip);
    m_server->SetLoop(m_source, loop);
    m_server->SetGroup(m_source, group);
    m_server->SetVolume(m_source, volume);
  }
  m_server->Play(m_source);
}

void ServerSoundSource::Play() {
  m_wanted = true;
  m_voiceStarted = false;
  // A one-shot whose clip is not made yet is dropped; a loop starts when its clip arrives.
  if (FetchClip()) {
    StartVoice();
  } else if (!loop) {
    m_wanted = false;
  }
}

void ServerSoundSource::Stop() {
  m_wanted = false;
  m_voiceStarted = false;
  if (m_server && m_server == g_server && m_server->IsValid(m_source)) m_server->Stop(m_source);
}

bool ServerSoundSource::IsPlaying() const {
  if (!m_wanted) return false;
  // A wanted loop counts as playing even while its clip is awaited.
  if (loop) return true;
  if (!m_voiceStarted || !m_clip) return false;
  if (m_server && m_server == g_server && m_server->IsValid(m_source)) return m_server->IsPlaying(m_source);
  return engine::Time::UnscaledTime() - m_startedAt < m_clip->Duration();
}

float ServerSoundSource::ClipLength() const {
  return FetchClip() ? static_cast<float>(m_clip->Duration()) : 0.f;
}

void ServerSoundSource::Update() {
  if (m_wanted && !m_voiceStarted && FetchClip()) StartVoice();
}

void ServerSoundSource::OnDestroy() {
  if (m_server && m_server == g_server && m_server->IsValid(m_source)) m_server->DestroySource(m_source);
}

}  // namespace content::scenes
