#pragma once
// UIManager: the heads-up display of a drive. It redraws the three dashboard gauges (fuel,
// gear/revolutions, speed) and the coin and rank read-out, runs the modal panels of a drive
// (toll gate, gas station, empty-tank warning, escort win with its count-up, reset, in-drive
// menu), lights the pictures of the car's controls (ActiveUIButton), cycles the camera-mode
// read-out and moves the gauges into the car for the driver's-seat view, hides and shows the
// whole HUD and offers the clock panel.
//
// One per drive scene, reached through Instance() (taken when it wakes, no duplicate check).
// The scene (BuildDriveHud) fills the element arrays; set-up runs on its first frame, after the
// drive's manager has set `target` (as its ICarTarget). Panel buttons are bound once, at set-up.
// While it lives it is the player car's ICarHud, the sky clock's ISkyHud and the escort mission's
// IEscortHud (win and gas panels, the convoy panels). It reads the car's ICarCockpit (lamps,
// in-car dashboard, mirrors) and, when the car has one, its IVehicleReadout; the advertising
// manager it reaches as IAdvertising, the escort mission directly (EscortManager, EscortData).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

#include "drive/ICarTarget.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "render/Color.h"
#include "escort/IEscortHud.h"
#include "ui/HudSlots.h"
#include "ui/ITollGate.h"
#include "ui/VehicleReadout.h"
#include "world/car/ICarHud.h"
#include "world/sky/ISkyHud.h"

namespace gui {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace gui

namespace ui {

class UIManager : public engine::Behaviour,
                  public world::ICarHud,
                  public world::ISkyHud,
                  public drive::ICarTarget,
                  public escort::IEscortHud {
 public:
  static constexpr float kTankCapacity = 50.f;  // litres
  static constexpr int kTollPrice = 10;         // coins
  static constexpr int kFuelPricePerLitre = 1;  // coins
  static constexpr float kCountUpTime = 3.f;    // s
  static constexpr int kCameraModes = 5;
  static constexpr int kDriverSeatView = 1;
  static constexpr int kOrbitView = 4;

  // The live HUD, or null.
  static UIManager* Instance() { return s_instance.Get(); }
  engine::Ref<engine::GameObject> target;  // the player's car
  engine::Ref<engine::GameObject> UIMainPanel;
  engine::Ref<engine::GameObject> UITextPanel;
  std::vector<engine::Ref<engine::GameObject>> UIObjects;  // HudObject slots
  // The convoy panel of each escort type, nine ChangeEscortColor icons each (hidden until a
  // mission starts; outside UIObjects, so hiding the HUD leaves the lost-vehicle checks running).
  std::array<engine::Ref<engine::GameObject>, 3> changeEscortColorTrans;
  std::vector<render::Color32> colorList, colorListDB;
  std::vector<engine::Ref<gui::Image>> uiImages, uiImagesDB;  // HudImage, HudLamp slots
  std::vector<std::string> brakeSprites, gasSprites, gearDRSprites, sirineSprites, lightSprites, claxonSprites,
      spionSprites, showHideSprites;
  engine::Ref<gui::Text> cameraModeText;
  engine::Ref<gui::Text> dayTimeText;  // the sky clock's "HH:MM" (under the minimap)
  std::vector<engine::Ref<engine::GameObject>> steerObjs;
  std::vector<engine::Ref<engine::GameObject>> dashboardObjs;   // HudGauge groups, then the lamp row
  std::vector<engine::Ref<gui::Text>> dashboardText;            // HudGauge slots
  std::vector<engine::Ref<engine::GameObject>> dashboardTrans;  // needles, HudGauge slots
  engine::Ref<engine::GameObject> clockModeObj;
  std::vector<engine::Ref<gui::Button>> clockModeBtns;
  engine::Ref<engine::GameObject> mainMenuObj;
  std::vector<engine::Ref<gui::Button>> mainMenuBtns;
  engine::Ref<engine::GameObject> bigMapPanel;
  std::vector<engine::Ref<gui::Text>> modeTexts;
  engine::Ref<engine::GameObject> resetPanel;
  std::vector<engine::Ref<gui::Button>> resetBtns;
  engine::Ref<engine::GameObject> winPanel;
  std::vector<engine::Ref<gui::Button>> winBtns;
  std::vector<engine::Ref<gui::Text>> winTexts;  // [0] title, [1] coins, [2] points
  engine::Ref<gui::Button> escortResetButton;
  engine::Ref<gui::Text> escortTextCount;
  engine::Ref<engine::GameObject> tolPanel;
  std::vector<engine::Ref<gui::Button>> tolBtns;
  std::vector<engine::Ref<gui::Text>> playerStatTexts;  // [0] coins, [1] rank
  engine::Ref<engine::GameObject> gasPanel;
  std::vector<engine::Ref<gui::Button>> gasBtns;
  std::vector<engine::Ref<gui::Text>> gasTexts;  // [0] litres, [1] price
  engine::Ref<engine::GameObject> warningPanel;
  std::vector<engine::Ref<gui::Button>> warningBtns;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  int CameraMode() const { return m_cameraIndex; }
  bool IsUIHiding() const override { return m_isHiding; }
  int GasIndex() const { return m_gasIndex; }
  bool IsSetUp() const { return m_setUp; }
  // The toll gate whose panel is open (null when none or when it has gone).
  engine::Component* TollGate() const { return m_triggerTolPlang.Get(); }

  // Gauges and read-outs.
  void UpdateFuelmeter() override;
  void UpdateSpeedometer();
  void UpdateGearSpeedometer();
  void UpdatePlayerStats();
  // Needle angles last set (degrees about local z); the gear gauge shows the gear bar.
  float NeedleAngle(HudGauge gauge) const { return m_needleAngles[SlotIndex(gauge)]; }

  // Toll gate.
  void ShowHideTolPanel(bool isShow, engine::Component* ttp);
  void PayingToll(bool isPaying);
  void PayTollPassWithWatchAds();
  void RewardTollPassAfterWatchAds();
  // Gas station and empty tank.
  void ShowHideGasPanel() override;
  bool GasPanelShown() const override;
  void IncrementFuelGas(int amt);
  void BuyFuelGas();
  void PayGasFuelWithWatchAds();
  void RewardGasFuelAfterWatchAds();
  void ShowHideWarningPanel(bool isShow) override;
  // Escort win and the count-up routines it starts.
  void SetEscortWinUI(int type, int level) override;
  engine::GameObject* ConvoyPanel(int type) override;
  engine::Routine IncrementCoin(int amount);
  engine::Routine IncrementRank(int amount);
  // Panels.
  void ShowHideWinPanel();
  void ShowHideResetPanel() override;
  void ShowHideMainMenu();
  void LoadScene(std::string_view name);
  void ShowHideStarterButton(bool isShow) override;
  // The drive's manager hands over the player's car.
  void SetTarget(engine::GameObject& car) override { target = car; }
  void SetDayTimeText(std::string_view text) override;

  // Control lights, press feedback, camera views and the dashboard.
  void ActiveUIButton(std::string_view name, bool isAct) override;
  void ResetSeinColor(HudImage index);
  void ButtonAnimation(HudImage index);
  void ButtonClickSound(HudImage index);
  void ChangeCameraMode(HudImage index);
  void MoveDashboard(engine::Transform* transBack, engine::Transform* transText);
  void ShowHideUI();
  void ShowHideClockMode();
  void ChangeDayCycles(int i);

  // The HUD's part of the state dump: gauges, read-outs and which panels are open.
  nlohmann::json StateJson() const;

 private:
  void SetUp();
  void BindButtons();
  void StartSave();
  std::optional<VehicleReadout> ReadVehicle() const;
  int LampIndex() const;
  engine::Transform* DashboardCarTransform() const;
  void ShowHideMirror(int cameraIndex);
  void LinkVehicleCamera();
  void ShowLookPad();
  float Fuel() const;
  int RoomInTank() const;
  void ShowGasOffer();
  void ShowAdButtons();
  void SetNeedle(HudGauge gauge, float degrees);

  static inline engine::Ref<UIManager> s_instance;

  int m_cameraIndex = 0;
  int m_gasIndex = 0;
  bool m_isHiding = false;
  bool m_setUp = false;
  bool m_bound = false;
  engine::Ref<engine::Component> m_vehicleController;
  engine::Ref<engine::Component> m_cockpit;         // the target's ICarCockpit
  engine::Ref<engine::Component> m_vehicleReadout;  // the target's IVehicleReadout, if any
  engine::Ref<engine::Component> m_vehicleAudio;
  std::array<glm::vec3, 4> m_rectDashboardPos{};
  std::array<engine::Ref<gui::RectTransform>, 4> m_rectDashboardTrans{};
  engine::Ref<engine::GameObject> m_dashboardUIPanel;
  engine::Ref<engine::GameObject> m_dashboardTextPanel;
  engine::Ref<engine::Component> m_triggerTolPlang;
  std::array<float, 3> m_needleAngles{};
};

// Gauge arithmetic, kept apart from the scene so it can be checked on its own.
namespace gauge {
// Speed read-out in km/h: |v| in reverse, else v within 0..320; nearest whole number.
int SpeedText(float kmh, int gear);
// Needle angle in degrees (negative: clockwise): 250 degrees at 240 km/h, at rest in reverse.
float SpeedNeedle(float kmh, int gear);
// Each gear owns 12.85 degrees of the dial; not clamped.
float GearBar(int gear, float rpm, float idleRpm, float gearUpRpm, float gearDownRpm);
std::string GearText(int gear);
// 2 degrees per litre, 100 for a full tank, positive (counter-clockwise).
float FuelNeedle(float litres);
int FuelText(float litres);
// Seconds since midnight for a clock button (0 07:00, 1 12:00, 2 17:00, 3 22:00, else midnight).
float DayCycleSeconds(int i);
// "+n" of the win count-up t seconds after it started.
std::string CountUpText(int amount, float t);
}  // namespace gauge

}  // namespace ui
