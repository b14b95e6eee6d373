#pragma once
// CarDrive: what the player car reads from and tells the drive it runs in, by direct calls to the
// drive's managers: the engine-running and siren flags (GameManager's), whether GameManager's
// vehicle camera is in the driver's-seat view, and the moon's strength (DayNightCycles') that the
// lamps glow with. A car on its own (a test, a scene without a drive) keeps the two flags here
// and glows at night strength. Used by VehicleStandardInput and VehicleVisualEffects.
namespace world {

class CarDrive {
 public:
  static bool IsCarStarting();
  static void SetCarStarting(bool on);
  static bool IsSirineOn();
  static void SetSirineOn(bool on);
  static bool IsDriverSeatView();
  // 0 at noon up to 1 and more at midnight; 1 without a sky clock.
  static float MoonIntensity();

  // The flags kept while no drive manager is live (a car on its own).
  static bool StandInCarStarting() { return s_carStarting; }
  static bool StandInSirineOn() { return s_sirineOn; }
  // Puts the stand-in flags back to off (end of a drive, tests).
  static void ResetStandIns() { s_carStarting = s_sirineOn = false; }

 private:
  static inline bool s_carStarting = false;
  static inline bool s_sirineOn = false;
};

}  // namespace world
