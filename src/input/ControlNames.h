#pragma once
// The names of the on-screen controls and their keyboard/gamepad equivalents, as the HUD, the
// car's equipment, the player car's input and the vehicle camera read them.
#include <string_view>

namespace input::controls {

// Buttons.
inline constexpr std::string_view kShowHideUI = "ShowHideUI";
inline constexpr std::string_view kCamera = "Camera";
inline constexpr std::string_view kForwardReverse = "FR";
inline constexpr std::string_view kSirine = "Sirine";
inline constexpr std::string_view kClaxon = "Claxon";
inline constexpr std::string_view kClaxon1 = "Claxon1";
inline constexpr std::string_view kClaxon2 = "Claxon2";
inline constexpr std::string_view kClaxon3 = "Claxon3";
inline constexpr std::string_view kLight = "Light";
inline constexpr std::string_view kReset = "Reset";
inline constexpr std::string_view kSeinLeft = "SeinLeft";
inline constexpr std::string_view kSeinRight = "SeinRight";
inline constexpr std::string_view kHazard = "Hazard";
inline constexpr std::string_view kWiper = "Wiper";
inline constexpr std::string_view kSpion = "Spion";
inline constexpr std::string_view kStarter = "Starter";

// Axes.
inline constexpr std::string_view kHorizontal = "Horizontal";
inline constexpr std::string_view kVertical = "Vertical";
inline constexpr std::string_view kGas = "Gas";
inline constexpr std::string_view kBrake = "Brake";
inline constexpr std::string_view kHandBrake = "HandBrake";
inline constexpr std::string_view kTouchX = "Touch X";
inline constexpr std::string_view kTouchY = "Touch Y";
// The device's sideways tilt in g, which Input::Acceleration() reports as x. On desktop a
// gamepad stick or keys drive it; scripts set it like any axis.
inline constexpr std::string_view kTiltX = "Acceleration X";

// The hardware key that asks for a vehicle reset.
inline constexpr std::string_view kResetVehicleKey = "Return";

}  // namespace input::controls
