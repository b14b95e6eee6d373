#pragma once
// A headless game with the real drive scene: the game's scenes and the drive scene registered as
// the game registers them, the data folder and preferences in a temporary folder, a null audio
// server, fixed 1/60 s frames. Environments are the flat placeholder maps; an environment's
// arrival is played by adding an environment manager with a small lane loop.
#include <functional>
#include <memory>
#include <string>

#include "audio/AudioServer.h"
#include "content/drive/DriveScene.h"
#include "content/scenes/GameScenes.h"
#include "engine/World.h"
#include "engine/audio/AudioSystem.h"
#include "platform/App.h"
#include "platform/Preferences.h"
#include "platform/TempFolder.h"
#include "drive/GameManager.h"
#include "flow/GameSettings.h"
#include "flow/Prefs.h"
#include "flow/SceneManagement.h"
#include "traffic/TrafficFixtures.h"
#include "traffic/components/TrafficRoadNetwork.h"
#include "world/city/EnvirontmentManager.h"

namespace drive_test {

class DriveWorld {
 public:
  static constexpr float kFrame = 1.f / 60.f;  // s

  DriveWorld() {
    platform::App::SetDataFolder(dir.Path());
    prefs.Open(dir / "prefs.ini");
    flow::Prefs::UseStore(&prefs);
    flow::GameSettings::SetDisplay({2400, 1080});
    audio::ServerOptions options;
    options.backend = audio::BackendKind::Null;
    options.readEnvironment = false;
    options.log = [](std::string_view) {};
    server = audio::AudioServer::Create(std::move(options));
    world = std::make_unique<engine::World>();
    audioSystem = std::make_unique<engine::AudioSystem>(*world, *server);
    world->SetLoadStepsPerFrame(4);
    content::scenes::SceneOptions scenes;
    scenes.makeSounds = false;
    scenes.placeholderEnvirontments = true;
    content::scenes::RegisterGameScenes(*world, scenes);
    content::drive::DriveSceneOptions drive;
    drive.withSounds = false;
    content::drive::RegisterDriveScene(*world, drive);
  }
  ~DriveWorld() {
    audioSystem.reset();
    world.reset();
    flow::Prefs::UseStore(nullptr);
  }
  DriveWorld(const DriveWorld&) = delete;
  DriveWorld& operator=(const DriveWorld&) = delete;

  void Frame() { world->Frame(kFrame); }
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 900) {
    for (int i = 0; i < maxFrames; ++i) {
      Frame();
      if (done()) return true;
    }
    return false;
  }
  std::string ActiveScene() const {
    const engine::Scene* scene = world->ActiveScene();
    return scene ? scene->Name() : std::string();
  }
  bool StartToMenu() {
    world->LoadSceneAsync(std::string(flow::kInitializeMenuScene));
    return RunUntil([this] {
      auto* scenes = flow::SceneManagement::Instance();
      return ActiveScene() == flow::kMainMenuScene && scenes && !scenes->IsLoading();
    });
  }
  // The menu's drive: "Escort Mode" plus the route's environment, behind the loading screen.
  bool LoadDrive() {
    flow::SceneManagement::Instance()->StartLoadingLevel(flow::kEscortModeScene, flow::LoadMode::SCENEENVI,
                                                            1, 0);
    return RunUntil([this] {
      return drive::GameManager::Instance() && world->GetSceneByName("Environtment 1") &&
             !flow::SceneManagement::Instance()->IsLoading();
    });
  }
  // An environment arrives: its manager hands its lane network to the drive.
  engine::GameObject& ArriveEnvironment(const std::string& name = "Test Environment") {
    engine::GameObject& go = world->CreateObject(name);
    go.SetActive(false);  // configured first; it hands the network over when it wakes
    auto& roads = go.AddComponent<traffic::TrafficRoadNetwork>();
    roads.network = std::make_shared<traffic::LaneNetwork>(traffic::test::SquareLoop());
    auto& manager = go.AddComponent<world::EnvirontmentManager>();
    manager.isBatchingBuilding = false;
    manager.isBatchingRoad = false;
    manager.tsMainManager = roads;
    go.SetActive(true);
    return go;
  }

  testing_support::TempFolder dir;
  platform::Preferences prefs;
  std::unique_ptr<audio::AudioServer> server;
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::AudioSystem> audioSystem;
};

}  // namespace drive_test
