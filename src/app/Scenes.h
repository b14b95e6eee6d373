#pragma once
// The scenes the game can load, registered with the engine in one place.
#include <string_view>

namespace engine {
class World;
}

namespace app {

// What the scenes need to know about this run.
struct SceneSetup {
  bool showFps = false;     // --fps: the frame-rate readout
  bool headless = false;    // no sound is heard, so none is made
  bool track = false;       // --track: start on the vehicle test track instead of the menus
  bool gallery = false;     // --gallery: start on the feature gallery
  int displayWidth = 1280;  // pixels of the display the game runs on
  int displayHeight = 720;
  bool vsync = false;  // the window's frames wait for the display's refresh
};

// Registers every scene builder with the world: each content layer registers its own scenes.
void RegisterScenes(engine::World& world, const SceneSetup& setup = {});

// The scene the game loads first: "Initialize Menu", the test track with --track, the feature
// gallery with --gallery.
std::string_view StartupScene(const SceneSetup& setup = {});

}  // namespace app
