#pragma once
// The names of the HUD's control lights: what the car's input and equipment pass to
// UIManager::ActiveUIButton when a control changes, and what the HUD matches them against.
// Written once here, in the car's layer (the sender); the HUD reads them as ui::hudcontrol.
#include <string_view>

namespace world::hudcontrol {

inline constexpr std::string_view kBrake = "brake";
inline constexpr std::string_view kGas = "gas";
inline constexpr std::string_view kCamera = "camera";
inline constexpr std::string_view kGear = "gear";
inline constexpr std::string_view kSeinL = "seinL";
inline constexpr std::string_view kSeinR = "seinR";
inline constexpr std::string_view kHazard = "hazard";
inline constexpr std::string_view kSirine = "sirine";
inline constexpr std::string_view kLight = "light";
inline constexpr std::string_view kWiper = "wiper";
inline constexpr std::string_view kReset = "reset";
inline constexpr std::string_view kShowHide = "showhide";
inline constexpr std::string_view kClaxon = "claxon";
inline constexpr std::string_view kSpion = "spion";
inline constexpr std::string_view kStarter = "starter";

}  // namespace world::hudcontrol
