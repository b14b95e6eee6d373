#pragma once
// Hands the sound manager's audio sources their clips as the clips are made (the music takes a
// while, so it is made off the main thread and the menu does not wait for it). A source asked to
// play before its clip exists stays silent; the music starts once its clip arrives if music is on.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {
class AudioSource;
}

namespace content::scenes {

class SoundClipFeeder : public engine::Behaviour {
 public:
  // Clip names in the order of the audio sources on this object.
  std::vector<std::string> clipNames;

  void Update() override;
  bool IsComplete() const { return m_complete; }

 private:
  bool m_complete = false;
};

}  // namespace content::scenes
