#pragma once
// The random AI cars of the roads, made by code in a few everyday models (a small hatchback, an
// MPV and a pickup) and any paint colour. Each is a VehicleRig (rigid body, wheel colliders, lamps,
// an untagged body collider three levels below the root), drawn cheaply: under 1,500 triangles,
// since many stand in view at once.
//   engine::GameObject& car = BuildAICar(world, AICarKind::Mpv, kAICarColours[2], parent);
#include <array>
#include <string_view>

#include "content/cars/VehicleRig.h"
#include "render/Color.h"

namespace content::cars {

enum class AICarKind { Hatchback, Mpv, Pickup };
inline constexpr int kAICarKindCount = 3;
inline constexpr std::array<std::string_view, kAICarKindCount> kAICarNames = {"Hatchback", "MPV", "Pickup"};

// Everyday paints: silver, white, black, red, dark blue, taxi light blue, green.
inline constexpr std::array<render::Color, 7> kAICarColours = {{{0.72f, 0.73f, 0.75f, 1.f},
                                                               {0.93f, 0.93f, 0.92f, 1.f},
                                                               {0.07f, 0.07f, 0.08f, 1.f},
                                                               {0.72f, 0.08f, 0.07f, 1.f},
                                                               {0.09f, 0.16f, 0.38f, 1.f},
                                                               {0.45f, 0.72f, 0.9f, 1.f},
                                                               {0.16f, 0.42f, 0.22f, 1.f}}};

// One AI car under `parent`, its root named after the kind.
engine::GameObject& BuildAICar(engine::World& world, AICarKind kind, render::Color colour, engine::Transform* parent);

}  // namespace content::cars
