#pragma once
// A headless ground for the escort tests: a World with physics, a flat box 4 km across, AI cars
// built from boxes (a Rigidbody, a body box, four wheel colliders, a trigger volume, the car
// controller and the driver) and the player's car from the vehicle package. Stepped at the
// engine's fixed step, one step per frame.
#include <string>

#include <glm/vec3.hpp>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "escort/CarAIControl.h"
#include "escort/CarController.h"
#include "escort/WheelEffects.h"
#include "vehicle/PlayerTag.h"
#include "vehicle/VehicleController.h"
#include "vehicle/VehicleTuning.h"

namespace escort::testing {

constexpr float kStep = 0.02f;  // s

struct AICar {
  engine::GameObject* root = nullptr;
  CarController* controller = nullptr;
  CarAIControl* driver = nullptr;
  engine::Rigidbody* body = nullptr;
  engine::BoxCollider* trigger = nullptr;
  engine::GameObject* taggedCollider = nullptr;  // three levels below the root, as on a convoy vehicle
  engine::WheelCollider* Wheel(int i) const { return controller->wheelColliders[static_cast<std::size_t>(i)].Get(); }
  WheelEffects* Effects(int i) const { return controller->wheelEffects[static_cast<std::size_t>(i)].Get(); }
  glm::vec3 Position() const { return root->GetTransform().Position(); }
};

// The options a test changes before the car's components wake.
struct AICarOptions {
  glm::vec3 at{0.f};
  float yawDegrees = 0.f;
  float topSpeed = 150.f;  // km/h
  int gearCount = 5;
  CarDriveType driveType = CarDriveType::FourWheelDrive;
  float minDistance = 10.f;  // m
  float maxDistance = 30.f;  // m
  bool isAIdriving = false;
  bool isFollowAI = false;
  glm::vec3 triggerSize{4.f, 3.f, 8.f};  // m
};

struct EscortRig {
  engine::World world;
  engine::PhysicsSystem physics{world};

  EscortRig() {
    engine::GameObject& ground = world.CreateObject("Ground");
    ground.GetTransform().SetPosition({0.f, -0.5f, 0.f});
    ground.AddComponent<engine::BoxCollider>().SetSize({4000.f, 1.f, 4000.f});
  }

  // The player's car: the vehicle package's controller, with its "Player"-tagged collider two
  // levels below its root.
  vehicle::VehicleController& PlayerCar(glm::vec3 at = {0.f, 0.05f, 0.f}, float yawDegrees = 0.f) {
    engine::GameObject& go = world.CreateObject("Player Car");
    go.GetTransform().SetPosition(at);
    go.GetTransform().SetEulerAngles({0.f, yawDegrees, 0.f});
    auto& car = go.AddComponent<vehicle::VehicleController>();
    car.Setup(*vehicle::BuiltInTuning("MZ6"));
    engine::GameObject& holder = world.CreateObject("Body", &go.GetTransform());
    engine::GameObject& tagged = world.CreateObject("PlayerCollider", &holder.GetTransform());
    tagged.SetTag(std::string(vehicle::kPlayerTag));
    tagged.GetTransform().SetLocalPosition({0.f, 0.8f, 0.f});
    tagged.AddComponent<engine::BoxCollider>().SetSize({1.6f, 0.8f, 4.2f});
    return car;
  }

  AICar Car(const std::string& name, const AICarOptions& o = {}) {
    AICar car;
    engine::GameObject& go = world.CreateObject(name);
    car.root = &go;
    go.GetTransform().SetPosition(o.at + glm::vec3(0.f, 0.05f, 0.f));
    go.GetTransform().SetEulerAngles({0.f, o.yawDegrees, 0.f});
    car.body = &go.AddComponent<engine::Rigidbody>();
    car.body->SetMass(1500.f);
    car.body->SetInertiaTensor({2400.f, 2800.f, 600.f});
    auto& box = go.AddComponent<engine::BoxCollider>();
    box.SetSize({1.8f, 1.f, 4.4f});
    box.SetCenter({0.f, 0.8f, 0.f});

    auto& c = go.AddComponent<CarController>();
    car.controller = &c;
    c.topSpeed = o.topSpeed;
    c.gearCount = o.gearCount;
    c.carDriveType = o.driveType;
    c.centreOfMassOffset = {0.f, 0.5f, 0.f};
    const glm::vec3 wheelAt[CarController::kWheelCount] = {
        {-0.8f, 0.5f, 1.4f}, {0.8f, 0.5f, 1.4f}, {-0.8f, 0.5f, -1.4f}, {0.8f, 0.5f, -1.4f}};
    for (int i = 0; i < CarController::kWheelCount; ++i) {
      engine::GameObject& w = world.CreateObject("Wheel " + std::to_string(i), &go.GetTransform());
      w.GetTransform().SetLocalPosition(wheelAt[i]);
      auto& wheel = w.AddComponent<engine::WheelCollider>();
      wheel.settings.spring = 40000.f;
      c.wheelColliders[static_cast<std::size_t>(i)] = engine::Ref<engine::WheelCollider>(wheel);
      c.wheelEffects[static_cast<std::size_t>(i)] = engine::Ref<WheelEffects>(w.AddComponent<WheelEffects>());
    }

    // The trigger volume the car to follow drives into, and the tag the car in turn carries
    // three levels below its root for the car behind.
    engine::GameObject& volume = world.CreateObject("Trigger", &go.GetTransform());
    car.trigger = &volume.AddComponent<engine::BoxCollider>();
    car.trigger->SetIsTrigger(true);
    car.trigger->SetSize(o.triggerSize);
    car.trigger->SetCenter({0.f, 1.f, 0.f});
    engine::GameObject& a = world.CreateObject("Model", &go.GetTransform());
    engine::GameObject& b = world.CreateObject("Body", &a.GetTransform());
    engine::GameObject& tagged = world.CreateObject("BodyCollider", &b.GetTransform());
    tagged.SetTag(std::string(vehicle::kPlayerTag));
    tagged.GetTransform().SetLocalPosition({0.f, 0.8f, 0.f});
    tagged.AddComponent<engine::BoxCollider>().SetSize({1.7f, 0.9f, 4.3f});
    car.taggedCollider = &tagged;

    auto& d = go.AddComponent<CarAIControl>();
    car.driver = &d;
    d.isAIdriving = o.isAIdriving;
    d.isFollowAI = o.isFollowAI;
    d.minDistance = o.minDistance;
    d.maxDistance = o.maxDistance;
    return car;
  }

  void Run(float seconds) {
    const int steps = static_cast<int>(seconds / kStep + 0.5f);
    for (int i = 0; i < steps; ++i) world.Frame(kStep);
  }
};

}  // namespace escort::testing
