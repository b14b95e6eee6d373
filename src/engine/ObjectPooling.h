#pragma once
// ObjectPooling: ready-made, inactive copies of object templates, so computer-driven cars come
// into play and leave it without being created and destroyed. One live instance (`instance`).
//   GetObjectFromPool(kind, onlyPooled) -> the oldest idle copy, detached and switched on; with
//     none idle, nullptr when onlyPooled, else a fresh copy of the template
//   ReturnObjectToPool(obj): switched off, parented under the pool's object, queued at the back
//   SetActiveRecursively(go, active)
// The idle copies are made on the pool's first frame: amountToBuffer[i] for template i, or
// defaultBufferAmount for templates past the end of that list, each named exactly as its template.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace engine {

class ObjectPooling : public Behaviour {
 public:
  static ObjectPooling* instance;

  // Configured by the scene. A template's registered name is its kind's key.
  std::vector<std::string> objectPrefabs;
  std::vector<int> amountToBuffer;
  int defaultBufferAmount = 3;

  GameObject* GetObjectFromPool(std::string_view objectType, bool onlyPooled);
  void ReturnObjectToPool(GameObject& obj);
  void SetActiveRecursively(GameObject& go, bool active);

  // Idle copies of a kind (0 for unknown kinds).
  size_t IdleCount(std::string_view objectType) const;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  int KindIndex(std::string_view name) const;  // -1 when no template has that name
  void EnsureLists();

  Ref<GameObject> m_containerObject;
  std::vector<std::vector<Ref<GameObject>>> m_pooledObjects;
};

}  // namespace engine
