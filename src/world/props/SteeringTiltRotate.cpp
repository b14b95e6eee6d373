/*
 * Integrates the sideways accelerometer reading into one quaternion component and shows the
 * normalised result.
 */
#include "world/props/SteeringTiltRotate.h"

#include "engine/Time.h"
#include "engine/Transform.h"
#include "input/Input.h"

namespace world {

void SteeringTiltRotate::Start() { localRotation = GetTransform().LocalRotation(); }

void SteeringTiltRotate::Update() {
  const float tilt = input::Input::Acceleration().x;  // g
  if (tilt == 0.f) return;
  curSpeed = engine::Time::DeltaTime() * speed;
  localRotation.z += tilt * curSpeed;
  const float length = glm::length(localRotation);
  // Written as a negation so that a NaN length is refused along with one too small to divide by.
  if (!(length > 1e-6f)) return;
  GetTransform().SetLocalRotation(localRotation / length);
}

}  // namespace world
