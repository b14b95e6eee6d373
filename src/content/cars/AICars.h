#pragma once
// The random AI cars of the roads, made by code in a few everyday models (a small hatchback, an
// MPV and a pickup) and any paint colour. Each is a VehicleRig (rigid body, wheel colliders, lamps,
// an untagged body collider three levels below the root), drawn cheaply: under 1,500 triangles,
// since many stand in view at once.
//   engine::GameObject& car = BuildAICar(world, AICarKind::Mpv, kAICarColours[2], parent);
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// The random AI cars' driving: a town pace on their routes.
// The driver's speed limit near its target is (top + half the reference) x distance / spacing
// band: with the target some 6 m ahead these give about 45 km/h on a straight.
inline constexpr float kAICarTopSpeed = 70.f;        // km/h
inline constexpr float kAICarTownSpeed = 45.f;       // km/h, the reference the speed limit adds
inline constexpr float kAICarFollowDistance = 12.f;  // m, the driver's spacing band to its route target
inline constexpr float kAICarDriveTorque = 700.f;    // N m on each front wheel

// One AI car under `parent`, its root named after the kind.
engine::GameObject& BuildAICar(engine::World& world, AICarKind kind, render::Color colour, engine::Transform* parent);
// The same on an existing root (a template's copy).
engine::GameObject& RigAICar(engine::World& world, engine::GameObject& root, AICarKind kind, render::Color colour);

// Makes a rigged AI car drive its random routes: the car controller with a tyre-spin flag per
// wheel, the driver steering at the route tracker's target, the brake lamps and the tracker.
void AttachRouteDriver(engine::GameObject& car);

// Object templates of the AI car models ("AI <model>"), each a rigged car with its route driver
// for the object pool, every copy in the next paint; returns their names in model order.
// Registering again keeps the templates already there. `finish` adds the drive's own parts to
// each copy (tyre marks, a layer above).
std::string AICarTemplateName(AICarKind kind);
std::vector<std::string> RegisterAICarTemplates(engine::World& world,
                                                const std::function<void(engine::GameObject&)>& finish = {});

}  // namespace content::cars
