#pragma once
// The game's scenes, registered with the engine by their names (profile/SceneNames.h): the
// start-up scene (the persistent managers, the skin manager and the loading screen), the main menu
// with the garage (MenuScene.h), the drive scene shell and the placeholder road maps, environments
// 1 to 3 (a flat road loop with a road trigger that swaps to the next environment).
#include <string_view>

namespace engine {
class World;
}

namespace content::scenes {

struct SceneOptions {
  bool showFps = false;  // the frame-rate readout (--fps)
  // Make the sound clips (on a worker thread when threads are allowed); off for runs that
  // never play a sound, such as headless tests.
  bool makeSounds = true;
  bool useThreads = true;
  // The small placeholder road loops instead of the road maps (quick, for tests of the flow).
  bool placeholderEnvirontments = false;
};

void RegisterGameScenes(engine::World& world, const SceneOptions& options);

// Object names scripts and tests look for.
inline constexpr std::string_view kFreeDriveButton = "Free Drive";
inline constexpr std::string_view kEscortDriveButton = "Escort Drive";
inline constexpr std::string_view kQuitButton = "Quit";
inline constexpr std::string_view kLoadingObject = "Loading";
inline constexpr std::string_view kRoadTriggerObject = "Road Trigger";
inline constexpr std::string_view kPlayerCarObject = "Police Car";

// Environments of the placeholder maps and the one each road trigger leads to.
inline constexpr int kEnvirontmentCount = 3;
int NextEnvirontment(int index);

}  // namespace content::scenes
