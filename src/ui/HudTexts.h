#pragma once
// The driving HUD's own texts and the names other parts of the game use to reach it: the
// control-light names passed to UIManager::ActiveUIButton, the panel names of the state dump and
// the on-screen texts, written once here exactly as the game shows them.
#include <string_view>

namespace ui::hudtext {

// Mode read-out.
inline constexpr std::string_view kEscortMode = "Escort Mode";
inline constexpr std::string_view kFreeMode = "Free Mode";
// Win panel title: kWinTitlePrefix + escort name + kWinTitleSuffix.
inline constexpr std::string_view kWinTitlePrefix = "Successfully\n<size=36><color=yellow>Escort ";
inline constexpr std::string_view kWinTitleSuffix = "</color></size>";
inline constexpr std::string_view kReverseGear = "<color=red>R</color>";
inline constexpr std::string_view kLitres = " Lt";
inline constexpr std::string_view kCameraModeSuffix = "/5";

}  // namespace ui::hudtext

namespace ui::hudcontrol {

// Names of the HUD's control lights (ActiveUIButton).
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

}  // namespace ui::hudcontrol
