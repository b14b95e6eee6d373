#pragma once
// The world's look: the sky material, ambient light, fog; and the drawing quality the settings
// screen chooses (render scale, shadows on or off, shadow range, LOD bias). One per process, read
// by the render system every frame.
#include <algorithm>

#include "render/Material.h"
#include "render/RenderFrame.h"

namespace engine {

// Where ambient light comes from: a fixed colour, or the sky material's own colours (so tinting
// the sky for dusk, night or rain darkens the world with it).
enum class AmbientMode { Color, Skybox };

struct RenderSettings {
  render::MaterialPtr skybox;
  AmbientMode ambientMode = AmbientMode::Color;
  render::Color ambientLight{0.4f, 0.42f, 0.45f, 1.f};  // the Color mode's light
  float ambientIntensity = 1.f;
  bool fog = false;
  render::FogMode fogMode = render::FogMode::Linear;
  render::Color fogColor{0.7f, 0.75f, 0.8f, 1.f};
  float fogStartDistance = 50.f;  // metres
  float fogEndDistance = 400.f;   // metres
  float fogDensity = 0.01f;       // 1/metre

  float renderScale = 1.f;      // fraction of the window the 3D view is drawn at
  bool shadows = true;          // the sun's shadow map
  float shadowDistance = 80.f;  // metres
  int shadowMapSize = 1024;
  int maxLightsPerDraw = 8;
  int pixelLightCount = 4;  // the nearest lights of a draw lit per pixel, the rest per vertex
  float lodBias = 1.f;

  static RenderSettings& Current() {
    static RenderSettings settings;
    return settings;
  }

  render::Environment Environment() const {
    render::Environment e;
    e.skybox = skybox.get();
    e.ambientLight = ambientMode == AmbientMode::Skybox && skybox ? SkyAmbient(*skybox) : ambientLight;
    e.ambientIntensity = ambientIntensity;
    e.fog = fog ? fogMode : render::FogMode::Off;
    e.fogColor = fogColor;
    e.fogStart = fogStartDistance;
    e.fogEnd = fogEndDistance;
    e.fogDensity = fogDensity;
    return e;
  }
  // The light the sky gives: the average of its zenith and horizon colours (blended between its
  // two skies), times its tint and exposure, at half strength as a sky lights half the world.
  static render::Color SkyAmbient(const render::Material& sky) {
    float blend = std::clamp(sky.GetFloat("_Blend"), 0.f, 1.f);
    glm::vec3 a = (glm::vec3(sky.GetColor("_TopColor")) + glm::vec3(sky.GetColor("_HorizonColor"))) * 0.5f;
    glm::vec3 b = (glm::vec3(sky.GetColor("_TopColor2")) + glm::vec3(sky.GetColor("_HorizonColor2"))) * 0.5f;
    glm::vec3 c = glm::mix(a, b, blend) * glm::vec3(sky.GetColor("_Tint")) * sky.GetFloat("_Exposure") * 0.5f;
    return {c, 1.f};
  }

  render::QualitySettings Quality() const {
    render::QualitySettings q;
    q.renderScale = renderScale;
    q.shadows = shadows;
    q.shadowDistance = shadowDistance;
    q.shadowMapSize = shadowMapSize;
    q.maxLightsPerDraw = maxLightsPerDraw;
    q.pixelLightCount = pixelLightCount;
    q.lodBias = lodBias;
    return q;
  }
};

}  // namespace engine
