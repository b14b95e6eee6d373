#pragma once
// A headless game world for the flow tests: the game's scenes registered, the data folder and
// the preference store in a temporary folder, a fixed 1/60 s frame, and a null audio server with
// the engine's audio system so the sound manager's sources really play and stop.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "audio/AudioServer.h"
#include "content/scenes/GameScenes.h"
#include "engine/World.h"
#include "engine/audio/AudioSystem.h"
#include "flow/GameSettings.h"
#include "flow/Prefs.h"
#include "flow/SceneManagement.h"
#include "platform/App.h"
#include "platform/Preferences.h"
#include "platform/TempFolder.h"

namespace flow_test {

class FlowWorld {
 public:
  static constexpr float kFrame = 1.f / 60.f;  // s

  explicit FlowWorld(int loadStepsPerFrame = 2, flow::DisplaySize display = {2400, 1080},
                     bool placeholderEnvirontments = true) {
    platform::App::SetDataFolder(dir.Path());
    prefs.Open(dir / "prefs.ini");
    flow::Prefs::UseStore(&prefs);
    flow::GameSettings::SetDisplay(display);
    audio::ServerOptions options;
    options.backend = audio::BackendKind::Null;
    options.readEnvironment = false;
    options.log = [](std::string_view) {};
    server = audio::AudioServer::Create(std::move(options));
    world = std::make_unique<engine::World>();
    audioSystem = std::make_unique<engine::AudioSystem>(*world, *server);
    world->SetLoadStepsPerFrame(loadStepsPerFrame);
    content::scenes::SceneOptions scenes;
    scenes.makeSounds = false;
    scenes.placeholderEnvirontments = placeholderEnvirontments;
    content::scenes::RegisterGameScenes(*world, scenes);
  }
  ~FlowWorld() {
    audioSystem.reset();
    world.reset();
    flow::Prefs::UseStore(nullptr);
  }
  FlowWorld(const FlowWorld&) = delete;
  FlowWorld& operator=(const FlowWorld&) = delete;

  void Start() { world->LoadSceneAsync(std::string(flow::kInitializeMenuScene)); }
  void Frame() { world->Frame(kFrame); }
  // Runs frames until the condition holds (checked after each frame); false after maxFrames.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 600) {
    for (int i = 0; i < maxFrames; ++i) {
      Frame();
      if (done()) return true;
    }
    return false;
  }
  // The same, bounded by wall-clock seconds (loads that wait for a worker thread).
  bool RunUntilFor(const std::function<bool()>& done, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      Frame();
      if (done()) return true;
    }
    return false;
  }
  std::string ActiveScene() const {
    const engine::Scene* scene = world->ActiveScene();
    return scene ? scene->Name() : std::string();
  }
  // Start-up until the main menu is up and the clock runs again.
  bool StartToMenu() {
    Start();
    return WaitForMenu();
  }
  bool WaitForMenu();

  testing_support::TempFolder dir;
  platform::Preferences prefs;
  std::unique_ptr<audio::AudioServer> server;
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::AudioSystem> audioSystem;
};

}  // namespace flow_test
