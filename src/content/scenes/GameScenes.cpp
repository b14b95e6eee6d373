#include "content/scenes/GameScenes.h"

#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "content/cars/PoliceCars.h"
#include "content/scenes/MenuScene.h"
#include "content/scenes/SoundClipFeeder.h"
#include "drive/SkinManager.h"
#include "content/scenes/SoundClips.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "flow/DDOL.h"
#include "flow/Debugging.h"
#include "flow/GameSettings.h"
#include "flow/Prefs.h"
#include "flow/SceneManagement.h"
#include "flow/SoundManager.h"
#include "flow/StateManager.h"
#include "flow/TriggerLoadScene.h"
#include "gui/Widgets.h"
#include "platform/App.h"
#include "platform/Log.h"
#include "profile/DataManager.h"
#include "profile/SaveLoadManager.h"
#include "render/Material.h"
#include "render/Primitives.h"
#include "ui/AdmobManager.h"
#include "vehicle/PlayerTag.h"

#include "content/maps/scene/EnvironmentScenes.h"
#include "world/city/EnvirontmentManager.h"

namespace content::scenes {
namespace {

using engine::GameObject;
using glm::vec2;

constexpr render::Color32 kNavy{14, 26, 58, 255};
constexpr render::Color32 kPoliceBlue{24, 72, 196, 255};
constexpr render::Color32 kPoliceRed{210, 32, 40, 255};
constexpr render::Color32 kWhite{255, 255, 255, 255};
constexpr render::Color32 kGold{250, 204, 64, 255};
constexpr const char* kGameTitle = "PATROLI";

struct SoundSlotSetup {
  bool loop;
  audio::Group group;
  float volume;
};
// Settings of the sound manager's sources in slot order (click, music, pick, win, fail, coin,
// no coin, starter, rain); the clip names are SoundClips::ManagerClipNames().
constexpr SoundSlotSetup kSoundSlots[flow::kSoundSlotCount] = {
    {false, audio::Group::Effects, 1.f}, {true, audio::Group::Music, 0.6f},   {false, audio::Group::Effects, 1.f},
    {false, audio::Group::Effects, 1.f}, {false, audio::Group::Effects, 1.f}, {false, audio::Group::Effects, 1.f},
    {false, audio::Group::Effects, 1.f}, {false, audio::Group::Effects, 1.f}, {true, audio::Group::Effects, 0.7f},
};

GameObject& Child(engine::World& world, const std::string& name, GameObject& parent) {
  return world.CreateObject(name, &parent.GetTransform());
}

// Stands in for the environment's manager until the road maps bring theirs: once the
// environment is up it hides the loading screen, as placing the traffic does in a real drive.
class PlaceholderEnvirontmentManager : public engine::Behaviour {
 public:
  void Start() override {
    if (auto* scenes = flow::SceneManagement::Instance()) scenes->ShowLoadingScreen(false);
  }
};

// The game's title art: the name in white on a blue and red light-bar stripe, shared by the
// loading screen and the main menu.
void TitleArt(GameObject& parent, vec2 offset) {
  GameObject& title = gui::CreateUIObject("Title", parent, {0.5f, 0.f}, offset, {1100.f, 260.f});
  gui::Image& blue = gui::CreateImage("Stripe Blue", title, "", {0.f, 0.5f}, {0.f, 70.f}, {550.f, 36.f});
  blue.color = kPoliceBlue;
  gui::Image& red = gui::CreateImage("Stripe Red", title, "", {1.f, 0.5f}, {0.f, 70.f}, {550.f, 36.f});
  red.color = kPoliceRed;
  gui::Text& name =
      gui::CreateText("Title Text", title, kGameTitle, 180.f, {0.5f, 0.5f}, {0.f, -30.f}, {1100.f, 200.f});
  name.horizontal = gui::HorizontalAlign::Center;
  name.vertical = gui::VerticalAlign::Middle;
  name.bold = true;
  name.color = kWhite;
  name.outlineColor = render::Color32{8, 16, 40, 255};
  name.outlineWidth = 6.f;
  name.shadowColor = render::Color32{0, 0, 0, 160};
  name.shadowOffset = {6.f, 6.f};
}

// The loading screen under SceneManagement: a full-screen panel with the title art, a progress
// bar and the progress text.
void BuildLoadingScreen(engine::World& world, GameObject& owner, flow::SceneManagement& scenes) {
  GameObject& canvasObject = gui::CreateCanvas("Loading Canvas", 100);
  canvasObject.GetTransform().SetParent(&owner.GetTransform(), false);
  GameObject& panel = gui::CreateUIObject(std::string(kLoadingObject), canvasObject);
  panel.GetComponent<gui::RectTransform>()->Stretch();
  gui::Image& background = panel.AddComponent<gui::Image>();
  background.color = kNavy;
  TitleArt(panel, {0.f, 330.f});

  gui::Slider& bar = gui::CreateSlider("Loading Bar", panel, {0.5f, 1.f}, {0.f, -170.f}, {1200.f, 36.f});
  bar.SetInteractable(false);
  bar.SetRange(0.f, 1.f);
  bar.SetValue(0.f, false);
  if (GameObject* handle = bar.handleRect ? &bar.handleRect->GetGameObject() : nullptr) handle->SetActive(false);
  if (gui::RectTransform* fill = bar.fillRect.Get())
    if (auto* image = fill->GetGameObject().GetComponent<gui::Image>()) image->color = kGold;

  gui::Text& text = gui::CreateText("Loading Text", panel, "", 48.f, {0.5f, 1.f}, {0.f, -240.f}, {1200.f, 70.f});
  text.horizontal = gui::HorizontalAlign::Center;
  text.vertical = gui::VerticalAlign::Middle;
  text.color = kWhite;
  (void)world;

  scenes.loadingObj = panel;
  scenes.loadingText = text;
  scenes.loadingSlider = bar;
}

// "Initialize Menu": the managers that live for the whole run, in the order they rely on, under
// the persistent DDOL object.
engine::SceneBuild BuildInitializeMenu(engine::World& world, SceneOptions options) {
  if (options.makeSounds) SoundClips::Instance().Prepare(options.useThreads);
  co_yield 0.1f;

  GameObject& root = world.CreateObject("DDOL");
  root.AddComponent<flow::DDOL>();
  Child(world, "DataManager", root).AddComponent<profile::DataManager>().startAdvertising = [] {
    if (auto* ads = ui::AdmobManager::Instance()) ads->StartAdvertising();
  };
  Child(world, "SaveLoadManager", root).AddComponent<profile::SaveLoadManager>();
  co_yield 0.3f;

  GameObject& sceneObject = Child(world, "SceneManagement", root);
  auto& scenes = sceneObject.AddComponent<flow::SceneManagement>();
  BuildLoadingScreen(world, sceneObject, scenes);
  co_yield 0.6f;

  GameObject& soundObject = Child(world, "SoundManager", root);
  for (const SoundSlotSetup& slot : kSoundSlots) {
    auto& source = soundObject.AddComponent<engine::AudioSource>();
    source.SetLoop(slot.loop);
    source.SetMixGroup(slot.group);
    source.SetVolume(slot.volume);
    source.SetSpatialBlend(0.f);
  }
  soundObject.AddComponent<SoundClipFeeder>().clipNames = SoundClips::ManagerClipNames();
  soundObject.AddComponent<flow::SoundManager>();
  // Before DataManager's first frame, which starts the advertising. A --fixed-step run is
  // automation: its network finds no ads unless PATROLI_ADS_FILL asks for them, so a script
  // that starts a drive is not left under an ad that nobody closes.
  GameObject& adsObject = Child(world, "AdmobManager", root);
  adsObject.SetActive(false);
  auto& ads = adsObject.AddComponent<ui::AdmobManager>();
  if (engine::WaitsForWorkers()) ads.networkOptions.fill = platform::ads::Fill::Never;
  adsObject.SetActive(true);
  Child(world, "GameSettings", root).AddComponent<flow::GameSettings>();
  Child(world, "StateManager", root).AddComponent<flow::StateManager>();
  // The skins of the cars, reached from the garage and from the drive alike.
  auto& skins = Child(world, "SkinManager", root).AddComponent<::drive::SkinManager>();
  skins.carTextureNames = cars::CarTextureNames();
  skins.loadTexture = [](const std::string& name) { return cars::SkinTexture(name); };
  Child(world, "Debugging", root).AddComponent<flow::Debugging>().useFrameRate = options.showFps;
  co_yield 0.9f;
}

// "Escort Mode": the drive scene's shell: a camera and the player's car, tagged "Player" so road
// triggers see it. The drive set-up fills the rest.
engine::SceneBuild BuildEscortMode(engine::World& world) {
  GameObject& car = world.CreateObject(std::string(kPlayerCarObject));
  car.SetTag(std::string(vehicle::kPlayerTag));
  car.GetTransform().SetLocalPosition({0.f, 0.6f, 0.f});
  car.AddComponent<engine::MeshFilter>().SetSharedMesh(
      render::primitives::Cube({1.9f, 1.4f, 4.6f}, render::colors::kWhite));
  car.AddComponent<engine::MeshRenderer>().SetSharedMaterial(std::make_shared<render::Material>("Standard"));
  auto& body = car.AddComponent<engine::Rigidbody>();
  body.SetIsKinematic(true);
  car.AddComponent<engine::BoxCollider>().SetSize({1.9f, 1.4f, 4.6f});
  co_yield 0.5f;
  GameObject& camera = world.CreateObject("Main Camera");
  camera.GetTransform().SetLocalPosition({0.f, 4.f, -9.f});
  camera.AddComponent<engine::Camera>();
}

// "Environtment n" until the road maps land: a flat road loop around a ground plane, the
// environment's manager object and a road trigger that swaps to the next environment.
engine::SceneBuild BuildPlaceholderEnvirontment(engine::World& world, int index) {
  constexpr int kSegments = 32;
  constexpr float kRadius = 90.f;  // m, of the loop's centre line
  GameObject& root = world.CreateObject(flow::EnvirontmentSceneName(index));
  Child(world, "EnvirontmentManager", root).AddComponent<PlaceholderEnvirontmentManager>();
  GameObject& ground = Child(world, "Ground", root);
  ground.AddComponent<engine::MeshFilter>().SetSharedMesh(render::primitives::Plane(260.f, 260.f));
  ground.AddComponent<engine::MeshRenderer>().SetSharedMaterial(std::make_shared<render::Material>("Standard"));
  ground.AddComponent<engine::BoxCollider>().SetSize({260.f, 0.1f, 260.f});
  co_yield 0.05f;

  auto roadMesh = render::primitives::Cube({12.f, 0.1f, 2.f * kRadius * std::sin(3.14159265f / kSegments) + 0.5f},
                                           render::Color{0.22f, 0.22f, 0.24f, 1.f});
  auto roadMaterial = std::make_shared<render::Material>("Standard");
  GameObject& road = Child(world, "Road", root);
  for (int i = 0; i < kSegments; ++i) {
    float angle = 2.f * 3.14159265f * (static_cast<float>(i) + 0.5f) / kSegments;
    GameObject& segment = Child(world, "Road " + std::to_string(i), road);
    segment.GetTransform().SetLocalPosition({kRadius * std::cos(angle), 0.05f, kRadius * std::sin(angle)});
    segment.GetTransform().SetLocalRotation(glm::angleAxis(-angle, glm::vec3(0.f, 1.f, 0.f)));
    segment.AddComponent<engine::MeshFilter>().SetSharedMesh(roadMesh);
    segment.AddComponent<engine::MeshRenderer>().SetSharedMaterial(roadMaterial);
    co_yield 0.1f + 0.8f * static_cast<float>(i + 1) / kSegments;
  }

  GameObject& trigger = Child(world, std::string(kRoadTriggerObject), root);
  trigger.GetTransform().SetLocalPosition({kRadius, 2.f, 0.f});
  auto& box = trigger.AddComponent<engine::BoxCollider>();
  box.SetSize({14.f, 4.f, 2.f});
  box.SetIsTrigger(true);
  auto& swap = trigger.AddComponent<flow::TriggerLoadScene>();
  swap.loadIndex = NextEnvirontment(index);
  swap.unloadIndex = index;
}

}  // namespace

int NextEnvirontment(int index) { return index % kEnvirontmentCount + 1; }

namespace {

void RegisterMapEnvirontments(engine::World& world, bool useThreads) {
  content::maps::SetUseWorkerThread(useThreads);
  content::maps::RegisterEnvironmentScenes(world);
}

}  // namespace

void RegisterGameScenes(engine::World& world, const SceneOptions& options) {
  world.RegisterSceneBuilder(std::string(flow::kInitializeMenuScene),
                             [&world, options] { return BuildInitializeMenu(world, options); });
  world.RegisterSceneBuilder(std::string(flow::kMainMenuScene), [&world] { return BuildMenuScene(world); });
  world.RegisterSceneBuilder(std::string(flow::kEscortModeScene), [&world] { return BuildEscortMode(world); });
  if (!options.placeholderEnvirontments) {
    RegisterMapEnvirontments(world, options.useThreads);
    return;
  }
  for (int i = 1; i <= kEnvirontmentCount; ++i)
    world.RegisterSceneBuilder(flow::EnvirontmentSceneName(i),
                               [&world, i] { return BuildPlaceholderEnvirontment(world, i); });
}

}  // namespace content::scenes
