#pragma once
// The world's look: the sky material, ambient light, fog; and the drawing quality the settings
// screen chooses (render scale, shadows on or off, shadow range, LOD bias). One per process, read
// by the render system every frame.
#include "render/Material.h"
#include "render/RenderFrame.h"

namespace engine {

struct RenderSettings {
  render::MaterialPtr skybox;
  render::Color ambientLight{0.4f, 0.42f, 0.45f, 1.f};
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
    e.ambientLight = ambientLight;
    e.ambientIntensity = ambientIntensity;
    e.fog = fog ? fogMode : render::FogMode::Off;
    e.fogColor = fogColor;
    e.fogStart = fogStartDistance;
    e.fogEnd = fogEndDistance;
    e.fogDensity = fogDensity;
    return e;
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
