/*
 * Runs the car's equipment: lamps, siren, horn, indicators, wipers, mirrors, steering wheel, fuel
 * use and the driver's look-around. Bind gathers the model's parts by name into references that
 * may be empty, and Awake then adds the vehicle controls and the stored sensitivity. Each frame
 * Update calls the effects in turn; they read buttons and controls, advance their own timers and
 * flags, and show or hide objects, often as lit and unlit pairs. Engine and wail state live in
 * CarDrive and fuel in DataManager, while Start publishes a summary through StateDump that
 * ReleaseDump withdraws.
 */
#include "world/car/VehicleVisualEffects.h"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/Extension.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/LensFlare.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Projector.h"
#include "flow/Prefs.h"
#include "flow/SoundManager.h"
#include "input/ControlNames.h"
#include "input/Input.h"
#include "platform/Log.h"
#include "profile/DataManager.h"
#include "world/car/CarDrive.h"
#include "world/car/CarPartNames.h"
#include "world/car/HudControlNames.h"
#include "world/car/ICarHud.h"
#include "world/car/VehicleControls.h"
#include "world/car/VehicleStandardInput.h"
#include "world/car/WiperAnimator.h"

namespace world {

namespace {

namespace c = input::controls;
using input::Input;

// The HUD's control lights; skipped while the car drives without a HUD.
void LightHud(std::string_view name, bool isAct) {
  if (ICarHud* hud = ICarHud::Instance()) hud->ActiveUIButton(name, isAct);
}

constexpr std::string_view kDumpSection = "player";
constexpr std::string_view kDumpPart = "equipment";

constexpr std::array<std::string_view, 6> kStroboOffNames{"StroboL1Off", "StroboL2Off", "StroboL3Off",
                                                          "StroboR1Off", "StroboR2Off", "StroboR3Off"};
// Each side from lamp 3 to lamp 1, so the running light goes 3, 2, 1.
constexpr std::array<std::string_view, 6> kStroboOnNames{"StroboL3On", "StroboL2On", "StroboL1On",
                                                         "StroboR3On", "StroboR2On", "StroboR1On"};
// m_stroboOffObjs index of the unlit lamp for each m_stroboOnObjs index.
constexpr std::array<int, 6> kOffOfOn{2, 1, 0, 5, 4, 3};
constexpr std::array<std::string_view, 3> kSirineNames{"Sirine1", "Sirine2", "Sirine3"};
constexpr std::array<std::string_view, 2> kSeinOffNames{"SeinLOff", "SeinROff"};
constexpr std::array<std::string_view, 2> kSeinOnNames{"SeinLOn", "SeinROn"};
constexpr std::array<std::string_view, 3> kSpionNames{"SpionLOn", "SpionMOn", "SpionROn"};

constexpr float kStepEpsilon = 1e-5f;  // s; frame times summed in float land a hair short
constexpr float kLowBeamTilt = 15.f, kLowBeamFar = 20.f, kLowBeamFov = 90.f;    // degrees, m, degrees
constexpr float kHighBeamTilt = 0.f, kHighBeamFar = 50.f, kHighBeamFov = 70.f;  // degrees, m, degrees
constexpr float kFlareGain = 1.5f;
constexpr float kBeamGain = 4.f;
constexpr float kBrakeLampThreshold = 0.1f;
constexpr float kStarterOfferKmh = 1.f;    // km/h
// At 90 km/h this gives 0.1 litres per second, before the cap in FuelEffect.
constexpr float kFuelKmhPerLitre = 900.f;  // consumption = km/h / 900 litres per second
constexpr int kDriverSeatCamera = 1;

// Wraps the raw pointers of a search in Refs, keeping their order, because the effects pick
// flares, projectors and wipers by position.
template <class T>
std::vector<engine::Ref<T>> Refs(const std::vector<T*>& found) {
  std::vector<engine::Ref<T>> out;
  out.reserve(found.size());
  for (T* t : found) out.emplace_back(t);
  return out;
}

}  // namespace

std::string_view SignalName(SignalState s) {
  switch (s) {
    case SignalState::Left: return "left";
    case SignalState::Right: return "right";
    case SignalState::Hazard: return "hazard";
    case SignalState::Off: break;
  }
  return "off";
}

// Does nothing for a part the model lacks, so callers can switch lamp pairs without testing each
// reference.
void VehicleVisualEffects::Show(const ObjRef& obj, bool shown) {
  if (engine::GameObject* go = obj.Get()) go->SetActive(shown);
}

// False for a missing part as well as a hidden one; a caller that must tell them apart has to test
// the reference itself.
bool VehicleVisualEffects::IsShown(const ObjRef& obj) {
  const engine::GameObject* go = obj.Get();
  return go && go->ActiveSelf();
}

// The index must be 0 to 2, as it is not checked. The result is null when the model lacks that
// sound.
engine::AudioSource* VehicleVisualEffects::Sound(int index) const {
  return m_sirineSounds[static_cast<size_t>(index)].Get();
}

// Looks up every part and gathers the names of those not found, so one warning lists them all
// instead of one per part. Missing parts stay as empty references, which the effects test before
// use. It ends by hiding the lit lamps and the mirrors, giving the flags and timers a known
// picture to start from.
void VehicleVisualEffects::Bind() {
  engine::GameObject& car = GetGameObject();
  std::vector<std::string> missing;
  auto object = [&](std::string_view name) {
    engine::GameObject* go = engine::Extension::FindGameObjectInChildren<engine::GameObject>(car, name);
    if (!go) missing.emplace_back(name);
    return ObjRef(go);
  };
  auto sound = [&](std::string_view name) {
    auto* s = engine::Extension::FindComponentInChildren<engine::AudioSource>(car, name);
    if (!s) missing.emplace_back(name);
    return engine::Ref<engine::AudioSource>(s);
  };

  // Looked up without the object helper, so a model with no such part gets no entry in the
  // warning; SteerEffect just returns.
  m_steerWheelObj = engine::Extension::FindGameObjectInChildren<engine::GameObject>(car, "Steer");
  for (size_t i = 0; i < 6; ++i) {
    m_stroboOffObjs[i] = object(kStroboOffNames[i]);
    m_stroboOnObjs[i] = object(kStroboOnNames[i]);
  }
  for (size_t i = 0; i < 3; ++i) m_sirineSounds[i] = sound(kSirineNames[i]);
  m_claxonSound = sound("Claxon");
  m_lightOffObj = object("LightOff");
  m_lightOnObj = object("LightOn");
  // Position in this list gives a flare its role: LightEffect drives 0 to 3 and SirineEffect 4 and
  // 5. The order found in the model therefore matters.
  m_lightFlares = Refs(engine::Extension::FindComponentsInChildren<engine::LensFlare>(car));
  m_lensFlares = m_lightFlares;
  m_lightProjectors = Refs(engine::Extension::FindComponentsInChildren<engine::Projector>(car));
  m_brakeOffObj = object("BrakeOff");
  m_brakeOnObj = object("BrakeOn");
  for (size_t i = 0; i < 2; ++i) {
    m_seinOffObjs[i] = object(kSeinOffNames[i]);
    m_seinOnObjs[i] = object(kSeinOnNames[i]);
  }
  m_seinSound = sound("Sein");
  m_wiperAnimControls = Refs(engine::Extension::FindComponentsInChildren<WiperAnimator>(car));
  for (size_t i = 0; i < 3; ++i) m_spionOnObjs[i] = object(kSpionNames[i]);
  m_dashboardObj = object(carpart::kDashboardCanvas);
  m_bodyRenderer = engine::Extension::FindComponentInChildren<engine::MeshRenderer>(car, "Body");
  if (!m_bodyRenderer) missing.emplace_back("Body (renderer)");

  if (m_lightFlares.size() < 6) missing.emplace_back(fmt::format("lens flares ({} of 6)", m_lightFlares.size()));
  if (m_lightProjectors.size() < 2) missing.emplace_back(fmt::format("projectors ({} of 2)", m_lightProjectors.size()));
  if (m_wiperAnimControls.size() < 2) missing.emplace_back(fmt::format("wipers ({} of 2)", m_wiperAnimControls.size()));
  if (!missing.empty()) {
    std::string list;
    for (const auto& m : missing) list += (list.empty() ? "" : ", ") + m;
    platform::LogWarn("car equipment: car model \"{}\" lacks {}; those effects are skipped", car.Name(), list);
  }

  m_sirineTime = kSirineTime;
  // A starting value that Awake replaces with one worked out from the sensitivity setting.
  m_steerDegree = 720.f;
  for (const auto& on : m_stroboOnObjs) Show(on, false);
  for (const auto& on : m_seinOnObjs) Show(on, false);
  for (const auto& mirror : m_spionOnObjs) Show(mirror, false);
  Show(m_lightOnObj, false);
  Show(m_brakeOnObj, false);
  m_bound = true;
}

void VehicleVisualEffects::Awake() {
  // Skipped when the parts are already bound, since binding again would hide lamps and mirrors
  // that may have been switched on since.
  if (!m_bound) Bind();
  engine::GameObject& car = GetGameObject();
  m_vehicleStandardInput = car.GetComponent<VehicleStandardInput>();
  // Controls given beforehand are kept. Otherwise the input component's target is preferred, so
  // that the effects read the same object the input writes to; failing that, the controller is
  // looked up on the car.
  if (!vehicleControls) {
    vehicleControls =
        m_vehicleStandardInput && m_vehicleStandardInput->target ? m_vehicleStandardInput->target : ControlsOf(car);
  }
  if (vehicleControls) {
    // The view point's own orientation in the car: the look-around turns it relative to the car,
    // so a car created on a slope or facing any way keeps the driver's head level with the car.
    if (engine::Transform* view = vehicleControls->DriverView()) m_defaultViewRot = view->LocalEulerAngles();
  }
  const int sensitivity = flow::Prefs::Get(flow::prefkeys::kSensitivity);
  // Steering wheel travel from lock to lock, in degrees: sensitivity 0 gives 2880, 50 gives 1800
  // and 100 gives 720. A higher setting means less turning of the visible wheel.
  m_steerDegree = 2880.f - 2160.f * static_cast<float>(sensitivity) / 100.f;
}

void VehicleVisualEffects::Start() {
  if (isForMainMenu) return;
  // The car's pose and speed come from the vehicle package's own "player" section; the
  // equipment adds its keys to it.
  engine::Ref<VehicleVisualEffects> self(this);
  engine::StateDump::Extend(std::string(kDumpSection), std::string(kDumpPart), [self]() -> nlohmann::json {
    if (const VehicleVisualEffects* fx = self.Get()) return fx->StateJson();
    return nlohmann::json::object();
  });
  s_dumpOwner = this;
}

// Withdraws the dump part only if this instance registered last. When a new car has taken over the
// same key, the old one's end must not remove it. Both OnDestroy and the destructor call this, and
// the second call finds itself no longer the owner.
void VehicleVisualEffects::ReleaseDump() {
  if (s_dumpOwner != this) return;
  engine::StateDump::Extend(std::string(kDumpSection), std::string(kDumpPart), nullptr);
  s_dumpOwner = nullptr;
}

void VehicleVisualEffects::OnDestroy() { ReleaseDump(); }

VehicleVisualEffects::~VehicleVisualEffects() { ReleaseDump(); }

void VehicleVisualEffects::Update() {
  if (isForMainMenu) return;
  SteerEffect();
  SirineEffect();
  ClaxonEffect();
  LightEffect();
  ResetVehicle();
  BrakeEffect();
  SeinEffect();
  WiperEffect();
  MirrorEffect();
  FuelEffect();
  StarterEffect();
  DashboardEffect();
}

engine::Transform* VehicleVisualEffects::DashboardCarTransform() const {
  engine::GameObject* go = m_dashboardObj.Get();
  return go ? &go->GetTransform() : nullptr;
}

// Seat camera index 1 shows the mirrors and turns the flares off; any other index does the
// opposite. This overrides whatever the mirror button had set.
void VehicleVisualEffects::ShowHideMirror(int index) {
  for (const auto& mirror : m_spionOnObjs) Show(mirror, index == kDriverSeatCamera);
  ShowHideLensFlares(index != kDriverSeatCamera);
}

void VehicleVisualEffects::ShowHideLensFlares(bool isShow) {
  for (const auto& flare : m_lensFlares)
    if (engine::LensFlare* f = flare.Get()) f->SetEnabled(isShow);
}

void VehicleVisualEffects::ChangeSkin(render::TexturePtr texture) {
  engine::MeshRenderer* body = m_bodyRenderer.Get();
  if (!body) return;
  // The texture goes onto the shared material, so whatever else uses that material changes with
  // it.
  if (render::MaterialPtr material = body->SharedMaterial()) material->SetMainTexture(std::move(texture));
}

void VehicleVisualEffects::SteerEffect() {
  engine::GameObject* wheel = m_steerWheelObj.Get();
  if (!wheel) return;
  const float maxAngle = vehicleControls ? vehicleControls->MaxSteerAngle() : 0.f;
  const float angle = vehicleControls ? vehicleControls->SteerAngle() : 0.f;
  engine::Transform& t = wheel->GetTransform();
  m_steerAngles = t.LocalEulerAngles();
  // Half the lock-to-lock travel lies on each side of centre: with 720 degrees, full lock turns
  // the wheel by 360 and half lock by 180, with the sign reversed. The test on maxAngle avoids a
  // division by zero while the controller gives no lock angle.
  m_steerAngles.z = maxAngle > 0.f ? -0.5f * m_steerDegree * angle / maxAngle : 0.f;
  t.SetLocalEulerAngles(m_steerAngles);
}

// Takes an index into the lit lamps, 0 to 5, and switches its unlit partner the opposite way so
// that one of the two shows.
void VehicleVisualEffects::SetStrobo(int index, bool lit) {
  const auto i = static_cast<size_t>(index);
  Show(m_stroboOnObjs[i], lit);
  Show(m_stroboOffObjs[static_cast<size_t>(kOffOfOn[i])], !lit);
}

std::array<bool, 6> VehicleVisualEffects::StroboLit() const {
  std::array<bool, 6> lit{};
  for (size_t i = 0; i < 6; ++i) lit[i] = IsShown(m_stroboOnObjs[i]);
  return lit;
}

// Draws one step of the current pattern. The first two patterns set all six pairs and the third
// clears the lamps before lighting two, so nothing is left over from the pattern before.
void VehicleVisualEffects::StepPattern() {
  switch (m_sirineIndex) {
    case 0:  // sides alternating
      for (int i = 0; i < 3; ++i) SetStrobo(i, m_isSirineChange);
      for (int i = 3; i < 6; ++i) SetStrobo(i, !m_isSirineChange);
      break;
    case 1:  // all together
      for (int i = 0; i < 6; ++i) SetStrobo(i, !m_isSirineChange);
      break;
    default: {  // running light, both sides at once; the unlit lamps stay shown
      for (const auto& on : m_stroboOnObjs) Show(on, false);
      for (const auto& off : m_stroboOffObjs) Show(off, true);
      // Index 0 lights both lamps 3, the next step both lamps 2, then both lamps 1, and the
      // remainder brings it back to 0.
      Show(m_stroboOnObjs[static_cast<size_t>(m_stroboIndex)], true);
      Show(m_stroboOnObjs[static_cast<size_t>(m_stroboIndex + 3)], true);
      m_stroboIndex = (m_stroboIndex + 1) % 3;
      break;
    }
  }
}

void VehicleVisualEffects::SirineEffect() {
  const float dt = engine::Time::DeltaTime();
  if (Input::GetButtonDown(c::kSirine)) {
    m_isSirine = !m_isSirine;
    // Switching off must restore the unlit lamps here, because the block that steps the pattern no
    // longer runs. The timers and pattern index are kept, so the next switch-on carries on from
    // them.
    if (!m_isSirine) {
      for (const auto& on : m_stroboOnObjs) Show(on, false);
      for (const auto& off : m_stroboOffObjs) Show(off, true);
    }
    LightHud(hudcontrol::kSirine, m_isSirine);
  }
  if (m_isSirine) {
    // The pattern moves on before the step test, so a change takes the new pattern's interval at
    // once. Both timers restart from 0 and drop any overshoot, which means a long frame makes one
    // step and not several.
    m_sirineChangeTimer += dt;
    if (m_sirineChangeTimer > kPatternSeconds) {
      m_sirineChangeTimer = 0.f;
      m_sirineIndex = (m_sirineIndex + 1) % 3;
    }
    m_sirineTimer += dt;
    if (m_sirineTimer + kStepEpsilon >= m_sirineTime[static_cast<size_t>(m_sirineIndex)]) {
      m_isSirineChange = !m_isSirineChange;
      StepPattern();
      m_sirineTimer = 0.f;
    }
    const float brightness = CarDrive::MoonIntensity() * kFlareGain;
    for (size_t i = 4; i < 6 && i < m_lightFlares.size(); ++i)
      if (engine::LensFlare* f = m_lightFlares[i].Get()) f->brightness = brightness;
  }
  if (Input::GetButtonDown(c::kClaxon1)) {
    if (engine::AudioSource* s = Sound(0)) s->Play();
  }
  // This sound lasts as long as the button is held. IsPlaying() guards both calls, so Play() does
  // not restart it every frame.
  if (engine::AudioSource* yelp = Sound(1)) {
    if (Input::GetButton(c::kClaxon2)) {
      if (!yelp->IsPlaying()) yelp->Play();
    } else if (yelp->IsPlaying()) {
      yelp->Stop();
    }
  }
  if (Input::GetButtonDown(c::kClaxon3)) {
    engine::AudioSource* wail = Sound(2);
    // The sound itself serves as the toggle state, and CarDrive's flag is set along with it. This
    // is separate from m_isSirine, which runs the strobe lamps.
    if (wail && wail->IsPlaying()) {
      CarDrive::SetSirineOn(false);
      wail->Stop();
    } else {
      CarDrive::SetSirineOn(true);
      if (wail) wail->Play();
    }
  }
}

void VehicleVisualEffects::ClaxonEffect() {
  engine::AudioSource* horn = m_claxonSound.Get();
  if (!horn) return;
  const bool held = Input::GetButton(c::kClaxon);
  // Comparing the button with the sound means the HUD light is written when the horn starts or
  // stops, not every frame. A model with no horn sound leaves the HUD light alone too.
  if (held && !horn->IsPlaying()) {
    horn->Play();
    LightHud(hudcontrol::kClaxon, true);
  } else if (!held && horn->IsPlaying()) {
    horn->Stop();
    LightHud(hudcontrol::kClaxon, false);
  }
}

void VehicleVisualEffects::LightEffect() {
  if (Input::GetButtonDown(c::kLight)) {
    // Cycles off, low beam, high beam as 0, 1, 2. Clearing the setup flag makes the code below aim
    // the beam again for the new level.
    m_lightIndex = (m_lightIndex + 1) % 3;
    m_isLighting = m_lightIndex != 0;
    m_isLightingSetupDone = false;
    Show(m_lightOffObj, m_lightIndex == 0);
    Show(m_lightOnObj, m_lightIndex != 0);
    LightHud(hudcontrol::kLight, m_isLighting);
  }
  if (!m_isLighting) return;
  const float moon = CarDrive::MoonIntensity();
  // Brightness is written every frame while the lights are on, so it follows the moon intensity as
  // that changes.
  for (size_t i = 0; i < 4 && i < m_lightFlares.size(); ++i)
    if (engine::LensFlare* f = m_lightFlares[i].Get()) f->brightness = moon * kFlareGain;
  for (size_t i = 0; i < 2 && i < m_lightProjectors.size(); ++i) {
    engine::Projector* p = m_lightProjectors[i].Get();
    if (p && p->material) p->material->SetFloat("_Intensity", moon * kBeamGain);
  }
  if (!m_isLightingSetupDone) {
    // Only the first projector is aimed, and once per switch; both projectors get their intensity
    // above.
    if (engine::Projector* beam = m_lightProjectors.empty() ? nullptr : m_lightProjectors[0].Get()) {
      const bool low = m_lightIndex == 1;
      engine::Transform& t = beam->GetGameObject().GetTransform();
      glm::vec3 euler = t.LocalEulerAngles();
      euler.x = low ? kLowBeamTilt : kHighBeamTilt;
      t.SetLocalEulerAngles(euler);
      beam->farClipPlane = low ? kLowBeamFar : kHighBeamFar;
      beam->fieldOfView = low ? kLowBeamFov : kHighBeamFov;
    }
    m_isLightingSetupDone = true;
  }
}

void VehicleVisualEffects::ResetVehicle() {
  if (!Input::GetButtonDown(c::kReset)) return;
  if (ICarHud* hud = ICarHud::Instance()) hud->ShowHideResetPanel();
}

void VehicleVisualEffects::BrakeEffect() {
  // This is the brake value written to the controller, not the pedal. Reversing from a stand in
  // continuous mode writes brake 0, so the brake lamps stay dark although the brake pedal is down.
  const float brake = vehicleControls ? vehicleControls->BrakeInput() : 0.f;
  if (brake > kBrakeLampThreshold) {
    Show(m_brakeOffObj, false);
    Show(m_brakeOnObj, true);
  } else if (m_brakeOffObj && !IsShown(m_brakeOffObj)) {
    Show(m_brakeOffObj, true);
    Show(m_brakeOnObj, false);
  }
}

void VehicleVisualEffects::SetSeinLamp(int side, bool lit) {
  Show(m_seinOnObjs[static_cast<size_t>(side)], lit);
  Show(m_seinOffObjs[static_cast<size_t>(side)], !lit);
}

// At most one of the three flags, left, right and hazard, is true, and m_seinIndex names the one
// pressed last. A press toggles its own flag, clears the others and restarts the blink. With left
// blinking, pressing right gives false, true, false; pressing right again clears all three and
// stops the tick.
void VehicleVisualEffects::SeinEffect() {
  auto stopTick = [this] {
    if (engine::AudioSource* tick = m_seinSound.Get()) tick->Stop();
  };
  auto side = [&](int index, std::string_view hudName) {
    m_seinTimer = 0.f;
    m_seinIndex = index;
    m_isSeins[static_cast<size_t>(index)] = !m_isSeins[static_cast<size_t>(index)];
    m_isSeins[static_cast<size_t>(1 - index)] = false;
    m_isSeins[2] = false;
    // Both lamps are set on a press, so the side that has just been cleared does not stay lit from
    // its last blink.
    SetSeinLamp(0, m_isSeins[0]);
    SetSeinLamp(1, m_isSeins[1]);
    if (!m_isSeins[static_cast<size_t>(index)]) stopTick();
    LightHud(hudName, m_isSeins[static_cast<size_t>(index)]);
  };
  if (Input::GetButtonDown(c::kSeinLeft)) side(0, hudcontrol::kSeinL);
  if (Input::GetButtonDown(c::kSeinRight)) side(1, hudcontrol::kSeinR);
  if (Input::GetButtonDown(c::kHazard)) {
    m_seinIndex = 2;
    m_seinTimer = 0.f;
    m_isSeins[0] = m_isSeins[1] = false;
    m_isSeins[2] = !m_isSeins[2];
    SetSeinLamp(0, m_isSeins[2]);
    SetSeinLamp(1, m_isSeins[2]);
    if (!m_isSeins[2]) stopTick();
    LightHud(hudcontrol::kHazard, m_isSeins[2]);
  }
  if (!m_isSeins[static_cast<size_t>(m_seinIndex)]) return;
  m_seinTimer += engine::Time::DeltaTime();
  if (engine::AudioSource* tick = m_seinSound.Get(); tick && !tick->IsPlaying()) tick->Play();
  // One cycle is kSeinOnSeconds lit and the same again dark. At its end this frame leaves the
  // lamps dark, and the next one starts the lit half.
  if (m_seinTimer > 2.f * kSeinOnSeconds) {
    m_seinTimer = 0.f;
    return;
  }
  const bool lit = m_seinTimer <= kSeinOnSeconds;
  if (m_seinIndex == 2) {
    SetSeinLamp(0, lit);
    SetSeinLamp(1, lit);
  } else {
    SetSeinLamp(m_seinIndex, lit);
  }
}

SignalState VehicleVisualEffects::Signal() const {
  if (m_isSeins[2]) return SignalState::Hazard;
  if (m_isSeins[0]) return SignalState::Left;
  if (m_isSeins[1]) return SignalState::Right;
  return SignalState::Off;
}

void VehicleVisualEffects::WiperEffect() {
  if (!Input::GetButtonDown(c::kWiper)) return;
  m_isWiper = !m_isWiper;
  for (size_t i = 0; i < 2 && i < m_wiperAnimControls.size(); ++i) {
    if (WiperAnimator* w = m_wiperAnimControls[i].Get()) {
      w->isWiping = m_isWiper;
      // Called on switching on only; switching off just clears isWiping on each wiper.
      if (m_isWiper) w->PlayStopWiper();
    }
  }
  LightHud(hudcontrol::kWiper, m_isWiper);
}

void VehicleVisualEffects::MirrorEffect() {
  if (!Input::GetButtonDown(c::kSpion)) return;
  // Each mirror flips its own state. They stay in step because Bind and ShowHideMirror set all of
  // them alike, which lets the HUD light follow the first one.
  for (const auto& mirror : m_spionOnObjs) Show(mirror, !IsShown(mirror));
  LightHud(hudcontrol::kSpion, IsShown(m_spionOnObjs[0]));
}

// Burns fuel while a pedal is pressed and the tank is not empty. The rate grows with speed in
// either direction: 25 m/s is 90 km/h, or 0.1 litres per second unless m_fuelMaxConsumeRate is
// lower. A standing car uses none. Scaling by the frame time keeps the use independent of the
// frame rate.
void VehicleVisualEffects::FuelEffect() {
  profile::DataManager* data = profile::DataManager::Instance();
  if (!data || data->CheckIfFuelEmpty()) return;
  if (!m_vehicleStandardInput || !m_vehicleStandardInput->isAccelerating) return;
  const float kmh = std::fabs(vehicleControls ? vehicleControls->Speed() : 0.f) * 3.6f;
  m_fuelConsumeRate = std::min(m_fuelMaxConsumeRate, kmh / kFuelKmhPerLitre);
  data->AddFuel(-engine::Time::DeltaTime() * m_fuelConsumeRate);
  if (ICarHud* hud = ICarHud::Instance()) hud->UpdateFuelmeter();
}

void VehicleVisualEffects::StarterEffect() {
  if (Input::GetButtonDown(c::kStarter)) {
    CarDrive::SetCarStarting(!CarDrive::IsCarStarting());
    const bool on = CarDrive::IsCarStarting();
    LightHud(hudcontrol::kStarter, on);
    if (flow::SoundManager* sound = flow::SoundManager::Instance()) sound->PlayStarterSound(on);
  }
  if (!CarDrive::IsCarStarting()) return;
  ICarHud* hud = ICarHud::Instance();
  if (!hud) return;
  const float kmh = std::fabs(vehicleControls ? vehicleControls->Speed() : 0.f) * 3.6f;
  // Offers the starter button to a car that is nearly still and takes it away once it moves. At
  // exactly 1 km/h neither branch runs, and with the engine off the button is left as it was.
  if (kmh < kStarterOfferKmh && !hud->IsUIHiding()) {
    hud->ShowHideStarterButton(true);
  } else if (kmh > kStarterOfferKmh) {
    hud->ShowHideStarterButton(false);
  }
}

void VehicleVisualEffects::DashboardEffect() {
  if (!CarDrive::IsDriverSeatView()) return;
  engine::Transform* view = vehicleControls ? vehicleControls->DriverView() : nullptr;
  if (!view) return;
  // A finger on the screen holds the look; on desktop the keys or the right stick drive the
  // same axis without a finger, and letting go of them turns the head back as well.
  const float look = Input::GetAxis(c::kTouchX);
  if (Input::TouchCount() > 0 || look != 0.f) {
    m_orbitViewX += look;
  } else {
    // Zeroing the angle makes the stored default rotation the target, and the slerp below eases
    // the head back to it.
    m_orbitViewX = 0.f;
  }
  const glm::vec3 target{m_defaultViewRot.x, std::clamp(m_orbitViewX, -kLookAroundLimit, kLookAroundLimit),
                         m_defaultViewRot.z};
  // Closes a share of the remaining gap each frame: at 60 frames per second that is 1/30. The
  // clamp keeps a frame longer than half a second from overshooting the target.
  const float t = std::clamp(2.f * engine::Time::DeltaTime(), 0.f, 1.f);
  view->SetLocalRotation(glm::slerp(view->LocalRotation(), engine::QuatFromEuler(target), t));
}

// Collects the state for the dump without changing it. A missing input component, profile or sound
// is reported as false or 0, so the keys are the same for every car.
nlohmann::json VehicleVisualEffects::StateJson() const {
  const profile::DataManager* data = profile::DataManager::Instance();
  nlohmann::json j;
  j["engineOn"] = CarDrive::IsCarStarting();
  j["sirineOn"] = m_isSirine;
  j["sirenIndex"] = m_sirineIndex;
  j["sirenSounds"] = {Sound(0) && Sound(0)->IsPlaying(), Sound(1) && Sound(1)->IsPlaying(),
                      Sound(2) && Sound(2)->IsPlaying()};
  // The flag set by the wail button, whereas sirineOn above tells whether the strobe lamps run.
  j["isSirineOn"] = CarDrive::IsSirineOn();
  j["lampLevel"] = m_lightIndex;
  j["signal"] = std::string(SignalName(Signal()));
  j["wiperOn"] = m_isWiper;
  j["reverse"] = m_vehicleStandardInput ? m_vehicleStandardInput->IsReverse() : false;
  j["fuelLitres"] = data ? data->GetFuel() : 0.f;
  return j;
}

}  // namespace world
