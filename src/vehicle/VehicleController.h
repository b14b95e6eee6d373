#pragma once
// VehicleController: the player's car (and any car the game drives by its pedals). It owns the
// car's rigidbody, collision box and wheel colliders (built by Setup from the tuning), and every
// physics step turns the four inputs into wheel torques and steering: engine and automatic
// gearbox with reverse (Powertrain), open differential, brakes with anti-lock, handbrake on the
// rear wheels, anti-roll bars, steering that narrows with speed, air drag and downforce.
//
// Inputs are written before the step (the player car's input writes them every physics step);
// outputs are read by the HUD, the equipment effects, the sound model and the convoy's AI.
// Part of the vehicle package; knows nothing of the game.
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "vehicle/Powertrain.h"
#include "vehicle/VehicleTuning.h"

namespace engine {
class GameObject;
class Rigidbody;
class Transform;
class WheelCollider;
}  // namespace engine

namespace vehicle {

class VehicleController final : public engine::Component {
 public:
  // Inputs.
  float steerInput = 0.f;      // -1..1, positive steers right
  float throttleInput = 0.f;   // -1..1, negative drives backwards
  float brakeInput = 0.f;      // 0..1
  float handbrakeInput = 0.f;  // 0..1

  // Builds what the car needs on its object: a Rigidbody, a BoxCollider (unless the object
  // already carries a collider), one child "WheelColliders" holding the wheels ("Wheel FL", "Wheel
  // FR", "Wheel RL", "Wheel RR", then "Wheel 3L" ... for further axles), and the view points
  // "DriverView" and "HoodView". The tuning is copied. Call once, before the first physics step.
  void Setup(const VehicleTuning& tuning);
  bool IsSetUp() const { return m_tuning != nullptr; }
  const VehicleTuning& Tuning() const { return *m_tuning; }

  float Speed() const { return m_speed; }              // m/s along the heading, + forwards
  int Gear() const { return m_out.gear; }              // -1 reverse, 1..n
  float EngineRpm() const { return m_out.engineRpm; }  // rev/min
  float EngineLoad() const { return m_out.load; }      // 0..1
  bool IsShifting() const { return m_out.shifting; }
  bool IsReverse() const { return m_out.gear == -1; }
  float SteerAngle() const { return m_steerAngle; }  // degrees, the front wheels now
  float MaxSteerAngle() const;                       // degrees, the configured full lock
  // Largest tyre slip of the grounded wheels (the forward and sideways slips combined).
  float MaxSlip() const { return m_maxSlip; }
  float SidewaysSlip(int wheel) const;
  float ForwardSlip(int wheel) const;
  bool IsGrounded(int wheel) const;

  int WheelCount() const { return static_cast<int>(m_wheels.size()); }
  engine::WheelCollider* Wheel(int index) const;
  engine::Rigidbody* Body() const;
  engine::Transform* DriverView() const;
  engine::Transform* HoodView() const;

  // Visual wheel objects that follow the wheels' world poses every frame.
  void SetWheelVisual(int index, engine::Transform* visual);

  // Puts the car back on its wheels where it stands: upright, facing its heading, on the ground
  // below it, at rest.
  void ResetVehicle();

  void FixedUpdate() override;
  void Update() override;

 private:
  void ApplyAntiRoll();

  std::unique_ptr<VehicleTuning> m_tuning;
  std::unique_ptr<Powertrain> m_powertrain;
  engine::Ref<engine::Rigidbody> m_body;
  std::vector<engine::Ref<engine::WheelCollider>> m_wheels;  // axle by axle, left then right
  std::vector<int> m_axleOf;                                 // wheel -> axle index
  std::vector<engine::Ref<engine::GameObject>> m_visuals;
  engine::Ref<engine::GameObject> m_driverView;
  engine::Ref<engine::GameObject> m_hoodView;
  PowertrainOutput m_out;
  bool m_reverse = false;
  float m_speed = 0.f;       // m/s
  float m_steerAngle = 0.f;  // degrees
  float m_maxSlip = 0.f;
};

}  // namespace vehicle
