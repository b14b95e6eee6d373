#include "ui/Clock.h"

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/World.h"
#include "platform/Log.h"

namespace ui {

void Clock::Awake() {
  if (engine::GameObject* go = GetGameObject().GetWorld().Find(world::kDayNightControllerName))
    controller = go->GetComponent<world::DayNightController>();
  if (!controller)
    platform::LogInfo("Clock \"{}\": no \"{}\" in the scene; the clock stands still", Name(),
                      world::kDayNightControllerName);
}

Clock::HandAngles Clock::AnglesFor(float timeOfDay) const {
  const float h = timeOfDay * 24.f;
  const float m = (h - std::floor(h)) * 60.f;
  return {h * hoursToDegrees, m * minutesToDegrees};
}

void Clock::Update() {
  const world::DayNightController* c = controller.Get();
  if (!c) return;
  const HandAngles a = AnglesFor(c->currentTimeOfDay);
  const glm::vec3 x{1.f, 0.f, 0.f};
  if (hourHand) hourHand->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(a.hour), x));
  if (minuteHand) minuteHand->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(a.minute), x));
}

}  // namespace ui
