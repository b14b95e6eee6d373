/*
 * Runs scene changes one at a time behind a loading screen. StartLoadingLevel queues a request or
 * hands it to Begin, which copies it into the members that the IPrepareLoad coroutine and its two
 * loaders read over the following frames. m_isLoading keeps a second request from overwriting
 * those members during a load. When a load ends, IPrepareLoad restores the time scale and begins
 * the oldest waiting request, so requests run in the order they came.
 */
#include "flow/SceneManagement.h"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "engine/GameObject.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/World.h"
#include "flow/DDOL.h"
#include "flow/Prefs.h"
#include "gui/Slider.h"
#include "gui/Text.h"
#include "platform/Log.h"

namespace flow {
namespace {
constexpr const char* kDumpSection = "loading";
// The engine reports this when a loaded scene is ready to activate.
constexpr float kReadyProgress = 0.9f;
}  // namespace

std::string EnvirontmentSceneName(int index) { return fmt::format("{}{}", kEnvirontmentPrefix, index); }

int EnvirontmentOfRoute(int route) { return route == 1 ? 3 : 1; }

int StoredDriveRoute() {
  // Escort routes are stored per escort type, so the type is read first and serves as the index:
  // type 2 reads "EscortCarRoute2". Free mode has a single key.
  if (Prefs::Get(prefkeys::kGameMode) == 1)
    return Prefs::Get(prefkeys::kEscortCarRoute, Prefs::Get(prefkeys::kEscortCarType));
  return Prefs::Get(prefkeys::kFreeCarRoute);
}

void SceneManagement::Awake() {
  // The one copy of the run is created in the start-up scene; it takes the slot unconditionally.
  s_instance = this;
  engine::StateDump::Register(kDumpSection, [] {
    const SceneManagement* self = Instance();
    if (!self) return nlohmann::json(nullptr);
    return nlohmann::json{{"visible", self->IsLoadingScreenShown()},
                          {"text", self->m_text},
                          {"progress", self->m_progress},
                          {"busy", self->m_isLoading},
                          {"queued", self->m_queue.size()}};
  });
  // SCENEONLY does not use the environment indexes, so both are 0.
  if (loadMainMenuOnAwake) StartLoadingLevel(kMainMenuScene, LoadMode::SCENEONLY, 0, 0);
}

void SceneManagement::OnDestroy() {
  // Only the copy that holds the slot may clear it and remove the dump section.
  if (Instance() == this) {
    s_instance.Reset();
    engine::StateDump::Unregister(kDumpSection);
  }
}

bool SceneManagement::IsLoadingScreenShown() const {
  const engine::GameObject* screen = loadingObj.Get();
  return screen && screen->ActiveSelf();
}

void SceneManagement::ShowLoadingScreen(bool show) {
  if (engine::GameObject* screen = loadingObj.Get()) screen->SetActive(show);
}

void SceneManagement::StartLoadingLevel(std::string_view name, LoadMode mode, int loadEnvi, int unloadEnvi) {
  // The name is copied into a string because a queued request can outlive the text the view points
  // to.
  Request request{std::string(name), mode, loadEnvi, unloadEnvi};
  if (m_isLoading) {
    // Starting a second preparation now would load scenes twice; run it after this one.
    platform::LogInfo("scene change to '{}' (mode {}) waits for the load under way", request.name,
                      static_cast<int>(mode));
    m_queue.push_back(std::move(request));
    return;
  }
  Begin(request);
}

void SceneManagement::Begin(const Request& request) {
  ShowLoadingScreen(true);
  // The DDOL2 object outlasts scene loads, so a full change has to remove it explicitly; an
  // environment swap keeps it.
  if (request.mode != LoadMode::ENVIUNVI) {
    engine::World& world = GetGameObject().GetWorld();
    if (engine::GameObject* ddol2 = world.FindWithTag(DDOL2::kTag)) world.Destroy(*ddol2);
  }
  m_sceneName = request.name;
  m_sceneMode = request.mode;
  m_enviLoadIndex = request.loadEnvi;
  m_enviUnloadIndex = request.unloadEnvi;
  // Set before the routine starts, so a request made while it runs is queued.
  m_isLoading = true;
  StartRoutine(IPrepareLoad());
}

engine::Routine SceneManagement::IPrepareLoad() {
  // Scaled time stands still during the load. The loaders wait by frames, not by scaled seconds,
  // so they go on regardless.
  engine::Time::SetTimeScale(0);
  switch (m_sceneMode) {
    case LoadMode::SCENEONLY:
      co_await ILoadScene(kLoadingSceneMessage, engine::LoadSceneMode::Single);
      ShowLoadingScreen(false);
      break;
    case LoadMode::SCENEENVI:
      co_await ILoadScene(kLoadingSceneMessage, engine::LoadSceneMode::Single);
      co_await ILoadEnvirontment(kLoadingEnvirontmentMessage);
      ShowLoadingScreen(false);
      break;
    case LoadMode::ENVIUNVI:
      // The screen stays up: the new environment's set-up hides it once traffic is placed.
      co_await ILoadEnvirontment(kLoadingEnvirontmentMessage);
      break;
  }
  engine::Time::SetTimeScale(1);
  m_isLoading = false;
  if (!m_queue.empty()) {
    // Taken off the queue before Begin, because the routine started there looks at the same queue
    // when it ends; otherwise the request would run again.
    Request next = std::move(m_queue.front());
    m_queue.pop_front();
    platform::LogInfo("starting the scene change to '{}' that waited", next.name);
    Begin(next);
  }
}

engine::Routine SceneManagement::ILoadScene(std::string_view message, engine::LoadSceneMode kind) {
  engine::AsyncOperation* op = &GetGameObject().GetWorld().LoadSceneAsync(m_sceneName, kind);
  while (!op->isDone()) {
    ShowProgress(message, op->progress());
    co_await engine::NextFrame{};
  }
}

engine::Routine SceneManagement::ILoadEnvirontment(std::string_view message) {
  engine::World& world = GetGameObject().GetWorld();
  engine::AsyncOperation* load =
      &world.LoadSceneAsync(EnvirontmentSceneName(m_enviLoadIndex), engine::LoadSceneMode::Additive);
  while (!load->isDone()) {
    ShowProgress(message, load->progress());
    co_await engine::NextFrame{};
  }
  // An index of 0 or less means there is no old environment to remove.
  if (m_enviUnloadIndex <= 0) co_return;
  // The old environment goes only after the new one has finished loading, so both are in memory
  // for a while. The progress display starts over for this second operation.
  engine::AsyncOperation* unload = &world.UnloadSceneAsync(EnvirontmentSceneName(m_enviUnloadIndex));
  while (!unload->isDone()) {
    ShowProgress(message, unload->progress());
    co_await engine::NextFrame{};
  }
  co_await world.UnloadUnusedAssets();
  // Memory of destroyed objects and released assets is returned by the engine at the end of
  // the frame; there is no collector to run beyond that.
}

void SceneManagement::ShowProgress(std::string_view message, float operationProgress) {
  // Stretches 0..0.9 over the whole bar: 0.45 shows as 50%, and the clamp holds a final 1.0 at
  // 100% instead of 111%.
  m_progress = std::clamp(operationProgress / kReadyProgress, 0.f, 1.f);
  m_text = fmt::format("{} ({}%)", message, static_cast<int>(std::lround(m_progress * 100.f)));
  if (gui::Slider* slider = loadingSlider.Get()) slider->SetValue(m_progress, false);
  if (gui::Text* text = loadingText.Get()) text->SetText(m_text);
}

}  // namespace flow
