#pragma once
// Render-server scenes for the GL tests and the benchmarks, built straight as RenderFrames:
// a dusk showcase of every 3D feature, and a city-sized scene for the frame-rate figures.
#include <memory>
#include <vector>

#include "render/RenderFrame.h"

namespace render::testing {

struct SceneStorage {
  std::vector<MeshPtr> meshes;
  std::vector<std::vector<MaterialPtr>> materialLists;
  std::vector<MaterialPtr> materials;
  std::vector<TexturePtr> textures;
  std::vector<std::vector<glm::vec3>> points;
  std::vector<std::vector<Particle>> particles;
  TexturePtr minimap;
  UIBatch ui;
};

// A lit, shadowed yard at dusk: ground, boxes, a sphere, a glass box, lamp posts with point lights
// and flares, a sky, fog, a guide line, rain, a blob shadow under a box, and a minimap camera
// whose target the UI shows in a corner. `shadows` switches the sun's shadow map.
void BuildShowcase(RenderFrame& frame, SceneStorage& storage, int width, int height, bool shadows = true);

struct CityOptions {
  int blocks = 2000;         // objects
  int lights = 40;           // point lights
  bool useLods = true;       // three levels by distance, culled beyond the last
  bool staticBatch = false;  // merge by material into cells
};

// A grid of buildings (about 500 triangles each at full detail, ~1M in the scene) with street
// lamps, seen from street level.
void BuildCity(RenderFrame& frame, SceneStorage& storage, int width, int height, const CityOptions& options);

// Mean absolute difference per channel (0..255) between two RGBA images of the same size after
// box-filtering both to w x h.
double ImageDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width, int height,
                       int w, int h);
std::vector<std::uint8_t> Downscale(const std::vector<std::uint8_t>& rgba, int width, int height, int w, int h);

}  // namespace render::testing
