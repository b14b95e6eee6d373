#pragma once
// The driving HUD's own texts and the names other parts of the game use to reach it: the
// on-screen texts, written once here exactly as the game shows them, and the control-light names
// passed to UIManager::ActiveUIButton (written in world/car/HudControlNames.h, where the car's
// input and equipment send them from).
#include <string_view>

#include "world/car/HudControlNames.h"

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

namespace ui {
// The control-light names passed to UIManager::ActiveUIButton; the car's layer sends them.
namespace hudcontrol = world::hudcontrol;
}  // namespace ui
