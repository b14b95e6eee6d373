#pragma once
// PinchZoom: two fingers change the distance of the vehicle camera's orbit view. On the desktop the
// mouse wheel arrives as two emulated fingers moving apart or together. It writes the orbit view's
// distance input only while a pinch goes on and never clears it, so the view keeps moving after
// the fingers lift until it reaches a limit or the next pinch writes another value.
//
// Sits on the object of the vehicle camera. Used by nobody; runs every frame.
#include <array>
#include <span>

#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace vehicle {
class VehicleCamera;
}

namespace ui {

class PinchZoom : public engine::Behaviour {
 public:
  float oldDistance = 0.f;  // px, finger spread of the previous frame
  float newDistance = 0.f;  // px, finger spread of this frame
  float distance = 0.f;     // px, newDistance - oldDistance
  bool wasZoomingLastFrame = false;
  std::array<glm::vec2, 2> lastZoomPositions{};
  engine::Ref<vehicle::VehicleCamera> vehicleCameraController;
  float scrQuarWidth = 0.f;  // px
  // The screen width the quarter is taken from when the object is created; 0 asks the settings.
  float screenWidth = 0.f;  // px

  // Every frame with the frame's touches.
  void HandleTouch();
  void HandleTouches(std::span<const glm::vec2> touches);
  bool IsTouchInsideBound(std::span<const glm::vec2> touches) const;

  void Awake() override;
  void Update() override;
};

}  // namespace ui
