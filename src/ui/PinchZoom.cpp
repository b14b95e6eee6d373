/*
 * Turns the change in spread between two fingers into the orbit camera's distance input. Each
 * frame's touches are gathered and passed to HandleTouches, which compares them with the positions
 * kept from the pinch's previous frame. It acts only in the orbit view and with a finger in the
 * middle half of the screen.
 */
#include "ui/PinchZoom.h"

#include <vector>

#include <glm/geometric.hpp>

#include "engine/GameObject.h"
#include "flow/GameSettings.h"
#include "input/Input.h"
#include "platform/Log.h"
#include "vehicle/VehicleCamera.h"

namespace ui {
namespace {
constexpr float kFallbackScreenWidth = 1280.f;  // px, when nothing knows the screen yet
}

void PinchZoom::Awake() {
  vehicleCameraController = GetGameObject().GetComponent<vehicle::VehicleCamera>();
  float width = screenWidth;
  if (width <= 0.f)
    if (const auto* settings = flow::GameSettings::Instance()) width = static_cast<float>(settings->ScreenWidth());
  if (width <= 0.f) width = kFallbackScreenWidth;
  // A width of 1280 gives 320, so the accepted band runs from 320 to 960 px.
  scrQuarWidth = width / 4.f;
}

void PinchZoom::Update() { HandleTouch(); }

void PinchZoom::HandleTouch() {
  std::vector<glm::vec2> touches;
  const int n = input::Input::TouchCount();
  touches.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) touches.push_back(input::Input::GetTouch(i).position);
  HandleTouches(touches);
}

// One finger in the band is enough; with no touches the answer is false.
bool PinchZoom::IsTouchInsideBound(std::span<const glm::vec2> touches) const {
  for (const glm::vec2& t : touches)
    if (t.x >= scrQuarWidth && t.x <= scrQuarWidth * 3.f) {
      platform::LogDebug("Touch Is Inside!");
      return true;
    }
  return false;
}

void PinchZoom::HandleTouches(std::span<const glm::vec2> touches) {
  // With every finger up the pinch is over, wherever the fingers were: otherwise the next pinch
  // would measure its first change against the old one's last positions.
  if (touches.empty()) wasZoomingLastFrame = false;
  vehicle::VehicleCamera* cam = vehicleCameraController.Get();
  if (!cam || !cam->IsOrbitView() || !IsTouchInsideBound(touches)) return;
  if (touches.size() != 2) {
    wasZoomingLastFrame = false;
    return;
  }
  const std::array<glm::vec2, 2> positions{touches[0], touches[1]};
  // The first frame of a pinch has nothing to compare with, so it only records the positions.
  if (!wasZoomingLastFrame) {
    wasZoomingLastFrame = true;
    lastZoomPositions = positions;
    return;
  }
  newDistance = glm::distance(positions[0], positions[1]);
  oldDistance = glm::distance(lastZoomPositions[0], lastZoomPositions[1]);
  // Positive when the fingers move apart: a spread going from 200 to 230 px gives 30.
  distance = newDistance - oldDistance;
  cam->offDistance = distance;
  lastZoomPositions = positions;
  platform::LogDebug("{}", distance);
}

}  // namespace ui
