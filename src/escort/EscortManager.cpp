#include "escort/EscortManager.h"

#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "drive/GameManager.h"
#include "engine/Scene.h"
#include "engine/StateDump.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "escort/CarAIControl.h"
#include "escort/ConvoyHitCounter.h"
#include "flow/PrefKeys.h"
#include "flow/Prefs.h"
#include "flow/SceneManagement.h"
#include "platform/Log.h"

namespace escort {
namespace {

// m above a vehicle's origin the ground is looked for from, and how far down.
constexpr float kGroundProbeHeight = 4.f;
constexpr float kGroundProbeDepth = 12.f;

engine::GameObject* PlayerCar() {
  const drive::GameManager* gm = drive::GameManager::Instance();
  return gm ? gm->carPlayerTrans.Get() : nullptr;
}

nlohmann::json VehicleState(const engine::GameObject& vehicle) {
  nlohmann::json v{{"name", vehicle.Name()}, {"lost", !vehicle.ActiveInHierarchy()}};
  const CarAIControl* driver = vehicle.GetComponent<CarAIControl>();
  const engine::GameObject* target = driver ? driver->Target() : nullptr;
  v["follows"] = target ? nlohmann::json(target->Name()) : nlohmann::json(nullptr);
  v["distance"] = target ? driver->CurrDistance() : 0.f;
  const engine::Rigidbody* body = vehicle.GetComponent<engine::Rigidbody>();
  v["speedKmh"] = body ? glm::length(body->Velocity()) * 3.6f : 0.f;
  v["maxDistance"] = driver ? driver->MaxDistance() : 0.f;
  const glm::vec3 at = vehicle.GetTransform().Position();
  v["position"] = {at.x, at.y, at.z};
  const ConvoyHitCounter* hits = vehicle.GetComponent<ConvoyHitCounter>();
  v["hits"] = hits ? hits->Hits() : 0;
  return v;
}

}  // namespace

EscortManager* EscortManager::instance = nullptr;

bool EscortManager::SlotPresent(int slot, int lvl) {
  if (slot == 0 || slot == kDignitarySlot) return true;
  return slot > 0 && slot < kDignitarySlot && slot <= lvl;
}

std::string EscortManager::MarkerChainName(int r, int t) { return fmt::format("EscortMarkers {} {}", r, t); }
float EscortManager::GetCurrentDistance() const {
  return (type == kBusType ? 40.f : 20.f) * static_cast<float>(level + 2);
}

std::string EscortManager::StartPointName(int r) { return fmt::format("StartPoint {}", r); }

void EscortManager::Awake() {
  instance = this;
  engine::StateDump::Register(kStateSection, [] {
    const EscortManager* m = instance;
    nlohmann::json vehicles = nlohmann::json::array();
    if (m)
      for (const auto& ref : m->m_convoy)
        if (const engine::GameObject* v = ref.Get()) vehicles.push_back(VehicleState(*v));
    return nlohmann::json{{"mode", m ? m->mode : 0},   {"placed", m && m->m_placed}, {"type", m ? m->type : 0},
                          {"level", m ? m->level : 0}, {"count", vehicles.size()},   {"vehicles", vehicles}};
  });
}

void EscortManager::OnDestroy() {
  if (instance != this) return;
  instance = nullptr;
  engine::StateDump::Unregister(kStateSection);
}

void EscortManager::ReadPreferences() {
  // The accessors keep each value inside its options, so a hand-edited store cannot make the
  // manager index past its groups, spawn points or marker chains.
  using flow::Prefs;
  namespace keys = flow::prefkeys;
  mode = Prefs::Get(keys::kGameMode);
  type = Prefs::Get(keys::kEscortCarType);
  route = Prefs::Get(keys::kEscortCarRoute, type);
  track = Prefs::Get(keys::kEscortCarTrack, type);
  level = Prefs::Get(keys::kEscortCarLevel, type);
  freeRoute = Prefs::Get(keys::kFreeCarRoute);
}

void EscortManager::Start() {
  ReadPreferences();
  // Nothing of the convoy shows until it is placed, and in Free Mode never.
  if (engine::GameObject* root = escortVehicleTrans.Get()) root->SetActive(false);
  Update();
}

void EscortManager::Update() {
  if (m_placed || !EnvironmentReady()) return;
  PlaceAtStart();
}

engine::GameObject* EscortManager::ChosenGroup() const {
  if (type < 0 || type >= kTypeCount) return nullptr;
  return escortVehicleTypes[static_cast<std::size_t>(type)].Get();
}

bool EscortManager::EnvironmentReady() const {
  if (!PlayerCar()) return false;
  if (const flow::SceneManagement* scenes = flow::SceneManagement::Instance(); scenes && scenes->IsLoading())
    return false;
  // The route's markers and the road the convoy stands on come with an environment scene.
  const engine::World& world = GetGameObject().GetWorld();
  for (int i = 0; i < world.SceneCount(); ++i)
    if (const engine::Scene* scene = world.GetSceneAt(i))
      if (scene->IsLoaded() && scene->Name().rfind(flow::kEnvirontmentPrefix, 0) == 0) return true;
  return false;
}

void EscortManager::ShowMarkerChains() {
  engine::World& world = GetGameObject().GetWorld();
  for (int r = 0; r < kRouteCount; ++r)
    for (int t = 0; t < kTrackCount; ++t) {
      engine::GameObject* chain = world.Find(MarkerChainName(r, t));
      if (!chain) continue;
      const bool chosen = mode == 1 && r == route && t == track;
      if (!chosen) {
        chain->SetActive(false);
        continue;
      }
      // The first marker only; the mission shows the next one at each checkpoint.
      engine::Transform& markers = chain->GetTransform();
      for (int i = 0; i < markers.ChildCount(); ++i) markers.GetChild(i)->GetGameObject().SetActive(i == 0);
    }
}

void EscortManager::DropOntoGround(engine::GameObject& vehicle) const {
  engine::Transform& t = vehicle.GetTransform();
  const glm::vec3 p = t.Position();
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(p + glm::vec3(0.f, kGroundProbeHeight, 0.f), glm::vec3(0.f, -1.f, 0.f), hit,
                                kGroundProbeDepth))
    return;
  t.SetPosition({p.x, hit.point.y + kPlaceLift, p.z});
}

bool EscortManager::PlaceAtStart() {
  m_placed = true;
  m_convoy.clear();
  ShowMarkerChains();
  engine::GameObject* root = escortVehicleTrans.Get();
  for (const auto& group : escortVehicleTypes)
    if (engine::GameObject* g = group.Get()) g->SetActive(false);
  if (mode != 1) {
    if (root) root->SetActive(false);
    return true;
  }
  engine::GameObject* player = PlayerCar();
  engine::GameObject* group = ChosenGroup();
  if (!root || !group || !player) {
    platform::LogWarn("escort: no convoy to place (root {}, group {}, player's car {})", root != nullptr,
                      group != nullptr, player != nullptr);
    return false;
  }
  engine::Transform& groupT = group->GetTransform();
  if (groupT.ChildCount() < kSlotCount) {
    platform::LogWarn("escort: convoy group '{}' has {} vehicles, not {}", group->Name(), groupT.ChildCount(),
                      kSlotCount);
    return false;
  }

  // The column stands behind the player's car, on its heading (level, whatever the car's pitch).
  const engine::Transform& car = player->GetTransform();
  glm::vec3 forward = car.Forward();
  forward.y = 0.f;
  forward = glm::length(forward) > 1e-4f ? glm::normalize(forward) : glm::vec3(0.f, 0.f, 1.f);
  root->GetTransform().SetPositionAndRotation(car.Position() - forward * startBehind,
                                              glm::quatLookAtLH(forward, glm::vec3(0.f, 1.f, 0.f)));

  for (int slot = 0; slot < kSlotCount; ++slot)
    groupT.GetChild(slot)->GetGameObject().SetActive(SlotPresent(slot, level));
  const auto& spawns = type == kBusType ? spawnBusPos : spawnCarPos;
  engine::GameObject& dignitary = groupT.GetChild(kDignitarySlot)->GetGameObject();
  if (const engine::GameObject* spawn = spawns[static_cast<std::size_t>(level)].Get())
    dignitary.GetTransform().SetPositionAndRotation(spawn->GetTransform().Position(), spawn->GetTransform().Rotation());

  for (int slot = 0; slot < kSlotCount; ++slot) {
    engine::GameObject& v = groupT.GetChild(slot)->GetGameObject();
    if (!v.ActiveSelf()) continue;
    DropOntoGround(v);
    m_convoy.emplace_back(v);
  }
  root->SetActive(true);
  group->SetActive(true);

  // Each vehicle follows the one in front from the start, so the column moves off as the player
  // drives away, however far the car in front has gone before the trigger would meet it.
  engine::GameObject* ahead = player;
  for (const auto& ref : m_convoy) {
    engine::GameObject& v = *ref.Get();
    if (!v.GetComponent<ConvoyHitCounter>()) v.AddComponent<ConvoyHitCounter>();
    if (CarAIControl* driver = v.GetComponent<CarAIControl>()) driver->FollowTarget(*ahead);
    ahead = &v;
  }
  return true;
}

}  // namespace escort
