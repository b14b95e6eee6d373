#pragma once
// The slots of UIManager's element arrays, named once: BuildDriveHud (DriveHud.cpp) fills each
// slot, UIManager reads it back, and the scene builder and tests reach single elements through
// the same names. Count is the size of the array.
#include <cstddef>
#include <type_traits>

namespace ui {

// UIManager::uiImages: the pictures the control lights paint, one per control (the horn has one
// in each steering layout).
enum class HudImage : int {
  Brake = 0,
  Gas = 1,
  Camera = 2,
  Gear = 3,
  SeinL = 4,
  SeinR = 5,
  Hazard = 6,
  Sirine = 7,
  Light = 8,
  Wiper = 9,
  Reset = 10,
  ShowHide = 11,
  ClaxonWheel = 12,    // in the on-screen wheel's hub
  ClaxonButtons = 13,  // above the left and right buttons
  ClaxonTilt = 14,     // beside the tilt hint
  Spion = 15,
  Starter = 16,
  Count = 17,
};

// UIManager::uiImagesDB: the lamps of the dashboard cluster.
enum class HudLamp : int {
  SeinL = 0,
  SeinR = 1,
  Hazard = 2,
  Sirine = 3,
  Wiper = 4,
  Light = 5,
  Count = 6,
};

// UIManager::UIObjects: the HUD's groups, shown and hidden together with the HUD.
enum class HudObject : int {
  SirineGroup = 0,
  StatsPanel = 1,
  ModeGroup = 2,
  ResetGroup = 3,
  MenuGroup = 4,
  ClockGroup = 5,
  CameraGroup = 6,
  DashboardPanel = 7,
  DashboardTextPanel = 8,
  MinimapSlot = 9,
  EscortInfo = 10,
  ShowHideGroup = 11,
  LookPad = 12,
  SteerGroup = 13,
  PedalGroup = 14,
  GearGroup = 15,
  LampGroup = 16,
  SignalGroup = 17,
  WiperGroup = 18,
  SpionGroup = 19,
  FirstSpare = 20,  // 20 .. 26: empty groups left for later parts of the HUD
  LastSpare = 26,
  StarterGroup = 27,
  Count = 28,
};

// UIManager::dashboardText, dashboardTrans (needles) and NeedleAngle; dashboardObjs holds the
// three gauge groups in this order and then the cluster's lamp row.
enum class HudGauge : int {
  Fuel = 0,
  Gear = 1,
  Speed = 2,
  Count = 3,
};

// A slot's index in its array.
template <class Slot>
requires std::is_enum_v<Slot>
constexpr std::size_t SlotIndex(Slot slot) { return static_cast<std::size_t>(slot); }
// The number of slots of an array.
template <class Slot>
requires std::is_enum_v<Slot>
constexpr std::size_t SlotCount() { return static_cast<std::size_t>(Slot::Count); }

}  // namespace ui
