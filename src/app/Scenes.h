#pragma once
// The scenes the game can load, registered with the engine in one place. The start-up work
// replaces the placeholder with the real scene builders and start-up scene.
#include <string_view>

namespace engine {
class World;
}

namespace app {

inline constexpr std::string_view kPlaceholderScene = "Placeholder";

// Registers every scene builder with the world.
void RegisterScenes(engine::World& world);

// The scene the game loads first.
std::string_view StartupScene();

}  // namespace app
