#pragma once
// AIManager: adds computer-driven cars to the drive along hand-laid routes, apart from the traffic
// package. Every 5 s it takes an idle car of a random kind from the object pool (pooled copies
// only: with none of that kind left it takes another kind, with none at all no car this time),
// at most maxActive on the road, on a random route whose start is out of the player's sight and
// clear of cars; the car's WaypointProgressTracker asks it for that route as the car is switched
// on. The kinds are the names of aiVehicleLists' children, read at scene start.
// One live instance (`instance`); the state dump's "aiCars" section counts the cars on the road
// and those waiting in the pool, and each car on the road: where it is, how fast it goes and how
// long it has made no progress.
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "escort/WaypointRoute.h"

namespace escort {

class AIManager : public engine::Behaviour {
 public:
  static AIManager* instance;
  static constexpr float kSpawnInterval = 5.f;  // s between spawns, the first one too
  static constexpr const char* kStateSection = "aiCars";

  // ---- configured by the scene builder
  engine::Ref<engine::GameObject> aiVehicleLists;  // its children's names are the car kinds
  std::vector<engine::Ref<WaypointRoute>> waypointRoutes;
  // Also every route active in the loaded scenes: the drive's environments come and go, and
  // each brings its own routes.
  bool findRoutesInScenes = false;
  unsigned seed = 1;   // the spawn draws (kind, route)
  int maxActive = 10;  // AI cars on the road at once; a spawn past it is skipped
  // A route is started only where it is out of the player's sight and free of other cars: its
  // first node farther than minSpawnDistance from the main camera, and beyond viewDistance, off
  // the camera's view cone or behind a building; and no car body within spawnClearRadius of it.
  float minSpawnDistance = 40.f;  // m
  float viewDistance = 300.f;     // m
  float viewHalfAngle = 70.f;     // degrees off the camera's forward, wider than its picture
  float spawnClearRadius = 4.f;   // m

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // One car of a random kind from the pool (another kind when it has none of that one left) on a
  // random route whose start is free; null when there is nothing to spawn or nowhere free.
  engine::GameObject* SpawnRandomAI();
  // A uniformly random usable route; null when there is none.
  WaypointRoute* GetRandomWaypoint();
  // The routes to choose from now: the usable ones of waypointRoutes, then those in the scenes.
  std::vector<WaypointRoute*> UsableRoutes() const;
  // Whether a car may appear at `position` now: out of the main camera's sight, no car there.
  bool IsSpawnPointFree(glm::vec3 position) const;
  bool IsInPlayersView(glm::vec3 position) const;
  bool IsOccupied(glm::vec3 position) const;

  const std::vector<std::string>& AICarNames() const { return m_aiCarNames; }
  // AI cars on the road (their trackers running) and idle in the pool.
  int ActiveCount() const;
  int PooledCount() const;

 private:
  void ReadKinds();

  std::vector<std::string> m_aiCarNames;
  bool m_kindsRead = false;
  engine::Random m_random;
  float m_spawnClock = 0;  // s since the last spawn
  bool m_reportedNoKinds = false;
  bool m_reportedNoRoutes = false;
  // The route the spawn chose for the car it is taking from the pool: the car's tracker asks for a
  // random route as it is switched on, and gets this one.
  engine::Ref<WaypointRoute> m_spawnRoute;
};

}  // namespace escort
