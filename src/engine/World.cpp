/*
 * Owns the objects, scenes, templates and queued scene operations, and drives them frame by frame.
 * New objects go to the scene on top of the build stack, or else to the active scene, which is how
 * builders fill hidden scenes. Destroying first runs the hooks, unlinks the object and leaves null
 * slots; memory and slots are reclaimed later, when no loop is walking the lists. Loads, unloads
 * and asset sweeps share one queue worked from its front. Frame sets the order of scene work,
 * starts, fixed steps, updates, routines, tweens, rendering and deferred destroys.
 */
#include "engine/World.h"

#include <algorithm>
#include <cmath>

#include "engine/AssetCache.h"
#include "engine/Diagnostics.h"
#include "engine/Tween.h"

namespace engine {
namespace {
// Worlds form a stack through m_previous, so nested ones have to be destroyed in the reverse order
// of their construction.
World* g_current = nullptr;
}  // namespace

World::World() : m_previous(g_current), m_tweens(std::make_unique<TweenService>()) {
  g_current = this;
  // Kept outside m_scenes, so a Single load, an unload by name and the scene lookups do not reach
  // it.
  m_persistentScene.reset(new Scene(kPersistentSceneName, m_nextSceneId++, Scene::State::Loaded));
  m_templateScene = &NewScene("Templates", Scene::State::Internal);
}

// The hooks run while the scenes, lists and g_current are still in place, so World::Instance()
// finds this world from OnDestroy.
World::~World() {
  BusyScope busy(*this);
  m_routines.StopEverything();
  for (auto& scene : m_scenes) DestroySceneObjects(*scene);
  DestroySceneObjects(*m_persistentScene);
  for (auto& scene : m_hiddenScenes) DestroySceneObjects(*scene);
  // Stops routines a second time because OnDestroy hooks may have started new ones.
  m_routines.StopEverything();
  m_sceneOps.clear();
  m_pendingStarts.clear();
  m_objects.clear();
  m_deadObjects.clear();
  m_deadComponents.clear();
  for (IAssetCache* cache : m_assetCaches) cache->DetachWorld();
  g_current = m_previous;
}

// Constructing the fallback sets g_current as a side effect. Being a function static, it is built
// at most once, the first time no world exists.
World& World::Instance() {
  if (!g_current) {
    static World fallback;
    (void)fallback;
  }
  return *g_current;
}

// ---------------------------------------------------------------- objects

Scene& World::NewScene(std::string name, Scene::State state) {
  m_hiddenScenes.emplace_back(new Scene(std::move(name), m_nextSceneId++, state));
  return *m_hiddenScenes.back();
}

// Frees the Scene itself, so its objects must have been destroyed or moved out first, and whatever
// is still needed, such as its id, must be read before. Choosing a new active scene is left to the
// caller.
void World::RemoveScene(Scene& scene) {
  auto drop = [&](std::vector<std::unique_ptr<Scene>>& list) {
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& s) { return s.get() == &scene; });
    if (it == list.end()) return false;
    list.erase(it);
    return true;
  };
  if (m_activeScene == &scene) m_activeScene = nullptr;
  if (!drop(m_scenes)) drop(m_hiddenScenes);
}

// Makes the default scene on first need, so objects can be created before a scene has been loaded.
Scene& World::TargetScene() {
  if (!m_buildStack.empty()) return *m_buildStack.back();
  if (!m_activeScene) {
    m_scenes.emplace_back(new Scene(kDefaultSceneName, m_nextSceneId++, Scene::State::Loaded));
    m_activeScene = m_scenes.back().get();
  }
  return *m_activeScene;
}

void World::AddRoot(Scene& scene, Transform& t) { scene.m_roots.push_back(&t); }

void World::RemoveRoot(Transform& t) {
  auto& roots = t.GetGameObject().GetScene().m_roots;
  auto it = std::find(roots.begin(), roots.end(), &t);
  if (it != roots.end()) roots.erase(it);
}

GameObject& World::CreateObject(std::string name) {
  Scene& scene = TargetScene();
  std::unique_ptr<GameObject> owned(new GameObject(*this, scene, std::move(name)));
  GameObject& go = *owned;
  // m_objects and m_objectList run in parallel: this index is the object's slot in both, and
  // Compact keeps the two in step.
  go.m_worldIndex = static_cast<uint32_t>(m_objects.size());
  go.m_isTemplate = IsTemplateScene(scene);
  // An object made in a scene that is not yet loaded starts inactive and is refreshed when it
  // reaches a loaded scene.
  go.m_activeInHierarchy = scene.IsLoaded();
  m_objects.push_back(std::move(owned));
  m_objectList.push_back(&go);
  ++m_objectCount;
  AddRoot(scene, go.m_transform);
  return go;
}

GameObject& World::CreateObject(std::string name, Transform* parent) {
  GameObject& go = CreateObject(std::move(name));
  // Keeps the local pose, so the new object sits at its parent's origin.
  if (parent) go.GetTransform().SetParent(parent, false);
  return go;
}

void World::RegisterComponent(Component& c) {
  c.m_worldIndex = static_cast<uint32_t>(m_components.size());
  m_components.push_back(&c);
}

bool World::IsLoadedObject(const GameObject& go) const { return go.GetScene().IsLoaded() && !go.m_destroying; }

// Scenes list just root objects, so a child is first detached, keeping its world pose. That
// detaching happens even if the object is already in the target scene.
void World::MoveHierarchyToScene(GameObject& root, Scene& scene) {
  if (root.m_transform.m_parent) root.m_transform.SetParent(nullptr, true);
  if (&root.GetScene() == &scene) return;
  // RemoveRoot finds the list through the object's current scene, so it has to run before the
  // scene is changed.
  RemoveRoot(root.m_transform);
  root.SetSceneRecursive(scene);
  AddRoot(scene, root.m_transform);
  root.RefreshHierarchy();
}

void World::DontDestroyOnLoad(GameObject& go) {
  // Moves the whole tree that contains the object, starting at its root.
  MoveHierarchyToScene(go.GetTransform().Root().GetGameObject(), *m_persistentScene);
}

// The object lives on until RunDeferredDestroys at the end of a frame. The delay counts in scaled
// game time, so it stands still while the time scale is 0.
void World::Destroy(GameObject& go, float delaySeconds) {
  if (go.IsPendingDestroy() && delaySeconds <= 0) return;
  go.m_destroyQueued = true;
  m_pendingDestroys.push_back({Ref<GameObject>(go), m_clock.time + std::max(0.f, delaySeconds)});
}

void World::Destroy(Component& component) {
  if (component.IsPendingDestroy()) return;
  component.m_destroyQueued = true;
  m_pendingComponentDestroys.emplace_back(component);
}

void World::DestroyImmediate(GameObject& go) {
  {
    BusyScope busy(*this);
    DestroyObjectNow(go);
  }
  // If an outer scope is still busy, a loop further up may be using indexes into the lists, so
  // freeing and compacting are left to a later call.
  if (m_busy == 0) FreeGraveyard();
}

void World::DestroyImmediate(Component& component) {
  {
    BusyScope busy(*this);
    DestroyComponentNow(component);
  }
  if (m_busy == 0) FreeGraveyard();
}

// Marks the whole subtree before a hook runs, so a hook that destroys part of it again returns at
// once. Refs are used because hooks can make objects vanish between the steps.
void World::DestroyObjectNow(GameObject& go) {
  if (go.m_destroying) return;
  std::vector<Ref<GameObject>> subtree;
  go.CollectSubtree(subtree);
  for (auto& ref : subtree) ref->m_destroying = true;
  // OnDisable (and routine stops) for everything that was live, parent first ...
  go.RefreshHierarchy();
  // ... then OnDestroy for every component that woke.
  for (auto& ref : subtree) {
    GameObject* g = ref.Get();
    if (!g) continue;
    // The size is read again each round, so components a hook adds to this object are covered too.
    for (size_t i = 0; i < g->m_components.size(); ++i) {
      Component& c = *g->m_components[i];
      if (c.m_destroying) continue;
      c.m_destroying = true;
      if (c.m_routineCount > 0) m_routines.StopAll(&c);
      if (c.m_awoken) c.OnDestroy();
    }
  }
  // Unlinked after the hooks, so OnDestroy can still look at the parent and siblings.
  if (go.m_transform.m_parent) {
    auto& list = go.m_transform.m_parent->m_children;
    auto it = std::find(list.begin(), list.end(), &go.m_transform);
    if (it != list.end()) list.erase(it);
    go.m_transform.m_parent = nullptr;
  } else {
    RemoveRoot(go.m_transform);
  }
  for (auto& ref : subtree) {
    GameObject* g = ref.Get();
    if (!g) continue;
    for (auto& c : g->m_components) {
      // Catches routines that were started by the OnDestroy hooks above.
      if (c->m_routineCount > 0) m_routines.StopAll(c.get());
      // The slot is nulled rather than erased, because the update loops may be walking this list
      // by index; they skip nulls.
      m_components[c->m_worldIndex] = nullptr;
      c->ReleaseHandle();
    }
    m_objectList[g->m_worldIndex] = nullptr;
    // Ownership passes to the graveyard, so the memory outlives this call and a method of the
    // object further up the stack can still return.
    m_deadObjects.push_back(std::move(m_objects[g->m_worldIndex]));
    --m_objectCount;
    g->ReleaseHandle();
  }
  m_needsCompact = true;
}

void World::DestroyComponentNow(Component& c) {
  if (c.m_destroying) return;
  c.m_destroying = true;
  c.Reconcile();
  if (c.m_awoken) c.OnDestroy();
  if (c.m_routineCount > 0) m_routines.StopAll(&c);
  auto& list = c.m_gameObject->m_components;
  // Searched for after the hooks, since they may have changed the owner's component list.
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
  m_components[c.m_worldIndex] = nullptr;
  c.ReleaseHandle();
  if (it != list.end()) {
    m_deadComponents.push_back(std::move(*it));
    list.erase(it);
  }
  m_needsCompact = true;
}

void World::DestroySceneObjects(Scene& scene) {
  // Works on a copy because each destroy edits m_roots, and a hook may destroy a root that is
  // still to come.
  std::vector<Ref<GameObject>> roots;
  for (Transform* t : scene.m_roots) roots.emplace_back(t->GetGameObject());
  for (auto& r : roots)
    if (GameObject* go = r.Get()) DestroyObjectNow(*go);
}

void World::RunDeferredDestroys() {
  // Taken out of the member first, so components queued by the hooks below wait for the next
  // frame's run.
  auto components = std::move(m_pendingComponentDestroys);
  m_pendingComponentDestroys.clear();
  for (auto& ref : components)
    if (Component* c = ref.Get()) DestroyComponentNow(*c);

  // Objects whose time has come; later entries may be added by OnDestroy hooks.
  std::vector<PendingDestroy> later;
  for (size_t i = 0; i < m_pendingDestroys.size(); ++i) {
    // Copied, not referenced, because a hook that calls Destroy can reallocate the list.
    PendingDestroy p = m_pendingDestroys[i];
    GameObject* go = p.object.Get();
    if (!go) continue;
    // The small tolerance keeps rounding in the summed clock from putting off an object that is
    // due now.
    if (p.at > m_clock.time + 1e-6) {
      later.push_back(p);
      continue;
    }
    DestroyObjectNow(*go);
  }
  // Loses nothing: entries added during the loop were visited too, since its size is read each
  // round.
  m_pendingDestroys = std::move(later);
}

void World::FreeGraveyard() {
  // Destructors of dead objects must not see a half-cleared list.
  auto objects = std::move(m_deadObjects);
  auto components = std::move(m_deadComponents);
  m_deadObjects.clear();
  m_deadComponents.clear();
  if (m_needsCompact) Compact();
}

// Closes the gaps and renumbers the survivors: slots A, null, B become A, B with B at index 1.
// Their order is kept, so updates and searches still go in creation order. It must not run while a
// loop is indexing these lists.
void World::Compact() {
  m_needsCompact = false;
  size_t out = 0;
  for (size_t i = 0; i < m_objects.size(); ++i) {
    if (!m_objects[i]) continue;
    if (out != i) {
      m_objects[out] = std::move(m_objects[i]);
      m_objects[out]->m_worldIndex = static_cast<uint32_t>(out);
    }
    m_objectList[out] = m_objects[out].get();
    ++out;
  }
  m_objects.resize(out);
  m_objectList.resize(out);
  out = 0;
  for (size_t i = 0; i < m_components.size(); ++i) {
    Component* c = m_components[i];
    if (!c) continue;
    c->m_worldIndex = static_cast<uint32_t>(out);
    m_components[out++] = c;
  }
  m_components.resize(out);
}

// Inactive objects are passed over, and of several with the same name the one created first wins.
GameObject* World::Find(std::string_view name) const {
  for (GameObject* go : m_objectList)
    if (go && go->ActiveInHierarchy() && go->Name() == name) return go;
  return nullptr;
}

GameObject* World::FindWithTag(std::string_view tag) const {
  for (GameObject* go : m_objectList)
    if (go && go->ActiveInHierarchy() && go->CompareTag(tag)) return go;
  return nullptr;
}

std::vector<GameObject*> World::FindObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (GameObject* go : m_objectList)
    if (go && go->ActiveInHierarchy() && go->CompareTag(tag)) out.push_back(go);
  return out;
}

void World::QueueStart(Component& c) {
  c.m_startQueued = true;
  m_pendingStarts.emplace_back(c);
}

// Start hooks may queue more components, and those are started in this same call because the loop
// goes on until the list is empty.
void World::RunPendingStarts() {
  std::vector<Ref<Component>> waiting;
  std::vector<Ref<Component>> batch;
  while (!m_pendingStarts.empty()) {
    batch.swap(m_pendingStarts);
    for (auto& ref : batch) {
      Component* c = ref.Get();
      if (!c || c->m_destroying) continue;
      if (!c->m_on) {
        // Collected apart from m_pendingStarts; putting it back there would keep the loop from
        // ending.
        waiting.push_back(ref);  // disabled before it started: starts when next enabled
        continue;
      }
      // Both flags are set before the hook. Frame calls the update methods just on components with
      // m_started set.
      c->m_startQueued = false;
      c->m_started = true;
      c->Start();
    }
    batch.clear();
  }
  m_pendingStarts = std::move(waiting);
}

// ---------------------------------------------------------------- scenes

void World::RegisterSceneBuilder(std::string name, SceneBuilder builder) {
  // Registering a name again replaces its builder, while loads already queued go on with their own
  // copy.
  for (auto& [n, b] : m_sceneBuilders)
    if (n == name) {
      b = std::move(builder);
      return;
    }
  m_sceneBuilders.emplace_back(std::move(name), std::move(builder));
}

bool World::HasSceneBuilder(std::string_view name) const {
  for (auto& entry : m_sceneBuilders)
    if (entry.first == name) return true;
  return false;
}

// The returned reference outlasts the queue: FinishOperation moves the owning pointer to
// m_finishedOps and leaves the operation where it is.
AsyncOperation& World::NewOperation(AsyncOperation::Kind kind, std::string_view name) {
  m_sceneOps.emplace_back(new AsyncOperation(kind, std::string(name)));
  return *m_sceneOps.back();
}

AsyncOperation& World::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  const SceneBuilder* builder = nullptr;
  for (auto& entry : m_sceneBuilders)
    if (entry.first == name) builder = &entry.second;
  if (!builder) {
    Warn("cannot load scene '{}': no scene of that name is registered", name);
    // A failed load skips the queue and is complete on return, so the caller still gets an
    // operation to inspect or wait on.
    m_finishedOps.emplace_back(new AsyncOperation(AsyncOperation::Kind::Load, std::string(name)));
    AsyncOperation& op = *m_finishedOps.back();
    op.m_failed = true;
    op.Complete();
    return op;
  }
  AsyncOperation& op = NewOperation(AsyncOperation::Kind::Load, name);
  op.m_mode = mode;
  op.m_factory = *builder;  // the op keeps the builder (and its captures) alive while it runs
  return op;
}

AsyncOperation& World::UnloadSceneAsync(std::string_view name) {
  // The name is looked up when the operation reaches the front, so an unload queued behind the
  // load of the same scene finds it.
  return NewOperation(AsyncOperation::Kind::Unload, name);
}

AsyncOperation& World::UnloadUnusedAssets() { return NewOperation(AsyncOperation::Kind::UnloadAssets, ""); }

bool World::SetActiveScene(Scene& scene) {
  // Hidden scenes, such as one still being built, are refused.
  for (auto& s : m_scenes)
    if (s.get() == &scene) {
      m_activeScene = &scene;
      return true;
    }
  return false;
}

Scene* World::GetSceneByName(std::string_view name) const {
  for (auto& s : m_scenes)
    if (s->Name() == name) return s.get();
  return nullptr;
}

Scene* World::GetSceneAt(int index) const {
  if (index < 0 || index >= SceneCount()) return nullptr;
  return m_scenes[static_cast<size_t>(index)].get();
}

std::vector<std::string> World::LoadedSceneNames() const {
  std::vector<std::string> out;
  for (auto& s : m_scenes) out.push_back(s->Name());
  return out;
}

// Unloads and asset sweeps go on to the next operation in the same frame, while a load ends the
// call in each of its stages. Later operations therefore wait until the load in front has been
// activated.
void World::ProcessSceneOperations() {
  while (!m_sceneOps.empty()) {
    AsyncOperation& op = *m_sceneOps.front();
    switch (op.m_kind) {
      case AsyncOperation::Kind::Load:
        if (!op.m_started) {
          op.m_started = true;
          op.m_scene = &NewScene(op.m_sceneName, Scene::State::Building);
          // The factory runs with the new scene on the build stack, so objects it creates directly
          // land there as well.
          m_buildStack.push_back(op.m_scene);
          op.m_build = op.m_factory();
          m_buildStack.pop_back();
        }
        if (op.m_scene->m_state == Scene::State::Building) {
          StepLoad(op);  // one load's builder work per frame
          return;
        }
        // Activation waits for a frame after the one that finished the build. Turning
        // allowSceneActivation off holds this load and everything queued behind it.
        if (!op.allowSceneActivation || op.m_readyFrame == m_clock.frameCount) return;
        ActivateScene(op);
        FinishOperation();
        return;
      case AsyncOperation::Kind::Unload: {
        Scene* scene = GetSceneByName(op.m_sceneName);
        if (!scene) {
          Warn("cannot unload scene '{}': it is not loaded", op.m_sceneName);
          op.m_failed = true;
        } else {
          // Read now because RemoveScene frees the scene, and the asset caches need the id
          // afterwards.
          uint32_t id = scene->Id();
          DestroySceneObjects(*scene);
          RemoveScene(*scene);
          ReleaseAssetsOf(id);
          // If the active scene was the one unloaded, the longest loaded scene takes over.
          if (!m_activeScene && !m_scenes.empty()) m_activeScene = m_scenes.front().get();
        }
        FinishOperation();
        continue;
      }
      case AsyncOperation::Kind::UnloadAssets:
        for (IAssetCache* cache : m_assetCaches) cache->UnloadUnused();
        FinishOperation();
        continue;
    }
  }
}

// Runs the builder for a slice of the frame, with its scene on the build stack so that new objects
// go there.
void World::StepLoad(AsyncOperation& op) {
  using Clock = std::chrono::steady_clock;
  auto start = Clock::now();
  auto budget = std::chrono::duration<double>(m_loadBudget);
  m_buildStack.push_back(op.m_scene);
  int steps = 0;
  bool more = true;
  while (more) {
    more = op.m_build.Step();
    ++steps;
    // A positive step limit replaces the time budget. The check follows the step, so at least one
    // step runs even with a budget of 0.
    if (m_loadStepsPerFrame > 0 ? steps >= m_loadStepsPerFrame : Clock::now() - start >= budget) break;
  }
  m_buildStack.pop_back();
  if (op.m_build.Done()) {
    op.m_scene->m_state = Scene::State::Ready;
    op.m_progress = 0.9f;
    op.m_readyFrame = m_clock.frameCount;
  } else {
    // Progress stays below 0.9 until the build is done: a builder reporting 0.5 shows as 0.45, and
    // one reporting 1 too early shows as 0.899.
    op.m_progress = std::min(0.9f * std::clamp(op.m_build.Progress(), 0.f, 1.f), 0.899f);
  }
}

void World::ActivateScene(AsyncOperation& op) {
  Scene& scene = *op.m_scene;
  if (op.m_mode == LoadSceneMode::Single) {
    // Copied because RemoveScene erases from m_scenes. The old scenes are gone before the new
    // one's objects are refreshed.
    std::vector<Scene*> old;
    for (auto& s : m_scenes) old.push_back(s.get());
    for (Scene* s : old) {
      uint32_t id = s->Id();
      DestroySceneObjects(*s);
      RemoveScene(*s);
      ReleaseAssetsOf(id);
    }
    // An OnDestroy hook that creates an object can bring up a default scene; clearing this makes
    // the loaded scene the active one regardless.
    m_activeScene = nullptr;
  }
  // Looked up after the teardown, since hooks may have changed the hidden list. Moving the pointer
  // leaves the scene at the same address.
  auto it =
      std::find_if(m_hiddenScenes.begin(), m_hiddenScenes.end(), [&](const auto& s) { return s.get() == &scene; });
  m_scenes.push_back(std::move(*it));
  m_hiddenScenes.erase(it);
  // Has to come before the refresh below, which is what turns the objects live in a loaded scene.
  scene.m_state = Scene::State::Loaded;
  if (!m_activeScene) m_activeScene = &scene;
  std::vector<Ref<GameObject>> roots;
  for (Transform* t : scene.m_roots) roots.emplace_back(t->GetGameObject());
  for (auto& r : roots)
    if (GameObject* go = r.Get()) go->RefreshHierarchy();
}

void World::FinishOperation() {
  std::unique_ptr<AsyncOperation> op = std::move(m_sceneOps.front());
  m_sceneOps.pop_front();
  // Drops the builder and its captures now, because the finished operation itself is kept.
  op->m_build = SceneBuild();
  op->m_factory = nullptr;
  AsyncOperation& ref = *op;
  m_finishedOps.push_back(std::move(op));
  // Comes last, when the operation has left the queue and is stored among the finished ones.
  ref.Complete();
}

// ---------------------------------------------------------------- templates

World::TemplateEntry* World::FindTemplate(std::string_view name) {
  for (auto& t : m_templates)
    if (t.name == name) return &t;
  return nullptr;
}

const World::TemplateEntry* World::FindTemplate(std::string_view name) const {
  for (auto& t : m_templates)
    if (t.name == name) return &t;
  return nullptr;
}

// Builds a master object in the hidden template scene. Registering the name again destroys the old
// master, while copies made earlier stay as they are.
void World::RegisterTemplate(std::string name, TemplateBuilder build) {
  TemplateEntry* entry = FindTemplate(name);
  if (!entry) {
    m_templates.push_back({name, nullptr, {}});
    entry = &m_templates.back();
  } else if (GameObject* old = entry->master.Get()) {
    DestroyImmediate(*old);
  }
  entry->build = build;
  m_buildStack.push_back(m_templateScene);
  GameObject& root = CreateObject(name);
  if (build) build(root);
  m_buildStack.pop_back();
  // Looked up again because the builder may have registered templates and moved the entries.
  FindTemplate(name)->master = Ref<GameObject>(root);
}

bool World::HasTemplate(std::string_view name) const { return FindTemplate(name) != nullptr; }

GameObject* World::TemplateObject(std::string_view name) const {
  const TemplateEntry* e = FindTemplate(name);
  return e ? e->master.Get() : nullptr;
}

// Makes a copy by running the builder again, not by cloning the master. The result is null if the
// builder destroyed its own root.
GameObject* World::BuildFromTemplate(TemplateEntry& entry, Scene& target) {
  TemplateBuilder build = entry.build;  // the entry may move if the builder registers templates
  std::string name = entry.name;
  Scene& staging = NewScene("", Scene::State::Internal);
  // Assets requested by the builder are counted for the target scene, because CurrentAssetScene
  // reads this from the top of the build stack.
  staging.m_assetScene = target.m_assetScene;
  m_buildStack.push_back(&staging);
  GameObject& root = CreateObject(name);
  Ref<GameObject> rootRef(root);
  if (build) build(root);
  m_buildStack.pop_back();
  if (GameObject* r = rootRef.Get()) r->SetName(name + "(Clone)");
  // Everything the builder made moves to the target scene at once, so components wake only
  // after the whole copy exists.
  std::vector<Ref<GameObject>> made;
  // Takes every root in the staging scene, so objects the builder left unparented come along too.
  // The copy is needed because moving edits m_roots.
  for (Transform* t : staging.m_roots) made.emplace_back(t->GetGameObject());
  for (auto& ref : made)
    if (GameObject* go = ref.Get()) MoveHierarchyToScene(*go, target);
  RemoveScene(staging);
  return rootRef.Get();
}

GameObject* World::TryInstantiate(std::string_view name, Transform* parent) {
  TemplateEntry* entry = FindTemplate(name);
  if (!entry) return nullptr;
  Scene& target = parent ? parent->GetGameObject().GetScene() : TargetScene();
  GameObject* root = BuildFromTemplate(*entry, target);
  // The copy is already in the target scene here, so hooks run by that move see it without its
  // parent.
  if (root && parent) root->GetTransform().SetParent(parent, false);
  return root;
}

GameObject& World::Instantiate(std::string_view name, Transform* parent) {
  if (GameObject* go = TryInstantiate(name, parent)) return *go;
  if (!HasTemplate(name)) Warn("cannot instantiate '{}': no template of that name is registered", name);
  // The caller gets an object in any case: an empty one stands in if the template is unknown or
  // its builder destroyed the root. The warning covers just the first case.
  return CreateObject(std::string(name) + "(Clone)", parent);
}

GameObject& World::Instantiate(std::string_view name, glm::vec3 position, glm::quat rotation, Transform* parent) {
  GameObject& go = Instantiate(name, parent);
  // The pose is in world space even under a parent, and it is set after the copy has entered the
  // scene, so hooks run before then see the builder's pose.
  go.GetTransform().SetPositionAndRotation(position, rotation);
  return go;
}

// ---------------------------------------------------------------- assets

void World::RegisterAssetCache(IAssetCache* cache) { m_assetCaches.push_back(cache); }

void World::UnregisterAssetCache(IAssetCache* cache) {
  m_assetCaches.erase(std::remove(m_assetCaches.begin(), m_assetCaches.end(), cache), m_assetCaches.end());
}

// Gives the scene that newly loaded assets belong to: the one being built, else the active one,
// else 0.
uint32_t World::CurrentAssetScene() const {
  if (!m_buildStack.empty()) return m_buildStack.back()->m_assetScene;
  return m_activeScene ? m_activeScene->m_assetScene : 0;
}

void World::ReleaseAssetsOf(uint32_t sceneId) {
  for (IAssetCache* cache : m_assetCaches) cache->ReleaseScene(sceneId);
}

// ---------------------------------------------------------------- loop

RoutineHandle World::StartRoutine(Routine routine) {
  BusyScope busy(*this);
  // Without an owning component, the routine is not ended by a component's destruction.
  return m_routines.Start(std::move(routine), nullptr);
}

void World::AddSystem(ISystem* system) {
  // Null and repeated registrations are ignored, so a system runs once per phase. Systems are not
  // owned.
  if (system && std::find(m_systems.begin(), m_systems.end(), system) == m_systems.end()) m_systems.push_back(system);
}

void World::RemoveSystem(ISystem* system) {
  m_systems.erase(std::remove(m_systems.begin(), m_systems.end(), system), m_systems.end());
}

// One engine frame. The game's whole frame (what the app does around this call, these phases and
// the order of its systems within each) is written once, where its loop is: above Systems in
// app/Game.cpp; keep it true when this order changes. What that list leaves to this code: the
// clock advances by deltaTime = min(unscaledDt, maximumDeltaTime) x timeScale; the head scene
// load's builder runs within the load budget, and a scene that was ready on an earlier frame
// activates (Awake/OnEnable of its objects); at most maxCatchUpSteps fixed steps run, and what is
// left over beyond a step is dropped; every system's BeforeRender runs before the Render phase
// and its AfterRender after it, so moving bodies are drawn between their last two physics poses
// while game code only ever sees the simulated ones; routines are resumed (next-frame, timed,
// predicate, operation and routine waits) before the tweens; the memory of destroyed objects is freed after
// the deferred destroys, before the systems' EndFrame. Systems are called in registration order.
void World::Frame(float unscaledDt) {
  {
    BusyScope busy(*this);
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->BeginFrame();

    Clock& c = m_clock;
    // A negative, infinite or NaN step counts as 0, so one bad reading cannot spoil the summed
    // clocks.
    float dt = std::isfinite(unscaledDt) ? std::max(0.f, unscaledDt) : 0.f;
    ++c.frameCount;
    c.unscaledDeltaTime = dt;
    c.unscaledTime += dt;
    // For example, a step of 0.5 with a maximum of 0.1 and a scale of 0.5 advances game time by
    // 0.05, while unscaled time gets the full 0.5.
    c.deltaTime = std::min(dt, c.maximumDeltaTime) * c.timeScale;
    c.time += c.deltaTime;
    c.accumulator += c.deltaTime;

    ProcessSceneOperations();
    RunPendingStarts();

    c.fixedStepsThisFrame = 0;
    // With a fixed step of 0.02, an accumulator of 0.05 runs two steps and keeps 0.01. The
    // tolerance lets a step run when rounding leaves the sum just short of it.
    while (c.accumulator + 1e-7 >= c.fixedDeltaTime && c.fixedStepsThisFrame < c.maxCatchUpSteps) {
      c.accumulator -= c.fixedDeltaTime;
      c.fixedTime += c.fixedDeltaTime;
      ++c.fixedStepsThisFrame;
      c.inFixedStep = true;
      for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->FixedStep(c.fixedDeltaTime);
      // Taken once per step, so components added during the pass wait for the next one. Destroyed
      // ones leave nulls, and nothing shifts because compacting waits for the end of the frame.
      size_t n = m_components.size();
      for (size_t i = 0; i < n; ++i) {
        Component* comp = m_components[i];
        if (comp && comp->m_on && comp->m_started) comp->FixedUpdate();
      }
      c.inFixedStep = false;
    }
    if (c.accumulator >= c.fixedDeltaTime)
      c.accumulator = std::fmod(c.accumulator, static_cast<double>(c.fixedDeltaTime));
    // The tolerance above can leave a tiny negative remainder.
    if (c.accumulator < 0) c.accumulator = 0;

    // Gives components queued during the fixed steps their Start before this frame's Update.
    RunPendingStarts();
    size_t n = m_components.size();
    for (size_t i = 0; i < n; ++i) {
      Component* comp = m_components[i];
      if (comp && comp->m_on && comp->m_started) comp->Update();
    }

    m_routines.RunFramePass();
    // Unscaled tweens get the full step, which maximumDeltaTime does not limit.
    m_tweens->Update(c.deltaTime, c.unscaledDeltaTime);

    n = m_components.size();
    for (size_t i = 0; i < n; ++i) {
      Component* comp = m_components[i];
      if (comp && comp->m_on && comp->m_started) comp->LateUpdate();
    }

    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->AfterUpdate();
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->BeforeRender();
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->Render();
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->AfterRender();

    m_routines.RunEndOfFramePass();
    // Comes after rendering, so an object destroyed during this frame's updates is still there for
    // the draw.
    RunDeferredDestroys();
  }
  m_routines.Sweep();
  // Runs after the busy scope has closed and without checking m_busy, so Frame must not be called
  // from inside a hook or a system.
  FreeGraveyard();
  for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->EndFrame();
}

}  // namespace engine
