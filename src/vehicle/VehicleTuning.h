#pragma once
// Tuning of one vehicle, loaded from its data file (assets/vehicles/<name>.json, built into the
// binary; a file on disk can replace it while tuning). Immutable once loaded: the run-time state
// lives in the controller, the powertrain and the sound model. Every physical field says its unit.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "physics/WheelModel.h"

namespace vehicle {

struct TorquePoint {
  float rpm = 0.f;     // rev/min
  float torque = 0.f;  // N m at full throttle
};

struct EngineTuning {
  float idleRpm = 800.f;                 // rev/min
  float maxRpm = 6500.f;                 // rev/min, the red line
  float limiterRpm = 6800.f;             // rev/min, fuel cut
  float stallRpm = 2200.f;               // rev/min the torque converter lets the engine reach at a standstill
  std::vector<TorquePoint> torqueCurve;  // full-throttle torque, sorted by rpm
  float brakingTorque = 60.f;            // N m of engine braking at maxRpm with the throttle closed
  float inertia = 0.2f;                  // kg m^2, how fast the revs follow
};

struct GearboxTuning {
  std::vector<float> ratios;  // forward gears, first first
  float reverseRatio = 3.2f;
  float finalDrive = 4.1f;
  float efficiency = 0.88f;     // fraction of engine torque reaching the wheels
  float shiftUpRpm = 6000.f;    // rev/min
  float shiftDownRpm = 2500.f;  // rev/min
  float shiftTime = 0.3f;       // s without drive while a gear changes
  float reverseTopSpeed = 8.f;  // m/s, the reverse gear's limit
};

enum class Drive { Front, Rear, All };

struct BrakeTuning {
  float maxTorque = 2400.f;        // N m per wheel at full brake
  float frontBias = 0.62f;         // share of braking on the front axle
  float handbrakeTorque = 3500.f;  // N m per handbrake wheel
  bool antiLock = true;
  float antiLockSlip = 0.12f;  // forward slip at which the anti-lock lets off
};

struct SteeringTuning {
  float maxAngle = 34.f;     // degrees at a standstill
  float angleAtSpeed = 9.f;  // degrees at highSpeed and above
  float highSpeed = 35.f;    // m/s
  float rate = 140.f;        // degrees per second the wheels turn
};

// One axle: two wheels at +-halfTrack, or with twin = true four (twin rear tyres of a bus).
struct AxleTuning {
  float position = 0.f;     // m along the body's forward from its origin
  float halfTrack = 0.78f;  // m from the centre line to each wheel
  float height = 0.f;       // m, top of the suspension travel above the body's origin
  bool steered = false;
  bool driven = false;
  bool handbrake = false;
  float antiRoll = 0.f;  // N/m of anti-roll bar stiffness
  physics::WheelSettings wheel;
};

struct BodyTuning {
  float mass = 1400.f;                       // kg
  glm::vec3 centerOfMass{0.f, 0.2f, 0.05f};  // m, relative to the body's origin
  glm::vec3 inertiaScale{1.f};               // multiplier on the box-estimated moments of inertia
  glm::vec3 size{1.8f, 1.2f, 4.5f};          // m, the collision box
  glm::vec3 boxCenter{0.f, 0.7f, 0.f};       // m, its centre relative to the body's origin
  float dragArea = 0.68f;                    // m^2, drag coefficient times frontal area
  float downforce = 0.1f;                    // N per (m/s)^2
};

struct SoundTuning {
  float loopRpm = 1800.f;  // rev/min at which the engine loop plays at pitch 1
  float minPitch = 0.45f;
  float maxPitch = 3.6f;
  float idleVolume = 0.35f;
  float fullVolume = 0.9f;
  float skidSlip = 0.25f;      // slip at which the tyres start to squeal
  float windSpeed = 12.f;      // m/s from which the wind is heard
  float windFullSpeed = 55.f;  // m/s for full wind volume
  float thumpImpulse = 800.f;  // N s for a full-volume collision thump
};

// Camera distances and view points of the five views; points are relative to the body's origin.
struct ViewTuning {
  glm::vec3 driverPoint{-0.37f, 1.15f, 0.05f};  // m, the driver's eyes
  glm::vec3 hoodPoint{0.f, 1.2f, 1.25f};        // m
  float chaseDistance = 6.f;                    // m behind
  float chaseHeight = 2.f;                      // m above
  float farDistance = 11.f;                     // m
  float farHeight = 3.8f;                       // m
  float orbitDistance = 7.f;                    // m
  float orbitMinDistance = 3.5f;                // m
  float orbitMaxDistance = 16.f;                // m
};

struct VehicleTuning {
  std::string name;  // "MZ6", "Sedan" ...
  BodyTuning body;
  EngineTuning engine;
  GearboxTuning gearbox;
  Drive drive = Drive::Front;
  float frontTorqueShare = 0.4f;  // of the drive torque, with Drive::All
  BrakeTuning brakes;
  SteeringTuning steering;
  std::vector<AxleTuning> axles;  // front first
  SoundTuning sound;
  ViewTuning view;

  // Full-throttle torque (N m) at rpm, straight lines between the curve's points.
  float TorqueAt(float rpm) const;
  int WheelCount() const;
};

struct TuningResult {
  std::optional<VehicleTuning> tuning;
  std::string error;  // "file: field: what is wrong" when tuning is empty
};

// Parses a tuning file's text; `source` names it in messages.
TuningResult ParseTuning(std::string_view json, std::string_view source);
TuningResult LoadTuningFile(const std::string& path);

// The tunings built into the binary from assets/vehicles: the police cars "MZ6", "MST", "EVX" and
// the convoy's "Sedan", "SUV", "Bus". Null for an unknown name.
const VehicleTuning* BuiltInTuning(std::string_view name);
std::vector<std::string> BuiltInTuningNames();

}  // namespace vehicle
