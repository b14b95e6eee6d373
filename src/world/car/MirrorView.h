#pragma once
// MirrorView: a car mirror that shows the view behind. On first showing it puts a small camera
// at the mirror looking backwards (behind the car for the centre mirror, through cameraOffset)
// that draws into its own texture, and gives the mirror glass that texture, mapped as a mirror
// image (left and right swapped). The camera sits under the mirror object, so it draws only
// while the mirror is shown: in the driver's-seat view.
// On the car model's "SpionLOn", "SpionMOn" and "SpionROn" (PoliceCarEquipment puts it there).
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "render/Texture.h"

namespace engine {
class Camera;
}

namespace world {

class MirrorView final : public engine::Behaviour {
 public:
  int textureWidth = 256;       // pixels
  int textureHeight = 128;      // pixels
  float fieldOfView = 26.f;     // degrees, vertical
  float farClipPlane = 120.f;   // m
  glm::vec3 cameraOffset{0.f};  // m, from the glass's centre, in the mirror object's space

  void Awake() override;

  engine::Camera* ViewCamera() const;
  const render::TexturePtr& ViewTexture() const { return m_texture; }

 private:
  engine::Ref<engine::Camera> m_camera;
  render::TexturePtr m_texture;
};

}  // namespace world
