#pragma once
// A view of the world: perspective or orthographic, a viewport rectangle, an optional render target
// texture (minimap, mirrors), what it clears to, which layers it sees and its drawing order.
// Looks along its transform's forward (+z), up along its up (+y), +x to the right of the picture.
// Main() is the enabled camera tagged "MainCamera", else the first enabled one drawing to the
// screen.
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "render/RenderFrame.h"

namespace engine {

class Camera final : public Behaviour {
 public:
  float fieldOfView = 60.f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.f;
  bool orthographic = false;
  float orthographicSize = 5.f;
  render::Viewport rect;
  render::TexturePtr targetTexture;
  render::CameraClear clearFlags = render::CameraClear::Skybox;
  render::Color backgroundColor{0.19f, 0.3f, 0.47f, 1.f};
  std::uint32_t cullingMask = render::kAllLayers;
  int depth = 0;
  bool renderShadows = true;
  bool renderFlares = true;
  // Alpha > 0: lit by this colour alone, without lights, shadows or fog (a map view).
  render::Color flatLight{0.f, 0.f, 0.f, 0.f};
  // Draws on every n-th frame only (a render target keeps its last picture in between); 1 = every.
  int renderInterval = 1;

  static Camera* Main();

  // World to GL view space (mirrors z so +x stays on the right).
  glm::mat4 ViewMatrix() const;
  render::CameraView View() const;
  // Aspect of the pixels it draws into, given the screen's drawable size.
  float Aspect(int screenWidth, int screenHeight) const;
  // Screen point (drawable pixels, origin top-left, z = distance in front) of a world point.
  glm::vec3 WorldToScreenPoint(glm::vec3 world, int screenWidth, int screenHeight) const;

  ~Camera() override;
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
