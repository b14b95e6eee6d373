/*
 * Builds a canvas object under the car's anchor and gives it a projection callback instead of a
 * fixed place on the screen. The callback turns a canvas point into a point on the dashboard
 * plane, then into world space, then into screen pixels through the main camera, reading the
 * anchor's pose at each call.
 */
#include "ui/InCarDashboard.h"

#include "engine/Ref.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "gui/Canvas.h"
#include "gui/GuiSystem.h"
#include "gui/RectTransform.h"
#include "ui/DriveHud.h"
#include "world/car/CarPartNames.h"

namespace ui {

glm::vec3 DashboardPlanePoint(glm::vec2 canvasPoint, glm::vec2 canvasSize, glm::vec2 sizeMetres) {
  // Canvas y runs down and plane y runs up, hence the sign change: on a 0.62 by 0.18 m plane the
  // canvas corner (0,0) becomes (-0.31, 0.09, 0).
  const glm::vec2 f = canvasPoint / canvasSize - glm::vec2(0.5f);
  return {f.x * sizeMetres.x, -f.y * sizeMetres.y, 0.f};
}

engine::GameObject& CreateInCarDashboard(engine::GameObject& anchor, glm::vec2 sizeMetres) {
  engine::World& world = anchor.GetWorld();
  engine::GameObject& go = world.CreateObject(std::string(::world::carpart::kDashboardCanvas), &anchor.GetTransform());
  auto& rect = go.AddComponent<gui::RectTransform>();
  rect.sizeDelta = kDashboardPanelSize;
  auto& canvas = go.AddComponent<gui::Canvas>();
  canvas.projectedSize = kDashboardPanelSize;
  canvas.sortingOrder = -10;
  engine::Ref<engine::GameObject> plane = anchor;
  canvas.projection = [plane, sizeMetres](glm::vec2 p) -> std::optional<glm::vec2> {
    const engine::GameObject* at = plane.Get();
    const engine::Camera* camera = engine::Camera::Main();
    const gui::GuiSystem* gui = gui::GuiSystem::Instance();
    if (!at || !camera || !gui) return std::nullopt;
    const engine::Transform& t = at->GetTransform();
    const glm::vec3 world =
        t.Position() + t.Rotation() * (DashboardPlanePoint(p, kDashboardPanelSize, sizeMetres) * t.LossyScale());
    const glm::vec2 screen = gui->ScreenSize();
    const glm::vec3 s = camera->WorldToScreenPoint(world, static_cast<int>(screen.x), static_cast<int>(screen.y));
    // A point at or before the near plane has no usable screen position.
    if (s.z <= camera->nearClipPlane) return std::nullopt;
    return glm::vec2(s.x, s.y);
  };
  return go;
}

}  // namespace ui
