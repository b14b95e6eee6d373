#include "escort/AIManager.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/ObjectPooling.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "escort/WaypointProgressTracker.h"
#include "platform/Log.h"

namespace escort {

AIManager* AIManager::instance = nullptr;

void AIManager::Awake() {
  instance = this;
  m_random = engine::Random(seed);
  engine::StateDump::Register(kStateSection, [] {
    AIManager* m = instance;
    if (!m) return nlohmann::json{{"active", 0}, {"pooled", 0}};
    return nlohmann::json{{"active", m->ActiveCount()}, {"pooled", m->PooledCount()}};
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
  const std::string& kind = m_aiCarNames[static_cast<size_t>(m_random.Below(static_cast<int>(m_aiCarNames.size())))];
  return pool->GetObjectFromPool(kind, true);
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
