/*
 * Pairs sources with clipNames by index and fills those still without a clip on each Update, until
 * no clip is pending and later updates return at once.
 */
#include "content/scenes/SoundClipFeeder.h"

#include "content/scenes/SoundClips.h"
#include "engine/GameObject.h"
#include "engine/audio/AudioSource.h"
#include "flow/SoundManager.h"

namespace content::scenes {

void SoundClipFeeder::Update() {
  if (m_complete) return;
  std::vector<engine::AudioSource*> sources = GetGameObject().GetComponents<engine::AudioSource>();
  bool complete = true;
  for (size_t i = 0; i < sources.size() && i < clipNames.size(); ++i) {
    engine::AudioSource& source = *sources[i];
    if (source.Clip()) continue;
    auto clip = SoundClips::Instance().TryGet(clipNames[i]);
    if (!clip) {
      // A missing clip that is no longer pending will not come, so it must not hold completion
      // back or the polling would never end.
      complete = complete && !SoundClips::Instance().IsPending(clipNames[i]);
      continue;
    }
    source.SetClip(std::move(clip));
    flow::SoundManager* sound = flow::SoundManager::Instance();
    if (i == static_cast<size_t>(flow::SoundSlot::Music) && sound && sound->IsBGMOn()) sound->PlayBGMSound();
  }
  m_complete = complete;
}

}  // namespace content::scenes
