/*
 * Turns a camera component and its transform into what the renderer works with: a view matrix, a
 * filled CameraView and screen positions. ViewMatrix feeds both View and WorldToScreenPoint, so
 * they share one z convention. Main picks from the list that enabling and disabling keep current,
 * and returns null when nothing qualifies.
 */
#include "engine/render/Camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/GameObject.h"
#include "engine/render/Registry.h"
#include "render/Frustum.h"

namespace engine {

Camera* Camera::Main() {
  Camera* first = nullptr;
  for (Camera* c : Registry<Camera>::List()) {
    // A tagged camera wins at once, even one drawing to a texture; the untagged fallback skips
    // those.
    if (c->GetGameObject().CompareTag("MainCamera")) return c;
    if (!first && !c->targetTexture) first = c;
  }
  return first;
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& t = GetGameObject().GetTransform();
  glm::mat4 rigid = glm::translate(glm::mat4(1.f), t.Position()) * glm::mat4_cast(t.Rotation());
  // Scale is left out so that resizing the object does not distort the view. A point 5 m ahead has
  // z = 5 after the inverse and -5 after the mirror.
  return glm::scale(glm::mat4(1.f), glm::vec3(1.f, 1.f, -1.f)) * glm::inverse(rigid);
}

render::CameraView Camera::View() const {
  render::CameraView v;
  v.view = ViewMatrix();
  v.fieldOfView = fieldOfView;
  v.nearClip = nearClipPlane;
  v.farClip = farClipPlane;
  v.orthographic = orthographic;
  v.orthographicSize = orthographicSize;
  v.viewport = rect;
  v.target = targetTexture;
  v.clear = clearFlags;
  v.background = backgroundColor;
  v.cullingMask = cullingMask;
  v.depth = depth;
  v.renderShadows = renderShadows && !targetTexture;
  v.renderFlares = renderFlares;
  v.flatLight = flatLight;
  return v;
}

float Camera::Aspect(int screenWidth, int screenHeight) const {
  float w = targetTexture ? static_cast<float>(targetTexture->Width()) : static_cast<float>(screenWidth);
  float h = targetTexture ? static_cast<float>(targetTexture->Height()) : static_cast<float>(screenHeight);
  w *= rect.width;
  h *= rect.height;
  return h > 0.f ? w / h : 1.f;
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world, int screenWidth, int screenHeight) const {
  glm::mat4 proj = render::ProjectionMatrix(orthographic, fieldOfView, orthographicSize,
                                            Aspect(screenWidth, screenHeight), nearClipPlane, farClipPlane);
  glm::vec4 view = ViewMatrix() * glm::vec4(world, 1.f);
  glm::vec4 clip = proj * view;
  // Near the camera's own plane w is about 0 and the division would blow up.
  if (std::abs(clip.w) < 1e-9f) return {0.f, 0.f, -view.z};
  glm::vec3 ndc = glm::vec3(clip) / clip.w;
  float x = (rect.x + (ndc.x * 0.5f + 0.5f) * rect.width) * static_cast<float>(screenWidth);
  float y = (1.f - (rect.y + (ndc.y * 0.5f + 0.5f) * rect.height)) * static_cast<float>(screenHeight);
  // z is negative behind the camera, where x and y are still filled in, so callers should test it
  // first.
  return {x, y, -view.z};
}

Camera::~Camera() { Registry<Camera>::Remove(this); }
void Camera::OnEnable() { Registry<Camera>::Add(this); }
void Camera::OnDisable() { Registry<Camera>::Remove(this); }

}  // namespace engine
