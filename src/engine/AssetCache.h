#pragma once
// AssetCache<T>: shared assets (meshes, textures, clips ...) by key, charged to the scenes that
// acquire them. When a scene unloads it stops counting as a user; World::UnloadUnusedAssets()
// then frees every entry that no loaded scene uses and that nobody else still holds.
//   AssetCache<Mesh> meshes;   auto m = meshes.Acquire("Wheel", [] { return MakeWheel(); });
// Acquire charges the scene being built (or, outside a build, the active scene).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/World.h"

namespace engine {

class IAssetCache {
 public:
  virtual ~IAssetCache() = default;
  virtual void ReleaseScene(uint32_t sceneId) = 0;
  virtual size_t UnloadUnused() = 0;  // returns how many entries were freed
  virtual void DetachWorld() = 0;     // the World is going away before the cache
};

template <class T>
class AssetCache final : public IAssetCache {
 public:
  explicit AssetCache(World& world = World::Instance()) : m_world(&world) { m_world->RegisterAssetCache(this); }
  ~AssetCache() override {
    if (m_world) m_world->UnregisterAssetCache(this);
  }
  AssetCache(const AssetCache&) = delete;
  AssetCache& operator=(const AssetCache&) = delete;

  // The cached asset, loaded with `load` (returning std::shared_ptr<T> or std::unique_ptr<T>) on
  // a miss. A load that yields nothing is not cached and returns nullptr.
  template <class Load>
  std::shared_ptr<T> Acquire(const std::string& key, Load&& load) {
    uint32_t scene = m_world ? m_world->CurrentAssetScene() : 0;
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
      std::shared_ptr<T> asset(load());
      if (!asset) return nullptr;
      it = m_entries.emplace(key, Entry{std::move(asset), {}}).first;
    }
    auto& scenes = it->second.scenes;
    if (scene != 0 && std::find(scenes.begin(), scenes.end(), scene) == scenes.end()) scenes.push_back(scene);
    return it->second.asset;
  }

  // Looks up without loading or charging a scene.
  std::shared_ptr<T> Find(const std::string& key) const {
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : it->second.asset;
  }
  bool Contains(const std::string& key) const { return m_entries.count(key) != 0; }
  size_t Size() const { return m_entries.size(); }
  size_t UserCount(const std::string& key) const {
    auto it = m_entries.find(key);
    return it == m_entries.end() ? 0 : it->second.scenes.size();
  }

  void ReleaseScene(uint32_t sceneId) override {
    for (auto& [key, entry] : m_entries)
      entry.scenes.erase(std::remove(entry.scenes.begin(), entry.scenes.end(), sceneId), entry.scenes.end());
  }
  size_t UnloadUnused() override {
    size_t freed = 0;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
      if (it->second.scenes.empty() && it->second.asset.use_count() == 1) {
        it = m_entries.erase(it);
        ++freed;
      } else {
        ++it;
      }
    }
    return freed;
  }
  void DetachWorld() override { m_world = nullptr; }

 private:
  struct Entry {
    std::shared_ptr<T> asset;
    std::vector<uint32_t> scenes;
  };
  World* m_world;
  std::unordered_map<std::string, Entry> m_entries;
};

}  // namespace engine
