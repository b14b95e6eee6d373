#pragma once
// VehicleControls: what the player car's input and equipment need of the car's vehicle
// controller: its four inputs, the readings the effects show (speed, front-wheel angle, brake),
// its reset and the driver's view point. ControllerControls is the real car's; tests put a
// stand-in in its place to record what the input writes.
#include <memory>

#include "engine/Ref.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine
namespace vehicle {
class VehicleController;
}

namespace world {

class VehicleControls {
 public:
  virtual ~VehicleControls() = default;
  // False once the car has gone; the input and effects then do nothing.
  virtual bool IsValid() const = 0;
  virtual float Speed() const = 0;          // m/s along the heading, + forwards
  virtual float SteerAngle() const = 0;     // degrees, the front wheels now
  virtual float MaxSteerAngle() const = 0;  // degrees, full lock
  virtual float BrakeInput() const = 0;     // 0..1, as last written
  virtual void SetInputs(float steer, float throttle, float brake, float handbrake) = 0;
  virtual void ResetVehicle() = 0;
  virtual engine::Transform* DriverView() const = 0;  // null without one
};

class ControllerControls final : public VehicleControls {
 public:
  explicit ControllerControls(vehicle::VehicleController& controller);
  bool IsValid() const override;
  float Speed() const override;
  float SteerAngle() const override;
  float MaxSteerAngle() const override;
  float BrakeInput() const override;
  void SetInputs(float steer, float throttle, float brake, float handbrake) override;
  void ResetVehicle() override;
  engine::Transform* DriverView() const override;

 private:
  engine::Ref<vehicle::VehicleController> m_controller;
};

// The controls of the vehicle controller on `object`, or null when it has none.
std::shared_ptr<VehicleControls> ControlsOf(const engine::GameObject& object);

}  // namespace world
