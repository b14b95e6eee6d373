#pragma once
// The main camera's view as the traffic sees it: the frustum of its pose and projection, and how
// far it sees (its far plane, or the end of a linear fog when that is nearer: a car beyond it is
// drawn in the fog colour alone). The spawner keeps new cars out of it; the state dump counts the
// cars inside it. Headless runs have a camera with a pose and a projection too.

#include "traffic/ViewVolume.h"

#include <glm/vec3.hpp>

#include <optional>

namespace traffic {

// Width over height of the picture the main camera is assumed to draw: the game window's default
// 1280x720. The traffic knows no screen.
inline constexpr float kScreenAspect = 16.f / 9.f;
// The widest phone screen the game is played on (21.6:9): what may be seen on some screen.
inline constexpr float kWidestScreenAspect = 2.4f;

struct CameraSight {
  ViewVolume view;
  glm::vec3 eye{0.f};                // metres, world
  glm::vec3 forward{0.f, 0.f, 1.f};  // unit, world
  float range = 0.f;                 // metres
};

// The main camera's sight for a picture of the given aspect; nothing without a main camera.
std::optional<CameraSight> MainCameraSight(float aspect = kScreenAspect);

}  // namespace traffic
