#pragma once
// DayNightController: a small clock of its own that only turns a sun and a moon light and fades
// them at dawn and dusk. Its day lasts secondsInFullDay real seconds; the analogue clock of the HUD
// reads currentTimeOfDay from the scene object named "DayNightController".
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/render/Light.h"

namespace world {

inline constexpr const char* kDayNightControllerName = "DayNightController";

class DayNightController : public engine::Behaviour {
 public:
  static DayNightController* Instance();

  // Element 0 of each is the light turned; every element is faded.
  std::vector<engine::Ref<engine::Light>> sun;
  std::vector<engine::Ref<engine::Light>> moon;
  float secondsInFullDay = 120.f;  // real seconds per day
  float timeMultiplier = 1.f;
  float currentTimeOfDay = 0.f;  // fraction of the day, 0 to below 1

  float SunMultiplier() const { return m_sunMultiplier; }
  float MoonMultiplier() const { return m_moonMultiplier; }

  // The dawn and dusk rule: new multipliers for fraction c, from the last ones (kept between
  // dawn and dusk).
  struct Multipliers {
    float sun = 0.f;
    float moon = 0.f;
  };
  static Multipliers Fade(float c, Multipliers last);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  float m_sunInitialIntensity = 1.f;
  float m_moonInitialIntensity = 1.f;
  float m_sunMultiplier = 0.f;
  float m_moonMultiplier = 0.f;
  bool m_warnedDay = false;
};

}  // namespace world
