/*
 * Builds the main camera's sight afresh from its current pose, projection and fog on each call.
 */
#include "traffic/components/TrafficCameraView.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "render/Frustum.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace traffic {

std::optional<CameraSight> MainCameraSight(float aspect) {
  const engine::Camera* camera = engine::Camera::Main();
  if (!camera) return std::nullopt;
  CameraSight sight;
  const engine::Transform& t = camera->GetGameObject().GetTransform();
  sight.eye = t.Position();
  sight.forward = t.Forward();
  sight.range = camera->farClipPlane;
  const engine::RenderSettings& look = engine::RenderSettings::Current();
  // Another fog mode, or an end distance of zero, leaves the range at the far plane.
  if (look.fog && look.fogMode == render::FogMode::Linear && look.fogEndDistance > 0.f)
    sight.range = std::min(sight.range, look.fogEndDistance);
  // The matrix keeps the camera's own far plane; a nearer fog end works through the range check in
  // ViewVolume, as a distance round the eye.
  const glm::mat4 projection =
      render::ProjectionMatrix(camera->orthographic, camera->fieldOfView, camera->orthographicSize, aspect,
                               camera->nearClipPlane, camera->farClipPlane);
  sight.view = ViewVolume::FromViewProjection(projection * camera->ViewMatrix(), sight.eye, sight.range);
  return sight;
}

}  // namespace traffic
