/*
 * Forwards the VehicleControls interface to a vehicle controller held through an engine::Ref,
 * testing on every call that the controller still exists. When it does not, readings fall back to
 * 0 or null and writes do nothing. ControlsOf finds the controller on an object and wraps it for
 * the input and the effects.
 */
#include "world/car/VehicleControls.h"

#include "engine/GameObject.h"
#include "vehicle/VehicleController.h"

namespace world {

ControllerControls::ControllerControls(vehicle::VehicleController& controller) : m_controller(&controller) {}

bool ControllerControls::IsValid() const { return m_controller.Get() != nullptr; }

float ControllerControls::Speed() const { return m_controller ? m_controller->Speed() : 0.f; }

float ControllerControls::SteerAngle() const { return m_controller ? m_controller->SteerAngle() : 0.f; }

// Also needs IsSetUp(). A caller that divides by full lock must test for the 0 returned before
// that.
float ControllerControls::MaxSteerAngle() const {
  return m_controller && m_controller->IsSetUp() ? m_controller->MaxSteerAngle() : 0.f;
}

float ControllerControls::BrakeInput() const { return m_controller ? m_controller->brakeInput : 0.f; }

void ControllerControls::SetInputs(float steer, float throttle, float brake, float handbrake) {
  if (!m_controller) return;
  m_controller->steerInput = steer;
  m_controller->throttleInput = throttle;
  m_controller->brakeInput = brake;
  m_controller->handbrakeInput = handbrake;
}

void ControllerControls::ResetVehicle() {
  if (m_controller && m_controller->IsSetUp()) m_controller->ResetVehicle();
}

engine::Transform* ControllerControls::DriverView() const {
  return m_controller && m_controller->IsSetUp() ? m_controller->DriverView() : nullptr;
}

std::shared_ptr<VehicleControls> ControlsOf(const engine::GameObject& object) {
  auto* controller = object.GetComponent<vehicle::VehicleController>();
  if (!controller) return nullptr;
  return std::make_shared<ControllerControls>(*controller);
}

}  // namespace world
