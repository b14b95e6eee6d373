#pragma once
// The three police patrol cars of the game, made by code: "MZ6" (compact sedan), "MST" (sporty
// sedan) and "EVX" (large SUV). White bodies with the dark blue and yellow side stripes and the
// "POLISI" lettering (the paint skins of CarSkins.h), a roof light bar with red and blue segments,
// a push bar, black wheels, an interior with a dashboard and a steering wheel for the
// driver's-seat view, and every named part the car's equipment binds to.
//
// Hierarchy of a car (child indices matter to the drive set-up):
//   <name>                     VehicleController (+ Rigidbody), VehicleSound
//     0 WheelColliders         the physics wheels
//     1 Chassis
//         0 Body               renderer: [0] paint (skin texture), [1] glass and trim
//         1 Interior           seats, dashboard, SteerColumn/Steer, DashboardAnchor/DashboardCanvas
//                              (the HUD's in-car gauges), cabin lining
//         2 PushBar
//         3 Lamps              LightOff, LightOn (4 lens flares, 2 beam projectors), BrakeOff,
//                              BrakeOn, SeinLOff, SeinLOn, SeinROff, SeinROn
//         4 LightBar           StroboL1..3Off/On, StroboR1..3Off/On (flares on L2On and R2On)
//         5 Mirrors            housings, SpionLOn, SpionMOn, SpionROn
//         6 Plates
//         7 Trim               bumpers, grille, sills, wheel arches
//         8 Wipers             WiperL, WiperR
//         9 Details            antenna, door handles
//     2 Wheels                 WheelFL, WheelFR, WheelRL, WheelRR (follow the physics wheels)
//     3 Colliders              "Body Collider" (tag "Player"), "SirineTrigger" (trigger, tag "SirineTrigger")
//     4 Sounds                 Sirine1, Sirine2, Sirine3, Claxon, Sein, Reverse, and the sound
//                              model's EngineSound, SkidSound, WindSound, CrashSound
//     5 DriverView, 6 HoodView view points
//     7 RainDrops              drops on the glass, hidden until it rains (always the last child)
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "content/cars/CarSkins.h"
#include "world/car/CarPartNames.h"

namespace engine {
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace content::cars {

struct PoliceCarInfo {
  std::string_view name;         // model and tuning name
  std::string_view textureName;  // base name of its skin textures and livery file
};
inline constexpr int kPoliceCarCount = 3;
inline constexpr std::array<PoliceCarInfo, kPoliceCarCount> kPoliceCars = {{
    {"MZ6", "MZ6_Skin"},
    {"MST", "MST_Skin"},
    {"EVX", "EVX_Skin"},
}};

// Names of the parts others look for.
inline constexpr std::string_view kChassis = "Chassis";
inline constexpr std::string_view kBody = "Body";
inline constexpr std::string_view kInterior = "Interior";
inline constexpr std::string_view kSteer = "Steer";
using world::carpart::kDashboardCanvas;
inline constexpr std::string_view kRainDrops = "RainDrops";
inline constexpr std::string_view kSirineTrigger = "SirineTrigger";
inline constexpr std::string_view kBodyCollider = "Body Collider";
using world::carpart::kReverseSound;

// The skin textures' base names, by car index (SkinManager's carTextureNames).
std::vector<std::string> CarTextureNames();
const SkinSpec& CarSkinSpec(int carIndex);

struct CarBuildOptions {
  bool withPhysics = true;  // vehicle controller, wheels and colliders
  bool withSounds = true;   // give the equipment's audio sources their generated clips
  int skin = 0;             // paint skin put on at build time
};

// Builds car `carIndex` (0..2) under `parent`; the root is named after the car.
engine::GameObject& BuildPoliceCar(engine::World& world, int carIndex, engine::Transform* parent,
                                   const CarBuildOptions& options = {});

// Triangles of the car's meshes (all parts), for the budget check.
std::size_t CarTriangleCount(const engine::GameObject& car);

}  // namespace content::cars
