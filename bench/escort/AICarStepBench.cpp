// What the AI cars add to a fixed step: each car's driver, car controller and four wheel colliders
// on the physics step, on a 100k-triangle ground. A convoy of nine follows a marker driven round a
// circle (the first car follows it, each of the others the car in front), and up to ten random AI
// cars each follow a marker of their own; the run without cars is the baseline to subtract.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "escort/CarAIControl.h"
#include "escort/CarController.h"
#include "escort/WheelEffects.h"

namespace {

constexpr float kStep = 0.02f;        // s
constexpr int kCells = 224;           // 224 x 224 x 2 = 100k triangles
constexpr float kSize = 1200.f;       // m
constexpr float kCircle = 150.f;      // m, radius of the markers' circles
constexpr float kMarkerSpeed = 14.f;  // m/s

std::shared_ptr<physics::TriangleMeshData> Ground() {
  auto mesh = std::make_shared<physics::TriangleMeshData>();
  const float cell = kSize / kCells;
  for (int z = 0; z <= kCells; ++z)
    for (int x = 0; x <= kCells; ++x) mesh->vertices.push_back({-kSize / 2 + x * cell, 0.f, -kSize / 2 + z * cell});
  const auto at = [](int x, int z) { return std::uint32_t(z * (kCells + 1) + x); };
  for (int z = 0; z < kCells; ++z)
    for (int x = 0; x < kCells; ++x) {
      mesh->indices.insert(mesh->indices.end(), {at(x, z), at(x, z + 1), at(x + 1, z)});
      mesh->indices.insert(mesh->indices.end(), {at(x + 1, z), at(x, z + 1), at(x + 1, z + 1)});
    }
  return mesh;
}

escort::CarAIControl& BoxCar(engine::World& world, glm::vec3 at) {
  engine::GameObject& go = world.CreateObject("AI Car");
  go.GetTransform().SetPosition(at);
  auto& body = go.AddComponent<engine::Rigidbody>();
  body.SetMass(1500.f);
  body.SetInertiaTensor({2400.f, 2800.f, 600.f});
  auto& box = go.AddComponent<engine::BoxCollider>();
  box.SetSize({1.8f, 1.f, 4.4f});
  box.SetCenter({0.f, 0.8f, 0.f});
  auto& controller = go.AddComponent<escort::CarController>();
  controller.centreOfMassOffset = {0.f, 0.5f, 0.f};
  for (int i = 0; i < escort::CarController::kWheelCount; ++i) {
    engine::GameObject& w = world.CreateObject("Wheel", &go.GetTransform());
    w.GetTransform().SetLocalPosition({i % 2 ? 0.8f : -0.8f, 0.5f, i < 2 ? 1.4f : -1.4f});
    auto& wheel = w.AddComponent<engine::WheelCollider>();
    wheel.settings.spring = 40000.f;
    controller.wheelColliders[static_cast<std::size_t>(i)] = engine::Ref<engine::WheelCollider>(wheel);
    controller.wheelEffects[static_cast<std::size_t>(i)] =
        engine::Ref<escort::WheelEffects>(w.AddComponent<escort::WheelEffects>());
  }
  auto& driver = go.AddComponent<escort::CarAIControl>();
  driver.minDistance = 8.f;
  driver.maxDistance = 30.f;
  return driver;
}

struct Marker {
  engine::GameObject* go;
  glm::vec3 centre;
  float angle;  // rad
  void Advance() {
    angle += kMarkerSpeed / kCircle * kStep;
    go->GetTransform().SetPosition(centre + kCircle * glm::vec3(std::sin(angle), 0.f, std::cos(angle)));
    go->GetTransform().SetEulerAngles({0.f, glm::degrees(angle) + 90.f, 0.f});
  }
};

// Arguments: convoy cars, random AI cars.
void BM_FixedStepWithAICars(benchmark::State& state) {
  engine::World world;
  engine::PhysicsSystem physics(world);
  world.CreateObject("Ground").AddComponent<engine::MeshCollider>().SetMesh(Ground());
  const int convoy = static_cast<int>(state.range(0));
  const int random = static_cast<int>(state.range(1));
  std::vector<Marker> markers;
  markers.reserve(static_cast<std::size_t>(1 + random));
  std::vector<escort::CarController*> cars;
  const auto addMarker = [&](glm::vec3 centre) -> Marker& {
    markers.push_back({&world.CreateObject("Marker"), centre, 0.f});
    markers.back().Advance();
    return markers.back();
  };
  if (convoy > 0) {
    Marker& lead = addMarker({-200.f, 0.f, -kCircle});
    engine::GameObject* ahead = lead.go;
    for (int i = 0; i < convoy; ++i) {
      escort::CarAIControl& car =
          BoxCar(world, lead.go->GetTransform().Position() - glm::vec3(float(i + 1) * 12.f, -0.05f, 0.f));
      car.GetTransform().SetEulerAngles({0.f, 90.f, 0.f});
      car.FollowTarget(*ahead);
      cars.push_back(car.GetGameObject().GetComponent<escort::CarController>());
      ahead = &car.GetGameObject();
    }
  }
  for (int i = 0; i < random; ++i) {
    Marker& m = addMarker({200.f, 0.f, -300.f + 60.f * float(i)});
    escort::CarAIControl& car = BoxCar(world, m.go->GetTransform().Position() - glm::vec3(10.f, -0.05f, 0.f));
    car.GetTransform().SetEulerAngles({0.f, 90.f, 0.f});
    car.FollowTarget(*m.go);
    cars.push_back(car.GetGameObject().GetComponent<escort::CarController>());
  }
  for (int i = 0; i < 250; ++i) {  // settle and drive off
    for (Marker& m : markers) m.Advance();
    world.Frame(kStep);
  }
  for (auto _ : state) {
    for (Marker& m : markers) m.Advance();
    world.Frame(kStep);
  }
  // The cars must be driving (a resting body costs almost nothing): their mean speed.
  double kmh = 0;
  for (const escort::CarController* c : cars) kmh += c->SpeedKmh();
  state.counters["cars"] = double(cars.size());
  state.counters["mean_kmh"] = cars.empty() ? 0.0 : kmh / double(cars.size());
}
BENCHMARK(BM_FixedStepWithAICars)->Args({0, 0})->Args({9, 0})->Args({9, 10})->Unit(benchmark::kMillisecond);

}  // namespace
