#pragma once
// The traffic spawner: created from a template on the camera rig, it keeps the lanes around its
// own position filled with pooled traffic cars. The cars are made once, under an object named
// "TrafficCarsContainer", and recycled as the spawner moves; they are put where the player will
// meet them (the spawner's motion says where it drives), never where the main camera can see
// them appear. Destroying the spawner and the container removes all traffic.
// Configuration (set before activation, as GameManager.SetTrafficVolume does): totalCars,
// activeCars (SetActiveCars also while running), spawnFrequency per vehicle type, roadNetwork,
// startOnActivation.

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "traffic/TrafficSim.h"
#include "traffic/TrafficSpawnLogic.h"
#include "traffic/ViewVolume.h"
#include "traffic/components/TrafficCameraView.h"
#include "traffic/components/TrafficCarParts.h"
#include "traffic/components/TrafficRoadNetwork.h"

#include <memory>
#include <string>
#include <vector>

namespace traffic {

inline constexpr const char* kTrafficCarsContainer = "TrafficCarsContainer";
inline constexpr const char* kTrafficSpawnerTag = "TrafficSpawner";
inline constexpr const char* kTrafficCarTag = "TrafficCar";
inline constexpr const char* kTrafficCarTemplatePrefix = "TrafficCar ";  // + vehicle type name

class TrafficSpawner : public engine::Behaviour {
 public:
  int totalCars = 30;                 // pool size, made once when spawning starts
  int activeCars = 30;                // cars on the road at once
  std::vector<float> spawnFrequency;  // weight per vehicle type; empty = the types' own
  engine::Ref<TrafficRoadNetwork> roadNetwork;
  bool startOnActivation = true;
  float viewRange = 650.f;      // metres the camera sees (fog)
  float viewFovDegrees = 75.f;  // vertical field of view assumed for the camera

  void SetActiveCars(int count) { activeCars = count; }
  void StartSpawning();
  bool IsRunning() const { return m_sim != nullptr; }
  int ActiveCount() const { return m_sim ? m_sim->ActiveCount() : 0; }
  // Overrides the view used for the never-in-sight rule from the next update on. Without it the
  // main camera's view is taken, as the widest screen shows it, and without a main camera the
  // spawner's own transform is taken as the camera.
  void SetView(const ViewVolume& view) {
    m_view = view;
    m_hasView = true;
  }
  const TrafficSim* Sim() const { return m_sim.get(); }
  TrafficSim* Sim() { return m_sim.get(); }
  engine::GameObject* Container() const { return m_container.Get(); }

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  ViewVolume CurrentView() const;
  // The player as the spawner sees it: its own position, the way it moves (or faces, while
  // standing) and how fast.
  Traveller CurrentTraveller(float dt);
  void ReadCarParts();
  void ApplyToObjects();
  void RefreshObstacles();

  std::shared_ptr<const LaneNetwork> m_network;
  std::unique_ptr<TrafficSim> m_sim;
  std::unique_ptr<TrafficSpawnLogic> m_logic;
  engine::Ref<engine::GameObject> m_container;
  struct PooledCar {
    engine::Ref<engine::GameObject> object;
    engine::Ref<TrafficCarModel> model;
    engine::Ref<TrafficNavigation> navigation;
    engine::Ref<TrafficAI> ai;
    bool wasNavigating = true;
  };
  std::vector<PooledCar> m_cars;
  struct Tracked {
    engine::Ref<engine::GameObject> object;
    glm::vec3 last{0.f};
    float halfLength = 0.f;  // m, from its box collider
  };
  std::vector<Tracked> m_tracked;
  std::vector<Obstacle> m_obstacles;
  ViewVolume m_view;
  bool m_hasView = false;
  glm::vec3 m_lastPosition{0.f};
  glm::vec3 m_velocity{0.f};  // m/s, smoothed
  bool m_hasLastPosition = false;
  int m_framesToObstacleScan = 0;
};

// Builds the object structure every traffic car has (root with the three parts, and three
// levels down the collider object tagged "TrafficCar") and returns that collider object, for
// templates to add the body shape and the visuals to.
engine::GameObject& BuildTrafficCarBase(engine::GameObject& root, int vehicleType);
// Registers a plain template "TrafficCar <type>" for every vehicle type that has none yet.
void RegisterDefaultCarTemplates();
// Adds "traffic" to the state dump: count (traffic cars switched on), spawners (live objects
// tagged "TrafficSpawner") and visible (cars switched on inside the main camera's view, as a
// 16:9 picture shows it; 0 without a main camera).
void RegisterTrafficStateDump();

}  // namespace traffic
