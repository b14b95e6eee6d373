#pragma once
// The game's scene names, as the scene builders register them and the managers load them. They
// sit in profile/ because the save manager is the lowest layer that names a scene (it opens the
// main menu after the start-up load when nothing else did); flow/SceneManagement.h offers them as
// flow::k...Scene to everything above.
#include <string_view>

namespace profile {

inline constexpr std::string_view kInitializeMenuScene = "Initialize Menu";
inline constexpr std::string_view kMainMenuScene = "Main Menu";
inline constexpr std::string_view kEscortModeScene = "Escort Mode";
inline constexpr std::string_view kFreeModeScene = "Free Mode";
// Environment scenes are kEnvirontmentPrefix + a decimal index ("Environtment 1").
inline constexpr std::string_view kEnvirontmentPrefix = "Environtment ";

}  // namespace profile
