#pragma once
// SteeringTiltRotate: a decoration that turns with the phone's sideways tilt. Every frame with a
// tilt it adds tilt x frame time x speed to the z component of its accumulated orientation and
// shows that orientation, normalised (the four components lose unit length as z grows). Nothing
// brings z back: the object keeps turning while the phone stays tilted and turns back only when
// tilted the other way.
#include <glm/gtc/quaternion.hpp>

#include "engine/Component.h"

namespace world {

class SteeringTiltRotate : public engine::Behaviour {
 public:
  glm::quat localRotation{1.f, 0.f, 0.f, 0.f};  // accumulated, not of unit length
  float curSpeed = 0.f;                         // this frame's step
  float speed = 1.f;                            // turning rate per g of tilt

  void Start() override;
  void Update() override;
};

}  // namespace world
