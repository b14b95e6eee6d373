#pragma once
// Scenes and their asynchronous operations.
//   Scene: a named set of root objects (Name(), IsLoaded(), RootCount(), GetRoot(i), RootObjects()).
//   SceneBuild: the resumable builder a registered scene factory returns. Write it as a coroutine
//     that creates objects and yields its progress 0..1 often; the loader resumes it as many times
//     per frame as the load budget allows:
//       engine::SceneBuild BuildCity() { for (int i = 0; i < 100; ++i) { MakeBlock(i); co_yield i / 100.f; } }
//   AsyncOperation: progress() (0..0.9 while building, 0.9 ready, 1 activated), isDone(),
//     allowSceneActivation (false holds a finished load at 0.9), OnCompleted(fn); awaitable.
//   WorkerReady(future): a builder's poll of the work it handed to a worker thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "engine/Coro.h"
#include "engine/Routine.h"

namespace engine {

class GameObject;
class Transform;
class World;
class SceneBuild;
using SceneBuilder = std::function<SceneBuild()>;

enum class LoadSceneMode { Single, Additive };

class Scene {
 public:
  const std::string& Name() const { return m_name; }
  uint32_t Id() const { return m_id; }
  // Activated: its objects are awake and it counts among the loaded scenes.
  bool IsLoaded() const { return m_state == State::Loaded; }
  int RootCount() const { return static_cast<int>(m_roots.size()); }
  GameObject* GetRoot(int index) const;
  std::vector<GameObject*> RootObjects() const;

 private:
  friend class World;
  friend class Transform;
  friend class GameObject;
  enum class State { Building, Ready, Loaded, Internal };
  Scene(std::string name, uint32_t id, State state)
      : m_name(std::move(name)), m_id(id), m_state(state), m_assetScene(id) {}

  std::string m_name;
  uint32_t m_id;
  State m_state;
  std::vector<Transform*> m_roots;
  uint32_t m_assetScene = 0;  // scene charged for assets acquired while building here
};

class SceneBuild {
 public:
  struct promise_type {
    float progress = 0;
    SceneBuild get_return_object() noexcept;
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    coro::suspend_always yield_value(float p) noexcept {
      progress = p;
      return {};
    }
    void return_void() noexcept { progress = 1; }
    void unhandled_exception() noexcept;
  };
  using Handle = coro::coroutine_handle<promise_type>;

  SceneBuild() = default;
  explicit SceneBuild(Handle h) : m_handle(h) {}
  SceneBuild(SceneBuild&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
  SceneBuild& operator=(SceneBuild&& other) noexcept;
  SceneBuild(const SceneBuild&) = delete;
  SceneBuild& operator=(const SceneBuild&) = delete;
  ~SceneBuild();

  // Runs the builder to its next yield. Returns false once it has finished.
  bool Step();
  bool Done() const { return !m_handle || m_handle.done(); }
  float Progress() const { return m_handle ? m_handle.promise().progress : 1.f; }

 private:
  Handle m_handle;
};

// A builder that does all its work in one call, for small scenes.
SceneBuild RunOnce(std::function<void()> build);

// Work handed to worker threads while scenes load (map generation, generated sounds). In normal
// play the main thread polls it once per resume and yields until it is done, so frames go on
// meanwhile; but then the frame it is done on depends on the machine's load. A run that must
// repeat exactly (--fixed-step) turns waiting on: the first poll blocks until the worker is done,
// so a load takes the same frames every run. Process-wide, like the workers.
void SetWaitForWorkers(bool wait);
bool WaitsForWorkers();

// True when the worker behind `done` has finished (after waiting for it when WaitsForWorkers()).
template <class Future>
bool WorkerReady(const Future& done) {
  if (WaitsForWorkers()) {
    done.wait();
    return true;
  }
  return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

class AsyncOperation {
 public:
  AsyncOperation(const AsyncOperation&) = delete;
  AsyncOperation& operator=(const AsyncOperation&) = delete;

  // The names other layers use: lower case, as in the engines game programmers know.
  float progress() const { return m_progress; }
  bool isDone() const { return m_done; }
  bool allowSceneActivation = true;

  const std::string& SceneName() const { return m_sceneName; }
  bool Failed() const { return m_failed; }  // unknown scene name: done at once, nothing loaded
  // Called when the operation completes (at once if it already has).
  void OnCompleted(std::function<void(AsyncOperation&)> callback);

  WaitOperation operator co_await() { return WaitOperation{this}; }

 private:
  friend class World;
  enum class Kind { Load, Unload, UnloadAssets };
  AsyncOperation(Kind kind, std::string sceneName) : m_kind(kind), m_sceneName(std::move(sceneName)) {}
  void Complete();

  Kind m_kind;
  LoadSceneMode m_mode = LoadSceneMode::Single;
  std::string m_sceneName;
  float m_progress = 0;
  bool m_done = false;
  bool m_failed = false;
  bool m_started = false;
  uint64_t m_readyFrame = 0;
  Scene* m_scene = nullptr;
  SceneBuilder m_factory;
  SceneBuild m_build;
  std::vector<std::function<void(AsyncOperation&)>> m_callbacks;
};

}  // namespace engine
