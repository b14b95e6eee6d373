#pragma once
// Seam<I>: the instance slot of a small interface that a lower layer declares so it can call up
// (a service locator in one type). The interface derives from Seam<itself>; the higher layer's
// class implements it and registers its one live instance, the lower layer asks Instance() and
// skips the call when it is null, so either side runs in a test without the other.
//   class ICarHud : public engine::Seam<ICarHud> { public: virtual void UpdateFuelmeter() = 0; };
//   ICarHud::Register(*this);  // UIManager::Awake      ICarHud::Unregister(*this);  // OnDestroy
//   if (ICarHud* hud = ICarHud::Instance()) hud->UpdateFuelmeter();
// A component registered here reads as null as soon as it is destroyed, as a Ref does; a plain
// object (a test's fake) must unregister itself before it goes.
#include "engine/Object.h"
#include "engine/Ref.h"

namespace engine {

template <class I>
class Seam {
 public:
  // The registered instance, or null.
  static I* Instance() {
    if (s_owned && !s_owner.Get()) return nullptr;
    return s_instance;
  }
  // Takes the slot; the last to register answers.
  static void Register(I& instance) {
    s_instance = &instance;
    Object* owner = dynamic_cast<Object*>(&instance);
    s_owner = owner;
    s_owned = owner != nullptr;
  }
  // Empties the slot if `instance` holds it (a newer registration is left alone).
  static void Unregister(const I& instance) {
    if (s_instance != &instance) return;
    s_instance = nullptr;
    s_owner.Reset();
    s_owned = false;
  }

 protected:
  Seam() = default;
  ~Seam() = default;
  Seam(const Seam&) = default;
  Seam& operator=(const Seam&) = default;

 private:
  static inline I* s_instance = nullptr;
  static inline Ref<Object> s_owner;
  static inline bool s_owned = false;
};

}  // namespace engine
