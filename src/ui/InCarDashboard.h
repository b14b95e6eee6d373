#pragma once
// The in-car dashboard of the driver's-seat view: a projected canvas laid on a plane in the car,
// the size of the HUD's dashboard cluster, so the gauge groups the HUD moves into it keep their
// places. The car model builder calls it for the object its dashboard sits on; the canvas object
// it returns is named world::carpart::kDashboardCanvas, which the car's equipment effects hand to
// the HUD.
//   ui::CreateInCarDashboard(dashboardAnchor, {0.62f, 0.18f});
#include <optional>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/GameObject.h"

namespace ui {

// anchor: the dashboard's centre and orientation (+x right, +y up, facing the driver along -z).
// sizeMetres: the plane the cluster fills.
engine::GameObject& CreateInCarDashboard(engine::GameObject& anchor, glm::vec2 sizeMetres);

// The plane point of a canvas point (0,0 top-left .. size), in the anchor's local space (metres).
glm::vec3 DashboardPlanePoint(glm::vec2 canvasPoint, glm::vec2 canvasSize, glm::vec2 sizeMetres);

}  // namespace ui
