/*
 * Resolves the data folder afresh on each call; an empty PATROLI_ASSETS counts as unset.
 */
#include "engine/AssetDirectory.h"

#include <cstdlib>

#ifndef PATROLI_ASSET_DIR
#define PATROLI_ASSET_DIR "assets"
#endif

namespace engine {

std::string AssetDirectory() {
  if (const char* env = std::getenv("PATROLI_ASSETS"); env && *env) return env;
  return PATROLI_ASSET_DIR;
}

}  // namespace engine
