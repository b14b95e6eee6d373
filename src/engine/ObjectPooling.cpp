/*
 * Keeps one queue of weak Refs per template name, so that copies are switched off and on again
 * rather than made anew. A copy's name ties it to its queue: Start names each copy after its
 * template, and a return looks that name up. Taking pops the front and returning pushes at the
 * back, so the copy idle longest goes out first.
 */
#include "engine/ObjectPooling.h"

#include <algorithm>

#include "engine/Diagnostics.h"
#include "engine/World.h"

namespace engine {

ObjectPooling* ObjectPooling::instance = nullptr;

void ObjectPooling::Awake() {
  if (instance && instance != this) {
    Destroy(GetGameObject());
    return;
  }
  instance = this;
}

void ObjectPooling::OnDestroy() {
  // A duplicate being destroyed must not clear the pointer to the live pool.
  if (instance == this) instance = nullptr;
}

void ObjectPooling::EnsureLists() {
  if (!m_containerObject) m_containerObject = Ref<GameObject>(GetGameObject());
  // Only ever grows, so a template added after Start gets a queue while the existing queues keep
  // their copies.
  if (m_pooledObjects.size() < objectPrefabs.size()) m_pooledObjects.resize(objectPrefabs.size());
}

void ObjectPooling::Start() {
  if (instance != this) return;  // a duplicate on its way out
  m_containerObject = Ref<GameObject>(GetGameObject());
  m_pooledObjects.assign(objectPrefabs.size(), {});
  World& world = GetGameObject().GetWorld();
  for (size_t i = 0; i < objectPrefabs.size(); ++i) {
    const std::string& kind = objectPrefabs[i];
    if (!world.HasTemplate(kind)) {
      Warn("object pool '{}': no template named '{}'", GetGameObject().Name(), kind);
      continue;
    }
    // With three templates and amountToBuffer {5, 2}, the third gets defaultBufferAmount copies;
    // zero or a negative amount makes none.
    int n = i < amountToBuffer.size() ? amountToBuffer[i] : defaultBufferAmount;
    for (int k = 0; k < n; ++k) {
      GameObject* copy = world.TryInstantiate(kind);
      if (!copy) break;
      copy->SetName(kind);
      ReturnObjectToPool(*copy);
    }
  }
}

int ObjectPooling::KindIndex(std::string_view name) const {
  // The first match wins, so a name listed twice uses only the first one's queue.
  for (size_t i = 0; i < objectPrefabs.size(); ++i)
    if (objectPrefabs[i] == name) return static_cast<int>(i);
  return -1;
}

GameObject* ObjectPooling::GetObjectFromPool(std::string_view objectType, bool onlyPooled) {
  int kind = KindIndex(objectType);
  if (kind < 0) return nullptr;
  EnsureLists();
  auto& idle = m_pooledObjects[static_cast<size_t>(kind)];
  // Copies destroyed behind the pool's back are dropped here.
  while (!idle.empty() && !idle.front()) idle.erase(idle.begin());
  if (idle.empty()) {
    if (onlyPooled) return nullptr;
    return GetGameObject().GetWorld().TryInstantiate(objectPrefabs[static_cast<size_t>(kind)]);
  }
  GameObject* go = idle.front().Get();
  idle.erase(idle.begin());
  go->GetTransform().SetParent(nullptr, true);
  go->SetActive(true);
  return go;
}

void ObjectPooling::ReturnObjectToPool(GameObject& obj) {
  int kind = KindIndex(obj.Name());
  // An object named after no template is left untouched, still active.
  if (kind < 0) return;
  EnsureLists();
  auto& idle = m_pooledObjects[static_cast<size_t>(kind)];
  Ref<GameObject> ref(obj);
  // A second return of a copy already idle would hand it out twice.
  if (std::find(idle.begin(), idle.end(), ref) != idle.end()) return;
  obj.SetActive(false);
  if (GameObject* container = m_containerObject.Get()) obj.GetTransform().SetParent(&container->GetTransform(), true);
  idle.push_back(ref);
}

void ObjectPooling::SetActiveRecursively(GameObject& go, bool active) { go.SetActive(active); }

size_t ObjectPooling::IdleCount(std::string_view objectType) const {
  int kind = KindIndex(objectType);
  // The lists can be shorter than objectPrefabs until EnsureLists runs.
  if (kind < 0 || static_cast<size_t>(kind) >= m_pooledObjects.size()) return 0;
  size_t n = 0;
  for (const auto& r : m_pooledObjects[static_cast<size_t>(kind)]) n += r ? 1 : 0;
  return n;
}

}  // namespace engine
