#pragma once
// What the engine hands the render device once per frame: cameras, draw items, lights, projectors,
// lines, particles, lens flares, the environment (sky, ambient, fog), quality settings and the
// GUI's batch. Everything here points at resources the caller owns; the pointers only need to stay
// valid during RenderDevice::Render. A camera's view matrix maps world to GL view space (looking
// down -z); a mirrored view (negative determinant, as the engine's x-right, y-up, z-forward world
// needs) is fine: front faces are those whose cross(b - a, c - a) points toward the viewer.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "render/Bounds.h"
#include "render/Color.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/Texture.h"
#include "render/UIBatch.h"

namespace render {

inline constexpr std::uint32_t kAllLayers = 0xffffffffu;

struct Viewport {
  float x = 0.f, y = 0.f, width = 1.f, height = 1.f;  // fractions of the target, origin bottom-left
};

enum class CameraClear { Skybox, SolidColor, DepthOnly, Nothing };

struct CameraView {
  glm::mat4 view{1.f};       // world to camera
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClip = 0.3f;     // metres
  float farClip = 1000.f;    // metres
  bool orthographic = false;
  float orthographicSize = 5.f;  // half the view height, metres
  Viewport viewport;
  TexturePtr target;  // a render target texture, or nullptr for the screen
  CameraClear clear = CameraClear::Skybox;
  Color background{0.2f, 0.25f, 0.3f, 1.f};
  std::uint32_t cullingMask = kAllLayers;
  int depth = 0;              // cameras draw in ascending depth (targets before the screen)
  bool renderShadows = true;  // the main view; the first such camera gets the shadow map
  bool renderFlares = true;
  // Alpha > 0: a map view. Surfaces are lit by this colour alone (their emission added): no sun,
  // moon, lamps, projectors, shadows or fog, so the view reads the same by day and by night and
  // costs the least to draw.
  Color flatLight{0.f, 0.f, 0.f, 0.f};
};

// Up to three meshes by distance; the level is the first whose maxDistance (metres, scaled by the
// LOD bias) is not exceeded. Beyond the last level the item is not drawn.
struct LodLevel {
  const Mesh* mesh = nullptr;
  float maxDistance = 0.f;
};

struct DrawItem {
  glm::mat4 world{1.f};
  const Mesh* mesh = nullptr;              // level 0 / the only mesh
  std::span<const MaterialPtr> materials;  // one per sub-mesh; a sub-mesh without one is skipped
  std::uint32_t layer = 0;                 // 0..31, tested against the camera's culling mask
  bool castShadows = true;
  bool receiveShadows = true;
  std::array<LodLevel, 3> lods{};  // used when lodCount > 0
  int lodCount = 0;
  float cullDistance = 0.f;  // metres from the camera; 0 = only the far clip
  Bounds worldBounds;        // optional; computed from the mesh when empty
  std::uint64_t group = 0;   // which model it belongs to (projectors may skip it)
};

enum class LightType { Directional, Point, Spot };

struct LightItem {
  LightType type = LightType::Point;
  glm::vec3 position{0.f};
  glm::vec3 direction{0.f, -1.f, 0.f};  // where the light shines (directional, spot)
  Color color = colors::kWhite;
  float intensity = 1.f;
  float range = 10.f;      // metres (point, spot)
  float spotAngle = 45.f;  // full cone, degrees
  bool shadows = false;    // directional only
  float shadowStrength = 1.f;
  std::uint32_t cullingMask = kAllLayers;
};

// Projects a texture onto what lies in its frustum: a blob shadow under a car (Multiply) or the
// beam of a head lamp on the road (Light). Drawn inside the lit shader of receivers.
struct ProjectorItem {
  glm::mat4 view{1.f};  // world to projector, looking down -z
  float fieldOfView = 30.f;
  float aspect = 1.f;
  float nearClip = 0.1f;
  float farClip = 10.f;
  bool orthographic = false;
  float orthographicSize = 1.f;
  const Material* material = nullptr;  // "Projector/Multiply" or "Projector/Light"
  std::uint32_t ignoreLayers = 0;
  std::uint64_t ignoreGroup = 0;  // draw items of this group do not receive it (0 = none)
};

struct LineItem {
  std::span<const glm::vec3> points;         // world
  float startWidth = 0.5f, endWidth = 0.5f;  // metres
  Color startColor = colors::kWhite, endColor = colors::kWhite;
  const Material* material = nullptr;  // nullptr = "Lines/Colored"
  std::uint32_t layer = 0;
  bool loop = false;
};

struct Particle {
  glm::vec3 position{0.f};
  glm::vec3 velocity{0.f};  // m/s, for stretched particles
  float size = 0.1f;        // metres
  Color color = colors::kWhite;
};

enum class ParticleRenderMode { Billboard, Stretched };

struct ParticleItem {
  std::span<const Particle> particles;
  const Material* material = nullptr;  // nullptr = "Particles/Alpha Blended"
  ParticleRenderMode mode = ParticleRenderMode::Billboard;
  float lengthScale = 1.f;  // stretched: length = size * lengthScale + speed * velocityScale
  float velocityScale = 0.05f;
  std::uint32_t layer = 0;
  Bounds bounds;  // world; computed when empty
};

struct FlareItem {
  std::uint64_t id = 0;     // stable per flare, keeps its fade state across frames
  glm::vec3 position{0.f};  // world; for a directional flare (sun) the direction toward it
  bool directional = false;
  Color color = colors::kWhite;
  float brightness = 1.f;
  float size = 0.08f;            // fraction of the view height at brightness 1
  float fadeSpeed = 8.f;         // 1/s; 0 = no fade
  float occlusionOffset = 0.6f;  // metres toward the viewer: the lamp's own glass must not hide it
  bool ghosts = true;
  std::uint32_t layer = 0;
};

enum class FogMode { Off, Linear, Exponential, ExponentialSquared };

struct Environment {
  const Material* skybox = nullptr;  // "Skybox/Blend" or any sky material
  Color ambientLight{0.4f, 0.42f, 0.45f, 1.f};
  float ambientIntensity = 1.f;
  FogMode fog = FogMode::Off;
  Color fogColor{0.7f, 0.75f, 0.8f, 1.f};
  float fogStart = 50.f, fogEnd = 400.f;  // metres (linear)
  float fogDensity = 0.01f;               // 1/metre (exponential)
};

struct QualitySettings {
  float renderScale = 1.f;  // the 3D view's size as a fraction of the window
  bool shadows = true;
  int shadowMapSize = 1024;
  float shadowDistance = 80.f;  // metres from the camera covered by the shadow map
  int maxLightsPerDraw = 8;
  int pixelLightCount = 4;  // of those, the nearest lit per pixel; the rest per vertex
  float lodBias = 1.f;      // > 1 keeps detail farther
};

struct RenderFrame {
  std::vector<CameraView> cameras;
  std::vector<DrawItem> items;
  std::vector<LightItem> lights;
  std::vector<ProjectorItem> projectors;
  std::vector<LineItem> lines;
  std::vector<ParticleItem> particles;
  std::vector<FlareItem> flares;
  Environment environment;
  QualitySettings quality;
  const UIBatch* ui = nullptr;
  int width = 0, height = 0;  // drawable pixels of the screen
  float time = 0.f;           // seconds, for animated shaders
  float deltaTime = 0.f;      // seconds, for flare fades
};

}  // namespace render
