#include "app/Scenes.h"

#include <string>

#include "engine/World.h"

namespace app {

void RegisterScenes(engine::World& world) {
  // A stand-in until the start-up scene exists: enough objects for the loop, the scripts and
  // the state dump to have something to look at.
  world.RegisterSceneBuilder(std::string(kPlaceholderScene), [&world] {
    world.CreateObject("Main Camera");
    world.CreateObject("Ground");
  });
}

std::string_view StartupScene() { return kPlaceholderScene; }

}  // namespace app
