#pragma once
// The main menu scene "Main Menu": the garage showroom (the three police car models on a turning
// stage with a blob shadow, the showroom camera and lights) under the menu's canvas with its seven
// main panels, the garage's car and skin panels, the player's status, the rank pop-up and the
// new-version notice, and the two controllers (GarageUIManager, then GarageManager) wired to them.
//   world.RegisterSceneBuilder("Main Menu", [&world] { return BuildMenuScene(world); });
#include <string_view>

#include "engine/Scene.h"

namespace engine {
class World;
}

namespace content::scenes {

engine::SceneBuild BuildMenuScene(engine::World& world);

// Object names scripts and tests tap or look for.
namespace menuobj {
inline constexpr std::string_view kPlayButton = "Play";
inline constexpr std::string_view kSettingsButton = "Settings";
inline constexpr std::string_view kQuitButton = "Quit";
inline constexpr std::string_view kPrevCarButton = "Prev Car";
inline constexpr std::string_view kNextCarButton = "Next Car";
inline constexpr std::string_view kSelectCarButton = "Select Car";
inline constexpr std::string_view kBuyCarButton = "Buy Car";
inline constexpr std::string_view kSkinsButton = "Skins";
inline constexpr std::string_view kLiveryButton = "Livery";
inline constexpr std::string_view kUploadLiveryButton = "Upload Livery";
inline constexpr std::string_view kPlayerPhotoButton = "Player Photo";
inline constexpr std::string_view kPlayerNameField = "Player Name";
inline constexpr std::string_view kRankButton = "Rank Info";
inline constexpr std::string_view kRankPanel = "Rank Panel";
inline constexpr std::string_view kModeBackButton = "Mode Back";
inline constexpr std::string_view kFreeModeButton = "Free Mode";
inline constexpr std::string_view kEscortModeButton = "Escort Mode";
inline constexpr std::string_view kQuitYesButton = "Quit Yes";
inline constexpr std::string_view kQuitNoButton = "Quit No";
inline constexpr std::string_view kSettingsBackButton = "Settings Back";
inline constexpr std::string_view kSensitivitySlider = "Sensitivity Slider";
inline constexpr std::string_view kEscortBackButton = "Escort Back";
inline constexpr std::string_view kEscortRouteButton = "Escort Route";  // on the card shown
inline constexpr std::string_view kEscortTrackButton = "Escort Track";
inline constexpr std::string_view kConvoySlider = "Convoy Slider";
inline constexpr std::string_view kFreeBackButton = "Free Back";
inline constexpr std::string_view kFreeRouteButton = "Free Route";
inline constexpr std::string_view kUpdatePanel = "Update Panel";
inline constexpr std::string_view kUpdateButton = "Update Button";
inline constexpr std::string_view kUpdateCloseButton = "Update Close";
inline constexpr std::string_view kGarageCamera = "Garage Camera";
inline constexpr std::string_view kGarageCars = "Garage Cars";
// "Skin 0".."Skin 3", "Buy Skin 0".."Buy Skin 3", "Escort Tab 0".."Escort Tab 2"; the settings
// options "Quality 0".."Quality 3", "Steer 0".."Steer 2", "Traffic 0".."Traffic 3", "Shadow 0/1",
// "Music 0/1", "Sound 0/1".
}  // namespace menuobj

}  // namespace content::scenes
