#pragma once
// A headless test ground for the vehicle tests: a World with physics, a flat ground 12 km across
// and one car built from a tuning, stepped at the engine's fixed step (one step per frame).
#include <memory>
#include <string>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "vehicle/VehicleController.h"
#include "vehicle/VehicleTuning.h"

namespace vehicle::testing {

constexpr float kStep = 0.02f;  // s

struct DrivingRig {
  engine::World world;
  engine::PhysicsSystem physics{world};
  VehicleController* car = nullptr;

  explicit DrivingRig(const VehicleTuning& tuning, glm::vec3 at = {0.f, 0.05f, 0.f}) {
    engine::GameObject& ground = world.CreateObject("Ground");
    ground.GetTransform().SetPosition({0.f, -0.5f, 0.f});
    ground.AddComponent<engine::BoxCollider>().SetSize({12000.f, 1.f, 12000.f});
    engine::GameObject& go = world.CreateObject(tuning.name);
    go.GetTransform().SetPosition(at);
    car = &go.AddComponent<VehicleController>();
    car->Setup(tuning);
  }

  void Run(float seconds) {
    const int steps = static_cast<int>(seconds / kStep + 0.5f);
    for (int i = 0; i < steps; ++i) world.Frame(kStep);
  }

  // Runs until done() or the time is up; returns the time taken (s), or a negative number.
  template <class F>
  float RunUntil(float maxSeconds, F&& done) {
    for (float t = 0.f; t < maxSeconds; t += kStep) {
      world.Frame(kStep);
      if (done()) return t + kStep;
    }
    return -1.f;
  }

  void Pedals(float steer, float throttle, float brake = 0.f, float handbrake = 0.f) {
    car->steerInput = steer;
    car->throttleInput = throttle;
    car->brakeInput = brake;
    car->handbrakeInput = handbrake;
  }

  glm::vec3 Position() const { return car->GetTransform().Position(); }
  float Kmh() const { return car->Speed() * 3.6f; }
};

}  // namespace vehicle::testing
