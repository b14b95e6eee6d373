#pragma once
// The 3D half of the feature gallery (`--gallery`): a yard at dusk with a blended sky, sun and
// moon with the shadow map, lamp posts with emissive lamps, point lights and lens flares, rain
// with splashes, a guide line, a blob shadow and exhaust puffs on a car-sized box, a glass box, statically
// batched crates, a level-of-detail column and a minimap camera drawing into a texture. Builds
// into the current scene; the GUI half (widgets, rich text, CJK name, the minimap picture) is
// added by the caller.
#include "engine/GameObject.h"
#include "render/Texture.h"

namespace engine {

struct RenderGallery {
  GameObject* root = nullptr;
  GameObject* mainCamera = nullptr;
  GameObject* car = nullptr;
  render::TexturePtr minimap;  // the minimap camera's target, for a GUI image
};

RenderGallery BuildRenderGallery(World& world);

}  // namespace engine
