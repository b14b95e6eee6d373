#pragma once
// DDOL and DDOL2: keep their object (and everything under it) alive across scene changes. The
// first copy of each takes the class's slot; a later copy destroys its own object. The object
// carrying DDOL2 is tagged "DDOL2" and is destroyed by the next full scene change
// (SceneManagement), so it survives environment swaps only.
#include "engine/Component.h"
#include "engine/Ref.h"

namespace flow {

class DDOL : public engine::Behaviour {
 public:
  static DDOL* Instance() { return s_instance.Get(); }
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline engine::Ref<DDOL> s_instance;
};

class DDOL2 : public engine::Behaviour {
 public:
  static constexpr const char* kTag = "DDOL2";
  static DDOL2* Instance() { return s_instance.Get(); }
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline engine::Ref<DDOL2> s_instance;
};

}  // namespace flow
