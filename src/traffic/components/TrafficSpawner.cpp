/*
 * Drives a fixed pool of car objects from a lane simulation, where slot i in m_cars and car i in
 * m_sim are the same car. StartSpawning fills both once; after that each update reads the switches
 * on the objects into the simulation, lets the spawn logic and then the simulation advance, and
 * writes poses back to the objects. A car whose navigation is off is left where physics or its
 * holder puts it. Without a road network or vehicle types nothing starts and updates do nothing.
 */
#include "traffic/components/TrafficSpawner.h"

#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/Rigidbody.h"
#include "traffic/components/TrafficCrash.h"
#include "vehicle/PlayerTag.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <optional>

namespace traffic {
namespace {

// Metres round a traffic car's origin that count as the car for the state dump's "visible": a
// car whose nose or tail is in the picture is seen.
constexpr float kCarSightRadius = 2.f;
constexpr float kJump = 50.f;               // metres in one frame: the player was moved, not driven
constexpr float kVelocitySmoothing = 0.5f;  // seconds
constexpr float kMovingSpeed = 2.f;         // m/s: slower, the way the camera faces counts

}  // namespace

engine::GameObject& BuildTrafficCarBase(engine::GameObject& root, int vehicleType) {
  engine::World& world = engine::World::Instance();
  root.AddComponent<TrafficCarModel>().vehicleType = vehicleType;
  root.AddComponent<TrafficNavigation>();
  root.AddComponent<TrafficAI>();
  auto& rigidbody = root.AddComponent<engine::Rigidbody>();
  // Kinematic while the simulation sets the pose; TrafficCrash turns this off for a wreck and back
  // on when the car is switched off.
  rigidbody.SetIsKinematic(true);
  rigidbody.SetReportsCollisions(true);
  root.AddComponent<TrafficCrash>();
  // Toll gates look three levels up from the collider for the car's root.
  engine::GameObject& body = world.CreateObject("Body", &root.GetTransform());
  engine::GameObject& shell = world.CreateObject("Colliders", &body.GetTransform());
  engine::GameObject& collider = world.CreateObject("TrafficCarCollider", &shell.GetTransform());
  collider.SetTag(kTrafficCarTag);
  return collider;
}

void RegisterDefaultCarTemplates() {
  engine::World& world = engine::World::Instance();
  const std::vector<VehicleType> types = DefaultVehicleTypes();
  for (size_t t = 0; t < types.size(); ++t) {
    std::string name = kTrafficCarTemplatePrefix + types[t].name;
    // A template registered earlier under this name is kept, so one with a body shape and visuals
    // has to come first.
    if (world.HasTemplate(name)) continue;
    int type = static_cast<int>(t);
    world.RegisterTemplate(name, [type](engine::GameObject& root) { BuildTrafficCarBase(root, type); });
  }
}

void RegisterTrafficStateDump() {
  engine::StateDump::Register("traffic", [] {
    engine::World& world = engine::World::Instance();
    const std::optional<CameraSight> sight = MainCameraSight(kScreenAspect);
    int cars = 0;
    int visible = 0;
    for (TrafficCarModel* model : world.FindObjectsOfType<TrafficCarModel>(false)) {
      if (!model->IsActiveAndEnabled()) continue;
      ++cars;
      if (sight && sight->view.CanSee(model->GetTransform().Position(), kCarSightRadius)) ++visible;
    }
    int spawners = static_cast<int>(world.FindObjectsWithTag(kTrafficSpawnerTag).size());
    return nlohmann::json{{"count", cars}, {"spawners", spawners}, {"visible", visible}};
  });
}

void TrafficSpawner::Awake() {
  GetGameObject().SetTag(kTrafficSpawnerTag);
  RegisterTrafficStateDump();
}

void TrafficSpawner::OnEnable() {
  if (startOnActivation && !m_sim) StartSpawning();
}

void TrafficSpawner::StartSpawning() {
  if (m_sim) return;
  TrafficRoadNetwork* road = roadNetwork.Get();
  if (!road || !road->network) return;  // nothing to drive on: no traffic
  // The simulation and the spawn logic are built from a plain reference to the network, so this
  // shared pointer keeps it alive if the road component goes.
  m_network = road->network;
  engine::World& world = engine::World::Instance();
  RegisterDefaultCarTemplates();
  const std::vector<VehicleType> types = DefaultVehicleTypes();
  if (types.empty()) return;  // the types file could not be read (it is in the log): no traffic
  const int pool = std::max(totalCars, 0);
  m_sim = std::make_unique<TrafficSim>(*m_network, types, pool);
  m_logic = std::make_unique<TrafficSpawnLogic>(*m_network);
  // Types are settled before the objects are made, because the loop below picks the template of
  // slot i by Car(i).type.
  TrafficSpawnLogic::AssignTypes(*m_sim, spawnFrequency);

  engine::GameObject* container = world.Find(kTrafficCarsContainer);
  if (!container) container = &world.CreateObject(kTrafficCarsContainer);
  m_container = container;
  m_cars.clear();
  m_cars.reserve(static_cast<size_t>(pool));
  for (int i = 0; i < pool; ++i) {
    const VehicleType& type = types[static_cast<size_t>(m_sim->Car(i).type)];
    engine::GameObject* car = world.TryInstantiate(kTrafficCarTemplatePrefix + type.name, &container->GetTransform());
    if (!car) {
      car = &world.CreateObject(kTrafficCarTemplatePrefix + type.name, &container->GetTransform());
      BuildTrafficCarBase(*car, m_sim->Car(i).type);
    }
    PooledCar pooled;
    pooled.object = car;
    pooled.model = car->GetComponent<TrafficCarModel>();
    pooled.navigation = car->GetComponent<TrafficNavigation>();
    pooled.ai = car->GetComponent<TrafficAI>();
    if (TrafficCarModel* model = pooled.model.Get()) {
      model->poolIndex = i;
      model->vehicleType = m_sim->Car(i).type;
    }
    car->SetActive(false);
    m_cars.push_back(pooled);
  }
  m_obstacles.reserve(16);
  // This capacity doubles as the limit in RefreshObstacles: with none reserved, the scan there
  // would stop before its first object.
  m_tracked.reserve(16);
}

ViewVolume TrafficSpawner::CurrentView() const {
  if (m_hasView) return m_view;
  if (const std::optional<CameraSight> sight = MainCameraSight(kWidestScreenAspect)) return sight->view;
  const engine::Transform& t = GetTransform();
  glm::vec3 eye = t.Position();
  glm::vec3 forward = t.Forward();
  forward.y = 0.f;
  // Facing straight up or down leaves nothing level to normalise, so +z is used.
  if (glm::length(forward) < 1e-3f) forward = {0, 0, 1};
  forward = glm::normalize(forward);
  // A camera rig sits behind and above the car: look from a little further back.
  glm::vec3 from = eye - forward * 8.f + glm::vec3(0, 3.f, 0);
  // A spawner at the origin facing +z looks level from (0, 3, -8).
  glm::mat4 view = glm::lookAt(from, from + forward, glm::vec3(0, 1, 0));
  glm::mat4 proj = glm::perspective(glm::radians(viewFovDegrees), 16.f / 9.f, 0.3f, viewRange);
  return ViewVolume::FromViewProjection(proj * view, from, viewRange);
}

// Needs dt above zero, as it divides by it; Update skips the call on a paused frame. The speed and
// heading are level, so slopes and bumps do not count.
Traveller TrafficSpawner::CurrentTraveller(float dt) {
  const engine::Transform& t = GetTransform();
  const glm::vec3 position = t.Position();
  const glm::vec3 step = position - m_lastPosition;
  // A jump would otherwise read as speed: 60 m in a 0.02 s frame is 3000 m/s. Zeroing the velocity
  // makes the heading fall back to where the spawner faces.
  if (!m_hasLastPosition || glm::length(step) > kJump) {
    m_velocity = glm::vec3(0.f);
  } else {
    // Smoothed over about half a second, so a camera swinging round does not turn the traffic.
    m_velocity = glm::mix(m_velocity, step / dt, std::min(1.f, dt / kVelocitySmoothing));
  }
  m_lastPosition = position;
  m_hasLastPosition = true;
  Traveller traveller;
  traveller.position = position;
  traveller.speed = glm::length(glm::vec3(m_velocity.x, 0.f, m_velocity.z));
  traveller.heading = traveller.speed > kMovingSpeed ? glm::vec3(m_velocity.x, 0.f, m_velocity.z) : t.Forward();
  traveller.heading.y = 0.f;
  const float len = glm::length(traveller.heading);
  // The heading is a unit vector, or zero when the spawner stands still facing straight up or
  // down.
  traveller.heading = len > 1e-3f ? traveller.heading / len : glm::vec3(0.f);
  return traveller;
}

void TrafficSpawner::RefreshObstacles() {
  // The tag search runs once in 30 updates, while positions of the objects found are read on each
  // one. A newly tagged object can thus go unseen for up to 30 updates.
  if (--m_framesToObstacleScan <= 0) {
    m_framesToObstacleScan = 30;
    m_tracked.clear();
    for (engine::GameObject* go : engine::World::Instance().FindObjectsWithTag(vehicle::kPlayerTag)) {
      if (m_tracked.size() >= m_tracked.capacity()) break;
      const engine::BoxCollider* box = go->GetComponent<engine::BoxCollider>();
      // Half the box's z size: a 4 m box gives 2 m, and an object without a box gives 0.
      m_tracked.push_back({go, go->GetTransform().Position(), box ? box->Size().z * 0.5f : 0.f});
    }
  }
  m_obstacles.clear();
  const float dt = std::max(engine::Time::DeltaTime(), 1e-4f);
  for (Tracked& t : m_tracked) {
    engine::GameObject* go = t.object.Get();
    if (!go || !go->ActiveInHierarchy()) continue;
    glm::vec3 p = go->GetTransform().Position();
    m_obstacles.push_back({p, (p - t.last) / dt, 2.2f, t.halfLength});
    t.last = p;
  }
}

void TrafficSpawner::ReadCarParts() {
  for (size_t i = 0; i < m_cars.size(); ++i) {
    PooledCar& pooled = m_cars[i];
    CarState& c = m_sim->Car(static_cast<int>(i));
    engine::GameObject* go = pooled.object.Get();
    if (!go) {  // destroyed by someone else: the slot stays empty
      if (c.active) m_sim->Deactivate(static_cast<int>(i));
      continue;
    }
    TrafficCarModel* model = pooled.model.Get();
    TrafficNavigation* nav = pooled.navigation.Get();
    TrafficAI* ai = pooled.ai.Get();
    if (model && model->TakeRecycleRequest()) {
      // Off the road now (its parts reset when it is switched off); it may come back at once
      // somewhere out of sight.
      if (c.active) m_sim->Deactivate(static_cast<int>(i));
      go->SetActive(false);
      // Treats the car as navigating, so its next use does not count as navigation coming back on,
      // which calls Resnap.
      pooled.wasNavigating = true;
      continue;
    }
    c.forceStop = model && model->IsForceStop();
    bool navigating = !nav || nav->Enabled();
    if (c.active && navigating && !pooled.wasNavigating) {
      const engine::Transform& t = go->GetTransform();
      // The simulated position may be stale here, since others could move the car while navigation
      // was off; without this, ApplyToObjects would pull it back.
      m_sim->Resnap(static_cast<int>(i), t.Position(), t.Forward());
    }
    pooled.wasNavigating = navigating;
    c.navigation = navigating && (!model || model->Enabled());
    c.ai = !ai || ai->Enabled();
  }
}

void TrafficSpawner::ApplyToObjects() {
  for (size_t i = 0; i < m_cars.size(); ++i) {
    PooledCar& pooled = m_cars[i];
    engine::GameObject* go = pooled.object.Get();
    if (!go) continue;
    const CarState& c = m_sim->Car(static_cast<int>(i));
    if (go->ActiveSelf() != c.active) go->SetActive(c.active);
    // Writing the pose of a car whose navigation is off would fight the physics that moves a
    // wreck.
    if (!c.active || !c.navigation) continue;
    engine::Transform& t = go->GetTransform();
    t.SetPosition(c.position);
    t.SetForward(c.forward);
    if (TrafficCarModel* model = pooled.model.Get()) model->SetSpeedFromSimulation(c.speed);
  }
}

void TrafficSpawner::Update() {
  if (!m_sim) return;
  const float dt = engine::Time::DeltaTime();
  ReadCarParts();
  // With time stopped the cars are still read and written, so a recycle request takes effect, but
  // nothing is spawned or moved along the lanes.
  if (dt > 0.f) {
    RefreshObstacles();
    m_logic->SetKeepClear(m_obstacles);
    // Spawning comes before the step, so a car placed now is stepped in this same update, before
    // its pose reaches the object.
    m_logic->Update(*m_sim, CurrentTraveller(dt), CurrentView(), activeCars);
    m_sim->Step(dt, m_obstacles);
  }
  ApplyToObjects();
}

void TrafficSpawner::OnDestroy() {
  // The cars stay with the container; whoever removes the traffic destroys both.
  m_cars.clear();
  m_sim.reset();
  m_logic.reset();
}

}  // namespace traffic
