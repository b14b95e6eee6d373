/*
 * Gives each class's static slot to its first live copy, marks that copy's object to outlast scene
 * loads, and frees the slot when the copy is destroyed.
 */
#include "flow/DDOL.h"

#include "engine/GameObject.h"
#include "engine/World.h"

namespace flow {
namespace {

template <class T>
void KeepAlive(T& self, engine::Ref<T>& slot) {
  engine::World& world = self.GetGameObject().GetWorld();
  if (!slot) {
    slot = &self;
  } else if (slot.Get() != &self) {
    world.Destroy(self.GetGameObject());
  }
  world.DontDestroyOnLoad(self.GetGameObject());
}

}  // namespace

void DDOL::Awake() { KeepAlive(*this, s_instance); }
void DDOL::OnDestroy() {
  // A rejected duplicate is destroyed too, and must not clear the first copy's slot.
  if (s_instance.Get() == this) s_instance.Reset();
}

void DDOL2::Awake() {
  GetGameObject().SetTag(kTag);
  KeepAlive(*this, s_instance);
}
void DDOL2::OnDestroy() {
  if (s_instance.Get() == this) s_instance.Reset();
}

}  // namespace flow
