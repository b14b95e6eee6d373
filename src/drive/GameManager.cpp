/*
 * Sets up a drive around one car and later adds or removes the traffic. Awake picks the car first,
 * because the camera, skin and audio steps all work on what SetSelectedCar stored. The car
 * container is switched off at that point and stays off until SetTrafficVolume has dealt with the
 * spawner, switches it on and hides the loading screen. Missing managers, templates or models are
 * mostly logged or skipped, so the drive goes on with less.
 */
#include "drive/GameManager.h"

#include <nlohmann/json.hpp>

#include "drive/ICarTarget.h"
#include "drive/IEscortObjects.h"
#include "drive/SkinManager.h"
#include "engine/Extension.h"
#include "engine/GameObject.h"
#include "engine/StateDump.h"
#include "engine/World.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "flow/Prefs.h"
#include "flow/SceneManagement.h"
#include "platform/Log.h"
#include "profile/DataManager.h"
#include "traffic/VehicleType.h"
#include "traffic/components/TrafficRoadNetwork.h"
#include "traffic/components/TrafficSpawner.h"
#include "vehicle/VehicleCamera.h"

namespace drive {
namespace {

constexpr const char* kStateSection = "drive";

// Traffic density by the stored "Traffic" value.
constexpr GameManager::TrafficDensity kDensityTable[] = {{0, 0}, {15, 2}, {30, 3}, {50, 4}};

// An index without a child is ignored, so car models with fewer parts can go through the same
// steps.
void SetChildActive(engine::Transform& parent, int index, bool active) {
  if (engine::Transform* child = parent.GetChild(index)) child->GetGameObject().SetActive(active);
}

}  // namespace

// The row is used as an index without a further check, so the range Prefs accepts for this key and
// the number of rows must change together. Traffic 2, for example, gives 30 cars at frequency 3.
GameManager::TrafficDensity GameManager::DensityFor(int traffic) {
  // The accessor keeps the value inside the table; a raw value is kept there the same way.
  int row = flow::Prefs::Sanitize(flow::prefkeys::kTraffic, traffic);
  return kDensityTable[row];
}

// SetSelectedCar has to come first: it fills carPlayerTrans, which SetTargetForComponent hands
// out, and carPlayerAudios, which DisableCarPlayerAudio silences.
void GameManager::Awake() {
  s_instance = this;
  SetSelectedCar();
  SetTargetForComponent();
  SetShadowSetting();
  SetCarFuel();
  DisableCarPlayerAudio(false);

  // The sound manager of the start-up scene and the road triggers reach the drive through this.
  flow::IDriveManager::Register(*this);
  // The callback looks the manager up through Instance() instead of capturing this, so a dump
  // taken without a live manager gives a null section rather than touching a dead object.
  engine::StateDump::Register(kStateSection, [] {
    GameManager* gm = Instance();
    return gm ? gm->DumpState() : nlohmann::json();
  });
}

void GameManager::OnDestroy() {
  // If another manager has woken since, it owns the instance and the registrations, and they must
  // survive this one's end.
  if (s_instance.Get() != this) return;
  s_instance.Reset();
  flow::IDriveManager::Unregister(*this);
  engine::StateDump::Unregister(kStateSection);
}

// Settles the index in three steps: the wanted car, then the range check, then ownership. With 5
// models and a stored 7 it falls to 0; if car 0 is not owned and car 2 is the first that is, it
// returns 2. Testing skips the ownership step, and so does a scene without a DataManager.
int GameManager::ChooseCarIndex(int carCount) const {
  int index = 0;
  if (isTesting) {
    index = -1;
    for (size_t i = 0; i < testingCar.size(); ++i)
      if (testingCar[i]) {
        index = static_cast<int>(i);
        break;
      }
    if (index < 0) {
      platform::LogWarn("drive: testing car list has no car ticked; car 0 is driven");
      index = 0;
    }
  } else {
    index = flow::Prefs::Get(flow::prefkeys::kSelectedCar);
  }
  if (index >= carCount) {
    // A choice without a model in this scene would leave the drive without a car.
    platform::LogWarn("drive: car {} has no model in the car container ({} cars); car 0 is driven", index, carCount);
    index = 0;
  }
  // The stored choice is only a preference; the profile decides what the player may drive, so a
  // car never bought (an edited or stale preference) gives way to the first car owned.
  const profile::DataManager* data = profile::DataManager::Instance();
  if (!isTesting && data && !data->GetUnlockedCar(index)) {
    // Stays 0 when the profile owns none of the models, so there is still a car to drive.
    int owned = 0;
    for (int i = 0; i < carCount; ++i)
      if (data->GetUnlockedCar(i)) {
        owned = i;
        break;
      }
    platform::LogWarn("drive: car {} is not owned; car {} is driven", index, owned);
    index = owned;
  }
  return index;
}

// Reads m_carIndex, both for the stored slot and for ownership, so the car must be chosen before
// this is called.
int GameManager::ChooseSkinIndex() const {
  const int skin = flow::Prefs::Get(flow::prefkeys::kSelectedCarSkin, m_carIndex);
  // The livery needs no purchase; a built-in skin must be owned, else the first owned one is put on.
  const profile::DataManager* data = profile::DataManager::Instance();
  // Without a DataManager ownership cannot be checked, and the stored slot is used as it is.
  if (skin == kLiverySkin || !data || data->IsSkinUnlocked(m_carIndex, skin)) return skin;
  int owned = 0;
  for (int i = 0; i < profile::SkinData::kSkinCount; ++i)
    if (data->IsSkinUnlocked(m_carIndex, i)) {
      owned = i;
      break;
    }
  platform::LogWarn("drive: skin {} of car {} is not owned; skin {} is put on", skin, m_carIndex, owned);
  return owned;
}

// Depends on the fixed child order of the car models: child 1 is the body and the body's child 0
// is its painted shell. Reordering a model's children changes what is hidden here.
void GameManager::MakeInertProp(engine::GameObject& car) {
  for (int i = 0; i < car.ComponentCount(); ++i) {
    engine::Component* c = car.ComponentAt(i);
    // Colliders are shapes rather than behaviours of the model; the body is made kinematic below.
    if (dynamic_cast<engine::Collider*>(c)) continue;
    if (auto* behaviour = dynamic_cast<engine::Behaviour*>(c)) behaviour->SetEnabled(false);
  }
  // With its behaviours off, nothing on the model should move it; a kinematic body is also left
  // alone by forces and gravity.
  if (auto* body = car.GetComponent<engine::Rigidbody>()) body->SetIsKinematic(true);
  engine::Transform& t = car.GetTransform();
  SetChildActive(t, 0, false);
  // Children 1 and 2 keep their state. A model with six children loses 0, 3, 4 and 5.
  for (int i = 3; i < t.ChildCount(); ++i) SetChildActive(t, i, false);
  if (engine::Transform* body = t.GetChild(1)) {
    if (engine::Transform* shell = body->GetChild(0)) {
      auto* renderer = shell->GetGameObject().GetComponent<engine::MeshRenderer>();
      // The order of the tests matters: material slot 1 must exist before its shader is changed,
      // and the colour is set only if the change succeeded.
      if (renderer && renderer->SharedMaterials().size() >= 2 && renderer->SetShader(1, kPropShader))
        renderer->GetMaterial(1)->SetColor("_Color", render::colors::kWhite);
    }
    for (int i : {1, 8, 9}) SetChildActive(*body, i, false);
  }
}

// Can fail early, without a container or without models; carPlayerTrans is then left as it was,
// and the later steps cope with an empty one.
void GameManager::SetSelectedCar() {
  engine::GameObject* container = carGarageTrans.Get();
  if (!container) {
    platform::LogError("drive: GameManager has no car container; no car to drive");
    return;
  }
  // Keeps the models inactive while they are sorted into player car and props. SetTrafficVolume
  // switches the container back on.
  container->SetActive(false);
  engine::Transform& ct = container->GetTransform();
  if (ct.ChildCount() == 0) {
    platform::LogError("drive: the car container '{}' holds no car model", container->Name());
    return;
  }
  m_carIndex = ChooseCarIndex(ct.ChildCount());
  m_carListObjs.clear();
  // Kept in child order, so an entry's position is also its car index.
  for (int i = 0; i < ct.ChildCount(); ++i) m_carListObjs.emplace_back(ct.GetChild(i)->GetGameObject());
  engine::GameObject& car = ct.GetChild(m_carIndex)->GetGameObject();
  carPlayerTrans = car;
  // Cleared first, so calling this again does not keep the sources of the previous car.
  carPlayerAudios.clear();
  for (engine::AudioSource* source : engine::Extension::FindComponentsInChildren<engine::AudioSource>(car))
    carPlayerAudios.emplace_back(*source);

  for (int i = 0; i < ct.ChildCount(); ++i)
    if (i != m_carIndex) MakeInertProp(ct.GetChild(i)->GetGameObject());

  // Must follow the assignment of m_carIndex, which the choice of skin depends on.
  const int skin = ChooseSkinIndex();
  SkinManager* skins = SkinManager::Instance();
  if (!skins) {
    platform::LogWarn("drive: no SkinManager; car {} keeps its paint", m_carIndex);
  } else if (skin == kLiverySkin) {
    skins->ApplyLivery(car, m_carIndex);
  } else {
    skins->ApplyCarSkin(car, m_carIndex, skin);
  }
}

void GameManager::SetTargetForComponent() {
  engine::GameObject* car = carPlayerTrans.Get();
  if (!car) return;
  for (const auto& ref : carTargets)
    if (auto* follower = dynamic_cast<ICarTarget*>(ref.Get())) follower->SetTarget(*car);
  if (auto* camera = dynamic_cast<vehicle::VehicleCamera*>(vehicleCamera.Get())) camera->Follow(car);
}

void GameManager::SetShadowSetting() {
  // Any nonzero value means hard shadows; there is no soft setting here.
  const bool shadows = flow::Prefs::Get(flow::prefkeys::kShadow) != 0;
  for (const auto& ref : skyLights)
    if (engine::Light* light = ref.Get())
      light->shadows = shadows ? engine::LightShadows::Hard : engine::LightShadows::None;
}

void GameManager::SetCarFuel() {
  if (profile::DataManager* data = profile::DataManager::Instance()) {
    data->SetFuel(kStartFuel);
  } else {
    platform::LogWarn("drive: no DataManager; the tank is not filled");
  }
}

// Despite its name, true switches the car's sources on and false switches them off. It also
// records the value as the running flag, so the flag and the sound change together.
void GameManager::DisableCarPlayerAudio(bool isOn) {
  m_isCarStarting = isOn;
  for (const auto& ref : carPlayerAudios)
    if (engine::AudioSource* source = ref.Get()) source->SetEnabled(isOn);
}

// The spawner's fields are filled in before its object is activated, because startOnActivation
// makes activation the moment it begins. A missing template or spawner costs only the traffic: the
// car container is still switched on and the loading screen still goes away.
void GameManager::SetTrafficVolume(traffic::TrafficRoadNetwork* network) {
  engine::World& world = GetGameObject().GetWorld();
  engine::GameObject* rig = vehicleCameraObj.Get();
  engine::GameObject* copy = world.TryInstantiate(spawnerObj, rig ? &rig->GetTransform() : nullptr);
  if (!copy) {
    platform::LogError("drive: no traffic spawner template '{}'; the drive has no traffic", spawnerObj);
  }
  traffic::TrafficSpawner* spawner = copy ? copy->GetComponent<traffic::TrafficSpawner>() : nullptr;
  if (copy && !spawner) platform::LogError("drive: template '{}' has no traffic spawner", spawnerObj);
  if (spawner) {
    // Puts the copy exactly on the camera rig, with no offset or rotation left over from the
    // template.
    copy->GetTransform().SetLocalPositionAndRotation(glm::vec3(0.f), glm::quat(1.f, 0.f, 0.f, 0.f));
    tsTrafficSpawner = spawner;
    const TrafficDensity density = DensityFor(flow::Prefs::Get(flow::prefkeys::kTraffic));
    // One entry per default vehicle type, all equal. A frequency of 0, as in the first row, keeps
    // the template's own list.
    if (density.frequency > 0)
      spawner->spawnFrequency.assign(traffic::DefaultVehicleTypes().size(), static_cast<float>(density.frequency));
    spawner->totalCars = density.cars;
    // A temporary count, replaced at the end of this method: with Traffic 3 the total is 50 and
    // the active count goes from 30 to 50, with Traffic 1 it goes from 30 to 15.
    spawner->activeCars = kActiveCarsWhileStarting;
    spawner->roadNetwork = network;
    spawner->startOnActivation = true;
    copy->SetActive(true);
  }
  if (engine::GameObject* container = carGarageTrans.Get()) container->SetActive(true);
  if (flow::SceneManagement* scenes = flow::SceneManagement::Instance()) scenes->ShowLoadingScreen(false);
  if (spawner) spawner->SetActiveCars(DensityFor(flow::Prefs::Get(flow::prefkeys::kTraffic)).cars);
}

// Finds the traffic by name and tag in the world rather than through tsTrafficSpawner. The escort
// is switched off whether or not any traffic was found.
void GameManager::DestroyTrafficManager() {
  engine::World& world = GetGameObject().GetWorld();
  engine::GameObject* container = world.Find(traffic::kTrafficCarsContainer);
  engine::GameObject* spawner = world.FindWithTag(traffic::kTrafficSpawnerTag);
  if (container) {
    if (spawner) world.Destroy(*spawner);
    world.Destroy(*container);
  }
  if (IEscortObjects* escort = IEscortObjects::Instance()) escort->DisableEscortObject();
}

void GameManager::SetCarRainDrop(bool isShow) {
  engine::GameObject* car = carPlayerTrans.Get();
  if (!car || car->GetTransform().ChildCount() == 0) return;
  // The rain object is found by position, as the car's last child, so a child appended to a car
  // model would be switched in its place.
  car->GetTransform().GetChild(car->GetTransform().ChildCount() - 1)->GetGameObject().SetActive(isShow);
}

// Position and heading are left out when there is no car, and the fuel when there is no
// DataManager, so readers must expect missing keys.
nlohmann::json GameManager::DumpState() const {
  nlohmann::json j;
  j["carIndex"] = m_carIndex;
  engine::GameObject* car = carPlayerTrans.Get();
  j["car"] = car ? car->Name() : "";
  if (car) {
    const glm::vec3 p = car->GetTransform().Position();
    j["position"] = {p.x, p.y, p.z};
    j["heading"] = car->GetTransform().EulerAngles().y;
  }
  // This is the stored slot, not the visible paint; the two can differ, for instance when no
  // SkinManager was there to apply the chosen skin.
  j["skin"] = flow::Prefs::Get(flow::prefkeys::kSelectedCarSkin, m_carIndex);
  j["sirineOn"] = m_isSirineOn;
  j["carStarting"] = m_isCarStarting;
  traffic::TrafficSpawner* spawner = tsTrafficSpawner.Get();
  j["trafficTotal"] = spawner ? spawner->totalCars : 0;
  j["trafficActive"] = spawner ? spawner->activeCars : 0;
  if (profile::DataManager* data = profile::DataManager::Instance()) j["fuelLitres"] = data->GetFuel();
  return j;
}

}  // namespace drive
