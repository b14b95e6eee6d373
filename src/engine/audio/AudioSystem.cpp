/*
 * Connects one World's audio components to an audio server. Components find their system through a
 * registry of World and system pairs, then report themselves to it, and the system keeps them as
 * references that turn null when the component is gone. Each frame AfterUpdate gives the server
 * the listener's pose and the sources' positions, and EndFrame may then advance its time. A serial
 * number per system tells whether the server id held by a source was made for this system.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <utility>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"

namespace engine {
namespace {

// Which system serves which World. Tests make several Worlds one after another; the game one.
std::vector<std::pair<const World*, AudioSystem*>>& Registry() {
  static std::vector<std::pair<const World*, AudioSystem*>> registry;
  return registry;
}

// The first serial is 1, so the 0 that a source starts with, and gets back when its system goes,
// matches no system.
std::uint64_t NextSerial() {
  static std::uint64_t serial = 0;
  return ++serial;
}

}  // namespace

AudioSystem::AudioSystem(World& world, audio::AudioServer& server, bool advanceServer)
    : m_world(world), m_server(server), m_advanceServer(advanceServer), m_serial(NextSerial()) {
  Registry().emplace_back(&world, this);
  m_world.AddSystem(this);
}

AudioSystem::~AudioSystem() {
  // Sources still alive keep their settings and make a new server source should another
  // system appear (the serial tells them this one is gone).
  for (auto& ref : m_sources) {
    // A source with another serial holds an id that does not belong to this system, so it is left
    // untouched.
    if (AudioSource* s = ref.Get(); s && s->m_systemSerial == m_serial) {
      m_server.DestroySource(s->m_source);
      s->m_source = {};
      s->m_systemSerial = 0;
    }
  }
  m_world.RemoveSystem(this);
  auto& reg = Registry();
  reg.erase(std::remove_if(reg.begin(), reg.end(), [&](const auto& e) { return e.second == this; }), reg.end());
}

AudioSystem* AudioSystem::Of(const World& world) {
  const auto& reg = Registry();
  // The search runs from the back: with two systems on one World the newer one answers, and the
  // older one answers again once the newer is destroyed.
  for (auto it = reg.rbegin(); it != reg.rend(); ++it) {
    if (it->first == &world) return it->second;
  }
  return nullptr;
}

void AudioSystem::SetApplicationPaused(bool paused) {
  m_appPaused = paused;
  m_server.SetPaused(paused);
}

AudioListener* AudioSystem::ActiveListener() const {
  for (const auto& ref : m_listeners) {
    if (AudioListener* l = ref.Get(); l && l->IsActiveAndEnabled()) return l;
  }
  return nullptr;
}

void AudioSystem::AfterUpdate() {
  // Without an active listener this default state is what the server gets.
  audio::ListenerState listener;
  if (AudioListener* l = ActiveListener()) {
    const Transform& t = l->GetTransform();
    listener.position = ToAudioAxes(t.Position());
    listener.forward = ToAudioAxes(t.Forward());
    listener.up = ToAudioAxes(t.Up());
  }
  m_server.SetListener(listener);

  // Compacts the list in place while walking it: kept never passes i, so no unread entry is
  // overwritten. Destroyed sources and those that moved to another system drop out here.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < m_sources.size(); ++i) {
    AudioSource* s = m_sources[i].Get();
    if (!s || s->m_systemSerial != m_serial) continue;
    m_sources[kept++] = m_sources[i];
    s->SyncPosition(m_server, s->m_source);
  }
  m_sources.resize(kept);
}

void AudioSystem::EndFrame() {
  if (m_advanceServer) m_server.Update(m_world.GetClock().unscaledDeltaTime);
}

void AudioSystem::SourceCreated(AudioSource& source) { m_sources.emplace_back(&source); }

void AudioSystem::SourceReleased(AudioSource& source) {
  m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), Ref<AudioSource>(&source)), m_sources.end());
}

void AudioSystem::ListenerEnabled(AudioListener& listener) {
  // A second call for a listed listener changes nothing. The list is in order of enabling, which
  // decides who wins in ActiveListener.
  if (std::find(m_listeners.begin(), m_listeners.end(), Ref<AudioListener>(&listener)) == m_listeners.end()) {
    m_listeners.emplace_back(&listener);
  }
}

void AudioSystem::ListenerDisabled(AudioListener& listener) {
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), Ref<AudioListener>(&listener)),
                    m_listeners.end());
}

}  // namespace engine
