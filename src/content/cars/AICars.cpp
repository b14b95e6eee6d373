#include "content/cars/AICars.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "content/cars/PoliceCars.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "escort/BrakeLight.h"
#include "escort/CarAIControl.h"
#include "escort/CarController.h"
#include "escort/WaypointProgressTracker.h"
#include "escort/WheelEffects.h"
#include "platform/Log.h"

namespace content::cars {
namespace {

using engine::GameObject;
using glm::vec3;
using namespace body;

// Each model's shell and running gear.
struct AIModel {
  Shape shape;
  float mass;        // kg
  float wheelbase0;  // m, front axle ahead of the origin
  float wheelbase1;  // m, rear axle behind it (negative)
  float halfTrack;   // m
  float radius;      // m, wheel
  bool openBed;      // a pickup's load bed behind the cab
};

Shape BaseShape() {
  Shape s;
  s.pillars = {};
  s.tyreWidth = 0.19f;
  s.lightBarZ = 0.f;
  s.suv = false;
  s.spoiler = false;
  return s;
}

AIModel MakeModel(AICarKind kind) {
  AIModel m{BaseShape(), 1100.f, 1.25f, -1.2f, 0.72f, 0.29f, false};
  Shape& s = m.shape;
  switch (kind) {
    case AICarKind::Hatchback:  // short city car: stubby nose, long roof, upright hatch
      s.lower = {{1.90f, 0.32f, 0.72f, 0.78f, 0.74f},  {1.78f, 0.26f, 0.80f, 0.82f, 0.81f},
                 {1.30f, 0.25f, 0.86f, 0.83f, 0.82f},  {-1.50f, 0.25f, 0.92f, 0.83f, 0.82f},
                 {-1.82f, 0.30f, 0.94f, 0.80f, 0.78f}, {-1.90f, 0.40f, 0.90f, 0.76f, 0.72f}};
      s.zA = 0.75f, s.zB = -0.05f, s.zC = -1.55f, s.zD = -1.75f;
      s.yRoof = 1.45f, s.wRoof = 0.66f;
      s.pillars = {-0.85f};
      s.skin.layout = {-2.f, 2.f, 0.25f, 0.95f, 0.85f};
      break;
    case AICarKind::Mpv:  // tall people carrier: short bonnet, long glasshouse, three side windows
      m = {BaseShape(), 1450.f, 1.4f, -1.35f, 0.76f, 0.31f, false};
      s.lower = {{2.25f, 0.36f, 0.82f, 0.82f, 0.80f},  {2.10f, 0.30f, 0.92f, 0.86f, 0.85f},
                 {1.40f, 0.29f, 0.98f, 0.87f, 0.86f},  {-1.90f, 0.29f, 1.02f, 0.87f, 0.86f},
                 {-2.20f, 0.33f, 1.02f, 0.85f, 0.83f}, {-2.25f, 0.42f, 0.98f, 0.82f, 0.78f}};
      s.zA = 0.95f, s.zB = 0.2f, s.zC = -2.0f, s.zD = -2.15f;
      s.yRoof = 1.72f, s.wRoof = 0.74f;
      s.pillars = {-0.55f, -1.35f};
      s.suv = true;
      s.skin.layout = {-2.3f, 2.3f, 0.3f, 1.05f, 0.9f};
      break;
    case AICarKind::Pickup:  // one-row cab and an open load bed
      m = {BaseShape(), 1650.f, 1.55f, -1.45f, 0.8f, 0.36f, true};
      s.lower = {{2.45f, 0.42f, 0.90f, 0.84f, 0.82f},
                 {2.30f, 0.34f, 1.00f, 0.88f, 0.87f},
                 {1.60f, 0.33f, 1.05f, 0.89f, 0.88f},
                 {-2.30f, 0.36f, 1.08f, 0.89f, 0.88f},
                 {-2.45f, 0.45f, 1.05f, 0.86f, 0.84f}};
      s.zA = 1.2f, s.zB = 0.55f, s.zC = -0.42f, s.zD = -0.5f;
      s.yRoof = 1.82f, s.wRoof = 0.78f;
      s.tyreWidth = 0.23f;
      s.suv = true;
      s.skin.layout = {-2.5f, 2.5f, 0.35f, 1.1f, 0.92f};
      break;
  }
  return m;
}

const AIModel& Model(AICarKind kind) {
  static const std::array<AIModel, kAICarKindCount> models = {MakeModel(AICarKind::Hatchback),
                                                              MakeModel(AICarKind::Mpv), MakeModel(AICarKind::Pickup)};
  return models[static_cast<size_t>(std::clamp(static_cast<int>(kind), 0, kAICarKindCount - 1))];
}

// The dark floor of the load bed just under the bed's rim, from the cab back to the tailgate.
void LoadBed(MeshBuilder& m, const Shape& s) {
  const Station cab = LowerAt(s, s.zD - 0.1f), tail = s.lower[s.lower.size() - 2];
  const float y = std::min(cab.yBelt, tail.yBelt) + 0.045f;  // over the raised middle of the top panel
  const float x = std::min(cab.wBelt, tail.wBelt) - 0.07f;
  const float z0 = s.zD - 0.1f, z1 = tail.z + 0.07f;
  m.Quad(vec3(-x, y, z0), vec3(x, y, z0), vec3(x, y, z1), vec3(-x, y, z1), vec3(0.f, y - 1.f, (z0 + z1) * 0.5f),
         {0.1f, 0.1f, 0.11f, 1.f}, 1);
}

}  // namespace

GameObject& BuildAICar(engine::World& world, AICarKind kind, render::Color colour, engine::Transform* parent) {
  const std::string_view name =
      kAICarNames[static_cast<size_t>(std::clamp(static_cast<int>(kind), 0, kAICarKindCount - 1))];
  return RigAICar(world, world.CreateObject(std::string(name), parent), kind, colour);
}

GameObject& RigAICar(engine::World& world, GameObject& root, AICarKind kind, render::Color colour) {
  const AIModel& model = Model(kind);
  const Shape& s = model.shape;
  // The running gear of the compact patrol car, scaled to each model's wheels and stance.
  const vehicle::VehicleTuning* base = vehicle::BuiltInTuning(kPoliceCars[0].name);
  if (!base) platform::LogError("AI car: no tuning '{}' built in for its wheels", kPoliceCars[0].name);
  RigSpec spec;
  spec.body.mass = model.mass;
  const float length = s.lower.front().z - s.lower.back().z;
  const float top = std::max(s.yRoof, s.lower[2].yBelt);
  const float bottom = s.lower[2].yBot;
  spec.body.size = {s.lower[2].wBot * 2.f, top - bottom, length};
  spec.body.boxCenter = {0.f, (top + bottom) * 0.5f, (s.lower.front().z + s.lower.back().z) * 0.5f};
  spec.body.centerOfMass = {0.f, bottom + (top - bottom) * 0.3f, 0.05f};
  for (float z : {model.wheelbase0, model.wheelbase1}) {
    vehicle::AxleTuning axle = base && !base->axles.empty() ? base->axles.front() : vehicle::AxleTuning{};
    axle.position = z;
    axle.halfTrack = model.halfTrack;
    axle.wheel.radius = model.radius;
    axle.height = model.radius + 0.15f;
    spec.axles.push_back(axle);
  }
  spec.tyreWidth = s.tyreWidth;
  spec.wheelSegments = 10;
  spec.wheelSpokes = false;
  spec.lamps = ShellLamps(s);

  MeshBuilder m(s.skin.layout);
  BuildShell(m, s);
  ShellTrim(m, s, kGrille);
  if (model.openBed) LoadBed(m, s);
  auto paint = std::make_shared<render::Material>("Standard", "AI Car Paint");
  paint->SetColor("_Color", colour);
  paint->SetFloat("_Glossiness", 0.65f);
  auto glass = std::make_shared<render::Material>(*SharedMaterials().glossy);
  return RigVehicle(world, root, spec, m, {paint, glass});
}

void AttachRouteDriver(GameObject& car) {
  // The controller first: the driver finds it when it wakes.
  auto& controller = car.AddComponent<escort::CarController>();
  controller.topSpeed = kAICarTopSpeed;
  controller.carDriveType = escort::CarDriveType::FrontWheelDrive;
  if (const auto* body = car.GetComponent<engine::Rigidbody>()) controller.centreOfMassOffset = body->CenterOfMass();
  GameObject* colliders = RigPart(car, kRigWheelColliders);
  GameObject* wheels = RigPart(car, kRigWheels);
  for (int i = 0; i < escort::CarController::kWheelCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    if (colliders && i < colliders->GetTransform().ChildCount()) {
      GameObject& w = colliders->GetTransform().GetChild(i)->GetGameObject();
      if (auto* wheel = w.GetComponent<engine::WheelCollider>()) {
        controller.wheelColliders[k] = engine::Ref<engine::WheelCollider>(*wheel);
        controller.wheelEffects[k] = engine::Ref<escort::WheelEffects>(w.AddComponent<escort::WheelEffects>());
      }
    }
    if (wheels && i < wheels->GetTransform().ChildCount())
      controller.wheelMeshes[k] = engine::Ref<GameObject>(wheels->GetTransform().GetChild(i)->GetGameObject());
  }
  auto& driver = car.AddComponent<escort::CarAIControl>();
  // The route tracker hands the driver its steering target whenever the car comes out of the pool.
  driver.isAIdriving = false;
  // The target runs 5 m and a little more ahead: the speed limit, which grows with that distance
  // over maxDistance, settles near town speed on a straight and lower where the route bends.
  driver.minDistance = 0.f;
  driver.maxDistance = kAICarFollowDistance;
  driver.freeDriveSpeed = kAICarTownSpeed;
  driver.freeDriveTorque = kAICarDriveTorque;
  // Slows for bends in the route ahead (the target's heading against the car's course) and for a
  // spinning car, never for distance: its target is always near.
  driver.brakeCondition = escort::BrakeCondition::TargetDirectionDifference;
  driver.cautiousMaxAngle = 40.f;
  // A car on its lane wanders less than the default: the lanes are only about 3 m wide.
  driver.lateralAvoidDistance = 0.3f;
  if (GameObject* brakes = RigPart(car, kRigBrakeLights)) brakes->AddComponent<escort::BrakeLight>();
  car.AddComponent<escort::WaypointProgressTracker>();
}

std::string AICarTemplateName(AICarKind kind) {
  return fmt::format("AI {}",
                     kAICarNames[static_cast<size_t>(std::clamp(static_cast<int>(kind), 0, kAICarKindCount - 1))]);
}

std::vector<std::string> RegisterAICarTemplates(engine::World& world, const std::function<void(GameObject&)>& finish) {
  std::vector<std::string> names;
  for (int i = 0; i < kAICarKindCount; ++i) {
    const auto kind = static_cast<AICarKind>(i);
    std::string name = AICarTemplateName(kind);
    names.push_back(name);
    if (world.HasTemplate(name)) continue;
    // Each copy the next paint, so the pool's cars of one model come in several colours.
    auto next = std::make_shared<size_t>(static_cast<size_t>(i) * 2);
    world.RegisterTemplate(name, [kind, next, finish](GameObject& root) {
      const render::Color colour = kAICarColours[(*next)++ % kAICarColours.size()];
      RigAICar(engine::World::Instance(), root, kind, colour);
      AttachRouteDriver(root);
      if (finish) finish(root);
    });
  }
  return names;
}

}  // namespace content::cars
