/*
 * Runs the driving HUD: it turns vehicle readings into needles and texts, opens and closes the
 * toll, fuel, win, reset, menu and clock panels, and lights the on-screen controls. SetUp finds
 * the car's components, hooks the camera and binds the buttons; after that Update polls speed,
 * gear and the hide key, while the rest happens on clicks or calls from outside. Purchases go
 * through DataManager, refresh the texts and then start a save. The panels share m_gasIndex
 * (litres on offer) and m_triggerTolPlang (the gate waiting for payment), and m_cameraIndex
 * decides where the dashboard sits and which touch areas show.
 */
#include "ui/UIManager.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/Tween.h"
#include "engine/World.h"
#include "flow/PrefKeys.h"
#include "flow/Prefs.h"
#include "flow/SceneManagement.h"
#include "flow/SoundManager.h"
#include "gui/Button.h"
#include "gui/GuiSystem.h"
#include "escort/EscortData.h"
#include "escort/EscortManager.h"
#include "gui/Image.h"
#include "gui/RectTransform.h"
#include "gui/Text.h"
#include "input/ControlNames.h"
#include "input/Input.h"
#include "input/TouchPad.h"
#include "platform/Log.h"
#include "profile/DataManager.h"
#include "profile/SaveLoadManager.h"
#include "ui/HudSlots.h"
#include "ui/HudTexts.h"
#include "ui/IAdvertising.h"
#include "world/car/ICarCockpit.h"

#include "vehicle/VehicleCamera.h"
#include "vehicle/VehicleController.h"
#include "vehicle/VehicleSound.h"
#include "world/sky/DayNightCycles.h"

namespace ui {

namespace {

constexpr float kGearStretch = 12.85f;    // degrees of the gear dial per gear
constexpr float kSpeedTextMax = 320.f;    // km/h
constexpr float kSpeedNeedleMax = 250.f;  // degrees, reached at kSpeedScale
constexpr float kSpeedScale = 240.f;      // km/h
constexpr float kFuelNeedleMax = 100.f;   // degrees, a full tank
constexpr float kMsToKmh = 3.6f;

// Element arrays are filled by the scene; a missing element is skipped, never indexed past.
template <class T>
T* At(const std::vector<engine::Ref<T>>& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  // An element that exists but refers to nothing also gives null, so callers need a single null
  // test for both cases.
  return list[static_cast<size_t>(index)].Get();
}

// The element in a named slot (HudSlots.h).
template <class T, class Slot>
requires std::is_enum_v<Slot> T* At(const std::vector<engine::Ref<T>>& list, Slot slot) {
  // The enum's numeric value is the array index, so reordering a slot enum means reordering the
  // scene's arrays too. The requires clause keeps plain int indexes on the overload above.
  return At(list, static_cast<int>(slot));
}

// Returns a copy, and the fallback when the index is outside the list. A colour list that is too
// short therefore yields a default-built colour instead of a bad read.
template <class T>
T ValueAt(const std::vector<T>& list, int index, T fallback = {}) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return fallback;
  return list[static_cast<size_t>(index)];
}

// The gauges call this on each frame, so the text is compared first and the setter runs only when
// the wording has changed.
void SetText(gui::Text* text, std::string value) {
  if (text && text->GetText() != value) text->SetText(std::move(value));
}

void SetActive(engine::GameObject* go, bool active) {
  if (go && go->ActiveSelf() != active) go->SetActive(active);
}

// A panel the scene did not supply counts as hidden. The toggles then ask for it to be shown, and
// SetActive ignores the null.
bool IsShown(const engine::Ref<engine::GameObject>& go) { return go && go->ActiveSelf(); }

// Both services are looked up at each use and either may be absent, so callers test the pointer
// before using it.
flow::SoundManager* Sound() { return flow::SoundManager::Instance(); }
profile::DataManager* Data() { return profile::DataManager::Instance(); }

void Bind(gui::Button* button, std::function<void()> action) {
  if (button) button->onClick.AddListener(std::move(action));
}

}  // namespace

namespace gauge {

// Reverse shows the size of the speed, while forward gears clamp at zero. At -12.4 km/h the text
// is 12 in gear -1, but 0 in gear 1 when the car rolls backwards.
int SpeedText(float kmh, int gear) {
  const float shown = gear == -1 ? std::fabs(kmh) : std::clamp(kmh, 0.f, kSpeedTextMax);
  return static_cast<int>(std::lround(shown));
}

// Angles are negative and stop at the end of the scale: 120 km/h gives -125 degrees, and anything
// from 240 km/h up gives -250. In reverse the needle rests at 0.
float SpeedNeedle(float kmh, int gear) {
  if (gear == -1) return 0.f;
  return -std::clamp(kmh * kSpeedNeedleMax / kSpeedScale, 0.f, kSpeedNeedleMax);
}

float GearBar(int gear, float rpm, float idleRpm, float gearUpRpm, float gearDownRpm) {
  if (gear <= 1) return gearUpRpm != 0.f ? (rpm - idleRpm) / gearUpRpm * kGearStretch : 0.f;
  const float span = gearUpRpm - gearDownRpm;
  const float within = span != 0.f ? (rpm - gearDownRpm) / span * kGearStretch : 0.f;
  return within + static_cast<float>(gear - 1) * kGearStretch;
}

std::string GearText(int gear) { return gear == -1 ? std::string(hudtext::kReverseGear) : std::to_string(gear); }

// Scales against the tank's capacity, so a half-full tank gives 50 degrees. Unlike the speed
// needle the angle is positive.
float FuelNeedle(float litres) {
  return std::clamp(litres * kFuelNeedleMax / UIManager::kTankCapacity, 0.f, kFuelNeedleMax);
}

int FuelText(float litres) { return static_cast<int>(std::lround(litres)); }

// In hours the four choices are 7, 12, 17 and 22. Any other index falls back to 0.
float DayCycleSeconds(int i) {
  switch (i) {
    case 0: return 25200.f;
    case 1: return 43200.f;
    case 2: return 61200.f;
    case 3: return 79200.f;
    default: return 0.f;
  }
}

std::string CountUpText(int amount, float t) {
  const float k = std::clamp(t / UIManager::kCountUpTime, 0.f, 1.f);
  // The value is cut, not rounded, so the total cannot appear early: 250 coins at a third of the
  // time read "+83".
  return "+" + std::to_string(static_cast<int>(std::trunc(static_cast<float>(amount) * k)));
}

}  // namespace gauge

void UIManager::Awake() {
  // The latest HUD to wake becomes the live one, even if an earlier one still exists. OnDestroy
  // relies on this to tell whether it still owns the shared hooks.
  s_instance = this;
  // The car's input and equipment and the sky clock report to whichever HUD is live.
  world::ICarHud::Register(*this);
  world::ISkyHud::Register(*this);
  escort::IEscortHud::Register(*this);
  // The hook captures nothing and asks for the live HUD at each dump, so it cannot hold a pointer
  // to a destroyed one. The HUD's keys are merged into the top level of the dump and replace
  // entries of the same name.
  gui::SetHudStateExtension("drive", [](nlohmann::json& hud) {
    const UIManager* live = UIManager::Instance();
    if (!live) return;
    nlohmann::json state = live->StateJson();
    for (auto& [key, value] : state.items()) hud[key] = value;
  });
}

void UIManager::Start() { SetUp(); }

void UIManager::OnDestroy() {
  // An old HUD may be destroyed after a new one has taken over. Going on in that case would clear
  // the new HUD's instance and its state dump.
  if (s_instance.Get() != this) return;
  s_instance.Reset();
  world::ICarHud::Unregister(*this);
  world::ISkyHud::Unregister(*this);
  escort::IEscortHud::Unregister(*this);
  gui::SetHudStateExtension("drive", {});
}

void UIManager::SetUp() {
  // Only the first call does the work. A second pass could record dashboard positions after the
  // groups had already been moved.
  if (m_setUp) return;
  m_setUp = true;
  if (target) {
    m_vehicleController = target->GetComponentInChildren<vehicle::VehicleController>(true);
    m_vehicleAudio = target->GetComponentInChildren<vehicle::VehicleSound>(true);
    // The interface pointers are stored as engine components and cast back to the interface at
    // each use, which is why the readers below start with a dynamic_cast.
    m_cockpit = dynamic_cast<engine::Component*>(target->GetComponentInChildren<world::ICarCockpit>(true));
    m_vehicleReadout = dynamic_cast<engine::Component*>(target->GetComponentInChildren<IVehicleReadout>(true));
    // These two panels are the dashboard's home on the screen; ChangeCameraMode puts the groups
    // back under them when the view leaves the driver's seat.
    m_dashboardUIPanel = UIMainPanel;
    m_dashboardTextPanel = UITextPanel;
    for (size_t i = 0; i < m_rectDashboardTrans.size(); ++i) {
      // The loop runs over the fixed arrays, not the scene's list, so slots without a group get
      // null and a zero position. The positions must be read before the first camera change,
      // because MoveDashboard writes them back after each change of parent.
      engine::GameObject* group = i < dashboardObjs.size() ? dashboardObjs[i].Get() : nullptr;
      m_rectDashboardTrans[i] = group ? group->GetComponent<gui::RectTransform>() : nullptr;
      m_rectDashboardPos[i] = group ? group->GetTransform().LocalPosition() : glm::vec3(0.f);
    }
  } else {
    platform::LogWarn("HUD: no target car; the car gauges stay at rest");
  }
  LinkVehicleCamera();
  BindButtons();
  // Zero is free mode; any other stored value shows the escort wording.
  const bool escort = flow::Prefs::Get(flow::prefkeys::kGameMode) != 0;
  for (const auto& text : modeTexts)
    SetText(text.Get(), std::string(escort ? hudtext::kEscortMode : hudtext::kFreeMode));
  // All layouts are hidden first and then the saved one is shown, so no two overlap. A stored
  // index outside the list leaves them all hidden.
  for (const auto& layout : steerObjs) SetActive(layout.Get(), false);
  SetActive(At(steerObjs, flow::Prefs::Get(flow::prefkeys::kSteerMode)), true);
  ShowLookPad();
  UpdateFuelmeter();
  UpdatePlayerStats();
}

void UIManager::BindButtons() {
  // Once per HUD: opening a panel again must never add a second payment or save.
  if (m_bound) return;
  m_bound = true;
  // The listeners hold a reference to the HUD and check it on each click, so a button that
  // outlives the HUD does nothing.
  engine::Ref<UIManager> self = this;
  auto call = [self](auto action) {
    return [self, action] {
      if (UIManager* hud = self.Get()) action(*hud);
    };
  };
  // Slot 4 opens and closes the clock panel, while slots 0 to 3 pick a time of day. The index i is
  // captured by value because the loop variable is gone by the time of the click.
  Bind(At(clockModeBtns, 4), call([](UIManager& h) { h.ShowHideClockMode(); }));
  for (int i = 0; i < 4; ++i) Bind(At(clockModeBtns, i), call([i](UIManager& h) { h.ChangeDayCycles(i); }));
  Bind(At(mainMenuBtns, 0), call([](UIManager& h) { h.ShowHideMainMenu(); }));
  Bind(At(mainMenuBtns, 1), call([](UIManager& h) { h.LoadScene(flow::kMainMenuScene); }));
  Bind(At(mainMenuBtns, 2), call([](UIManager& h) { h.ShowHideMainMenu(); }));
  Bind(At(resetBtns, 0), call([](UIManager& h) { h.ShowHideResetPanel(); }));
  Bind(At(resetBtns, 1), call([](UIManager& h) { h.LoadScene(flow::kEscortModeScene); }));
  Bind(At(winBtns, 0), call([](UIManager& h) { h.LoadScene(flow::kMainMenuScene); }));
  Bind(At(winBtns, 1), call([](UIManager& h) { h.LoadScene(flow::kEscortModeScene); }));
  Bind(At(tolBtns, 0), call([](UIManager& h) { h.PayingToll(true); }));
  Bind(At(tolBtns, 1), call([](UIManager& h) { h.PayingToll(false); }));
  Bind(At(tolBtns, 2), call([](UIManager& h) { h.PayTollPassWithWatchAds(); }));
  Bind(At(gasBtns, 0), call([](UIManager& h) { h.IncrementFuelGas(1); }));
  Bind(At(gasBtns, 1), call([](UIManager& h) { h.IncrementFuelGas(-1); }));
  Bind(At(gasBtns, 2), call([](UIManager& h) { h.BuyFuelGas(); }));
  Bind(At(gasBtns, 3), call([](UIManager& h) { h.ShowHideGasPanel(); }));
  Bind(At(gasBtns, 4), call([](UIManager& h) { h.PayGasFuelWithWatchAds(); }));
  // The warning panel's buttons reuse the gas station's handlers. They sell whatever m_gasIndex
  // holds, which ShowHideWarningPanel sets to a whole tank.
  Bind(At(warningBtns, 0), call([](UIManager& h) { h.BuyFuelGas(); }));
  Bind(At(warningBtns, 1), call([](UIManager& h) { h.ShowHideResetPanel(); }));
  Bind(At(warningBtns, 2), call([](UIManager& h) { h.PayGasFuelWithWatchAds(); }));
}

// Fuel is not polled here. Code that changes the fuel has to call UpdateFuelmeter, or the gauge
// keeps its old value.
void UIManager::Update() {
  UpdateSpeedometer();
  UpdateGearSpeedometer();
  ShowHideUI();
}

// The save runs as a routine on this HUD. Callers here change coins, points or fuel first and
// start the save afterwards.
void UIManager::StartSave() {
  profile::SaveLoadManager* saver = profile::SaveLoadManager::Instance();
  if (!saver) {
    platform::LogWarn("HUD: nothing saved, there is no SaveLoadManager");
    return;
  }
  StartRoutine(saver->ISaveGame(false));
}

std::optional<VehicleReadout> UIManager::ReadVehicle() const {
  // A read-out component on the car comes first. If there is none, or it has nothing to report,
  // the vehicle controller is used once it is set up. With neither, the result is empty and the
  // gauges keep their last values.
  if (const auto* readout = dynamic_cast<const IVehicleReadout*>(m_vehicleReadout.Get())) {
    if (auto r = readout->ReadVehicle()) return r;
  }
  if (auto* car = dynamic_cast<vehicle::VehicleController*>(m_vehicleController.Get()); car && car->IsSetUp()) {
    VehicleReadout r;
    r.speed = car->Speed();
    // The gear gauge reads the sound model's simulated engine; the controller's own otherwise.
    if (auto* sound = dynamic_cast<vehicle::VehicleSound*>(m_vehicleAudio.Get())) {
      r.gear = sound->Gear();
      r.engineRpm = sound->EngineRpm();
      r.idleRpm = sound->IdleRpm();
      r.gearUpRpm = sound->GearUpRpm();
      r.gearDownRpm = sound->GearDownRpm();
    } else {
      r.gear = car->Gear();
      r.engineRpm = car->EngineRpm();
      r.idleRpm = car->Tuning().engine.idleRpm;
      r.gearUpRpm = car->Tuning().gearbox.shiftUpRpm;
      r.gearDownRpm = car->Tuning().gearbox.shiftDownRpm;
    }
    return r;
  }
  return std::nullopt;
}

void UIManager::LinkVehicleCamera() {
  // The vehicle camera steps its view on the "Camera" button and then lights the HUD's camera
  // control, which steps the HUD's read-out with it. A drive that links the camera itself keeps
  // its own hook.
  vehicle::VehicleCamera* camera = GetGameObject().GetWorld().FindObjectOfType<vehicle::VehicleCamera>(true);
  if (!camera) return;
  // The look pad also turns the orbit view: a finger held on it holds the camera's drag (and
  // stops its idle circling).
  if (engine::GameObject* pad = At(UIObjects, HudObject::LookPad))
    if (auto* touch = pad->GetComponent<input::TouchPad>()) touch->buttonName = camera->touchPadButton;
  if (camera->onViewChanged) return;
  // The hook keeps a checked reference to the camera and looks the HUD up when called, so either
  // may be gone by then and the call simply ends.
  engine::Ref<vehicle::VehicleCamera> ref = camera;
  camera->onViewChanged = [ref] {
    UIManager* hud = Instance();
    const vehicle::VehicleCamera* cam = ref.Get();
    if (!hud || !cam) return;
    // The view keys jump straight to a view: start the HUD's step from the view before it, so
    // the read-out and the dashboard always land on the camera's view.
    hud->m_cameraIndex = (cam->ViewIndex() + kCameraModes - 1) % kCameraModes;
    hud->ActiveUIButton(hudcontrol::kCamera, true);
  };
}

// Without a cockpit the level is 0, which ActiveUIButton draws as lights off.
int UIManager::LampIndex() const {
  const auto* cockpit = dynamic_cast<const world::ICarCockpit*>(m_cockpit.Get());
  return cockpit ? cockpit->LampIndex() : 0;
}

engine::Transform* UIManager::DashboardCarTransform() const {
  const auto* cockpit = dynamic_cast<const world::ICarCockpit*>(m_cockpit.Get());
  return cockpit ? cockpit->DashboardCarTransform() : nullptr;
}

void UIManager::ShowHideMirror(int cameraIndex) {
  if (auto* cockpit = dynamic_cast<world::ICarCockpit*>(m_cockpit.Get())) cockpit->ShowHideMirror(cameraIndex);
}

float UIManager::Fuel() const {
  const profile::DataManager* data = Data();
  return data ? data->GetFuel() : 0.f;
}

int UIManager::RoomInTank() const {
  // Fuel is rounded down, so a litre already begun still counts as room: 37.4 litres leave the
  // capacity minus 37. The clamp gives 0 for an overfull tank.
  const int room = static_cast<int>(kTankCapacity - std::floor(Fuel()));
  return std::clamp(room, 0, static_cast<int>(kTankCapacity));
}

void UIManager::SetNeedle(HudGauge gauge, float degrees) {
  // The angle is stored even when the scene has no needle for this gauge, because StateJson
  // reports it from here.
  m_needleAngles[SlotIndex(gauge)] = degrees;
  if (engine::GameObject* needle = At(dashboardTrans, gauge))
    needle->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0.f, 0.f, 1.f)));
}

void UIManager::UpdateSpeedometer() {
  const auto car = ReadVehicle();
  if (!car) return;
  // The factor turns metres per second into km/h: 20 m/s becomes 72 km/h, which puts the needle at
  // -75 degrees.
  const float kmh = car->speed * kMsToKmh;
  SetText(At(dashboardText, HudGauge::Speed), std::to_string(gauge::SpeedText(kmh, car->gear)));
  SetNeedle(HudGauge::Speed, gauge::SpeedNeedle(kmh, car->gear));
}

void UIManager::UpdateGearSpeedometer() {
  const auto car = ReadVehicle();
  if (!car) return;
  SetText(At(dashboardText, HudGauge::Gear), gauge::GearText(car->gear));
  // GearBar returns a positive angle for forward driving; the minus sign makes this needle turn
  // the same way as the speed needle.
  SetNeedle(HudGauge::Gear, -gauge::GearBar(car->gear, car->engineRpm, car->idleRpm, car->gearUpRpm, car->gearDownRpm));
}

void UIManager::UpdateFuelmeter() {
  const float fuel = Fuel();
  SetText(At(dashboardText, HudGauge::Fuel), std::to_string(gauge::FuelText(fuel)));
  SetNeedle(HudGauge::Fuel, gauge::FuelNeedle(fuel));
}

void UIManager::UpdatePlayerStats() {
  const profile::DataManager* data = Data();
  if (!data) return;
  SetText(At(playerStatTexts, 0), data->GetPlayerCoin());
  SetText(At(playerStatTexts, 1), data->GetPlayerRank());
}

// ---- toll gate

void UIManager::ShowHideTolPanel(bool isShow, engine::Component* ttp) {
  if (isShow) ShowAdButtons();
  SetActive(tolPanel.Get(), isShow);
  // Remembers which gate opened the panel, for the payment that may follow. Hiding the panel
  // forgets it, so a later payment cannot open a gate from an earlier visit.
  m_triggerTolPlang = isShow ? ttp : nullptr;
}

void UIManager::PayingToll(bool isPaying) {
  if (!isPaying) {
    ShowHideTolPanel(false, nullptr);
    return;
  }
  profile::DataManager* data = Data();
  // A missing DataManager is treated like too few coins. The panel stays open so that the player
  // can still cancel or choose the video.
  if (!data || !data->CheckIfHaveCoin(kTollPrice)) {
    if (auto* s = Sound()) s->PlayNoCoinSound();
    return;
  }
  data->AddCoin(-kTollPrice);
  // The gate has to open before the panel is hidden, because hiding clears the reference to it.
  if (auto* gate = dynamic_cast<ITollGate*>(m_triggerTolPlang.Get())) gate->OpenPlangAnim(true);
  ShowHideTolPanel(false, nullptr);
  UpdatePlayerStats();
  StartSave();
  if (auto* s = Sound()) s->PlayCoinSound();
}

void UIManager::PayTollPassWithWatchAds() {
  if (IAdvertising* ads = IAdvertising::Instance()) {
    // Mode 1 marks a video for the toll and mode 0 one for fuel. Nothing is granted here; the
    // matching reward method does that.
    ads->SetAdModeIndex(1);
    ads->ShowRewardedVideoAd();
  }
}

// Does the same as a paid toll but takes no coins. It opens the gate remembered by the toll panel,
// so the panel must still be open when the reward arrives.
void UIManager::RewardTollPassAfterWatchAds() {
  if (auto* gate = dynamic_cast<ITollGate*>(m_triggerTolPlang.Get())) gate->OpenPlangAnim(true);
  ShowHideTolPanel(false, nullptr);
  StartSave();
  if (auto* s = Sound()) s->PlayCoinSound();
}

// With advertising switched off a video can never pay, so the buttons that offer one are hidden.
void UIManager::ShowAdButtons() {
  const IAdvertising* ads = IAdvertising::Instance();
  const bool offered = !ads || ads->OffersRewardedVideos();
  for (gui::Button* button : {At(tolBtns, 2), At(gasBtns, 4), At(warningBtns, 2)})
    if (button) SetActive(&button->GetGameObject(), offered);
}

// ---- gas station and empty tank

void UIManager::ShowGasOffer() {
  SetText(At(gasTexts, 0), std::to_string(m_gasIndex) + std::string(hudtext::kLitres));
  SetText(At(gasTexts, 1), std::to_string(m_gasIndex * kFuelPricePerLitre));
}

bool UIManager::GasPanelShown() const { return IsShown(gasPanel); }

void UIManager::ShowHideGasPanel() {
  const bool show = !IsShown(gasPanel);
  SetActive(gasPanel.Get(), show);
  if (!show) {
    if (auto* s = Sound()) s->PlayClickSound();
    return;
  }
  // Each opening starts with an offer to fill the tank; the plus and minus buttons then adjust it.
  // The amount must be set before ShowGasOffer writes the litres and the price.
  m_gasIndex = RoomInTank();
  ShowGasOffer();
  ShowAdButtons();
  if (auto* s = Sound()) s->PlayPickSound();
}

void UIManager::IncrementFuelGas(int amt) {
  // The limit is worked out afresh on each press. With room for 20 litres, plus at 20 stays at 20,
  // and minus at 0 stays at 0.
  m_gasIndex = std::clamp(m_gasIndex + amt, 0, RoomInTank());
  ShowGasOffer();
  if (auto* s = Sound()) s->PlayClickSound();
}

void UIManager::BuyFuelGas() {
  profile::DataManager* data = Data();
  const int price = m_gasIndex * kFuelPricePerLitre;
  if (!data || !data->CheckIfHaveCoin(price)) {
    if (auto* s = Sound()) s->PlayNoCoinSound();
    return;
  }
  data->AddCoin(-price);
  // The offered litres are used before the panels are touched, because both panel methods can
  // overwrite m_gasIndex.
  data->AddFuel(static_cast<float>(m_gasIndex));
  UpdatePlayerStats();
  UpdateFuelmeter();
  ShowHideGasPanel();
  ShowHideWarningPanel(false);
  StartSave();
  if (auto* s = Sound()) s->PlayCoinSound();
}

void UIManager::PayGasFuelWithWatchAds() {
  if (IAdvertising* ads = IAdvertising::Instance()) {
    ads->SetAdModeIndex(0);
    ads->ShowRewardedVideoAd();
  }
}

void UIManager::RewardGasFuelAfterWatchAds() {
  // Adds the litres on offer when the reward arrives, without charging coins. As in BuyFuelGas,
  // this comes before the panel calls that can change the offer.
  if (profile::DataManager* data = Data()) data->AddFuel(static_cast<float>(m_gasIndex));
  UpdatePlayerStats();
  UpdateFuelmeter();
  ShowHideGasPanel();
  ShowHideWarningPanel(false);
  StartSave();
  if (auto* s = Sound()) s->PlayCoinSound();
}

void UIManager::ShowHideWarningPanel(bool isShow) {
  // A call that asks for the current state does nothing, so repeated calls neither replay the
  // sound nor reset the offer.
  if (!warningPanel || warningPanel->ActiveSelf() == isShow) return;
  if (isShow) ShowAdButtons();
  warningPanel->SetActive(isShow);
  // The offer is a whole tank, not the room left as in the gas panel.
  m_gasIndex = static_cast<int>(kTankCapacity);
  if (auto* s = Sound()) s->PlayPickSound();
}

// ---- escort win

void UIManager::SetEscortWinUI(int type, int level) {
  const std::string name(escort::EscortData::GetEscortName(type));
  const int coin = escort::EscortData::GetEscortCoinLevelBased(type, level);
  const int point = escort::EscortData::GetEscortPointLevelBased(type, level);
  SetText(At(winTexts, 0), std::string(hudtext::kWinTitlePrefix) + name + std::string(hudtext::kWinTitleSuffix));
  platform::LogDebug("Name:{}, Coin{}, Rank{}", name, coin, point);
  // The two routines only animate the texts. The full amounts are credited below at once, so the
  // player's total does not depend on the count-up finishing.
  StartRoutine(IncrementCoin(coin));
  StartRoutine(IncrementRank(point));
  ShowHideWinPanel();
  if (profile::DataManager* data = Data()) {
    data->AddCoin(coin);
    data->AddPoint(point);
  }
  UpdatePlayerStats();
  StartSave();
}

engine::GameObject* UIManager::ConvoyPanel(int type) {
  if (type < 0 || type >= static_cast<int>(changeEscortColorTrans.size())) return nullptr;
  return changeEscortColorTrans[static_cast<std::size_t>(type)].Get();
}

namespace {
// The text is passed as a checked reference by value, so it lives in the routine itself and the
// loop copes with the text being destroyed during the count.
engine::Routine ICountUp(engine::Ref<gui::Text> text, int amount) {
  float t = 0.f;
  co_await engine::NextFrame{};
  while (true) {
    t += engine::World::Instance().GetClock().deltaTime;
    if (gui::Text* out = text.Get()) SetText(out, gauge::CountUpText(amount, t));
    if (t >= UIManager::kCountUpTime) {
      // Writes the integer itself at the end. CountUpText goes through a float, which cannot hold
      // every whole number above 16,777,216 exactly.
      if (gui::Text* out = text.Get()) SetText(out, "+" + std::to_string(amount));
      co_return;
    }
    co_await engine::NextFrame{};
  }
}
}  // namespace

engine::Routine UIManager::IncrementCoin(int amount) {
  // ValueAt is used because the routine needs the reference and not the raw pointer that At
  // returns. A missing text gives an empty reference, and the routine then counts without showing
  // anything.
  return ICountUp(ValueAt(winTexts, 1, engine::Ref<gui::Text>()), amount);
}

engine::Routine UIManager::IncrementRank(int amount) {
  return ICountUp(ValueAt(winTexts, 2, engine::Ref<gui::Text>()), amount);
}

// ---- panels

void UIManager::ShowHideWinPanel() {
  SetActive(winPanel.Get(), !IsShown(winPanel));
  if (auto* s = Sound()) s->PlayClickSound();
}

void UIManager::ShowHideResetPanel() {
  const bool open = !IsShown(resetPanel);
  // Lighting the control also plays the click and the press animation, so this toggle plays no
  // sound of its own.
  ActiveUIButton(hudcontrol::kReset, open);
  SetActive(resetPanel.Get(), open);
}

void UIManager::ShowHideMainMenu() {
  SetActive(mainMenuObj.Get(), !IsShown(mainMenuObj));
  if (auto* s = Sound()) s->PlayClickSound();
}

void UIManager::LoadScene(std::string_view name) {
  flow::SceneManagement* scenes = flow::SceneManagement::Instance();
  if (name == flow::kEscortModeScene) {
    if (IAdvertising* ads = IAdvertising::Instance()) {
      // Uses a mode different from those of the fuel and toll videos.
      ads->SetAdModeIndex(-1);
      ads->ShowRewardedVideoAd();
    }
    const escort::EscortManager* escort = escort::EscortManager::instance;
    // A running escort manager has the say over mode and type; the stored preferences are used
    // only without one.
    const int mode = escort ? escort->mode : flow::Prefs::Get(flow::prefkeys::kGameMode);
    int route = 0;
    if (mode == 0) {
      route = flow::Prefs::Get(flow::prefkeys::kFreeCarRoute);
    } else if (mode == 1) {
      const int type = escort ? escort->type : flow::Prefs::Get(flow::prefkeys::kEscortCarType);
      route = flow::Prefs::Get(flow::prefkeys::kEscortCarRoute, type);
    } else {
      // A mode other than 0 or 1 has no route to load, so progress is saved and the scene stays.
      StartSave();
      return;
    }
    if (scenes)
      scenes->StartLoadingLevel(flow::kEscortModeScene, flow::LoadMode::SCENEENVI, flow::EnvirontmentOfRoute(route), 0);
  } else {
    // Rain is stopped only on the way to other scenes; the branch above leaves it alone.
    if (auto* s = Sound()) s->PlayRainSound(false);
    if (scenes) scenes->StartLoadingLevel(name, flow::LoadMode::SCENEONLY, 0, 0);
  }
  if (!scenes) platform::LogWarn("HUD: no SceneManagement to load \"{}\"", name);
  StartSave();
}

void UIManager::SetDayTimeText(std::string_view text) { SetText(dayTimeText.Get(), std::string(text)); }

void UIManager::ShowHideStarterButton(bool isShow) {
  engine::GameObject* starter = At(UIObjects, HudObject::StarterGroup);
  if (starter && starter->ActiveSelf() != isShow) starter->SetActive(isShow);
}

// ---- control lights

void UIManager::ActiveUIButton(std::string_view name, bool isAct) {
  namespace c = hudcontrol;
  // Slot 1 of each colour list is the lit colour and slot 0 the resting one; controls with other
  // colours read their own slots below. The branches only set the looks and choose index, and the
  // three calls at the end then handle camera, animation and sound for that index.
  const render::Color32 on = ValueAt(colorList, isAct ? 1 : 0);
  const render::Color32 onDB = ValueAt(colorListDB, isAct ? 1 : 0);
  const render::Color32 kRed{255, 60, 60, 255};
  const render::Color32 kWhite{255, 255, 255, 255};
  auto paint = [](gui::Image* image, render::Color32 color) {
    if (image) image->color = color;
  };
  auto picture = [](gui::Image* image, const std::vector<std::string>& sprites, int i) {
    // A sprite missing from the list leaves the current picture in place.
    if (image && i >= 0 && static_cast<size_t>(i) < sprites.size()) image->sprite = sprites[static_cast<size_t>(i)];
  };
  const int act = isAct ? 1 : 0;
  HudImage index = HudImage::Brake;
  if (name == c::kBrake) {
    index = HudImage::Brake;
    paint(At(uiImages, HudImage::Brake), isAct ? kRed : kWhite);
    picture(At(uiImages, HudImage::Brake), brakeSprites, act);
  } else if (name == c::kGas) {
    index = HudImage::Gas;
    paint(At(uiImages, HudImage::Gas), isAct ? kRed : kWhite);
    picture(At(uiImages, HudImage::Gas), gasSprites, act);
  } else if (name == c::kCamera) {
    // Nothing is painted and isAct is ignored: each call for this control moves the HUD on by one
    // view, through ChangeCameraMode below.
    index = HudImage::Camera;
  } else if (name == c::kGear) {
    index = HudImage::Gear;
    paint(At(uiImages, HudImage::Gear), ValueAt(colorList, isAct ? 1 : 3));
    picture(At(uiImages, HudImage::Gear), gearDRSprites, act);
  } else if (name == c::kSeinL || name == c::kSeinR || name == c::kHazard) {
    index = name == c::kSeinL ? HudImage::SeinL : name == c::kSeinR ? HudImage::SeinR : HudImage::Hazard;
    const HudLamp lamp = name == c::kSeinL ? HudLamp::SeinL : name == c::kSeinR ? HudLamp::SeinR : HudLamp::Hazard;
    paint(At(uiImages, index), ValueAt(colorList, isAct ? 4 : 0));
    paint(At(uiImagesDB, lamp), ValueAt(colorListDB, isAct ? 4 : 0));
    // Left, right and hazard exclude each other on screen, so setting one returns the other two to
    // their resting colour.
    ResetSeinColor(index);
  } else if (name == c::kSirine) {
    index = HudImage::Sirine;
    paint(At(uiImages, HudImage::Sirine), ValueAt(colorList, isAct ? 2 : 0));
    picture(At(uiImages, HudImage::Sirine), sirineSprites, act);
    paint(At(uiImagesDB, HudLamp::Sirine), ValueAt(colorListDB, isAct ? 2 : 0));
    // One list serves both places: sprites 0 and 1 are for the button, 2 and 3 for the dashboard
    // lamp.
    picture(At(uiImagesDB, HudLamp::Sirine), sirineSprites, isAct ? 3 : 2);
  } else if (name == c::kLight) {
    index = HudImage::Light;
    // The look follows the cockpit's lamp level and not isAct, so the cockpit must have switched
    // before this is called. Level 1 gives button sprite 1 and dashboard sprite 4; the clamp keeps
    // the numbers within 0 to 2 and 3 to 5.
    const int level = std::clamp(LampIndex(), 0, 2);
    paint(At(uiImages, HudImage::Light), ValueAt(colorList, level != 0 ? 1 : 0));
    picture(At(uiImages, HudImage::Light), lightSprites, level);
    paint(At(uiImagesDB, HudLamp::Light), ValueAt(colorListDB, level != 0 ? 1 : 0));
    picture(At(uiImagesDB, HudLamp::Light), lightSprites, level + 3);
  } else if (name == c::kWiper) {
    index = HudImage::Wiper;
    paint(At(uiImages, HudImage::Wiper), on);
    paint(At(uiImagesDB, HudLamp::Wiper), onDB);
  } else if (name == c::kReset) {
    index = HudImage::Reset;
    paint(At(uiImages, HudImage::Reset), on);
  } else if (name == c::kShowHide) {
    index = HudImage::ShowHide;
    paint(At(uiImages, HudImage::ShowHide), on);
    picture(At(uiImages, HudImage::ShowHide), showHideSprites, act);
  } else if (name == c::kClaxon) {
    index = HudImage::ClaxonWheel;
    // All three horn images change together, so the horn looks right in whichever steering layout
    // is showing.
    for (HudImage horn : {HudImage::ClaxonWheel, HudImage::ClaxonButtons, HudImage::ClaxonTilt}) {
      paint(At(uiImages, horn), on);
      picture(At(uiImages, horn), claxonSprites, act);
    }
  } else if (name == c::kSpion) {
    index = HudImage::Spion;
    paint(At(uiImages, HudImage::Spion), on);
    picture(At(uiImages, HudImage::Spion), spionSprites, act);
  } else if (name == c::kStarter) {
    index = HudImage::Starter;
    paint(At(uiImages, HudImage::Starter), on);
  } else {
    // Not a control of the HUD: the brake's slot, which neither animates nor clicks.
    index = HudImage::Brake;
  }
  ChangeCameraMode(index);
  ButtonAnimation(index);
  ButtonClickSound(index);
}

void UIManager::ResetSeinColor(HudImage index) {
  struct Signal {
    HudImage button;
    HudLamp lamp;
  };
  constexpr Signal kSignals[] = {
      {HudImage::SeinL, HudLamp::SeinL}, {HudImage::SeinR, HudLamp::SeinR}, {HudImage::Hazard, HudLamp::Hazard}};
  for (const Signal& signal : kSignals) {
    if (signal.button == index) continue;
    if (gui::Image* image = At(uiImages, signal.button)) image->color = ValueAt(colorList, 0);
    if (gui::Image* lamp = At(uiImagesDB, signal.lamp)) lamp->color = ValueAt(colorListDB, 0);
  }
}

void UIManager::ButtonAnimation(HudImage index) {
  // These three slots neither animate nor click. ButtonClickSound has the same list, and the two
  // should be changed together.
  if (index == HudImage::Brake || index == HudImage::Gas || index == HudImage::ClaxonWheel) return;
  gui::Image* image = At(uiImages, index);
  if (!image) return;
  engine::GameObject& go = image->GetGameObject();
  engine::TweenService& tweens = go.GetWorld().Tweens();
  // A new press takes over from the last one's animation rather than fighting it.
  tweens.CancelAll(go);
  // The return to full size starts 0.3 seconds later, when the button may be gone, so the callback
  // checks a reference instead of keeping the object's address.
  engine::Ref<engine::GameObject> ref = go;
  tweens.Scale(go, glm::vec3(0.8f), 0.3f).SetEase(engine::Ease::OutBack).OnComplete([ref] {
    if (engine::GameObject* o = ref.Get())
      o->GetWorld().Tweens().Scale(*o, glm::vec3(1.f), 0.5f).SetEase(engine::Ease::OutCubic);
  });
}

void UIManager::ButtonClickSound(HudImage index) {
  if (index == HudImage::Brake || index == HudImage::Gas || index == HudImage::ClaxonWheel) return;
  if (auto* s = Sound()) s->PlayClickSound();
}

void UIManager::ChangeCameraMode(HudImage index) {
  if (index != HudImage::Camera) return;
  // The index counts from 0 and the text from 1: stepping from 0 to 1 shows "2" and the suffix.
  m_cameraIndex = (m_cameraIndex + 1) % kCameraModes;
  SetText(cameraModeText.Get(), std::to_string(m_cameraIndex + 1) + std::string(hudtext::kCameraModeSuffix));
  bool isAct = false;
  if (m_cameraIndex == kDriverSeatView) {
    engine::Transform* inCar = DashboardCarTransform();
    // In the driver's seat every group goes onto the car's own dashboard. In the other views the
    // speed group returns to the text panel and the rest to the main panel.
    MoveDashboard(inCar, inCar);
    isAct = true;
  } else {
    MoveDashboard(m_dashboardUIPanel ? &m_dashboardUIPanel->GetTransform() : nullptr,
                  m_dashboardTextPanel ? &m_dashboardTextPanel->GetTransform() : nullptr);
  }
  // This calls back into ActiveUIButton, but the mirror's slot is not the camera's, so
  // ChangeCameraMode returns at once and the recursion ends there.
  ActiveUIButton(hudcontrol::kSpion, isAct);
  if (gui::Image* mirror = At(uiImages, HudImage::Spion)) SetActive(&mirror->GetGameObject(), isAct);
  ShowHideMirror(m_cameraIndex);
  ShowLookPad();
}

void UIManager::ShowLookPad() {
  // Only the driver's seat (looking round the cabin) and the orbit view read the pad; in the
  // other views it would only swallow touches meant for the scene. The hidden HUD hides it too.
  const bool used = m_cameraIndex == kDriverSeatView || m_cameraIndex == kOrbitView;
  SetActive(At(UIObjects, HudObject::LookPad), used && !m_isHiding);
}

void UIManager::MoveDashboard(engine::Transform* transBack, engine::Transform* transText) {
  const float scale = m_cameraIndex == kDriverSeatView ? 1.f : 0.8f;
  for (size_t i = 0; i < dashboardObjs.size() && i < m_rectDashboardPos.size(); ++i) {
    engine::GameObject* group = dashboardObjs[i].Get();
    if (!group) continue;
    // The speed group is the only one that goes to the text parent.
    engine::Transform* parent = i == SlotIndex(HudGauge::Speed) ? transText : transBack;
    engine::Transform& t = group->GetTransform();
    // Without a place to go (no car dashboard yet) the group stays where it is.
    if (parent) t.SetParent(parent, false);
    // Position, rotation and scale are set again after the change of parent, so each group sits at
    // its recorded place however often the view changes.
    t.SetLocalPosition(m_rectDashboardPos[i]);
    t.SetLocalRotation(glm::quat(1.f, 0.f, 0.f, 0.f));
    t.SetLocalScale(glm::vec3(scale));
  }
}

void UIManager::ShowHideUI() {
  if (!input::Input::GetButtonDown(input::controls::kShowHideUI)) return;
  m_isHiding = !m_isHiding;
  ActiveUIButton(hudcontrol::kShowHide, m_isHiding);
  // Switches every group the same way first; the lines after it make the exceptions, so they have
  // to follow this loop.
  for (const auto& group : UIObjects) SetActive(group.Get(), !m_isHiding);
  // In the driver's seat the steering, pedal and gear groups stay visible even with the HUD
  // hidden.
  if (m_isHiding && m_cameraIndex == kDriverSeatView) {
    for (HudObject o : {HudObject::SteerGroup, HudObject::PedalGroup, HudObject::GearGroup})
      SetActive(At(UIObjects, o), true);
  }
  ShowLookPad();
  // Comes last because the loop hides this group as well, and without it the player would have no
  // on-screen control to bring the HUD back.
  SetActive(At(UIObjects, HudObject::ShowHideGroup), true);
}

void UIManager::ShowHideClockMode() {
  SetActive(clockModeObj.Get(), !IsShown(clockModeObj));
  if (auto* s = Sound()) s->PlayClickSound();
}

void UIManager::ChangeDayCycles(int i) {
  const float seconds = gauge::DayCycleSeconds(i);
  if (world::DayNightCycles* sky = world::DayNightCycles::Instance()) sky->ChangeTimeAndSkyboxColors(seconds);
  // The clock panel is closed by a toggle, so this expects the panel to be open, as it is when one
  // of its buttons is clicked.
  ShowHideClockMode();
}

// ---- state dump

nlohmann::json UIManager::StateJson() const {
  // A text missing from the scene is reported as null, which keeps it apart from an empty text.
  auto text = [](gui::Text* t) { return t ? nlohmann::json(t->GetText()) : nlohmann::json(nullptr); };
  nlohmann::json gauges = nlohmann::json::object();
  const std::pair<HudGauge, const char*> names[] = {
      {HudGauge::Fuel, "fuel"}, {HudGauge::Gear, "gear"}, {HudGauge::Speed, "speed"}};
  for (const auto& [slot, name] : names)
    gauges[name] = {{"text", text(At(dashboardText, slot))}, {"needle", m_needleAngles[SlotIndex(slot)]}};
  nlohmann::json panels = nlohmann::json::object();
  panels["toll"] = IsShown(tolPanel);
  panels["gas"] = IsShown(gasPanel);
  panels["warning"] = IsShown(warningPanel);
  panels["win"] = IsShown(winPanel);
  panels["reset"] = IsShown(resetPanel);
  panels["menu"] = IsShown(mainMenuObj);
  panels["clock"] = IsShown(clockModeObj);
  // Repeats the open panels as a plain list of names. It must be built before panels is moved into
  // the result below.
  nlohmann::json open = nlohmann::json::array();
  for (const auto& [key, value] : panels.items())
    if (value.get<bool>()) open.push_back(key);
  // The nested braces form a JSON object because each inner pair starts with a string. The
  // steering mode is read from the preferences at this moment, so it can differ from the layout
  // chosen in SetUp.
  return {
      {"gauges", std::move(gauges)},
      {"coins", text(At(playerStatTexts, 0))},
      {"rank", text(At(playerStatTexts, 1))},
      {"panels", std::move(panels)},
      {"openPanels", std::move(open)},
      {"gasLitres", m_gasIndex},
      {"camera", text(cameraModeText.Get())},
      {"cameraMode", m_cameraIndex},
      {"hidden", m_isHiding},
      {"steerMode", flow::Prefs::Get(flow::prefkeys::kSteerMode)},
  };
}

}  // namespace ui
