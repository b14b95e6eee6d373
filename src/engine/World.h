#pragma once
// World: owns every object, component, scene, routine and tween, and runs the frame loop.
// One per process in the game (World::Instance()); tests construct their own, which becomes the
// current instance until it is destroyed.
//   Objects: CreateObject(name) (into the scene being built, else the active scene),
//     Destroy(go|component) at the end of the frame, DestroyImmediate, DontDestroyOnLoad(go),
//     SceneOf(go), Find(name), FindWithTag, FindObjectsWithTag, FindObjectOfType<T>, FindObjectsOfType<T>.
//   Scenes: RegisterSceneBuilder(name, builder), LoadSceneAsync(name, mode) -> AsyncOperation&,
//     UnloadSceneAsync(name), UnloadUnusedAssets(), ActiveScene()/SetActiveScene, LoadedSceneNames(),
//     SetLoadBudget(seconds) / SetLoadStepsPerFrame(n) for builder work per frame.
//   Templates: RegisterTemplate(name, build), Instantiate(name[, parent | position, rotation]).
//   Loop: AddSystem(ISystem*), Frame(unscaledDt), GetClock(), StartRoutine (owner-less routines),
//     Tweens().
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Routine.h"
#include "engine/Scene.h"
#include "engine/System.h"
#include "engine/Time.h"

namespace engine {

class IAssetCache;
class TweenService;

// SceneBuilder (Scene.h): called once per load, returns the resumable build.
using TemplateBuilder = std::function<void(GameObject& root)>;

class World {
 public:
  static constexpr const char* kPersistentSceneName = "DontDestroyOnLoad";
  static constexpr const char* kDefaultSceneName = "Untitled";

  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World& Instance();

  // ---- objects
  GameObject& CreateObject(std::string name = "GameObject");
  GameObject& CreateObject(std::string name, Transform* parent);
  void Destroy(GameObject& go, float delaySeconds = 0);
  void Destroy(Component& component);
  void DestroyImmediate(GameObject& go);
  void DestroyImmediate(Component& component);
  // Moves the object's whole hierarchy (from its root) into the persistent scene.
  void DontDestroyOnLoad(GameObject& go);
  Scene& SceneOf(const GameObject& go) const { return go.GetScene(); }

  // Active objects of the loaded scenes, in creation order.
  GameObject* Find(std::string_view name) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindObjectsWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (GameObject* go : Objects())
      if (go && IsLoadedObject(*go) && (includeInactive || go->ActiveInHierarchy()))
        if (T* t = go->GetComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (GameObject* go : Objects())
      if (go && IsLoadedObject(*go) && (includeInactive || go->ActiveInHierarchy()))
        for (T* t : go->GetComponents<T>()) out.push_back(t);
    return out;
  }
  // Every object in creation order, including template copies and objects of scenes still being
  // built. Entries are null for objects destroyed this frame.
  const std::vector<GameObject*>& Objects() const { return m_objectList; }
  // In a loaded scene (or the persistent one) and not being destroyed.
  bool IsLoadedObject(const GameObject& go) const;
  size_t ObjectCount() const { return m_objectCount; }

  // ---- scenes
  void RegisterSceneBuilder(std::string name, SceneBuilder builder);
  template <class F>
  requires(std::is_invocable_r_v<void, F> &&
           !std::is_same_v<std::invoke_result_t<F>, SceneBuild>) void RegisterSceneBuilder(std::string name, F build) {
    RegisterSceneBuilder(std::move(name), SceneBuilder([build] { return RunOnce(build); }));
  }
  bool HasSceneBuilder(std::string_view name) const;

  AsyncOperation& LoadSceneAsync(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  AsyncOperation& UnloadSceneAsync(std::string_view name);
  // Frees cached assets that no loaded scene uses and nobody else holds.
  AsyncOperation& UnloadUnusedAssets();
  Scene* ActiveScene() const { return m_activeScene; }
  bool SetActiveScene(Scene& scene);                   // only a loaded scene can be active
  Scene* GetSceneByName(std::string_view name) const;  // first loaded scene of that name
  int SceneCount() const { return static_cast<int>(m_scenes.size()); }
  Scene* GetSceneAt(int index) const;
  std::vector<std::string> LoadedSceneNames() const;  // in load order, without the persistent scene
  Scene& PersistentScene() { return *m_persistentScene; }
  // Builder work per frame: resume until `seconds` have passed (default 4 ms), at least once.
  void SetLoadBudget(float seconds) { m_loadBudget = seconds; }
  // Deterministic alternative for headless runs and tests: exactly n resumes per frame (0 = use
  // the time budget).
  void SetLoadStepsPerFrame(int steps) { m_loadStepsPerFrame = steps; }
  bool IsLoading() const { return !m_sceneOps.empty(); }

  // ---- templates
  // Registers (or replaces) a template and builds its inactive master copy, which lookups over
  // all loaded objects see and which is never updated or rendered.
  void RegisterTemplate(std::string name, TemplateBuilder build);
  bool HasTemplate(std::string_view name) const;
  GameObject* TemplateObject(std::string_view name) const;
  // Builds a copy named name + "(Clone)" in the scene being built or the active scene. Its
  // components wake once the whole copy is built. An unknown name is reported and yields an empty
  // object (TryInstantiate returns nullptr instead).
  GameObject& Instantiate(std::string_view name, Transform* parent = nullptr);
  GameObject& Instantiate(std::string_view name, glm::vec3 position, glm::quat rotation, Transform* parent = nullptr);
  GameObject* TryInstantiate(std::string_view name, Transform* parent = nullptr);

  // ---- loop
  void AddSystem(ISystem* system);
  void RemoveSystem(ISystem* system);
  void Frame(float unscaledDt);
  Clock& GetClock() { return m_clock; }
  const Clock& GetClock() const { return m_clock; }
  RoutineScheduler& Routines() { return m_routines; }
  TweenService& Tweens() { return *m_tweens; }
  RoutineHandle StartRoutine(Routine routine);

  // ---- assets
  void RegisterAssetCache(IAssetCache* cache);
  void UnregisterAssetCache(IAssetCache* cache);
  // The scene an asset acquired now is charged to: the scene being built, else the active one.
  uint32_t CurrentAssetScene() const;

 private:
  friend class GameObject;
  friend class Component;
  friend class Behaviour;
  friend class Transform;

  struct BusyScope {
    explicit BusyScope(World& w) : world(w) { ++world.m_busy; }
    ~BusyScope() { --world.m_busy; }
    World& world;
  };
  struct TemplateEntry {
    std::string name;
    TemplateBuilder build;
    Ref<GameObject> master;
  };
  struct PendingDestroy {
    Ref<GameObject> object;
    double at;  // game time
  };

  Scene& TargetScene();
  Scene& NewScene(std::string name, Scene::State state);
  void RemoveScene(Scene& scene);
  void DestroySceneObjects(Scene& scene);
  void AddRoot(Scene& scene, Transform& t);
  void RemoveRoot(Transform& t);
  void QueueStart(Component& c);
  void RunPendingStarts();
  void ProcessSceneOperations();
  void StepLoad(AsyncOperation& op);
  void ActivateScene(AsyncOperation& op);
  void FinishOperation();
  void RunDeferredDestroys();
  void Compact();
  void DestroyObjectNow(GameObject& go);
  void DestroyComponentNow(Component& c);
  void FreeGraveyard();
  void RegisterComponent(Component& c);
  bool IsTemplateScene(const Scene& scene) const { return &scene == m_templateScene; }
  void MoveHierarchyToScene(GameObject& root, Scene& scene);
  TemplateEntry* FindTemplate(std::string_view name);
  const TemplateEntry* FindTemplate(std::string_view name) const;
  GameObject* BuildFromTemplate(TemplateEntry& entry, Scene& staging);
  AsyncOperation& NewOperation(AsyncOperation::Kind kind, std::string_view name);
  void ReleaseAssetsOf(uint32_t sceneId);

  World* m_previous = nullptr;
  Clock m_clock;
  RoutineScheduler m_routines{m_clock};
  std::unique_ptr<TweenService> m_tweens;

  std::vector<std::unique_ptr<GameObject>> m_objects;  // creation order; null when destroyed
  std::vector<GameObject*> m_objectList;               // same order, raw, for fast iteration
  std::vector<Component*> m_components;                // creation order; null when destroyed
  size_t m_objectCount = 0;
  bool m_needsCompact = false;
  int m_busy = 0;  // > 0 while hooks or the frame run: destroyed memory waits for the graveyard
  std::vector<std::unique_ptr<GameObject>> m_deadObjects;
  std::vector<std::unique_ptr<Component>> m_deadComponents;
  std::vector<Ref<Component>> m_pendingStarts;
  std::vector<Ref<Component>> m_pendingComponentDestroys;
  std::vector<PendingDestroy> m_pendingDestroys;

  std::vector<std::unique_ptr<Scene>> m_scenes;        // loaded scenes in load order
  std::vector<std::unique_ptr<Scene>> m_hiddenScenes;  // being built, staging, templates
  std::unique_ptr<Scene> m_persistentScene;
  Scene* m_templateScene = nullptr;
  Scene* m_activeScene = nullptr;
  std::vector<Scene*> m_buildStack;  // scenes objects are created in right now
  uint32_t m_nextSceneId = 1;

  std::vector<std::pair<std::string, SceneBuilder>> m_sceneBuilders;
  std::vector<TemplateEntry> m_templates;
  std::deque<std::unique_ptr<AsyncOperation>> m_sceneOps;      // queued, processed in order
  std::vector<std::unique_ptr<AsyncOperation>> m_finishedOps;  // kept so references stay valid
  float m_loadBudget = 0.004f;                                 // s
  int m_loadStepsPerFrame = 0;

  std::vector<ISystem*> m_systems;
  std::vector<IAssetCache*> m_assetCaches;
};

// Shorthands on the current World.
inline GameObject& CreateObject(std::string name = "GameObject") {
  return World::Instance().CreateObject(std::move(name));
}
inline void Destroy(GameObject& go, float delaySeconds = 0) { World::Instance().Destroy(go, delaySeconds); }
inline void Destroy(Component& c) { World::Instance().Destroy(c); }
inline void DestroyImmediate(GameObject& go) { World::Instance().DestroyImmediate(go); }
inline void DestroyImmediate(Component& c) { World::Instance().DestroyImmediate(c); }
inline void DontDestroyOnLoad(GameObject& go) { World::Instance().DontDestroyOnLoad(go); }
inline GameObject& Instantiate(std::string_view name, Transform* parent = nullptr) {
  return World::Instance().Instantiate(name, parent);
}

}  // namespace engine
