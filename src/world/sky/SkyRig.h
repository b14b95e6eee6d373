#pragma once
// The drive's sky, built in code: the sun and moon lights, the two sky materials (a tropical day
// gradient blended into a starry night panorama with the moon), the phase colour tables of the
// sky, the trees, the ambient light and the fog, the rain particles that follow the camera, and
// the DayNightCycles that runs them. The drive scene and the sky tools call BuildDriveSky.
#include <array>
#include <vector>

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "render/Material.h"
#include "render/Texture.h"
#include "world/sky/DayNightCycles.h"

namespace engine {
class World;
}

namespace world {

class RainStreaks;

struct SkyRigOptions {
  int daySpeed = 60;              // game seconds per real second
  float skyTransitionTime = 5.f;  // s
  engine::Transform* parent = nullptr;
  // Road materials that shine wet in the rain, and glows on the road a wet road mirrors.
  std::vector<render::MaterialPtr> wetSurfaces;
  std::vector<render::MaterialPtr> wetGlows;
  // The material every tree of the maps shares. The environments come and go under the sky, so
  // the sky keeps its own renderer of it ("Tree Tint", never drawn) as the tree renderer it tints.
  render::MaterialPtr treeMaterial;
};

struct SkyRig {
  engine::Ref<engine::GameObject> root;
  engine::Ref<DayNightCycles> sky;
  engine::Ref<engine::Light> sun;
  engine::Ref<engine::Light> moon;
  engine::Ref<engine::ParticleSystem> rain;
  engine::Ref<RainStreaks> streaks;
  engine::Ref<engine::MeshRenderer> treeTint;  // null without a tree material
};

SkyRig BuildDriveSky(engine::World& world, const SkyRigOptions& options = {});

// The night panorama (equirectangular, v = 0 at the nadir): a deep blue sky, brighter towards the
// city-lit horizon, with stars and the moon.
render::TexturePtr NightSkyTexture(int width, int height, unsigned seed);

// The phase tables: night, morning, day, evening, rain.
const std::vector<render::Color>& SkyTints();
const std::vector<render::Color>& SkyAmbients();
const std::vector<render::Color>& SkyFogs();
const std::vector<float>& SkyNightBlends();
// Tree colour and emission per phase: night, morning, day, evening.
const std::array<render::Color, 4>& TreeTints();
const std::array<render::Color, 4>& TreeEmissions();

}  // namespace world
