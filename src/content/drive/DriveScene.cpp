#include "content/drive/DriveScene.h"

#include <cmath>

#include <fmt/format.h>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>

#include "content/cars/AICars.h"
#include "content/cars/ConvoyCars.h"
#include "content/cars/PoliceCars.h"
#include "content/maps/MapLoader.h"
#include "content/maps/scene/MapMaterials.h"
#include "drive/GameManager.h"
#include "drive/SkinManager.h"
#include "engine/GameObject.h"
#include "engine/ObjectPooling.h"
#include "engine/World.h"
#include "engine/audio/AudioListener.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "escort/AIManager.h"
#include "escort/EscortManager.h"
#include "flow/Prefs.h"
#include "flow/SceneManagement.h"
#include "gui/Image.h"
#include "gui/Text.h"
#include "gui/Widgets.h"
#include "platform/Log.h"
#include "traffic/components/TrafficSpawner.h"
#include "ui/DriveHud.h"
#include "ui/MinimapManager.h"
#include "ui/PinchZoom.h"
#include "ui/UIManager.h"
#include "vehicle/VehicleCamera.h"
#include "vehicle/VehicleController.h"
#include "vehicle/VehicleStateSection.h"
#include "world/car/ControlsHelpOverlay.h"
#include "world/car/PoliceCarEquipment.h"
#include "world/car/Skidmarks.h"
#include "world/sky/DayNightCycles.h"
#include "world/sky/SkyRig.h"

namespace content::drive {
namespace {

using engine::GameObject;
using render::Color;

constexpr float kStartLift = 0.05f;         // m above the road, so the wheels settle onto it
constexpr float kStartSnapDistance = 80.f;  // m: a start point this near a road starts on it

// The skin manager lives for the whole run; the start-up scene may not have made one yet.
void EnsureSkinManager(engine::World& world) {
  ::drive::SkinManager* skins = ::drive::SkinManager::Instance();
  if (!skins) {
    GameObject& holder = world.CreateObject(std::string(kSkinManagerObject));
    world.DontDestroyOnLoad(holder);
    skins = &holder.AddComponent<::drive::SkinManager>();
  }
  if (skins->carTextureNames.empty()) skins->carTextureNames = cars::CarTextureNames();
  if (!skins->loadTexture) skins->loadTexture = [](const std::string& name) { return cars::SkinTexture(name); };
}

void RegisterSpawnerTemplate(engine::World& world) {
  if (world.HasTemplate(kSpawnerTemplate)) return;
  world.RegisterTemplate(std::string(kSpawnerTemplate), [](GameObject& root) {
    // Made switched off: the drive's manager configures the copy, then switches it on.
    root.SetActive(false);
    root.SetTag(traffic::kTrafficSpawnerTag);
    root.AddComponent<traffic::TrafficSpawner>();
  });
}

// The sky clock with its sun, moon, rain round the camera and the colours of the four phases
// (world::BuildDriveSky); the roads shine wet while it rains.
world::DayNightCycles& BuildSky(engine::World& world) {
  world::SkyRigOptions options;
  options.wetSurfaces = {maps::MapMaterial("Asphalt"), maps::MapMaterial("Marking")};
  options.wetGlows = {maps::MapMaterial("LightPool")};
  options.treeMaterial = maps::TreeMaterial();
  world::SkyRig rig = world::BuildDriveSky(world, options);
  engine::RenderSettings::Current().fog = true;
  engine::RenderSettings::Current().fogMode = render::FogMode::Linear;
  engine::RenderSettings::Current().fogColor = {0.8f, 0.86f, 0.92f, 1.f};
  engine::RenderSettings::Current().fogStartDistance = 80.f;
  engine::RenderSettings::Current().fogEndDistance = 650.f;
  return *rig.sky;
}

// The minimap: a camera straight above the car drawing into a texture that the HUD's minimap slot
// shows, heading-up, with the car's marker on a layer the main camera leaves out.
ui::MinimapManager& BuildMinimap(engine::World& world, engine::Camera& mainCamera, ui::UIManager& hud) {
  GameObject& cameraObject = world.CreateObject("Minimap Camera");
  auto& camera = cameraObject.AddComponent<engine::Camera>();
  camera.orthographic = true;
  camera.orthographicSize = 70.f;
  camera.nearClipPlane = 1.f;
  camera.farClipPlane = 400.f;
  camera.targetTexture = render::Texture::CreateRenderTarget(256, 256, "Minimap");
  camera.clearFlags = render::CameraClear::SolidColor;
  camera.backgroundColor = {0.16f, 0.2f, 0.16f, 1.f};
  camera.renderShadows = false;
  camera.renderFlares = false;
  // A map reads the same by day and by night: flat light, no lamps or fog. Drawn every second
  // frame; the picture in between is the one before, which a map turning at driving speed
  // does not show.
  camera.flatLight = {1.f, 1.f, 1.f, 1.f};
  camera.renderInterval = 2;
  camera.depth = -1;
  mainCamera.cullingMask &= ~(1u << ui::MinimapManager::kMarkerLayer);
  auto& minimap = world.CreateObject("MinimapManager").AddComponent<ui::MinimapManager>();
  minimap.minimapCamera = cameraObject;
  minimap.yMinimapCamera = 150.f;
  minimap.heightsAboveTarget = true;
  if (hud.UIObjects.size() > ui::SlotIndex(ui::HudObject::MinimapSlot))
    if (GameObject* slot = hud.UIObjects[ui::SlotIndex(ui::HudObject::MinimapSlot)].Get()) {
      gui::CreateImage("Minimap", *slot, "", {0.5f, 0.5f}, {0.f, 0.f}, {300.f, 300.f}).SetTexture(camera.targetTexture);
      // The time of day under the map (the sky clock writes it through the HUD).
      hud.dayTimeText = gui::CreateText("DayTimeText", *slot, "07:00", 34.f, {0.5f, 1.f}, {0.f, 26.f}, {300.f, 44.f});
    }
  return minimap;
}

// Tire tracks on a car: its four physics wheels, front left, front right, rear left, rear right.
void AddTireTracks(GameObject& car) {
  auto* controller = car.GetComponent<vehicle::VehicleController>();
  if (!controller || controller->WheelCount() < 4) return;
  auto& tracks = car.AddComponent<world::VehicleTireEffect>();
  tracks.vehicleTrack.skidShader = world::kSkidTrackShader;
  tracks.vechicleWheel.wheelFL.wheelCollider = controller->Wheel(0);
  tracks.vechicleWheel.wheelFR.wheelCollider = controller->Wheel(1);
  tracks.vechicleWheel.wheelRL.wheelCollider = controller->Wheel(2);
  tracks.vechicleWheel.wheelRR.wheelCollider = controller->Wheel(3);
}

// Tire tracks on a rigged computer-driven car (a convoy vehicle, an AI car): the four physics
// wheels under its WheelColliders part, in the same order.
void AddRigTireTracks(GameObject& car) {
  GameObject* colliders = cars::RigPart(car, cars::kRigWheelColliders);
  if (!colliders || colliders->GetTransform().ChildCount() < 4) return;
  engine::WheelCollider* wheels[4] = {};
  for (int i = 0; i < 4; ++i) {
    wheels[i] = colliders->GetTransform().GetChild(i)->GetGameObject().GetComponent<engine::WheelCollider>();
    if (!wheels[i]) return;
  }
  auto& tracks = car.AddComponent<world::VehicleTireEffect>();
  tracks.vehicleTrack.skidShader = world::kSkidTrackShader;
  tracks.vechicleWheel.wheelFL.wheelCollider = *wheels[0];
  tracks.vechicleWheel.wheelFR.wheelCollider = *wheels[1];
  tracks.vechicleWheel.wheelRL.wheelCollider = *wheels[2];
  tracks.vechicleWheel.wheelRR.wheelCollider = *wheels[3];
}

// Where a convoy vehicle's nose is along its group's column (m, local z).
float ConvoyNose(GameObject& vehicle) {
  float front = 0.f;
  if (GameObject* colliders = cars::RigPart(vehicle, cars::kRigColliders))
    if (colliders->GetTransform().ChildCount() > 0) {
      engine::Transform& hull = *colliders->GetTransform().GetChild(0);
      if (hull.ChildCount() > 0)
        if (const auto* box = hull.GetChild(0)->GetGameObject().GetComponent<engine::BoxCollider>())
          front = box->Center().z + box->Size().z * 0.5f;
    }
  return vehicle.GetTransform().LocalPosition().z + front;
}

// The three convoy groups, switched off, under the escort's root, and for each escort level the
// place of the escorted car: where the escort car after the last one present would stand, nose
// for nose. The mission picks the group and the level when the drive's environment is in.
void BuildEscort(engine::World& world) {
  GameObject& managerObject = world.CreateObject(std::string(kEscortManagerObject));
  GameObject& convoy = world.CreateObject(std::string(kEscortVehiclesObject), &managerObject.GetTransform());
  convoy.SetActive(false);  // nothing of it wakes before the mission places it
  auto& escort = managerObject.AddComponent<escort::EscortManager>();
  escort.escortVehicleTrans = convoy;
  for (int type = 0; type < cars::kEscortTypeCount; ++type) {
    GameObject& group = cars::BuildConvoy(world, type, &convoy.GetTransform());
    group.SetActive(false);
    for (int i = 0; i < group.GetTransform().ChildCount(); ++i)
      AddRigTireTracks(group.GetTransform().GetChild(i)->GetGameObject());
    escort.escortVehicleTypes[static_cast<size_t>(type)] = group;
  }
  GameObject& spawns = world.CreateObject("SpawnPoints", &convoy.GetTransform());
  for (int type : {0, 2}) {
    engine::Transform& group = escort.escortVehicleTypes[static_cast<size_t>(type)]->GetTransform();
    GameObject& dignitary = group.GetChild(cars::kConvoyDignitarySlot)->GetGameObject();
    const float dignitaryFront = ConvoyNose(dignitary) - dignitary.GetTransform().LocalPosition().z;
    auto& points = type == 2 ? escort.spawnBusPos : escort.spawnCarPos;
    for (int level = 0; level < escort::EscortManager::kLevelCount; ++level) {
      const float nose = ConvoyNose(group.GetChild(level + 1)->GetGameObject());
      GameObject& point =
          world.CreateObject(fmt::format("{} {}", type == 2 ? "SpawnBus" : "SpawnCar", level), &spawns.GetTransform());
      point.GetTransform().SetLocalPosition({0.f, 0.f, nose - dignitaryFront});
      points[static_cast<size_t>(level)] = point;
    }
  }
}

}  // namespace

StartPose StartPoseOfRoute(int route) {
  StartPose pose;
  const int environment = flow::EnvirontmentOfRoute(route);
  const std::string path = maps::MapFilePath(environment);
  maps::MapLoadResult map = maps::LoadMapFile(path);
  if (!map) {
    platform::LogWarn("drive: no start point for route {} ({}); the car starts at the origin", route, map.error);
    return pose;
  }
  const maps::MapStartPoint* chosen = nullptr;
  for (const maps::MapStartPoint& s : map.map->startPoints)
    if (s.route == route) chosen = &s;
  if (!chosen && !map.map->startPoints.empty()) chosen = &map.map->startPoints.front();
  if (!chosen) {
    platform::LogWarn("drive: map '{}' has no start point; the car starts at the origin", path);
    return pose;
  }
  glm::vec3 position = chosen->position;
  glm::vec3 forward(std::sin(glm::radians(chosen->heading)), 0.f, std::cos(glm::radians(chosen->heading)));
  // Put the car on the nearest road, in the lane nearest the centre on the left (traffic keeps
  // left), facing along the road in the direction closest to the map's heading.
  const maps::MapData& m = *map.map;
  float best = kStartSnapDistance * kStartSnapDistance;
  for (const maps::MapRoad& road : m.roads) {
    if (road.from < 0 || road.to < 0) continue;
    std::vector<glm::vec3> points{m.nodes[static_cast<size_t>(road.from)].position};
    points.insert(points.end(), road.shape.begin(), road.shape.end());
    points.push_back(m.nodes[static_cast<size_t>(road.to)].position);
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      glm::vec3 a = points[i], b = points[i + 1];
      glm::vec3 ab = b - a;
      const float len2 = glm::dot(glm::vec2(ab.x, ab.z), glm::vec2(ab.x, ab.z));
      if (len2 < 1e-4f) continue;
      float t = glm::clamp(
          glm::dot(glm::vec2(chosen->position.x - a.x, chosen->position.z - a.z), glm::vec2(ab.x, ab.z)) / len2, 0.f,
          1.f);
      glm::vec3 q = a + ab * t;
      const float d2 = (q.x - chosen->position.x) * (q.x - chosen->position.x) +
                       (q.z - chosen->position.z) * (q.z - chosen->position.z);
      if (d2 >= best) continue;
      best = d2;
      glm::vec3 dir = glm::normalize(glm::vec3(ab.x, 0.f, ab.z));
      // One-way roads (no lanes one way) are only ever started along their lanes.
      if ((glm::dot(dir, forward) < 0.f && road.lanesBackward > 0) || road.lanesForward == 0) dir = -dir;
      const glm::vec3 left(-dir.z, 0.f, dir.x);
      position = q + left * (road.median * 0.5f + road.laneWidth * 0.5f);
      pose.rotation = glm::quatLookAtLH(dir, glm::vec3(0.f, 1.f, 0.f));
      pose.snappedToRoad = true;
    }
  }
  if (!pose.snappedToRoad) pose.rotation = glm::angleAxis(glm::radians(chosen->heading), glm::vec3(0.f, 1.f, 0.f));
  pose.position = position + glm::vec3(0.f, kStartLift, 0.f);
  pose.fromMap = true;
  return pose;
}

void DriveStart::Awake() {
  ::drive::GameManager* gm = ::drive::GameManager::Instance();
  if (!gm) return;
  const auto& cars = gm->CarList();
  for (size_t i = 0; i < cars.size(); ++i) {
    GameObject* car = cars[i].Get();
    if (!car) continue;
    if (static_cast<int>(i) == gm->CarIndex()) {
      car->GetTransform().SetPositionAndRotation(start.position, start.rotation);
      // The driven car's pose, speed, gear and rpm in the state dump's "player" section.
      if (!car->GetComponent<vehicle::VehicleStateSection>()) car->AddComponent<vehicle::VehicleStateSection>();
    } else {
      car->GetTransform().SetPositionAndRotation(parking + glm::vec3(6.f * static_cast<float>(i), 0.f, 0.f),
                                                 glm::quat(1.f, 0.f, 0.f, 0.f));
    }
  }
}

engine::SceneBuild BuildDriveScene(engine::World& world, DriveSceneOptions options) {
  EnsureSkinManager(world);
  RegisterSpawnerTemplate(world);
  engine::RenderSettings::Current() = {};
  co_yield 0.05f;

  // The camera rig: the engine camera with the five-view vehicle camera and the listener.
  GameObject& rig = world.CreateObject(std::string(kCameraRig));
  rig.SetTag("MainCamera");
  auto& camera = rig.AddComponent<engine::Camera>();
  camera.farClipPlane = 800.f;
  camera.fieldOfView = 60.f;
  rig.AddComponent<engine::AudioListener>();
  auto& vehicleCamera = rig.AddComponent<vehicle::VehicleCamera>();
  rig.AddComponent<ui::PinchZoom>();
  world::DayNightCycles& sky = BuildSky(world);
  co_yield 0.15f;

  // The car container: child i is car model i, each with its equipment and controls.
  GameObject& container = world.CreateObject(std::string(kCarContainer));
  for (int i = 0; i < cars::kPoliceCarCount; ++i) {
    cars::CarBuildOptions carOptions;
    carOptions.withSounds = options.withSounds;
    GameObject& car = cars::BuildPoliceCar(world, i, &container.GetTransform(), carOptions);
    car.GetTransform().SetLocalPosition({6.f * static_cast<float>(i), 0.f, 0.f});
    world::EquipPoliceCar(car);
    AddTireTracks(car);
    co_yield 0.15f + 0.2f * static_cast<float>(i + 1);
  }

  // The driving HUD, and the list of its controls' keys and gamepad buttons behind F1.
  ui::UIManager& hud = ui::BuildDriveHud(gui::CreateCanvas(std::string(kHudCanvas)));
  world.CreateObject("Controls Help").AddComponent<world::ControlsHelpOverlay>();
  ui::MinimapManager& minimap = BuildMinimap(world, camera, hud);
  co_yield 0.85f;

  // The drive's manager, wired to everything above; the car is placed right after it chooses.
  GameObject& managerObject = world.CreateObject(std::string(kGameManagerObject));
  auto& gm = managerObject.AddComponent<::drive::GameManager>();
  gm.carGarageTrans = container;
  gm.vehicleCameraObj = rig;
  gm.vehicleCamera = engine::Ref<engine::Component>(vehicleCamera);
  gm.spawnerObj = std::string(kSpawnerTemplate);
  gm.skyLights = {sky.sunLight, sky.moonLight};
  // The HUD and the minimap follow the chosen car; the vehicle camera follows it too.
  gm.carTargets = {engine::Ref<engine::Component>(hud), engine::Ref<engine::Component>(minimap)};
  auto& placer = managerObject.AddComponent<DriveStart>();
  placer.start = StartPoseOfRoute(flow::StoredDriveRoute());

  // The random AI cars: a few pooled copies of each model, which the manager hands out every 5 s
  // onto a random route of whichever environment is loaded, at most kAIMaxActive at once; the rest
  // wait in the pool for the cars that finish their routes.
  const std::vector<std::string> aiCarNames = cars::RegisterAICarTemplates(world, AddRigTireTracks);
  GameObject& aiObject = world.CreateObject(std::string(kAIManagerObject));
  GameObject& aiKinds = world.CreateObject("AIVehicleLists", &aiObject.GetTransform());
  for (const std::string& name : aiCarNames) world.CreateObject(name, &aiKinds.GetTransform());
  auto& ai = aiObject.AddComponent<escort::AIManager>();
  ai.aiVehicleLists = aiKinds;
  ai.findRoutesInScenes = true;
  ai.maxActive = kAIMaxActive;
  // Free drives only for now: the random cars do not yet give way to a convoy (that comes with the
  // siren pull-over), and on an escort they drive into the column.
  ai.SetEnabled(flow::Prefs::Get(flow::prefkeys::kGameMode) == 0);
  auto& pool = world.CreateObject(std::string(kAICarPoolObject)).AddComponent<engine::ObjectPooling>();
  pool.objectPrefabs = aiCarNames;
  pool.defaultBufferAmount = kAICarsPerModel;
  co_yield 0.95f;

  BuildEscort(world);
}

void RegisterDriveScene(engine::World& world, const DriveSceneOptions& options) {
  world.RegisterSceneBuilder(std::string(flow::kEscortModeScene),
                             [&world, options] { return BuildDriveScene(world, options); });
}

}  // namespace content::drive
