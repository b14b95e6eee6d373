#pragma once
// Clock: an analogue clock whose hour and minute hands follow the time of day of the scene's
// DayNightController. The hands turn about their local x axis (the artwork is laid out for that):
// the hour hand 30 degrees an hour, two turns a day, the minute hand 6 degrees a minute.
// Without an object named "DayNightController" in the scene the clock stands still.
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
  engine::Ref<world::DayNightController> controller;

  struct HandAngles {
    float hour = 0.f;    // degrees
    float minute = 0.f;  // degrees
  };
  HandAngles AnglesFor(float timeOfDay) const;

  void Awake() override;
  void Update() override;
};

}  // namespace ui
