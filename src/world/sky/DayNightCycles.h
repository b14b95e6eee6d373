#pragma once
// DayNightCycles: the drive scene's clock of the day. It runs the time of day at daySpeed game
// seconds per real second, turns the sun, sets the sun and moon strengths, blends the sky tint,
// the ambient light and the roadside trees through the four phases of the day (night, morning,
// day, evening), tells the city lights when night has fallen, writes the HUD time, and now and
// then makes it rain: a darker sky, lightning flashes, rain particles round the camera, the rain
// sound, raindrops on the player's car and wet roads.
//
// One per drive scene, published in Instance() when it wakes (the last one wins). The car's lamps
// read MoonIntensity, the environment manager IsNightTime; the HUD's clock panel calls
// ChangeTimeAndSkyboxColors, the road triggers ChangeSkybox (as their IEnvironmentSky). The
// clock text goes to the HUD through ISkyHud, the raindrops on the player's car are
// GameManager's.
#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "flow/IEnvironmentSky.h"
#include "render/Color.h"
#include "render/Material.h"

namespace world {

inline constexpr float kSecondsPerDay = 86400.f;
inline constexpr float kStartTimeOfDay = 25200.f;  // 07:00
inline constexpr const char* kSkyTintProperty = "_Tint";
inline constexpr const char* kSkyExposureProperty = "_Exposure";
inline constexpr const char* kTreeColorProperty = "_Color";
inline constexpr const char* kTreeEmissionProperty = "_Emission";

// Phase indices; the colour tables are indexed by them, [4] of the sky table is the rain sky.
enum DayPhase : int { kPhaseNight = 0, kPhaseMorning = 1, kPhaseDay = 2, kPhaseEvening = 3 };
inline constexpr int kRainColorIndex = 4;

class DayNightCycles : public engine::Behaviour, public flow::IEnvironmentSky {
 public:
  static DayNightCycles* Instance();

  // ---- set by the scene
  int daySpeed = 60;  // game seconds per real second
  engine::Ref<engine::GameObject> sunTransform;
  engine::Ref<engine::Light> sunLight;
  engine::Ref<engine::Light> moonLight;
  float sunIntens = 1.2f;  // sun strength at noon
  float moonIntens = 0.f;  // moon strength at noon (it reaches moonIntens + 1 at midnight)
  render::MaterialPtr skyboxMat;
  std::array<render::MaterialPtr, 2> skyboxList;
  std::vector<render::Color> skyboxColors;  // night, morning, day, evening, rain
  float skyTransitionTime = 5.f;            // seconds
  engine::Ref<engine::MeshRenderer> treeRenderer;
  std::array<render::Color, 4> treeColors{};
  std::array<render::Color, 4> treeEmiColors{};
  engine::Ref<engine::GameObject> rainObject;
  // Ambient light, fog colour and the sky material's "_Blend" (day sky to starry night sky) per
  // phase plus the rain's, blended with the sky; a table with fewer than five leaves it alone.
  std::vector<render::Color> ambientColors;
  std::vector<render::Color> fogColors;
  std::vector<float> skyBlends;
  // Road materials that turn glossy while it rains, with their wet "_Glossiness".
  std::vector<render::MaterialPtr> wetSurfaces;
  float wetGlossiness = 0.85f;
  render::Color wetSpecColor{0.45f, 0.45f, 0.48f, 1.f};  // "_SpecColor" of a wet road
  // Glows laid on the road (the street lamps' pools): a wet road mirrors them, so their
  // "_TintColor" is this many times brighter while it rains.
  std::vector<render::MaterialPtr> wetGlows;
  float wetGlowBoost = 1.8f;
  // ---- read by others
  bool IsNightTime() const { return m_isNightTime; }
  float MoonIntensity() const { return m_moonIntensity; }
  float SunIntensity() const { return m_sunIntensity; }
  bool IsRainyTime() const { return m_isRainyTime; }
  bool IsTransition() const { return m_isTransition; }
  float CurrentTime() const { return m_currTime; }
  int ColorIndex() const { return m_colorIndex; }
  bool IsColorChanged(int phase) const { return m_isColorChanges[static_cast<size_t>(phase)]; }
  float RandRainTime() const { return m_randRainTime; }
  float RandRainCountTime() const { return m_randRainCountTime; }
  float TimeToRain() const { return m_timeToRain; }
  // Raining stage of the rain (after darkening, before clearing).
  bool IsRaining() const { return m_isRaining; }
  int FlashCount() const { return m_flashCount; }
  // The "sky" section of the state dump: time, clock, phase shown, blending, night, raining,
  // rainStage ("dry", "darkening", "raining", "clearing"), flashes, exposure, rainIn (seconds).
  nlohmann::json StateJson() const;

  void ChangeSkybox(int i) override;
  void ChangeTimeAndSkyboxColors(float t);

  // Reseeds the weather's random numbers and draws the next rain again (tests, benchmarks).
  void Seed(unsigned seed);
  // Tools and tests: set the clock and show the phase of t at once, without a blend.
  void SetTimeImmediate(float t);
  // Tools and tests: the dry time left is used up, so rain starts on the next clock step.
  void StartRainNow() { m_timeToRain = m_randRainTime; }

  // ---- pure rules, shared with tests and tools
  // The phase whose window holds t (t is taken modulo a day; 86400 counts as 0).
  static int PhaseOf(float t);
  static float WrapTime(float t);
  // "HH:MM" of a time of day.
  static std::string FormatDayTime(float t);
  // Sun pitch in degrees: 0 at 06:00, 90 at noon, 180 at 18:00, -90 at midnight.
  static float SunPitch(float t);
  // 0 at noon, 1 at midnight.
  static float DistanceFromNoon(float t);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void ChangeTime();
  bool HasSkyColors() const;
  void ApplyPhaseColors(int from, int to, float f);
  // Writes the sky: the dry look the phases give, darkened by the rain's share.
  void ApplySky();
  void SetTint(render::Color c);
  render::Color Tint() const;
  void SetExposure(float e);
  void SetWetness(float w);
  struct Look {
    render::Color ambient{0.f}, fog{0.f};
    float blend = 0.f;
  };
  Look CurrentLook() const;
  Look LookOf(int index) const;
  Look RainLook() const;
  void SetLook(const Look& a, const Look& b, float f);
  void LightUpCities(bool isOn);
  void SetCarRainDrop(bool isShow);
  int ShownPhase() const;
  float Uniform(float lo, float hi);
  void DrawNextRain();
  engine::Routine ISkyBlend();
  engine::Routine IChangeWeatherToRain();
  engine::Routine ILightning();

  float m_currTime = kStartTimeOfDay;
  std::array<bool, 4> m_isColorChanges{};
  int m_colorIndex = -1;
  int m_blendSource = -1;
  bool m_isTransition = false;
  bool m_isNightTime = false;
  bool m_isRainyTime = false;
  bool m_isRaining = false;
  float m_sunIntensity = 0.f;
  float m_moonIntensity = 0.f;
  float m_randRainTime = 120.f;      // s
  float m_randRainCountTime = 60.f;  // s
  float m_timeToRain = 0.f;          // s
  int m_flashCount = 0;
  enum class RainStage { Dry, Darkening, Raining, Clearing };
  RainStage m_rainStage = RainStage::Dry;
  // The sky as the phases have it, without rain; a blend keeps it moving under the rain.
  render::Color m_dryTint{1.f};
  Look m_dryLook;
  float m_rainAmount = 0.f;  // 0 dry .. 1 the full rain sky
  engine::RoutineHandle m_blend;
  std::vector<float> m_dryGloss;
  std::vector<render::Color> m_drySpec;
  std::vector<render::Color> m_dryGlow;
  std::mt19937 m_rng{20260101u};
  engine::LightShadows m_sunShadows = engine::LightShadows::None;
  bool m_warnedColors = false;
  bool m_warnedCities = false;
};

}  // namespace world
