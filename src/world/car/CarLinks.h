#pragma once
// CarLinks: the player car's seams to the drive's managers that live in layers above the car's
// behaviours (the HUD) or that are not part of the game yet (the camera mode, the sky clock).
// Whoever owns the other side fills a slot when it wakes and clears it when it goes; an empty
// slot is skipped (HUD calls) or falls back to GameManager's instance and then to the flags kept
// here, so the car drives the same with or without the managers in the scene.
// Used by VehicleStandardInput and VehicleVisualEffects; filled by the drive scene.
#include <functional>
#include <string_view>

namespace world {

struct CarLinks {
  // UIManager (the drive HUD).
  std::function<void(std::string_view name, bool isAct)> activeUIButton;
  std::function<void(bool isShow)> showHideWarningPanel;
  std::function<void()> showHideResetPanel;
  std::function<void()> updateFuelmeter;
  std::function<void(bool isShow)> showHideStarterButton;
  std::function<bool()> isUIHiding;

  // GameManager: the engine-running and siren flags (called directly when these are empty), and
  // whether its vehicle camera is in the driver's-seat view.
  std::function<bool()> isCarStarting;
  std::function<void(bool)> setCarStarting;
  std::function<bool()> isSirineOn;
  std::function<void(bool)> setSirineOn;
  std::function<bool()> isDriverSeatView;

  // DayNightCycles.MoonIntensity: dim by day, bright at night.
  std::function<float()> moonIntensity;

  // Stand-in flags while the drive manager is absent.
  bool carStarting = false;
  bool sirineOn = false;

  // The one set of links (a game has one player car at a time).
  static CarLinks& Get();
  // Empties every slot and resets the stand-in flags (end of a drive, tests).
  static void Clear();

  void ActiveUIButton(std::string_view name, bool isAct) const {
    if (activeUIButton) activeUIButton(name, isAct);
  }
  void ShowHideWarningPanel(bool isShow) const {
    if (showHideWarningPanel) showHideWarningPanel(isShow);
  }
  void ShowHideResetPanel() const {
    if (showHideResetPanel) showHideResetPanel();
  }
  void UpdateFuelmeter() const {
    if (updateFuelmeter) updateFuelmeter();
  }
  void ShowHideStarterButton(bool isShow) const {
    if (showHideStarterButton) showHideStarterButton(isShow);
  }
  bool IsUIHiding() const { return isUIHiding ? isUIHiding() : false; }
  // The drive manager's flags: through the slots when filled, else GameManager's instance,
  // else the stand-in flags.
  bool IsCarStarting() const;
  void SetCarStarting(bool on);
  bool IsSirineOn() const;
  void SetSirineOn(bool on);
  // Through the slot, else GameManager's vehicle camera.
  bool IsDriverSeatView() const;
  // Without a sky clock the lamps glow at their night strength.
  float MoonIntensity() const { return moonIntensity ? moonIntensity() : 1.f; }
};

}  // namespace world
