#pragma once
// SceneManagement: every scene change of the game, behind one loading screen with a progress bar
// and a percentage, with the game clock stopped while it works. Sits on a persistent object of the
// start-up scene, with the loading screen under it; when it wakes it opens the main menu.
//   SceneManagement::Instance()->StartLoadingLevel(kEscortModeScene, LoadMode::SCENEENVI, 1, 0);
// A change asked for while another is under way waits for it and then runs (it is logged), so
// scenes are never loaded twice by overlapping requests.
#include <deque>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "flow/LoadMode.h"
#include "profile/SceneNames.h"

namespace engine {
class GameObject;
class AsyncOperation;
}  // namespace engine
namespace gui {
class Text;
class Slider;
}  // namespace gui

namespace flow {

// Scene names (profile/SceneNames.h); environment scenes are kEnvirontmentPrefix + a decimal index.
using profile::kEnvirontmentPrefix;
using profile::kEscortModeScene;
using profile::kFreeModeScene;
using profile::kInitializeMenuScene;
using profile::kMainMenuScene;
std::string EnvirontmentSceneName(int index);

// Loading-screen messages.
inline constexpr std::string_view kLoadingSceneMessage = "Loading Scene";
inline constexpr std::string_view kLoadingEnvirontmentMessage = "Loading Environtment";

// The environment a drive starts in for a route (0 "JAKARTA" / "JKT - BDG" -> 1, 1 -> 3).
int EnvirontmentOfRoute(int route);
// The route of the mode stored in the preferences ("FreeCarRoute", or "EscortCarRoute" + the
// escort type), kept inside its options.
int StoredDriveRoute();

class SceneManagement : public engine::Behaviour {
 public:
  static SceneManagement* Instance() { return s_instance.Get(); }

  // Set by the scene: the loading screen, its text and its bar.
  engine::Ref<engine::GameObject> loadingObj;
  engine::Ref<gui::Text> loadingText;
  engine::Ref<gui::Slider> loadingSlider;
  // Open the main menu when created (the start-up scene); tests that drive loads themselves
  // turn it off.
  bool loadMainMenuOnAwake = true;

  void Awake() override;
  void OnDestroy() override;

  // Returns at once; the work runs over the following frames.
  void StartLoadingLevel(std::string_view name, LoadMode mode, int loadEnvi, int unloadEnvi);

  bool IsLoading() const { return m_isLoading; }
  size_t QueuedLoads() const { return m_queue.size(); }
  float Progress() const { return m_progress; }
  // The text shown (kept even when the scene has no text object).
  const std::string& LoadingMessage() const { return m_text; }
  bool IsLoadingScreenShown() const;
  void ShowLoadingScreen(bool show);

 private:
  struct Request {
    std::string name;
    LoadMode mode;
    int loadEnvi;
    int unloadEnvi;
  };

  void Begin(const Request& request);
  engine::Routine IPrepareLoad();
  engine::Routine ILoadScene(std::string_view message, engine::LoadSceneMode kind);
  engine::Routine ILoadEnvirontment(std::string_view message);
  void ShowProgress(std::string_view message, float operationProgress);

  static inline engine::Ref<SceneManagement> s_instance;

  float m_progress = 0;
  std::string m_sceneName;
  int m_enviLoadIndex = 0;
  int m_enviUnloadIndex = 0;
  LoadMode m_sceneMode = LoadMode::SCENEONLY;

  bool m_isLoading = false;
  std::string m_text;
  std::deque<Request> m_queue;
};

}  // namespace flow
