#pragma once
// Projects its material's "_ShadowTex" onto what lies in its frustum, along its forward (+z):
// head lamp beams on the road ("Projector/Light", brightness "_Intensity") and blob shadows
// ("Projector/Multiply").
#include <glm/gtc/matrix_transform.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/render/Registry.h"
#include "render/RenderFrame.h"

namespace engine {

class Projector final : public Behaviour {
 public:
  float fieldOfView = 30.f;  // degrees
  float aspectRatio = 1.f;
  float nearClipPlane = 0.1f;
  float farClipPlane = 10.f;
  bool orthographic = false;
  float orthographicSize = 1.f;
  render::MaterialPtr material;
  std::uint32_t ignoreLayers = 0;
  // A model (its whole hierarchy) that does not receive this projector: a blob shadow's own car.
  Ref<GameObject> ignoreHierarchy;

  render::ProjectorItem Item() const {
    const Transform& t = GetGameObject().GetTransform();
    glm::mat4 rigid = glm::translate(glm::mat4(1.f), t.Position()) * glm::mat4_cast(t.Rotation());
    render::ProjectorItem p;
    p.view = glm::scale(glm::mat4(1.f), glm::vec3(1.f, 1.f, -1.f)) * glm::inverse(rigid);
    p.fieldOfView = fieldOfView;
    p.aspect = aspectRatio;
    p.nearClip = nearClipPlane;
    p.farClip = farClipPlane;
    p.orthographic = orthographic;
    p.orthographicSize = orthographicSize;
    p.material = material.get();
    p.ignoreLayers = ignoreLayers;
    return p;
  }

  ~Projector() override { Registry<Projector>::Remove(this); }
  void OnEnable() override { Registry<Projector>::Add(this); }
  void OnDisable() override { Registry<Projector>::Remove(this); }
};

}  // namespace engine
