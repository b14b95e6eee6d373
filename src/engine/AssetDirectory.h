#pragma once
// Where the game's hand-written data files (assets/maps, assets/traffic ...) are read from at
// run time: the build's assets folder, unless the PATROLI_ASSETS environment variable names
// another (tests point it at a folder of their own; a missing folder makes every load fail
// with the file's name).
#include <string>

namespace engine {

std::string AssetDirectory();

}  // namespace engine
