/*
 * Turns the first sun and moon lights by the day fraction, fades all the lights with the
 * multipliers from Fade, and only then advances the fraction, so a frame shows the time reached in
 * the one before. Start records the first light's intensity of each list, and that value scales
 * the whole list.
 */
#include "world/sky/DayNightController.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "platform/Log.h"

namespace world {
namespace {
engine::Ref<DayNightController> g_instance;
float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
}  // namespace

DayNightController* DayNightController::Instance() { return g_instance.Get(); }

DayNightController::Multipliers DayNightController::Fade(float c, Multipliers last) {
  if (c <= 0.23f || c >= 0.75f) return {0.f, 0.75f};
  // Dawn: at c = 0.24 the sun is at 0.01 * 50 = 0.5 and the moon at 0.75 - 0.375 = 0.375.
  if (c <= 0.25f) return {Clamp01((c - 0.23f) * 50.f), Clamp01((0.23f - c) * 37.5f + 0.75f)};
  // Dusk mirrors dawn: at c = 0.74 the sun is again at 0.5 and the moon at 0.375.
  if (c >= 0.73f) return {Clamp01((c - 0.73f) * -50.f + 1.f), Clamp01(std::fabs(0.73f - c) * 37.5f)};
  return last;
}

void DayNightController::Awake() { g_instance = this; }

void DayNightController::Start() {
  if (!sun.empty() && sun[0]) m_sunInitialIntensity = sun[0]->intensity;
  if (!moon.empty() && moon[0]) m_moonInitialIntensity = moon[0]->intensity;
}

void DayNightController::OnDestroy() {
  // An instance that has already been replaced leaves the newer one published.
  if (g_instance.Get() == this) g_instance.Reset();
}

void DayNightController::Update() {
  if (!sun.empty() && sun[0]) sun[0]->GetTransform().SetLocalEulerAngles({360.f * currentTimeOfDay - 90.f, 170.f, 0.f});
  if (!moon.empty() && moon[0])
    moon[0]->GetTransform().SetLocalEulerAngles({360.f * currentTimeOfDay + 90.f, 170.f, 0.f});
  const Multipliers m = Fade(currentTimeOfDay, {m_sunMultiplier, m_moonMultiplier});
  m_sunMultiplier = m.sun;
  m_moonMultiplier = m.moon;
  for (auto& l : sun)
    if (l) l->intensity = m_sunInitialIntensity * m_sunMultiplier;
  for (auto& l : moon)
    if (l) l->intensity = m_moonInitialIntensity * m_moonMultiplier;
  // A day of no length (or a broken one) stops the clock instead of filling it with infinities.
  if (!(secondsInFullDay > 0.f) || !std::isfinite(secondsInFullDay)) {
    if (!m_warnedDay) {
      platform::LogWarn("DayNightController: secondsInFullDay is {}, must be above 0; the clock stands still",
                        secondsInFullDay);
      m_warnedDay = true;
    }
    return;
  }
  currentTimeOfDay += engine::Time::DeltaTime() / secondsInFullDay * timeMultiplier;
  if (currentTimeOfDay >= 1.f) currentTimeOfDay = 0.f;
}

}  // namespace world
