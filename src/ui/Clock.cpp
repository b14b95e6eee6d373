/*
 * Turns the hands of an analogue clock to the time of day in LateUpdate. The sky clock is looked
 * up afresh there and wins; the controller found in Awake is the fallback, and with neither the
 * hands keep their last rotation.
 */
#include "ui/Clock.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/World.h"
#include "platform/Log.h"
#include "world/sky/DayNightCycles.h"

namespace ui {

void Clock::Awake() {
  if (engine::GameObject* go = GetGameObject().GetWorld().Find(world::kDayNightControllerName))
    controller = go->GetComponent<world::DayNightController>();
  if (!controller && !world::DayNightCycles::Instance())
    platform::LogInfo("Clock \"{}\": no sky clock and no \"{}\" in the scene yet; the clock stands still without them",
                      Name(), world::kDayNightControllerName);
}

Clock::HandAngles Clock::AnglesFor(float timeOfDay) const {
  const float h = timeOfDay * 24.f;
  // The fraction of the hour gives the minutes: 0.55 of a day is hour 13.2, so about 12 minutes.
  // The hour hand uses the unrounded 13.2 and so creeps between marks.
  const float m = (h - std::floor(h)) * 60.f;
  return {h * hoursToDegrees, m * minutesToDegrees};
}

void Clock::LateUpdate() {
  float timeOfDay = 0.f;  // fraction of the day
  if (const world::DayNightCycles* sky = world::DayNightCycles::Instance()) {
    // One clock for the whole drive: the analogue hands show what the sky and the HUD's text show.
    timeOfDay = sky->CurrentTime() / world::kSecondsPerDay;
  } else if (const world::DayNightController* c = controller.Get()) {
    timeOfDay = c->currentTimeOfDay;
  } else {
    return;
  }
  const HandAngles a = AnglesFor(timeOfDay);
  if (hourHand) hourHand->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(a.hour), axis));
  if (minuteHand) minuteHand->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(a.minute), axis));
}

}  // namespace ui
