#pragma once
// AudioListener: the ears of the scene, usually on the main camera. The AudioSystem places the
// server's listener at the first enabled one each frame; with none, at the world origin.
#include "engine/Component.h"

namespace engine {

class AudioListener final : public Behaviour {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
