/*
 * Reports this listener to its world's AudioSystem when it is enabled and again when disabled;
 * without a system, neither does anything.
 */
#include "engine/audio/AudioListener.h"

#include "engine/GameObject.h"
#include "engine/audio/AudioSystem.h"

namespace engine {

void AudioListener::OnEnable() {
  if (AudioSystem* s = AudioSystem::Of(GetGameObject().GetWorld())) s->ListenerEnabled(*this);
}

void AudioListener::OnDisable() {
  if (AudioSystem* s = AudioSystem::Of(GetGameObject().GetWorld())) s->ListenerDisabled(*this);
}

}  // namespace engine
