#pragma once
// Clock: an analogue clock whose hour and minute hands follow the time of day: the drive's sky
// clock (DayNightCycles, the time the HUD writes under the minimap) when there is one, else the
// scene's DayNightController. The hour hand turns 30 degrees an hour, two turns a day, the minute
// hand 6 degrees a minute, about `axis` (the 3D artwork is laid out for x; the HUD's face turns
// its hands about -z, clockwise on screen). With neither clock in the scene the hands stand still.
// The hands are set in LateUpdate, after the sky clock has advanced in this frame's Update.
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "world/sky/DayNightController.h"

namespace ui {

class Clock : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> hourHand;
  engine::Ref<engine::GameObject> minuteHand;
  float hoursToDegrees = 30.f;
  float minutesToDegrees = 6.f;
  glm::vec3 axis{1.f, 0.f, 0.f};
  engine::Ref<world::DayNightController> controller;

  struct HandAngles {
    float hour = 0.f;    // degrees
    float minute = 0.f;  // degrees
  };
  HandAngles AnglesFor(float timeOfDay) const;

  void Awake() override;
  void LateUpdate() override;
};

}  // namespace ui
