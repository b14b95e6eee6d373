#pragma once
// A headless drive for HUD tests: the run's managers (DataManager, SaveLoadManager, SoundManager
// with its nine sources on a null audio server, SceneManagement) on a persistent object, the
// data folder and preference store in a temporary folder, a GUI system, and a stand-in drive
// scene "Escort Mode" holding a car and the HUD that BuildDriveHud makes, so restarts and the
// return to the menu really change scenes. The car's speed, gear and revs come from `car`, its
// lamp level, in-car dashboard and mirrors from its cockpit probe (Cockpit()).
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/AudioServer.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "flow/Prefs.h"
#include "flow/SceneManagement.h"
#include "flow/SoundManager.h"
#include "gui/GuiSystem.h"
#include "gui/Widgets.h"
#include "input/Input.h"
#include "platform/App.h"
#include "platform/Preferences.h"
#include "platform/TempFolder.h"
#include "profile/DataManager.h"
#include "profile/SaveLoadManager.h"
#include "ui/DriveHud.h"
#include "ui/HudFakes.h"
#include "ui/UIManager.h"
#include "vehicle/PlayerTag.h"
#include "vehicle/VehicleCamera.h"

namespace ui_test {

class HudFixture : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.f / 60.f;  // s

  void SetUp() override {
    platform::App::SetDataFolder(dir.Path());
    prefs.Open(dir / "prefs.ini");
    flow::Prefs::UseStore(&prefs);
    input::Input::Reset();
    audio::ServerOptions options;
    options.backend = audio::BackendKind::Null;
    options.readEnvironment = false;
    options.log = [](std::string_view) {};
    server = audio::AudioServer::Create(std::move(options));
    world = std::make_unique<engine::World>();
    audioSystem = std::make_unique<engine::AudioSystem>(*world, *server);
    gui = std::make_unique<gui::GuiSystem>();
    gui->LoadDefaultAssets(gui::GuiSystem::BuildTreeUiFolder());
    gui->SetScreenSize({1920.f, 1080.f});
    world->AddSystem(gui.get());
    world->SetLoadStepsPerFrame(4);

    engine::GameObject& managers = world->CreateObject("Managers");
    managers.SetActive(false);
    managers.AddComponent<profile::DataManager>();
    managers.AddComponent<profile::SaveLoadManager>();
    managers.AddComponent<flow::SceneManagement>().loadMainMenuOnAwake = false;
    for (int i = 0; i < flow::kSoundSlotCount; ++i) managers.AddComponent<engine::AudioSource>();
    managers.AddComponent<flow::SoundManager>();
    world->DontDestroyOnLoad(managers);
    managers.SetActive(true);
    flow::SoundManager::Instance()->SetSFXOn(1);

    world->RegisterSceneBuilder(std::string(flow::kEscortModeScene), [this] {
      ++driveBuilds;
      engine::GameObject& carObj = world->CreateObject("Police Car");
      carObj.SetTag(std::string(vehicle::kPlayerTag));
      carObj.AddComponent<ReadoutProbe>().source = &car;
      carObj.AddComponent<CockpitProbe>();
      world->CreateObject("Main Camera").AddComponent<vehicle::VehicleCamera>();
      engine::GameObject& canvas = gui::CreateCanvas("HUD Canvas");
      ui::UIManager& hud = ui::BuildDriveHud(canvas);
      hud.target = carObj;
    });
    world->RegisterSceneBuilder(std::string(flow::kMainMenuScene), [this] { ++menuBuilds; });
    for (int i = 1; i <= 4; ++i) {
      world->RegisterSceneBuilder(flow::EnvirontmentSceneName(i), [this, i] { environtments.push_back(i); });
    }
  }

  void TearDown() override {
    world->RemoveSystem(gui.get());
    gui.reset();
    audioSystem.reset();
    world.reset();
    flow::Prefs::UseStore(nullptr);
  }

  // Loads the stand-in drive scene directly and runs until its HUD is set up.
  ui::UIManager& StartDrive() {
    world->LoadSceneAsync(std::string(flow::kEscortModeScene));
    for (int i = 0; i < 60 && (world->IsLoading() || !(Hud() && Hud()->IsSetUp())); ++i) Frame();
    EXPECT_TRUE(Hud() && Hud()->IsSetUp());
    return *Hud();
  }

  void Frame() {
    input::Input::BeginFrame(kFrame);
    gui->DispatchEvents();
    world->Frame(kFrame);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Runs frames until nothing is loading (and the clock runs again).
  void SettleLoads(int maxFrames = 300) {
    for (int i = 0; i < maxFrames; ++i) {
      Frame();
      auto* scenes = flow::SceneManagement::Instance();
      if (!world->IsLoading() && scenes && !scenes->IsLoading()) return;
    }
    ADD_FAILURE() << "scene loads did not settle";
  }
  // Taps a button by object name as a finger would, then lets a frame pass.
  void Tap(const std::string& name) {
    std::string reason;
    gui->BuildFrame();
    ASSERT_TRUE(gui->TapButton(name, &reason)) << name << ": " << reason;
    Frame();
  }
  // Presses a named on-screen control for one frame (down, then up next frame).
  void Press(std::string_view control) {
    input::Input::SetButtonFromScript(control, true);
    Frame();
    input::Input::SetButtonFromScript(control, false);
    Frame();
  }

  static ui::UIManager* Hud() { return ui::UIManager::Instance(); }
  // The cockpit of the HUD's car.
  static CockpitProbe& Cockpit() { return *Hud()->target->GetComponent<CockpitProbe>(); }
  static profile::DataManager& Data() { return *profile::DataManager::Instance(); }
  static int Plays(flow::SoundSlot slot) { return flow::SoundManager::Instance()->PlayCount(slot); }
  static int Saves() { return profile::SaveLoadManager::Instance()->SavesWritten(); }
  engine::GameObject* Find(std::string_view name) const { return world->Find(name); }
  bool IsOpen(std::string_view name) const {
    engine::GameObject* go = Find(name);
    return go && go->ActiveInHierarchy();
  }
  // Also among inactive objects (texts of closed panels).
  engine::GameObject* FindAny(std::string_view name) const {
    for (engine::GameObject* go : world->Objects())
      if (go && go->Name() == name && world->IsLoadedObject(*go) && !go->IsTemplate()) return go;
    return nullptr;
  }
  std::string TextOf(std::string_view name) const {
    engine::GameObject* go = FindAny(name);
    auto* text = go ? go->GetComponent<gui::Text>() : nullptr;
    return text ? text->GetText() : std::string("<no text " + std::string(name) + ">");
  }

  testing_support::TempFolder dir;
  platform::Preferences prefs;
  std::unique_ptr<audio::AudioServer> server;
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::AudioSystem> audioSystem;
  std::unique_ptr<gui::GuiSystem> gui;
  ui::VehicleReadout car;
  int driveBuilds = 0;
  int menuBuilds = 0;
  std::vector<int> environtments;
};

}  // namespace ui_test
