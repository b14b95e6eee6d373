#pragma once
// VehicleRig: the physical and lamp parts every computer-driven car shares (the convoy vehicles
// and the random AI cars): a rigid body, one wheel collider per wheel with the visual wheel it
// moves, the body's collision box, and the brake, signal and head lamps as named objects that the
// car's driver components switch. The body's look is the caller's; the rig puts it in place.
//
// Hierarchy of a rigged car (child indices matter to the driver components):
//   <name>                 Rigidbody (the AI driver and its car controller join here)
//     0 WheelColliders     WheelFL, WheelFR, WheelRL, WheelRR (then Wheel3L, Wheel3R...): front
//                          pair first, rear pair next, as the car controller takes them
//     1 Body               the caller's mesh and decorations
//     2 Wheels             WheelFL, WheelFR, WheelRL, WheelRR... visual wheels, same order
//     3 BrakeLights        unlit tail lenses; children 0 BrakeL, 1 BrakeR lit, hidden at start
//     4 SignalLights       unlit amber lenses; children SeinL, SeinR lit, hidden at start
//     5 HeadLights         unlit head lamps; child HeadLightsOn, hidden at start
//     6 Colliders          0 Body: 0 "Body Collider" (the body box, three levels below the root)
#include <string_view>
#include <vector>

#include "content/cars/CarBody.h"
#include "vehicle/VehicleTuning.h"

namespace engine {
class GameObject;
class Transform;
class World;
}  // namespace engine

namespace content::cars {

inline constexpr std::string_view kRigWheelColliders = "WheelColliders";
inline constexpr std::string_view kRigBody = "Body";
inline constexpr std::string_view kRigWheels = "Wheels";
inline constexpr std::string_view kRigBrakeLights = "BrakeLights";
inline constexpr std::string_view kRigSignalLights = "SignalLights";
inline constexpr std::string_view kRigHeadLights = "HeadLights";
inline constexpr std::string_view kRigColliders = "Colliders";
inline constexpr std::string_view kRigBodyCollider = "Body Collider";

// Where the lamps sit, in metres of the car's local space (+z forward); x is a lamp's centre
// off the centre line, w and h its half width and half height.
struct LampLayout {
  float noseZ = 2.2f, headY = 0.75f, headX = 0.6f, headW = 0.17f, headH = 0.06f;
  float tailZ = -2.2f, tailY = 0.85f, tailX = 0.62f, tailW = 0.14f, tailH = 0.06f;
};

// The lamp places of a car drawn with body::BuildShell: on the nose and tail surfaces.
LampLayout ShellLamps(const body::Shape& shape);

// Bumpers at both ends and a grille between the head lamps of a shell (sub-mesh 1, the trim).
void ShellTrim(MeshBuilder& m, const body::Shape& shape, render::Color grille);

struct RigSpec {
  vehicle::BodyTuning body;                // mass, centre of mass, collision box
  std::vector<vehicle::AxleTuning> axles;  // front axle first; wheel settings per axle
  float tyreWidth = 0.2f;                  // m
  int wheelSegments = 16;                  // around the tyre
  bool wheelSpokes = true;
  LampLayout lamps;
};

// Builds the rig under `parent` with `bodyMesh` drawn on the Body part; returns the root.
engine::GameObject& BuildVehicleRig(engine::World& world, std::string_view name, engine::Transform* parent,
                                    const RigSpec& spec, const MeshBuilder& bodyMesh,
                                    std::vector<render::MaterialPtr> bodyMaterials);

// The same on an existing root (a template's copy, which the world names and places).
engine::GameObject& RigVehicle(engine::World& world, engine::GameObject& root, const RigSpec& spec,
                               const MeshBuilder& bodyMesh, std::vector<render::MaterialPtr> bodyMaterials);

// The named child of a rigged car's root (one of the kRig names), or null.
engine::GameObject* RigPart(engine::GameObject& car, std::string_view name);

}  // namespace content::cars
