#pragma once
// The drive scene "Escort Mode", used for both ways of playing: the sky clock, the car container
// with the three police cars (child i is car i), the vehicle camera rig, the driving HUD, the
// drive's manager (GameManager) wired to all of them, and the placing of the chosen car at the
// route's start point on the map, facing along the road. Environments added to the drive ask the
// manager for traffic; the traffic spawner template it copies is registered here.
//   RegisterDriveScene(world);   // after the game's other scenes: this builder wins
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Scene.h"

namespace engine {
class World;
}

namespace content::drive {

struct DriveSceneOptions {
  bool withSounds = true;  // generate the cars' sounds (off for runs that never play one)
};

void RegisterDriveScene(engine::World& world, const DriveSceneOptions& options = {});
engine::SceneBuild BuildDriveScene(engine::World& world, DriveSceneOptions options);

// Object names tests and scripts look for.
inline constexpr std::string_view kGameManagerObject = "GameManager";
inline constexpr std::string_view kAIManagerObject = "AIManager";
inline constexpr std::string_view kAICarPoolObject = "AI Car Pool";
inline constexpr int kAICarsPerModel = 4;  // pooled copies of each AI car model
inline constexpr int kAIMaxActive = 10;    // AI cars on the road at once
inline constexpr std::string_view kEscortManagerObject = "EscortManager";
inline constexpr std::string_view kEscortVehiclesObject = "EscortVehicles";
inline constexpr std::string_view kCarContainer = "CarGarage";
inline constexpr std::string_view kCameraRig = "Vehicle Camera";
inline constexpr std::string_view kSkyObject = "DayNightCycles";
inline constexpr std::string_view kHudCanvas = "HUD Canvas";
inline constexpr std::string_view kSpawnerTemplate = "TrafficSpawner";
inline constexpr std::string_view kSkinManagerObject = "SkinManager";

// Where a drive on `route` starts: the map's start point of that route, moved onto the nearest road
// (the lane next to the centre on the left, facing along the road) and lifted onto its wheels.
struct StartPose {
  glm::vec3 position{0.f};
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};
  bool fromMap = false;
  bool snappedToRoad = false;  // moved onto the nearest road's lane
};
StartPose StartPoseOfRoute(int route);

// Puts the drive's chosen car at the start and parks the other models out of sight, once the
// drive's manager has chosen the car (it sits after GameManager on the manager's object).
class DriveStart : public engine::Behaviour {
 public:
  StartPose start;
  glm::vec3 parking{0.f, -60.f, 0.f};  // m, where the cars not chosen wait, below the map

  void Awake() override;
};

}  // namespace content::drive
