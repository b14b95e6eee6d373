#pragma once
// The five views of the vehicle camera as pure maths: given the car's pose and the orbit input,
// where the camera is and where it looks, with damped following. VehicleCamera feeds it every
// frame from the scene and the input kit; tests drive it directly.
//   0 chase:        behind and above, swinging round behind the car's heading with damping
//   1 driver:       at the car's driver view point, looking with it
//   2 far chase:    like chase, farther and higher
//   3 hood:         on the bonnet, looking ahead
//   4 orbit:        round the car: dragged by a touch pad or the mouse, circling slowly when idle,
//                   distance from a pinch (clamped), vertical angle within limits
// The outside views never pass into the ground or through walls: a probe (a sphere cast from the
// car towards the camera) pulls them in.
#include <functional>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

namespace vehicle {

enum class CameraView : int { Chase = 0, Driver = 1, FarChase = 2, Hood = 3, Orbit = 4 };
inline constexpr int kCameraViewCount = 5;

struct CameraPose {
  glm::vec3 position{0.f};
  glm::quat rotation{1.f, 0.f, 0.f, 0.f};  // looks along +z
};

struct CameraRigSettings {
  float chaseDistance = 6.f;         // m behind the car
  float chaseHeight = 2.f;           // m above it
  float farDistance = 11.f;          // m
  float farHeight = 3.8f;            // m
  float lookHeight = 1.1f;           // m above the car's origin that the outside views look at
  float followDamping = 8.f;         // 1/s: how fast the position catches up
  float rotationDamping = 4.f;       // 1/s: how fast the chase views swing behind the heading
  float orbitDistance = 7.f;         // m at the start
  float orbitMinDistance = 3.5f;     // m
  float orbitMaxDistance = 16.f;     // m
  float orbitDistanceSpeed = 0.02f;  // m per unit of distance input per update
  float orbitStartPitch = 15.f;      // degrees above the horizon
  float orbitMinPitch = -5.f;        // degrees
  float orbitMaxPitch = 75.f;        // degrees
  float orbitHorizontalSpeed = 1.f;  // degrees per unit of the pad's axis per update
  float speedPad = 0.3f;             // pad units per update of the slow automatic circling
  float probeRadius = 0.3f;          // m, the camera's keep-clear sphere
  float hoodPitch = 3.f;             // degrees the hood view looks down
};

// The car as the rig sees it.
struct RigTarget {
  CameraPose car;     // the car's origin and rotation
  CameraPose driver;  // world pose of the driver's view point
  CameraPose hood;    // world pose of the hood view point
};

struct OrbitInput {
  bool dragging = false;      // a finger or the mouse is on the orbit pad
  float drag = 0.f;           // the pad's horizontal axis this update
  bool useTouchpad = true;    // circle slowly and level out when not dragged
  float distanceInput = 0.f;  // pinch input (offDistance), applied every update
  float pitchDrag = 0.f;      // the pad's vertical axis this update
};

// Free path from `from` towards `to` for a sphere of `radius`: the fraction 0..1 of the way it
// can travel before touching something (1 = clear).
using CameraProbe = std::function<float(glm::vec3 from, glm::vec3 to, float radius)>;

class VehicleCameraRig {
 public:
  explicit VehicleCameraRig(CameraRigSettings settings = {});

  CameraRigSettings& Settings() { return m_settings; }
  const CameraRigSettings& Settings() const { return m_settings; }

  int View() const { return m_view; }
  // Selects a view (wrapped into 0..4); the camera jumps to it on the next Step.
  void SetView(int view);
  void NextView() { SetView(m_view + 1); }

  // Advances the camera by dt seconds; the first step after a view change jumps into place.
  CameraPose Step(const RigTarget& target, const OrbitInput& orbit, float dt, const CameraProbe& probe = {});

  float OrbitDistance() const { return m_orbitDistance; }
  float OrbitYaw() const { return m_orbitYaw; }      // degrees, world heading of the camera round the car
  float OrbitPitch() const { return m_orbitPitch; }  // degrees
  const CameraPose& Pose() const { return m_pose; }

 private:
  CameraPose Chase(const RigTarget& t, float distance, float height, float dt, const CameraProbe& probe);
  CameraPose Orbit(const RigTarget& t, const OrbitInput& in, float dt, const CameraProbe& probe);
  glm::vec3 KeepClear(glm::vec3 focus, glm::vec3 wanted, const CameraProbe& probe) const;

  CameraRigSettings m_settings;
  int m_view = 0;
  bool m_snap = true;
  float m_heading = 0.f;        // degrees, the damped heading the chase views sit behind
  float m_orbitYaw = 0.f;       // degrees
  float m_orbitPitch = 15.f;    // degrees
  float m_orbitDistance = 7.f;  // m, the target the damped distance follows
  float m_orbitShown = 7.f;     // m, the damped distance
  CameraPose m_pose;
};

// Heading of a rotation: degrees about +y from +z towards +x.
float HeadingOf(const glm::quat& rotation);
// A rotation looking from `from` at `to` with +y up.
glm::quat LookRotation(glm::vec3 from, glm::vec3 to);

}  // namespace vehicle
