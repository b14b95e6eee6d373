#include "world/sky/SkyRig.h"

#include <algorithm>
#include <cmath>
#include <random>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "engine/World.h"
#include "world/sky/RainStreaks.h"

namespace world {
namespace {

constexpr float kMoonElevation = 21.f;  // degrees above the horizon
constexpr float kMoonAzimuthU = 0.72f;  // panorama u of the moon (north-north-east)
constexpr float kMoonRadius = 0.022f;   // radians of the drawn disc (larger than life, to read on a phone)

float Smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
  return t * t * (3.f - 2.f * t);
}

// Direction of a panorama texel centre, as the sky shader maps it.
glm::vec3 DirectionOf(float u, float v) {
  const float az = (u - 0.5f) * glm::two_pi<float>();
  const float el = (v - 0.5f) * glm::pi<float>();
  return {std::cos(el) * std::cos(az), std::sin(el), std::cos(el) * std::sin(az)};
}

render::MaterialPtr SkyMaterial(const char* name, render::Color top, render::Color horizon,
                                const render::TexturePtr& night) {
  auto m = std::make_shared<render::Material>("Skybox/Blend", name);
  m->SetColor("_TopColor", top);
  m->SetColor("_HorizonColor", horizon);
  m->SetColor("_BottomColor", {0.3f, 0.32f, 0.3f, 1.f});
  // The night gradient is over-bright on purpose: the panorama's texels carry the deep blue and
  // the stars, and the gradient lifts the stars to white under the night tint.
  m->SetColor("_TopColor2", {1.6f, 1.6f, 1.6f, 1.f});
  m->SetColor("_HorizonColor2", {2.3f, 2.1f, 1.9f, 1.f});
  m->SetTexture("_Tex2", night);
  m->SetFloat("_Blend", 0.f);
  m->SetColor("_SunColor", {1.f, 0.93f, 0.75f, 1.f});
  m->SetFloat("_SunSize", 0.05f);
  return m;
}

}  // namespace

const std::vector<render::Color>& SkyTints() {
  static const std::vector<render::Color> t{
      {0.6f, 0.66f, 0.92f, 1.f},   // night (the panorama holds the blue)
      {1.f, 0.82f, 0.68f, 1.f},    // morning
      {1.f, 1.f, 1.f, 1.f},        // day
      {1.f, 0.72f, 0.52f, 1.f},    // evening
      {0.46f, 0.49f, 0.54f, 1.f},  // rain
  };
  return t;
}

const std::vector<render::Color>& SkyAmbients() {
  static const std::vector<render::Color> t{
      {0.09f, 0.11f, 0.2f, 1.f},  {0.46f, 0.41f, 0.38f, 1.f}, {0.52f, 0.54f, 0.58f, 1.f},
      {0.46f, 0.37f, 0.31f, 1.f}, {0.24f, 0.26f, 0.3f, 1.f},
  };
  return t;
}

const std::vector<render::Color>& SkyFogs() {
  static const std::vector<render::Color> t{
      {0.04f, 0.06f, 0.13f, 1.f}, {0.86f, 0.76f, 0.66f, 1.f}, {0.78f, 0.84f, 0.9f, 1.f},
      {0.8f, 0.6f, 0.46f, 1.f},   {0.33f, 0.35f, 0.39f, 1.f},
  };
  return t;
}

const std::vector<float>& SkyNightBlends() {
  static const std::vector<float> t{1.f, 0.f, 0.f, 0.f, 0.f};
  return t;
}

// The trees' vertex colours hold their greens; by day the tint leaves them as they are, dawn and
// dusk warm them, and the night keeps them a dark blue-green that still reads against the sky.
const std::array<render::Color, 4>& TreeTints() {
  static const std::array<render::Color, 4> t{{
      {0.5f, 0.64f, 0.72f, 1.f},  // night
      {1.f, 0.9f, 0.76f, 1.f},    // morning
      {1.f, 1.f, 1.f, 1.f},       // day
      {1.f, 0.84f, 0.66f, 1.f},   // evening
  }};
  return t;
}

const std::array<render::Color, 4>& TreeEmissions() {
  static const std::array<render::Color, 4> t{{
      {0.012f, 0.03f, 0.034f, 1.f},  // night: a faint blue-green, never a glow
      {0.02f, 0.012f, 0.f, 1.f},     // morning
      {0.f, 0.f, 0.f, 1.f},          // day
      {0.025f, 0.01f, 0.f, 1.f},     // evening
  }};
  return t;
}

render::TexturePtr NightSkyTexture(int width, int height, unsigned seed) {
  auto tex = std::make_shared<render::Texture>(width, height, "NightSky");
  tex->wrap = render::TextureWrap::Repeat;
  std::vector<glm::vec3> px(static_cast<size_t>(width) * static_cast<size_t>(height));
  const glm::vec3 zenith{0.028f, 0.05f, 0.16f}, horizon{0.1f, 0.09f, 0.13f};
  for (int y = 0; y < height; ++y) {
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
    const float el = std::max(0.f, (v - 0.5f) * 2.f);  // 0 at the horizon, 1 at the zenith
    const glm::vec3 c = glm::mix(horizon, zenith, std::pow(el, 0.45f));
    for (int x = 0; x < width; ++x) px[static_cast<size_t>(y * width + x)] = c;
  }
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> uni(0.f, 1.f);
  const int stars = width * height / 220;
  for (int i = 0; i < stars; ++i) {
    const int x = static_cast<int>(uni(rng) * static_cast<float>(width)) % width;
    // Uniform over the upper sphere, so the zenith is not crowded.
    const float el = std::asin(uni(rng));
    const int y =
        std::clamp(static_cast<int>((el / glm::pi<float>() + 0.5f) * static_cast<float>(height)), 0, height - 1);
    if (y < height / 2 + height / 40) continue;  // none in the city glow
    const float b = std::pow(uni(rng), 3.f) * 0.85f + 0.15f;
    const glm::vec3 tint = glm::mix(glm::vec3(1.f, 0.88f, 0.75f), glm::vec3(0.8f, 0.88f, 1.f), uni(rng));
    glm::vec3& p = px[static_cast<size_t>(y * width + x)];
    p = glm::max(p, tint * b);
    if (b > 0.75f) {  // the brightest get a small cross
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int xx = (x + dx + width) % width, yy = std::clamp(y + dy, 0, height - 1);
        glm::vec3& q = px[static_cast<size_t>(yy * width + xx)];
        q = glm::max(q, tint * b * 0.45f);
      }
    }
  }
  // The moon: a lit disc with darker seas and a soft halo.
  const glm::vec3 moonDir = DirectionOf(kMoonAzimuthU, 0.5f + kMoonElevation / 180.f);
  for (int y = height / 2; y < height; ++y) {
    const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
    for (int x = 0; x < width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width);
      const glm::vec3 d = DirectionOf(u, v);
      const float ang = std::acos(std::clamp(glm::dot(d, moonDir), -1.f, 1.f));
      if (ang > kMoonRadius * 9.f) continue;
      glm::vec3& p = px[static_cast<size_t>(y * width + x)];
      const float halo = std::exp(-ang / (kMoonRadius * 1.6f)) * 0.35f;
      p += glm::vec3(0.55f, 0.6f, 0.75f) * halo;
      if (ang < kMoonRadius) {
        const glm::vec3 off = (d - moonDir) / kMoonRadius;
        const float sea = Smooth(0.45f, 0.2f, glm::length(off - glm::vec3(0.25f, 0.3f, 0.f))) * 0.18f +
                          Smooth(0.35f, 0.1f, glm::length(off - glm::vec3(-0.3f, -0.2f, 0.2f))) * 0.14f;
        const float edge = Smooth(kMoonRadius, kMoonRadius * 0.85f, ang);
        p = glm::mix(p, glm::vec3(1.f, 0.97f, 0.88f) * (1.f - sea), edge);
      }
    }
  }
  std::vector<render::Color32> out(px.size());
  for (size_t i = 0; i < px.size(); ++i) out[i] = render::ToColor32({px[i], 1.f});
  tex->SetPixels(out);
  return tex;
}

SkyRig BuildDriveSky(engine::World& world, const SkyRigOptions& o) {
  SkyRig rig;
  engine::GameObject& root = world.CreateObject("Sky", o.parent);
  rig.root = &root;

  engine::GameObject& sunObj = world.CreateObject("Sun", &root.GetTransform());
  auto& sun = sunObj.AddComponent<engine::Light>();
  sun.type = render::LightType::Directional;
  sun.color = {1.f, 0.94f, 0.84f, 1.f};
  sun.shadows = engine::LightShadows::Hard;
  sun.shadowStrength = 0.75f;
  rig.sun = &sun;

  engine::GameObject& moonObj = world.CreateObject("Moon", &root.GetTransform());
  // Moonlight comes from where the panorama draws the moon.
  moonObj.GetTransform().SetForward(-DirectionOf(kMoonAzimuthU, 0.5f + kMoonElevation / 180.f));
  auto& moon = moonObj.AddComponent<engine::Light>();
  moon.type = render::LightType::Directional;
  moon.color = {0.42f, 0.5f, 0.78f, 1.f};
  moon.intensity = 0.f;
  rig.moon = &moon;

  // Rain streaks round the camera, placed by RainStreaks: ahead of the view, never past the lens.
  // Additive and pale: rain catches the light, so a streak only ever lightens what is behind it.
  engine::GameObject& rainObj = world.CreateObject("Rain", &root.GetTransform());
  rainObj.GetTransform().LookAt(glm::vec3(0.06f, -1.f, 0.f));
  auto& drops = rainObj.AddComponent<engine::ParticleSystem>();
  drops.shape = engine::ParticleShape::Box;
  drops.boxSize = glm::vec3(0.f);
  drops.followCamera = false;
  drops.rate = 0.f;
  drops.lifetime = 1.f;
  drops.startSpeed = 14.f;
  drops.startSize = 0.035f;
  drops.gravityModifier = 0.6f;
  drops.startColor = {0.72f, 0.78f, 0.88f, 0.5f};
  drops.endColor = {0.72f, 0.78f, 0.88f, 0.4f};
  drops.renderMode = render::ParticleRenderMode::Stretched;
  drops.velocityScale = 0.04f;
  drops.maxParticles = 1200;
  drops.material = std::make_shared<render::Material>("Particles/Additive", "Rain");
  drops.material->SetTexture("_MainTex", engine::ParticleSystem::SoftDotTexture(16));
  auto& streaks = rainObj.AddComponent<RainStreaks>();
  streaks.drops = &drops;
  rig.rain = &drops;
  rig.streaks = &streaks;

  const render::TexturePtr night = NightSkyTexture(1024, 512, 7u);
  engine::GameObject& skyObj = world.CreateObject("DayNightCycles", &root.GetTransform());
  skyObj.SetActive(false);
  auto& d = skyObj.AddComponent<DayNightCycles>();
  d.daySpeed = o.daySpeed;
  d.skyTransitionTime = o.skyTransitionTime;
  d.sunTransform = &sunObj;
  d.sunLight = &sun;
  d.moonLight = &moon;
  d.sunIntens = 1.2f;
  d.moonIntens = 0.f;
  d.skyboxList = {SkyMaterial("Sky Lowland", {0.3f, 0.52f, 0.9f, 1.f}, {0.82f, 0.88f, 0.94f, 1.f}, night),
                  SkyMaterial("Sky Highland", {0.26f, 0.5f, 0.86f, 1.f}, {0.76f, 0.86f, 0.9f, 1.f}, night)};
  d.skyboxColors = SkyTints();
  d.ambientColors = SkyAmbients();
  d.fogColors = SkyFogs();
  d.skyBlends = SkyNightBlends();
  if (o.treeMaterial) {
    engine::GameObject& tintObj = world.CreateObject("Tree Tint", &root.GetTransform());
    auto& tint = tintObj.AddComponent<engine::MeshRenderer>();
    tint.SetSharedMaterial(o.treeMaterial);
    tint.SetEnabled(false);  // it has no mesh; it only names the trees' material
    rig.treeTint = &tint;
    d.treeRenderer = &tint;
  }
  d.treeColors = TreeTints();
  d.treeEmiColors = TreeEmissions();
  d.wetSurfaces = o.wetSurfaces;
  d.wetGlows = o.wetGlows;
  d.rainObject = &rainObj;
  rig.sky = &d;
  skyObj.SetActive(true);
  return rig;
}

}  // namespace world
