/*
 * Runs scene builders as coroutines owned by their SceneBuild, and tells listeners when a scene
 * operation ends. A builder starts suspended, so its body first runs on the first Step, and later
 * Steps carry it from yield to yield. It also stays suspended at its end, so Done() and Progress()
 * can be read until the owner destroys it.
 */
#include "engine/Scene.h"

#include <atomic>
#include <exception>

#include "engine/Diagnostics.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

namespace engine {
namespace {

std::atomic<bool> g_waitForWorkers{false};

}  // namespace

void SetWaitForWorkers(bool wait) { g_waitForWorkers = wait; }
bool WaitsForWorkers() { return g_waitForWorkers; }

GameObject* Scene::GetRoot(int index) const {
  if (index < 0 || index >= RootCount()) return nullptr;
  return &m_roots[static_cast<size_t>(index)]->GetGameObject();
}

std::vector<GameObject*> Scene::RootObjects() const {
  std::vector<GameObject*> out;
  out.reserve(m_roots.size());
  for (Transform* t : m_roots) out.push_back(&t->GetGameObject());
  return out;
}

SceneBuild SceneBuild::promise_type::get_return_object() noexcept { return SceneBuild{Handle::from_promise(*this)}; }

// Returning from here takes the coroutine to its final suspend, so a builder that threw reads as
// done. The rethrow only recovers the exception's type for the log.
void SceneBuild::promise_type::unhandled_exception() noexcept {
  progress = 1;
  try {
    throw;
  } catch (const std::exception& e) {
    Warn("scene builder stopped by an exception: {}", e.what());
  } catch (...) {
    Warn("scene builder stopped by an exception");
  }
}

SceneBuild& SceneBuild::operator=(SceneBuild&& other) noexcept {
  if (this != &other) {
    if (m_handle) m_handle.destroy();
    m_handle = std::exchange(other.m_handle, {});
  }
  return *this;
}

SceneBuild::~SceneBuild() {
  if (m_handle) m_handle.destroy();
}

bool SceneBuild::Step() {
  if (Done()) return false;
  m_handle.resume();
  return !m_handle.done();
}

// Taking the function by value keeps it in the coroutine frame; a reference could dangle before
// the first Step calls it.
SceneBuild RunOnce(std::function<void()> build) {
  build();
  co_return;
}

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> callback) {
  if (!callback) return;
  if (m_done)
    callback(*this);
  else
    m_callbacks.push_back(std::move(callback));
}

void AsyncOperation::Complete() {
  m_done = true;
  if (!m_failed) m_progress = 1;
  // With m_done set and the list moved out, a callback that calls OnCompleted has its new one run
  // at once, and the vector being looped over does not change.
  auto callbacks = std::move(m_callbacks);
  m_callbacks.clear();
  for (auto& cb : callbacks) cb(*this);
}

}  // namespace engine
