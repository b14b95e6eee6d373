#pragma once
// CarAIControl: the driver of a computer-controlled car. It follows a moving target: a convoy
// vehicle follows the player's police car or the convoy vehicle in front, a random AI car follows
// the steering target its route tracker moves ahead of it (FollowTarget). A convoy vehicle waits
// until the car it is to follow touches its trigger volume; then, every physics step, it works out
// a steering and an accelerator input toward the target and a brake value from its distance, and
// hands them to the car's CarController, which caps the car's speed by the same distance, so the
// convoy keeps its spacing through the two together. BrakeLight reads it.
//
// The reference car is the player's car (GameManager's carPlayerTrans): its vehicle controller's
// speed and its sound's engine revs; without a drive scene (tests, tools) a follower of another AI
// car takes that car's reference, and a driver following a plain target drives by its own
// freeDriveSpeed and freeDriveTorque.
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "escort/FollowTrail.h"
#include "vehicle/PlayerTag.h"

namespace engine {
class Collider;
class GameObject;
class Rigidbody;
}  // namespace engine
namespace vehicle {
class VehicleController;
class VehicleSound;
}  // namespace vehicle

namespace escort {

class CarController;

// How the driver lowers its wanted speed.
enum class BrakeCondition {
  NeverBrake = 0,                 // always the top speed
  TargetDirectionDifference = 1,  // for a difference between the target's heading and the course, and for spinning
  TargetDistance = 2,             // when near the target, and for spinning
};

class CarAIControl final : public engine::Component {
 public:
  static constexpr float kRadToDeg = 57.29578f;
  // Target speeds (m/s) closer to 0 than this count as standing: jitter of a parked car must not
  // flip the steering gain between its two ends.
  static constexpr float kStandstillSpeed = 0.1f;
  static constexpr float kMinSteerSensitivity = 0.01f;
  static constexpr float kMaxSteerSensitivity = 0.04f;

  // ---- set up by whoever builds the car
  bool isAIdriving = true;                     // driving; convoy vehicles start off and switch on at activation
  float cautiousSpeedFactor = 0.05f;           // share of top speed at full caution
  float cautiousMaxAngle = 50.f;               // degrees at which caution is full
  float cautiousMaxDistance = 100.f;           // m below which caution starts (full at 0)
  float cautiousAngularVelocityFactor = 30.f;  // degrees per rad/s of the car's turn rate
  float accelSensitivity = 0.04f;              // accelerator per km/h when the wanted speed is above the reference
  float brakeSensitivity = 1.f;                // accelerator per km/h when it is below
  float lateralAvoidDistance = 3.f;            // m, amplitude of the sideways wander of the steering point
  float lateralAvoidSpeed = 0.1f;              // 1/s, rate of that wander
  float accelAvoidAmount = 0.1f;               // 0..1, depth of the accelerator wander
  float accelAvoidSpeed = 0.1f;                // 1/s
  BrakeCondition brakeCondition = BrakeCondition::TargetDistance;
  std::string playerTag{vehicle::kPlayerTag};  // tag of the collider whose arrival activates the driver
  float maxDistance = 30.f;                    // m, upper spacing limit to the target
  float minDistance = 0.f;                     // m, lower spacing limit
  bool isFollowAI = false;                     // follows another AI car rather than the player
  // Reference of a driver with no reference car (a random AI car on its route).
  float freeDriveSpeed = 40.f;     // km/h
  float freeDriveTorque = 1500.f;  // N m on each driven wheel
  // s: a follower of a car also steers by the rate the bearing to its steering point changes
  // at, so a car swinging back toward its line straightens up before it crosses it. Without it a
  // swing a bend starts grows from car to car down a long column until the tail leaves the road.
  // A random car's steering point jumps along its route, so its steering is left undamped.
  float steerDamping = 0.3f;

  // The spacing band for a distance d (m): the brake value handed to the controller and the factor
  // on the wanted speed.
  struct SpacingBand {
    float brakeValue = 0.f;
    float slowdown = 1.f;
  };
  static SpacingBand BandFor(float d, float minDistance, float maxDistance);
  // Steering gain from the target's signed speed (m/s): 0.04 standing, 0.01 reversing.
  static float SteerSensitivityFor(float targetSpeed);
  // Accelerator for a wanted and a reference speed (km/h) with the wander noise (0..1).
  float AccelFor(float wantedKmh, float referenceKmh, float noise) const;
  // Steering for the steering point in the car's frame (x right, z forward).
  static float SteerFor(float localX, float localZ, float sensitivity);
  // The same with the bearing's rate of change (degrees/s) weighted by `damping` (s).
  static float DampedSteerFor(float bearing, float bearingRate, float damping, float sensitivity);
  // Caution 0..1 and the wanted speed (km/h) for a top speed, given the car's spin (rad/s), the
  // distance to the target (m) and the angle (degrees) between the target's heading and the course.
  float CautionFor(float spin, float distance, float angle) const;
  float WantedSpeedFor(float topSpeedKmh, float caution) const;

  // Starts following `target` at once, without the trigger: the random AI cars steer at their
  // route tracker's target this way. A car (one with a CarController or a VehicleController) is
  // followed as at activation; a plain object is followed by the free-drive reference.
  void FollowTarget(engine::GameObject& target);

  // ---- read by the blinkers, brake lamps and the controller
  bool IsEscort() const { return isAIdriving; }
  bool IsTargetStopping() const { return m_stopping; }
  bool IsTargetSlowing() const { return m_slowing; }
  float MaxDistance() const { return maxDistance; }
  float MinDistance() const { return minDistance; }
  float CurrDistance() const;  // m, to the target; 0 without one
  engine::GameObject* Target() const { return m_target.Get(); }
  vehicle::VehicleSound* AudioAIController() const;
  vehicle::VehicleController* CarAIController() const;
  // The reference speed (km/h, never negative) and the drive torque (N m) the controller uses.
  float ReferenceSpeed() const;
  float ReferenceTorque() const;
  // The speed (m/s, signed along its heading) of the car this driver follows; its own speed when
  // it steers at a plain target (a random AI car's route tracker).
  float TargetSpeed() const;
  bool FollowsCar() const;
  // The highest speed (km/h) at which it can still take the bends of the trail of the car in
  // front, ahead of it (no limit while it steers at a plain target).
  float BendLimitKmh() const { return m_trail.BendLimitKmh(); }

  // Last step, for the state dump and the tests.
  float SteerSensitivity() const { return m_steerSensitivity; }
  float BrakeValue() const { return m_brakeValue; }
  float AvoidOtherCarSlowdown() const { return m_avoidOtherCarSlowdown; }
  float WantedSpeed() const { return m_wantedSpeed; }  // km/h, after the slowdown
  float Caution() const { return m_caution; }
  float SteerInput() const { return m_steer; }
  float AccelInput() const { return m_accel; }
  float RandomPerlin() const { return m_randomPerlin; }
  void SetRandomPerlin(float offset) { m_randomPerlin = offset; }

  void Awake() override;
  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  // The car a collider of the given tag belongs to, if it is a car this driver may follow.
  engine::GameObject* ResolveTarget(engine::Collider& other) const;
  void TakeReference(engine::GameObject& target);
  // When the target is gone (destroyed or switched off), follows what it followed.
  bool KeepTarget();

  engine::Ref<CarController> m_carController;
  engine::Ref<engine::Rigidbody> m_rigidbody;
  engine::Ref<engine::GameObject> m_target;
  engine::Ref<engine::GameObject> m_targetsTarget;  // what the target follows, remembered every step
  engine::Ref<CarController> m_carTargetController;
  engine::Ref<vehicle::VehicleController> m_vehicleController;
  engine::Ref<vehicle::VehicleSound> m_vehicleAudio;
  float m_lastBearing = 0.f;  // degrees, last step's
  bool m_hasBearing = false;
  // Where the car in front has driven: a follower steers along it instead of straight at the
  // car, so it takes a corner where the car ahead took it rather than cutting across the kerb.
  FollowTrail m_trail;
  float m_randomPerlin = 0.f;
  float m_steerSensitivity = 0.05f;
  float m_avoidOtherCarSlowdown = 1.f;
  float m_brakeValue = 0.f;
  float m_wantedSpeed = 0.f;  // km/h
  float m_caution = 0.f;
  float m_steer = 0.f;
  float m_accel = 0.f;
  // Read by the brake lamps; nothing sets them, so the lamps stay off while the car drives.
  bool m_stopping = false;
  bool m_slowing = false;
};

}  // namespace escort
