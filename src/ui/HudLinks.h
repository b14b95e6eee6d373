#pragma once
// The HUD's seams to managers of the drive that are not part of the game yet (the advertising
// manager, the escort mission and its tables, the car's equipment effects, the sky clock, the
// car's sound model). Each is a slot that the class, once it exists, fills when it wakes and
// clears when it goes; an empty slot makes the HUD skip that call, as it skips anything missing.
// DataManager, SaveLoadManager, SceneManagement and SoundManager are called directly.
#include <functional>
#include <optional>
#include <string>

namespace engine {
class Transform;
}

namespace ui {

// A toll gate whose panel the HUD shows; the toll gate trigger implements it and passes itself
// (as the component it is) to UIManager::ShowHideTolPanel.
class ITollGate {
 public:
  virtual ~ITollGate() = default;
  virtual void OpenPlangAnim(bool isOpen) = 0;
};

// What the gauges read from the player's car each frame.
struct VehicleReadout {
  float speed = 0.f;          // m/s along the heading, negative reversing
  int gear = 1;               // simulated gear: -1 reverse, 0 neutral, 1..n
  float engineRpm = 0.f;      // rev/min, simulated
  float idleRpm = 800.f;      // rev/min
  float gearUpRpm = 6000.f;   // rev/min
  float gearDownRpm = 2500.f; // rev/min
};

struct HudLinks {
  // AdmobManager: its modeIndex field (1 toll, 0 gas, -1 no reward) and the rewarded video.
  std::function<void(int modeIndex)> setAdModeIndex;
  std::function<void()> showRewardedVideoAd;

  // EscortData tables.
  std::function<std::string(int type)> escortName;
  std::function<int(int type, int level)> escortCoinLevelBased;
  std::function<int(int type, int level)> escortPointLevelBased;
  // EscortManager.instance: mode (0 free drive, 1 escort) and type. Empty: the stored
  // "GameMode" and "EscortCarType" preferences stand in.
  std::function<int()> escortMode;
  std::function<int()> escortType;

  // VehicleVisualEffects of the player's car: the HUD asks the one on its target when there is
  // one, these slots otherwise.
  std::function<int()> lampIndex;                          // lamp level 0, 1, 2
  std::function<engine::Transform*()> dashboardCarTransform;  // the dashboard's place in the car
  std::function<void(int cameraIndex)> showHideMirror;

  // DayNightCycles.ChangeTimeAndSkyboxColors(seconds since midnight), when the drive has no
  // DayNightCycles.
  std::function<void(float seconds)> changeTimeAndSkyboxColors;

  // The car's sound model (simulated gear and revs) and controller (speed). Empty: the HUD reads
  // the vehicle controller on its target.
  std::function<std::optional<VehicleReadout>()> vehicleReadout;
};

}  // namespace ui
