/*
 * Publishes the car's position, heading and drive state to the state dump through a callback that
 * is registered while the component is enabled and reads the car afresh on each call.
 */
#include "vehicle/VehicleStateSection.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/StateDump.h"
#include "vehicle/VehicleCameraRig.h"
#include "vehicle/VehicleController.h"

namespace vehicle {

void VehicleStateSection::OnEnable() {
  // Keeps the name actually registered, so OnDisable removes the right section even if the public
  // field changes in between.
  m_registered = section;
  // The callback holds a Ref to the car, not this component, and returns an empty object once the
  // car is gone.
  engine::Ref<engine::GameObject> car(GetGameObject());
  engine::StateDump::Register(m_registered, [car] {
    nlohmann::json out = nlohmann::json::object();
    engine::GameObject* go = car.Get();
    if (!go) return out;
    const engine::Transform& t = go->GetTransform();
    const glm::vec3 p = t.Position();
    out["position"] = {p.x, p.y, p.z};
    float heading = HeadingOf(t.Rotation());
    // Negative headings wrap by a full turn: -90 becomes 270.
    if (heading < 0.f) heading += 360.f;
    out["heading"] = heading;
    if (const VehicleController* c = go->GetComponent<VehicleController>()) {
      out["speedKmh"] = c->Speed() * 3.6f;
      out["gear"] = c->Gear();
      out["rpm"] = std::round(c->EngineRpm());
      // What the car is being told this step, as fractions of full travel (steer and throttle
      // -1..1, brake and handbrake 0..1).
      out["steerInput"] = c->steerInput;
      out["throttleInput"] = c->throttleInput;
      out["brakeInput"] = c->brakeInput;
      out["handbrakeInput"] = c->handbrakeInput;
    }
    return out;
  });
}

void VehicleStateSection::OnDisable() {
  if (!m_registered.empty()) engine::StateDump::Unregister(m_registered);
  m_registered.clear();
}

}  // namespace vehicle
