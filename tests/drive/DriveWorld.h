#pragma once
// A headless game with the real drive scene: the flow tests' world (the game's scenes, data folder
// and preferences in a temporary folder, a null audio server, fixed 1/60 s frames) with the drive
// scene registered as the game registers it. Environments are the flat placeholder maps; an environment's
// arrival is played by adding an environment manager with a small lane loop.
#include <functional>
#include <memory>
#include <string>

#include "content/drive/DriveScene.h"
#include "drive/GameManager.h"
#include "flow/FlowWorld.h"
#include "flow/SceneManagement.h"
#include "traffic/TrafficFixtures.h"
#include "traffic/components/TrafficRoadNetwork.h"
#include "world/city/EnvirontmentManager.h"

namespace drive_test {

class DriveWorld : public flow_test::FlowWorld {
 public:
  DriveWorld() : FlowWorld(4) {
    content::drive::DriveSceneOptions drive;
    drive.withSounds = false;
    content::drive::RegisterDriveScene(*world, drive);
  }

  bool RunUntil(const std::function<bool()>& done, int maxFrames = 900) { return FlowWorld::RunUntil(done, maxFrames); }
  // Start-up until the main menu is up (the clock may still be stopped).
  bool StartToMenu() {
    world->LoadSceneAsync(std::string(flow::kInitializeMenuScene));
    return RunUntil([this] {
      auto* scenes = flow::SceneManagement::Instance();
      return ActiveScene() == flow::kMainMenuScene && scenes && !scenes->IsLoading();
    });
  }
  // The menu's drive: "Escort Mode" plus the route's environment, behind the loading screen.
  bool LoadDrive() {
    flow::SceneManagement::Instance()->StartLoadingLevel(flow::kEscortModeScene, flow::LoadMode::SCENEENVI, 1, 0);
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
};

}  // namespace drive_test
