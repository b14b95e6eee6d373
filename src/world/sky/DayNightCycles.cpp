/*
 * Update drives everything through ChangeTime, which advances the clock, sets sun and moon, counts
 * towards the next rain and asks for a blend when the phase changes. Two routines then work across
 * frames and may overlap: ISkyBlend moves the dry sky between phases, IChangeWeatherToRain moves
 * m_rainAmount. They meet in ApplySky, which lays the rain over m_dryTint and m_dryLook, so
 * neither overwrites the other's work. Awake has to come first, because it records the dry
 * material values SetWetness mixes from.
 */
#include "world/sky/DayNightCycles.h"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>
#include <glm/common.hpp>
#include <nlohmann/json.hpp>

#include "drive/GameManager.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/render/RenderSettings.h"
#include "flow/SoundManager.h"
#include "platform/Log.h"
#include "world/city/EnvirontmentManager.h"
#include "world/sky/ISkyHud.h"

namespace world {
namespace {

engine::Ref<DayNightCycles> g_instance;

constexpr float kMorningStart = 21600.f;  // 06:00
constexpr float kDayStart = 28800.f;      // 08:00
constexpr float kEveningStart = 57600.f;  // 16:00
constexpr float kNightStart = 64800.f;    // 18:00
constexpr float kNoon = 43200.f;
constexpr float kRainLightStrength = 0.2f;
constexpr float kRainExposure = 0.5f;
constexpr float kFlashExposure = 1.5f;
constexpr float kSunYaw = 170.f;  // degrees
constexpr const char* kStateSection = "sky";
constexpr const char* kPhaseNames[4] = {"night", "morning", "day", "evening"};
constexpr const char* kRainStageNames[4] = {"dry", "darkening", "raining", "clearing"};

float Clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

}  // namespace

DayNightCycles* DayNightCycles::Instance() { return g_instance.Get(); }

float DayNightCycles::WrapTime(float t) {
  if (!std::isfinite(t)) return 0.f;
  if (t >= 0.f && t < kSecondsPerDay) return t;
  // fmod keeps the sign of t, so -3600 stays -3600 and becomes 82800 (23:00) once a day is added.
  float w = std::fmod(t, kSecondsPerDay);
  if (w < 0.f) w += kSecondsPerDay;
  // Adding a day to a tiny negative remainder can round to exactly 86400 in a float, which would
  // break the range 0 to below 86400.
  return w >= kSecondsPerDay ? 0.f : w;
}

// Each window includes its start and excludes its end, so 28800 is already day. Night is what
// remains, which lets it span midnight without a test of its own.
int DayNightCycles::PhaseOf(float t) {
  t = WrapTime(t);
  if (t >= kMorningStart && t < kDayStart) return kPhaseMorning;
  if (t >= kDayStart && t < kEveningStart) return kPhaseDay;
  if (t >= kEveningStart && t < kNightStart) return kPhaseEvening;
  return kPhaseNight;
}

std::string DayNightCycles::FormatDayTime(float t) {
  const int seconds = static_cast<int>(WrapTime(t));
  return fmt::format("{:02}:{:02}", seconds / 3600, (seconds / 60) % 60);
}

// Runs from -90 at midnight to just under 270 before the next one; the jump back is a full turn,
// so the sun does not visibly move.
float DayNightCycles::SunPitch(float t) { return (WrapTime(t) - kMorningStart) / kSecondsPerDay * 360.f; }

float DayNightCycles::DistanceFromNoon(float t) { return std::fabs(kNoon - WrapTime(t)) / kNoon; }

void DayNightCycles::Awake() {
  g_instance = this;
  m_currTime = kStartTimeOfDay;
  m_isColorChanges = {};
  DrawNextRain();
  // A fresh drive starts dry: whatever rain the last drive left sounding stops here.
  if (auto* sound = flow::SoundManager::Instance()) sound->PlayRainSound(false);
  if (rainObject) rainObject->SetActive(false);
  flow::IEnvironmentSky::Register(*this);
  // A null entry still gets a value, so the saved lists keep the same indices as the materials in
  // SetWetness.
  for (const auto& m : wetSurfaces) {
    m_dryGloss.push_back(m ? m->GetFloat("_Glossiness") : 0.f);
    m_drySpec.push_back(m ? m->GetColor("_SpecColor") : render::colors::kBlack);
  }
  for (const auto& m : wetGlows) m_dryGlow.push_back(m ? m->GetColor("_TintColor") : render::colors::kBlack);
  // The material has to be chosen first, because Tint and CurrentLook read from skyboxMat.
  ChangeSkybox(0);
  m_dryTint = Tint();
  m_dryLook = CurrentLook();
  m_rainAmount = 0.f;
  // Scripts and tools read the clock and the weather here (the "sky" step sets them).
  engine::StateDump::Register(kStateSection, [] {
    // Looks the instance up on each call instead of capturing this, so the section reads null when
    // none is published.
    const DayNightCycles* sky = DayNightCycles::Instance();
    return sky ? sky->StateJson() : nlohmann::json(nullptr);
  });
}

nlohmann::json DayNightCycles::StateJson() const {
  const int shown = ShownPhase();
  return nlohmann::json{
      {"time", m_currTime},
      {"clock", FormatDayTime(m_currTime)},
      {"phase", shown >= 0 ? nlohmann::json(kPhaseNames[shown]) : nlohmann::json(nullptr)},
      {"blending", m_isTransition},
      {"night", m_isNightTime},
      {"raining", m_isRainyTime},
      {"rainStage", kRainStageNames[static_cast<int>(m_rainStage)]},
      {"flashes", m_flashCount},
      {"exposure", skyboxMat ? skyboxMat->GetFloat(kSkyExposureProperty) : 1.f},
      {"rainIn", m_isRainyTime ? 0.f : std::max(0.f, m_randRainTime - m_timeToRain)},
  };
}

void DayNightCycles::OnDestroy() {
  // Only the published instance goes on: a replaced one must not remove the state section, which
  // the newer one registered under the same name.
  if (g_instance.Get() != this) return;
  g_instance.Reset();
  flow::IEnvironmentSky::Unregister(*this);
  engine::StateDump::Unregister(kStateSection);
  // In mid-rain the clean-up at the end of IChangeWeatherToRain has not run, so the road materials
  // get their dry values back here and the sound stops.
  if (m_isRainyTime) {
    SetWetness(0.f);
    if (auto* sound = flow::SoundManager::Instance()) sound->PlayRainSound(false);
  }
}

void DayNightCycles::Update() { ChangeTime(); }

bool DayNightCycles::HasSkyColors() const {
  if (skyboxColors.size() > kRainColorIndex) return true;
  if (!m_warnedColors) {
    platform::LogWarn(
        "DayNightCycles: skyboxColors holds {} colours, needs 5 (night, morning, day, "
        "evening, rain); the sky keeps its tint",
        skyboxColors.size());
    const_cast<DayNightCycles*>(this)->m_warnedColors = true;
  }
  return false;
}

render::Color DayNightCycles::Tint() const {
  return skyboxMat ? skyboxMat->GetColor(kSkyTintProperty) : render::colors::kWhite;
}

void DayNightCycles::SetTint(render::Color c) {
  if (skyboxMat) skyboxMat->SetColor(kSkyTintProperty, c);
}

void DayNightCycles::SetExposure(float e) {
  if (skyboxMat) skyboxMat->SetFloat(kSkyExposureProperty, e);
}

DayNightCycles::Look DayNightCycles::CurrentLook() const {
  const engine::RenderSettings& rs = engine::RenderSettings::Current();
  return {rs.ambientLight, rs.fogColor, skyboxMat ? skyboxMat->GetFloat("_Blend") : 0.f};
}

DayNightCycles::Look DayNightCycles::LookOf(int index) const {
  // Starting from the current look gives every field a usable value where its table is too short
  // to index; SetLook makes the same size test and leaves those fields alone.
  Look l = CurrentLook();
  const auto i = static_cast<size_t>(index);
  if (ambientColors.size() > kRainColorIndex) l.ambient = ambientColors[i];
  if (fogColors.size() > kRainColorIndex) l.fog = fogColors[i];
  if (skyBlends.size() > kRainColorIndex) l.blend = skyBlends[i];
  return l;
}

void DayNightCycles::SetLook(const Look& a, const Look& b, float f) {
  engine::RenderSettings& rs = engine::RenderSettings::Current();
  if (ambientColors.size() > kRainColorIndex) rs.ambientLight = glm::mix(a.ambient, b.ambient, f);
  if (fogColors.size() > kRainColorIndex) rs.fogColor = glm::mix(a.fog, b.fog, f);
  if (skyBlends.size() > kRainColorIndex && skyboxMat) skyboxMat->SetFloat("_Blend", glm::mix(a.blend, b.blend, f));
}

// Mixes from the values saved in Awake, not from the current ones, so calls in successive frames
// do not build up and w = 0 restores the dry road exactly.
void DayNightCycles::SetWetness(float w) {
  for (size_t i = 0; i < wetSurfaces.size() && i < m_dryGloss.size(); ++i)
    if (wetSurfaces[i]) {
      wetSurfaces[i]->SetFloat("_Glossiness", glm::mix(m_dryGloss[i], wetGlossiness, Clamp01(w)));
      wetSurfaces[i]->SetColor("_SpecColor", glm::mix(m_drySpec[i], wetSpecColor, Clamp01(w)));
    }
  // With wetGlowBoost 1.8 a half-wet road (w = 0.5) gives a factor of 1.4; alpha is left as it
  // was.
  const float boost = glm::mix(1.f, std::max(0.f, wetGlowBoost), Clamp01(w));
  for (size_t i = 0; i < wetGlows.size() && i < m_dryGlow.size(); ++i)
    if (wetGlows[i]) {
      const render::Color& dry = m_dryGlow[i];
      wetGlows[i]->SetColor("_TintColor", {dry.r * boost, dry.g * boost, dry.b * boost, dry.a});
    }
}

// Stores the blended phase as the dry sky and lets ApplySky write it, so the rain's share survives
// a blend. The tree colours are written directly and take no share of the rain. Equal phases with
// f = 1 show one phase unblended.
void DayNightCycles::ApplyPhaseColors(int from, int to, float f) {
  // -1 means no phase has been set yet; cast to size_t it would index far outside the tables.
  if (from < 0 || to < 0) return;
  const auto a = static_cast<size_t>(from), b = static_cast<size_t>(to);
  if (HasSkyColors()) m_dryTint = glm::mix(skyboxColors[a], skyboxColors[b], f);
  const Look la = LookOf(from), lb = LookOf(to);
  m_dryLook = {glm::mix(la.ambient, lb.ambient, f), glm::mix(la.fog, lb.fog, f), glm::mix(la.blend, lb.blend, f)};
  ApplySky();
  if (treeRenderer)
    if (render::MaterialPtr m = treeRenderer->SharedMaterial()) {
      m->SetColor(kTreeColorProperty, glm::mix(treeColors[a], treeColors[b], f));
      m->SetColor(kTreeEmissionProperty, glm::mix(treeEmiColors[a], treeEmiColors[b], f));
    }
}

DayNightCycles::Look DayNightCycles::RainLook() const {
  Look rain = LookOf(kRainColorIndex);
  // Rain at night does not light the night up: the light and the fog stay as dark as the night
  // has them, and the starry panorama stays (a lightning flash then lights a night sky). A blend
  // into the night counts as night already, so the rule holds for the whole rain.
  const int phase = m_isTransition ? m_colorIndex : ShownPhase();
  if (phase == kPhaseNight) {
    rain.ambient = glm::min(rain.ambient, m_dryLook.ambient);
    rain.fog = glm::min(rain.fog, m_dryLook.fog);
    // A larger blend is nearer the starry sky, so the maximum keeps the night here, as the minimum
    // does for the two colours.
    rain.blend = std::max(rain.blend, m_dryLook.blend);
  }
  return rain;
}

// At m_rainAmount 0.25 the tint is three quarters dry sky and one quarter rain. The dry values
// themselves are not changed, so running the amount back to 0 returns whatever sky the phases have
// reached by then.
void DayNightCycles::ApplySky() {
  if (HasSkyColors()) SetTint(glm::mix(m_dryTint, skyboxColors[kRainColorIndex], m_rainAmount));
  if (m_rainAmount <= 0.f) {
    SetLook(m_dryLook, m_dryLook, 0.f);
    return;
  }
  SetLook(m_dryLook, RainLook(), m_rainAmount);
}

void DayNightCycles::LightUpCities(bool isOn) {
  if (EnvirontmentManager* env = EnvirontmentManager::Instance()) {
    env->LightUpCities(isOn);
    return;
  }
  if (!m_warnedCities) {
    platform::LogInfo("DayNightCycles: no environment manager; city lights left as they are");
    m_warnedCities = true;
  }
}

void DayNightCycles::SetCarRainDrop(bool isShow) {
  if (drive::GameManager* gm = drive::GameManager::Instance()) gm->SetCarRainDrop(isShow);
}

// The flag of the old phase stays set until a blend ends, so during a blend this is the phase
// being left. With no flag set it falls back to the blend's source, or -1 before the first one.
int DayNightCycles::ShownPhase() const {
  for (int i = 0; i < 4; ++i)
    if (m_isColorChanges[static_cast<size_t>(i)]) return i;
  return m_blendSource;
}

float DayNightCycles::Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_rng); }

// Two to seven minutes dry, then one to two minutes of full rain. The flash intervals draw from
// the same generator, so adding or reordering draws changes what a given seed produces.
void DayNightCycles::DrawNextRain() {
  m_randRainTime = Uniform(120.f, 420.f);
  m_randRainCountTime = Uniform(60.f, 120.f);
}

void DayNightCycles::Seed(unsigned seed) {
  m_rng.seed(seed);
  DrawNextRain();
}

// Index 2 picks the second material and any other index the first.
void DayNightCycles::ChangeSkybox(int i) {
  const render::MaterialPtr& next = skyboxList[i == 2 ? 1 : 0];
  if (next && next != skyboxMat) {
    // Tint and exposure move over to the new material, so a swap during a blend or the rain does
    // not jump back to that material's own values.
    const render::Color tint = Tint();
    const float exposure = skyboxMat ? skyboxMat->GetFloat(kSkyExposureProperty) : 1.f;
    skyboxMat = next;
    skyboxMat->SetColor(kSkyTintProperty, tint);
    skyboxMat->SetFloat(kSkyExposureProperty, exposure);
  }
  // Set even without a swap, so a skyboxMat given by the scene is shown when the list entry is
  // empty.
  if (skyboxMat) engine::RenderSettings::Current().skybox = skyboxMat;
}

void DayNightCycles::ChangeTimeAndSkyboxColors(float t) {
  // Phase changes wait while it rains; ChangeTime calls this every frame, so the first call after
  // the rain catches up.
  if (m_isRainyTime) return;
  t = WrapTime(t);
  const int phase = PhaseOf(t);
  // The phase already shown asks for nothing; the index keeps the phase a running blend aims at.
  if (m_isColorChanges[static_cast<size_t>(phase)]) return;
  m_colorIndex = phase;
  // The running blend reads m_colorIndex afresh each frame, so a new target reaches it without a
  // second routine.
  if (m_isTransition) return;
  // An outside caller moves the clock only when a blend starts; a time within the phase already
  // shown has returned above.
  m_currTime = t;
  m_blend = StartRoutine(ISkyBlend());
}

void DayNightCycles::SetTimeImmediate(float t) {
  // A stopped blend does not reach its own last lines, so the transition flag, the source and the
  // phase flags are all set here in its place.
  if (m_blend) StopRoutine(m_blend);
  m_isTransition = false;
  m_currTime = WrapTime(t);
  const int phase = PhaseOf(m_currTime);
  m_colorIndex = m_blendSource = phase;
  m_isColorChanges = {};
  m_isColorChanges[static_cast<size_t>(phase)] = true;
  // Under the rain this sets the sky the rain clears to.
  ApplyPhaseColors(phase, phase, 1.f);
  m_isNightTime = phase == kPhaseNight;
  LightUpCities(m_isNightTime);
}

void DayNightCycles::ChangeTime() {
  const float dt = engine::Time::DeltaTime();
  // At daySpeed 60 a full day takes 1440 real seconds, or 24 minutes.
  m_currTime += dt * static_cast<float>(daySpeed);
  if (m_currTime > kSecondsPerDay) m_currTime = 0.f;
  if (ISkyHud* hud = ISkyHud::Instance()) hud->SetDayTimeText(FormatDayTime(m_currTime));
  const float pitch = SunPitch(m_currTime);
  if (sunTransform) sunTransform->GetTransform().SetEulerAngles({pitch, kSunYaw, 0.f});
  // A sun under the horizon lights nothing, so it casts no shadow map either (a whole pass saved
  // every night frame); it gets back the shadows it had at dawn.
  if (sunLight) {
    // The 2 degree margin is 480 game seconds, so the sun counts as up from just after 05:52 until
    // just before 18:08.
    const bool up = pitch > -2.f && pitch < 182.f;
    if (!up && sunLight->shadows != engine::LightShadows::None) {
      m_sunShadows = sunLight->shadows;
      sunLight->shadows = engine::LightShadows::None;
    } else if (up && sunLight->shadows == engine::LightShadows::None && m_sunShadows != engine::LightShadows::None) {
      sunLight->shadows = m_sunShadows;
    }
  }
  const float d = DistanceFromNoon(m_currTime);
  // A light never shines negatively, so both strengths stop at 0.
  m_sunIntensity = std::max(0.f, sunIntens - d);
  // At 18:00 d is 21600 / 43200 = 0.5, so the default strengths give the sun 1.2 - 0.5 = 0.7 and
  // the moon 0.5.
  m_moonIntensity = std::max(0.f, moonIntens + d);
  // Rain overrides only the lights; SunIntensity and MoonIntensity go on reporting the strengths
  // of a dry sky.
  if (m_isRainyTime) {
    if (sunLight) sunLight->intensity = kRainLightStrength;
    if (moonLight) moonLight->intensity = kRainLightStrength;
  } else {
    if (sunLight) sunLight->intensity = m_sunIntensity;
    if (moonLight) moonLight->intensity = m_moonIntensity;
    // Counts frame time, not game time, so daySpeed does not bring the rain closer.
    if (m_timeToRain < m_randRainTime) {
      m_timeToRain += dt;
    } else {
      // A blend under way goes on under the rain: it ends on time (the city lights with it) and
      // the rain darkens and clears the sky it is making.
      m_isRainyTime = true;
      // The flag set just before keeps the following frames from starting a second rain; the
      // routine clears it when it is done.
      StartRoutine(IChangeWeatherToRain());
    }
  }
  // Comes after the rain check, so a rain that begins in this frame already holds back a new
  // blend.
  ChangeTimeAndSkyboxColors(m_currTime);
}

engine::Routine DayNightCycles::ISkyBlend() {
  m_isTransition = true;
  float elapsed = 0.f;
  // The source is the phase before the target in the cycle: morning (1) comes from night (0), and
  // night wraps round to evening (3).
  m_blendSource = m_colorIndex == kPhaseNight ? kPhaseEvening : m_colorIndex - 1;
  const int source = m_blendSource;
  while (elapsed < skyTransitionTime) {
    elapsed += engine::Time::DeltaTime();
    ApplyPhaseColors(source, m_colorIndex, Clamp01(elapsed / skyTransitionTime));
    co_await engine::NextFrame{};
  }
  // Lands exactly on the target. With a transition time of 0 the loop is skipped, nothing is
  // divided by zero, and this line does the whole change.
  ApplyPhaseColors(source, m_colorIndex, 1.f);
  // Night counts only once the blend is over: with 5 s at daySpeed 60 the city lights come on
  // about five game minutes after 18:00.
  m_isNightTime = m_colorIndex == kPhaseNight;
  LightUpCities(m_isNightTime);
  m_isColorChanges = {};
  m_isColorChanges[static_cast<size_t>(m_colorIndex)] = true;
  m_blendSource = m_colorIndex;
  m_isTransition = false;
}

engine::Routine DayNightCycles::IChangeWeatherToRain() {
  // With no blend running the dry sky is the phase on show.
  if (!m_isTransition) {
    const int shown = ShownPhase();
    if (shown >= 0) ApplyPhaseColors(shown, shown, 1.f);
  }
  // Read once, so a change to skyTransitionTime during this rain affects neither its darkening nor
  // its clearing.
  const float T = skyTransitionTime;

  m_rainStage = RainStage::Darkening;
  float elapsed = 0.f;
  while (elapsed < T) {
    elapsed += engine::Time::DeltaTime();
    m_rainAmount = Clamp01(elapsed / T);
    ApplySky();
    SetWetness(m_rainAmount);
    co_await engine::NextFrame{};
  }
  // Ends on the full amount, also when T is 0 and the loop above did not run.
  m_rainAmount = 1.f;
  ApplySky();
  SetWetness(1.f);

  m_isRaining = true;
  m_rainStage = RainStage::Raining;
  SetExposure(kRainExposure);
  if (rainObject) rainObject->SetActive(true);
  SetCarRainDrop(true);
  if (auto* sound = flow::SoundManager::Instance()) sound->PlayRainSound(true);
  elapsed = 0.f;
  float flashTimer = 0.f;
  float nextFlash = Uniform(10.f, 20.f);
  // Keeps the handles so that a flash still running when the sky has cleared can be stopped.
  std::vector<engine::RoutineHandle> flashes;
  while (elapsed < m_randRainCountTime) {
    const float dt = engine::Time::DeltaTime();
    elapsed += dt;
    flashTimer += dt;
    if (flashTimer >= nextFlash) {
      flashTimer = 0.f;
      nextFlash = Uniform(10.f, 20.f);
      ++m_flashCount;
      flashes.push_back(StartRoutine(ILightning()));
    }
    co_await engine::NextFrame{};
  }
  // Only the flashes end here: the particles, the car's drops, the sound and the lowered exposure
  // last until the clearing is over.
  m_isRaining = false;
  m_rainStage = RainStage::Clearing;

  elapsed = 0.f;
  while (elapsed < T) {
    elapsed += engine::Time::DeltaTime();
    // Runs from 1 down to 0, so the sky and the roads dry together, towards the phase colours a
    // blend may have moved meanwhile.
    m_rainAmount = 1.f - Clamp01(elapsed / T);
    ApplySky();
    SetWetness(m_rainAmount);
    co_await engine::NextFrame{};
  }
  m_rainAmount = 0.f;
  ApplySky();
  SetWetness(0.f);

  // A flash still under way would leave the dry sky at the rain's exposure.
  for (engine::RoutineHandle h : flashes) StopRoutine(h);
  SetExposure(1.f);
  if (rainObject) rainObject->SetActive(false);
  SetCarRainDrop(false);
  if (auto* sound = flow::SoundManager::Instance()) sound->PlayRainSound(false);
  DrawNextRain();
  // Without this reset the old count could already exceed the newly drawn wait, and the next rain
  // would start at once.
  m_timeToRain = 0.f;
  m_isRainyTime = false;
  m_rainStage = RainStage::Dry;
}

// Two flashes, each 0.1 s at the rain's exposure and then 0.1 s bright, 0.4 s in all. It ends on
// the rain's exposure, so it belongs only inside the rain.
engine::Routine DayNightCycles::ILightning() {
  for (int i = 0; i < 2; ++i) {
    co_await engine::WaitSeconds{0.1f};
    SetExposure(kFlashExposure);
    co_await engine::WaitSeconds{0.1f};
    SetExposure(kRainExposure);
  }
}

}  // namespace world
