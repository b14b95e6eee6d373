#pragma once
// The shared materials of the generated maps, made once per run with their small generated
// textures (window grids by day and by night, asphalt and grass grain).

#include "render/Material.h"

#include <string_view>

namespace content::maps {

// Material for a chunk's material key ("Asphalt", "Building", "Foliage" ...).
render::MaterialPtr MapMaterial(std::string_view key);
// The one material of every tree object ("TreeT1".."TreeT4", tea rows) of every map: the
// chunk keys "Tree1".."Tree4" and "Tea" all give it, and the drive's sky tints it by phase.
render::MaterialPtr TreeMaterial();
// The night versions the environment manager swaps in.
render::MaterialPtr BuildingNightMaterial();
render::MaterialPtr BillboardNightMaterial();

}  // namespace content::maps
