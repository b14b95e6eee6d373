#include "escort/AIManager.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <nlohmann/json.hpp>

#include "engine/ObjectPooling.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "escort/WaypointProgressTracker.h"
#include "platform/Log.h"

namespace escort {
namespace {

constexpr float kCarEyeHeight = 1.2f;  // m above a route node where a car would be seen
constexpr float kClearanceDrop = 6.f;  // m above a route node the clearance sphere starts

}  // namespace

AIManager* AIManager::instance = nullptr;

void AIManager::Awake() {
  instance = this;
  m_random = engine::Random(seed);
  engine::StateDump::Register(kStateSection, [] {
    AIManager* m = instance;
    if (!m) return nlohmann::json{{"active", 0}, {"pooled", 0}};
    nlohmann::json cars = nlohmann::json::array();
    for (WaypointProgressTracker* t : engine::World::Instance().FindObjectsOfType<WaypointProgressTracker>(false)) {
      if (!t->IsActiveAndEnabled()) continue;
      const glm::vec3 p = t->GetTransform().Position();
      cars.push_back({{"name", t->GetGameObject().Name()},
                      {"position", {p.x, p.y, p.z}},
                      {"speedKmh", t->Speed() * 3.6f},
                      {"progress", t->ProgressDistance()},
                      {"stuck", t->StuckTime()}});
    }
    return nlohmann::json{{"active", m->ActiveCount()}, {"pooled", m->PooledCount()}, {"cars", cars}};
  });
}

void AIManager::OnDestroy() {
  if (instance != this) return;
  instance = nullptr;
  engine::StateDump::Unregister(kStateSection);
}

void AIManager::Start() {
  ReadKinds();
  m_spawnClock = 0;
}

void AIManager::ReadKinds() {
  m_kindsRead = true;
  m_aiCarNames.clear();
  if (engine::GameObject* lists = aiVehicleLists.Get()) {
    const engine::Transform& t = lists->GetTransform();
    for (int i = 0; i < t.ChildCount(); ++i) m_aiCarNames.push_back(t.GetChild(i)->GetGameObject().Name());
  }
}

void AIManager::Update() {
  m_spawnClock += engine::Time::DeltaTime();
  while (m_spawnClock >= kSpawnInterval) {
    m_spawnClock -= kSpawnInterval;
    SpawnRandomAI();
  }
}

engine::GameObject* AIManager::SpawnRandomAI() {
  if (!m_kindsRead) ReadKinds();  // spawned by hand before the scene started
  if (m_aiCarNames.empty()) {
    if (!m_reportedNoKinds) platform::LogWarn("AI cars: no car kinds to spawn; none are spawned");
    m_reportedNoKinds = true;
    return nullptr;
  }
  if (UsableRoutes().empty()) {
    if (!m_reportedNoRoutes) platform::LogWarn("AI cars: no usable route; none are spawned");
    m_reportedNoRoutes = true;
    return nullptr;
  }
  engine::ObjectPooling* pool = engine::ObjectPooling::instance;
  if (!pool) return nullptr;
  if (ActiveCount() >= maxActive) return nullptr;
  // A kind at random; when the pool has none of it left, one of the kinds it still has, so the
  // road fills up to maxActive whatever the draws.
  std::string kind = m_aiCarNames[static_cast<size_t>(m_random.Below(static_cast<int>(m_aiCarNames.size())))];
  if (pool->IdleCount(kind) == 0) {
    std::vector<std::string> left;
    for (const std::string& k : m_aiCarNames)
      if (pool->IdleCount(k) > 0) left.push_back(k);
    if (left.empty()) return nullptr;
    kind = left[static_cast<size_t>(m_random.Below(static_cast<int>(left.size())))];
  }
  // A random route among those whose start is free now; none free: no car this time.
  std::vector<WaypointRoute*> free;
  for (WaypointRoute* r : UsableRoutes())
    if (IsSpawnPointFree(r->nodes.front()->GetTransform().Position())) free.push_back(r);
  if (free.empty()) return nullptr;
  m_spawnRoute = engine::Ref<WaypointRoute>(*free[static_cast<size_t>(m_random.Below(static_cast<int>(free.size())))]);
  engine::GameObject* car = pool->GetObjectFromPool(kind, true);
  m_spawnRoute.Reset();
  return car;
}

bool AIManager::IsSpawnPointFree(glm::vec3 position) const {
  return !IsInPlayersView(position) && !IsOccupied(position);
}

bool AIManager::IsInPlayersView(glm::vec3 position) const {
  const engine::Camera* camera = engine::Camera::Main();
  if (!camera) return false;
  const engine::Transform& eye = camera->GetTransform();
  const glm::vec3 toPoint = position + glm::vec3(0.f, kCarEyeHeight, 0.f) - eye.Position();
  const float distance = glm::length(toPoint);
  if (distance < minSpawnDistance) return true;  // in the mirrors, or heard, if not seen
  if (distance > viewDistance) return false;
  if (glm::dot(toPoint / distance, eye.Forward()) < std::cos(glm::radians(viewHalfAngle))) return false;
  // In the view cone: hidden only behind the town itself (cars, this one too, hide nothing).
  for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(eye.Position(), toPoint / distance, distance - 1.f))
    if (!hit.rigidbody) return false;
  return true;
}

bool AIManager::IsOccupied(glm::vec3 position) const {
  // The AI cars themselves: one that has just started from here has not yet cleared it.
  for (WaypointProgressTracker* t : engine::World::Instance().FindObjectsOfType<WaypointProgressTracker>(false))
    if (t->IsActiveAndEnabled() && glm::distance(t->GetTransform().Position(), position) < 2.f * spawnClearRadius)
      return true;
  // Any other car: a sphere dropped onto the spot meets its body before the road under it.
  const glm::vec3 above = position + glm::vec3(0.f, kClearanceDrop, 0.f);
  engine::RaycastHit hit;
  if (!engine::Physics::SphereCast(above, spawnClearRadius, glm::vec3(0.f, -1.f, 0.f), hit, kClearanceDrop))
    return false;
  return hit.rigidbody != nullptr;
}

std::vector<WaypointRoute*> AIManager::UsableRoutes() const {
  std::vector<WaypointRoute*> usable;
  for (const auto& r : waypointRoutes)
    if (r && r->IsUsable()) usable.push_back(r.Get());
  if (findRoutesInScenes)
    for (WaypointRoute* r : GetGameObject().GetWorld().FindObjectsOfType<WaypointRoute>())
      if (r->IsUsable() && std::find(usable.begin(), usable.end(), r) == usable.end()) usable.push_back(r);
  return usable;
}

WaypointRoute* AIManager::GetRandomWaypoint() {
  if (WaypointRoute* chosen = m_spawnRoute.Get()) return chosen;
  const std::vector<WaypointRoute*> usable = UsableRoutes();
  if (usable.empty()) return nullptr;
  return usable[static_cast<size_t>(m_random.Below(static_cast<int>(usable.size())))];
}

int AIManager::ActiveCount() const {
  int n = 0;
  for (WaypointProgressTracker* t : engine::World::Instance().FindObjectsOfType<WaypointProgressTracker>(false))
    n += t->IsActiveAndEnabled() ? 1 : 0;
  return n;
}

int AIManager::PooledCount() const {
  engine::ObjectPooling* pool = engine::ObjectPooling::instance;
  if (!pool) return 0;
  size_t n = 0;
  for (size_t i = 0; i < m_aiCarNames.size(); ++i)
    if (std::find(m_aiCarNames.begin(), m_aiCarNames.begin() + static_cast<std::ptrdiff_t>(i), m_aiCarNames[i]) ==
        m_aiCarNames.begin() + static_cast<std::ptrdiff_t>(i))
      n += pool->IdleCount(m_aiCarNames[i]);  // a kind named twice is counted once
  return static_cast<int>(n);
}

}  // namespace escort
