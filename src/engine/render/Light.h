#pragma once
// A light: the directional sun or moon (the first shadowed one casts the shadow map), or a point or
// spot light for lamps (each drawn object takes its nearest few). Shines along its forward (+z).
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/render/Registry.h"
#include "render/RenderFrame.h"

namespace engine {

enum class LightShadows { None, Hard, Soft };

class Light final : public Behaviour {
 public:
  render::LightType type = render::LightType::Point;
  render::Color color = render::colors::kWhite;
  float intensity = 1.f;
  float range = 10.f;      // metres
  float spotAngle = 30.f;  // full cone, degrees
  LightShadows shadows = LightShadows::None;
  float shadowStrength = 1.f;
  std::uint32_t cullingMask = render::kAllLayers;

  render::LightItem Item() const {
    const Transform& t = GetGameObject().GetTransform();
    render::LightItem l;
    l.type = type;
    l.position = t.Position();
    l.direction = t.Forward();
    l.color = color;
    l.intensity = intensity;
    l.range = range;
    l.spotAngle = spotAngle;
    l.shadows = shadows != LightShadows::None;
    l.shadowStrength = shadowStrength;
    l.cullingMask = cullingMask;
    return l;
  }

  ~Light() override { Registry<Light>::Remove(this); }
  void OnEnable() override { Registry<Light>::Add(this); }
  void OnDisable() override { Registry<Light>::Remove(this); }
};

}  // namespace engine
