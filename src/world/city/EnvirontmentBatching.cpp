/*
 * Batches roadside scenery that outlives scene changes, then shows or hides it to suit the active
 * scene. Update polls a stamp of the loaded scenes and calls OnSceneLoaded when it differs from
 * the last one. The first such call starts the IBatching routine, which works through poles,
 * signs, trees and buildings across several frames; isAlreadyBatching, set at its end, turns later
 * calls into mere visibility switches. ChooseTrees has to run before the trees are combined, since
 * it swaps the meshes that get baked.
 */
#include "world/city/EnvirontmentBatching.h"

#include "engine/Extension.h"
#include "engine/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/StaticBatching.h"
#include "flow/SceneManagement.h"
#include "render/StaticBatcher.h"

#include <glm/mat4x4.hpp>

#include <random>
#include <string>

namespace world {
namespace {
engine::Ref<EnvirontmentBatching> g_instance;
}

EnvirontmentBatching* EnvirontmentBatching::Instance() { return g_instance.Get(); }

// The first copy to wake wins: when a scene brings another copy, that one's whole object is
// destroyed and the scenery already held stays in use.
void EnvirontmentBatching::Awake() {
  engine::World& world = engine::World::Instance();
  if (g_instance && g_instance.Get() != this) {
    world.Destroy(GetGameObject());
    return;
  }
  world.DontDestroyOnLoad(GetGameObject());
  g_instance = this;
}

void EnvirontmentBatching::OnDestroy() {
  // A rejected duplicate is destroyed too, and must not clear the reference to the survivor.
  if (g_instance.Get() == this) g_instance.Reset();
}

void EnvirontmentBatching::OnEnable() {
  m_listening = true;
  // Taking the stamp here makes the scenes present now the baseline, so batching waits for the
  // next change.
  m_sceneStamp = SceneStamp();
  if (engine::GameObject* panel = loadingPanel.Get()) panel->SetActive(true);
}

void EnvirontmentBatching::OnDisable() { m_listening = false; }

uint64_t EnvirontmentBatching::SceneStamp() const {
  // Changes whenever a scene is added or removed; no allocation, cheap enough every frame.
  engine::World& world = engine::World::Instance();
  // Folds in the scene count, then the ids of the loaded scenes in order. A scene still loading
  // counts only in the first term, so the stamp changes again when it finishes. Two loaded scenes
  // with ids 5 and 7 give 2000006 * 31 + 5 = 62000191, then 62000191 * 31 + 7 = 1922005928.
  // Unsigned wrap-around does no harm, as stamps are only compared for equality.
  uint64_t stamp = static_cast<uint64_t>(world.SceneCount()) * 1000003u;
  for (int i = 0; i < world.SceneCount(); ++i)
    if (engine::Scene* s = world.GetSceneAt(i); s && s->IsLoaded()) stamp = stamp * 31u + s->Id();
  return stamp;
}

void EnvirontmentBatching::Update() {
  if (!m_listening) return;
  uint64_t stamp = SceneStamp();
  if (stamp == m_sceneStamp) return;
  m_sceneStamp = stamp;
  OnSceneLoaded();
}

void EnvirontmentBatching::OnSceneLoaded() {
  if (isAlreadyBatching) {
    engine::Scene* active = engine::World::Instance().ActiveScene();
    bool drive = active && (active->Name() == flow::kEscortModeScene || active->Name() == flow::kFreeModeScene);
    // This component's own object is what is shown or hidden, so keep updating while hidden
    // by showing and hiding the children instead.
    engine::Transform& t = GetTransform();
    for (int i = 0; i < t.ChildCount(); ++i) t.GetChild(i)->GetGameObject().SetActive(drive);
    if (engine::GameObject* panel = loadingPanel.Get()) panel->SetActive(false);
    return;
  }
  // The routine spans frames in which the stamp can change again; the flag keeps a second run from
  // starting on the same meshes.
  if (!m_batchingRunning) {
    m_batchingRunning = true;
    StartRoutine(IBatching());
  }
}

void EnvirontmentBatching::ChooseTrees() {
  engine::GameObject* trees = treeTrans.Get();
  if (!trees || treeMeshLists.empty()) return;
  std::vector<engine::MeshFilter*> holders = engine::Extension::FindComponentsInChildren<engine::MeshFilter>(*trees);
  auto modelMesh = [&](size_t i) -> render::MeshPtr {
    if (i >= treeMeshLists.size()) return nullptr;
    engine::MeshFilter* f = treeMeshLists[i].Get();
    return f ? f->SharedMesh() : nullptr;
  };
  const int passes = trees->GetTransform().ChildCount();
  std::random_device seedSource;
  std::mt19937 reseed(seedSource());
  for (int pass = 0; pass < passes; ++pass) {
    // A fresh seed over the whole signed 32-bit range every pass; the last pass decides.
    std::mt19937 rng(static_cast<uint32_t>(static_cast<int32_t>(reseed())));
    // Both ends are included: pick(0, 2) yields 0, 1 or 2, so TreeT1 draws from the first three
    // models and TreeT3 or TreeT4 from the first six.
    auto pick = [&](int lo, int hi) { return static_cast<size_t>(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    for (engine::MeshFilter* holder : holders) {
      const std::string& name = holder->GetGameObject().Name();
      render::MeshPtr mesh;
      if (name.find("TreeT1") != std::string::npos)
        mesh = modelMesh(pick(0, 2));
      else if (name.find("TreeT2") != std::string::npos)
        mesh = modelMesh(3);
      else if (name.find("TreeT3") != std::string::npos || name.find("TreeT4") != std::string::npos)
        mesh = modelMesh(pick(0, 5));
      else
        continue;
      // An empty slot or a list that is too short gives null, and the holder keeps the mesh it
      // has.
      if (mesh) holder->SetSharedMesh(mesh);
    }
  }
}

engine::Routine EnvirontmentBatching::IBatching() {
  if (isBatchingPoles && poleTrans) engine::StaticBatchingUtility::Combine(*poleTrans);
  co_await engine::NextFrame{};
  if (isBatchingSigns && signTrans) engine::StaticBatchingUtility::Combine(*signTrans);
  co_await engine::NextFrame{};
  if (isBatchingTrees) {
    ChooseTrees();
    co_await engine::NextFrame{};
    if (engine::GameObject* trees = treeTrans.Get()) {
      engine::Transform& t = trees->GetTransform();
      for (int i = 0; i < t.ChildCount(); ++i) {
        engine::GameObject& child = t.GetChild(i)->GetGameObject();
        engine::StaticBatchingUtility::Combine(child);
        child.SetActive(true);
      }
    }
    co_await engine::NextFrame{};
  }
  if (isBatchingBuilding && buildingTrans) {
    engine::Transform& t = buildingTrans->GetTransform();
    for (int i = 0; i < t.ChildCount(); ++i) {
      engine::GameObject& child = t.GetChild(i)->GetGameObject();
      // Merge every mesh holder below the child (the child included) into the child's own
      // mesh, in world coordinates, and let only the child draw it.
      std::vector<engine::MeshFilter*> filters = engine::Extension::FindComponentsInChildren<engine::MeshFilter>(child);
      std::vector<render::CombineInstance> parts;
      std::vector<render::MeshPtr> keep;
      for (engine::MeshFilter* f : filters) {
        if (!f->SharedMesh()) continue;
        // The parts hold raw mesh pointers; sharing ownership here keeps them valid until
        // CombineMeshes has read them.
        keep.push_back(f->SharedMesh());
        parts.push_back({f->SharedMesh().get(), f->GetTransform().LocalToWorldMatrix(), -1});
        if (auto* r = f->GetGameObject().GetComponent<engine::MeshRenderer>()) r->SetEnabled(false);
      }
      engine::MeshFilter* own = child.GetComponent<engine::MeshFilter>();
      if (!own) own = &child.AddComponent<engine::MeshFilter>();
      auto merged = std::make_shared<render::Mesh>("Combined " + child.Name());
      render::CombineMeshes(*merged, parts, true);
      // The merged vertices are in world coordinates: the child draws them with no transform.
      child.GetTransform().SetParent(nullptr, true);
      // Set while the child has no parent, so these are world values. A child left at x = 120
      // would draw a vertex baked at 123 at 243.
      child.GetTransform().SetPosition(glm::vec3(0.f));
      child.GetTransform().SetRotation(glm::quat(1, 0, 0, 0));
      child.GetTransform().SetLocalScale(glm::vec3(1.f));
      child.GetTransform().SetParent(&t, true);
      own->SetSharedMesh(merged);
      if (auto* r = child.GetComponent<engine::MeshRenderer>()) r->SetEnabled(true);
      child.SetActive(true);
    }
  }
  isAlreadyBatching = true;
  m_batchingRunning = false;
  if (engine::GameObject* panel = loadingPanel.Get()) panel->SetActive(false);
}

}  // namespace world
