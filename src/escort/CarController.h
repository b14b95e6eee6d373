#pragma once
// CarController: the wheel-collider car model of a computer-driven car (the convoy vehicles, the
// random AI cars). Its only caller is the AI driver on the same car (CarAIControl), which hands it
// steering, accelerator, footbrake and handbrake once per physics step (Move). Besides an ordinary
// car (front-wheel steering with steer assistance, traction control, downforce, a gear and rev
// simulation for the engine sound, wheel-spin effects) it keeps the convoy's spacing: the drive
// torque and the speed limit depend on the distance to the followed car and on the reference car
// the driver reads (the player's car: its engine revs become the drive torque and its speed the
// reference speed).
//
// Speeds are km/h throughout: topSpeed, the limit and the reference speed. Settings that would
// divide by zero are rejected at Start with a message; a rejected controller never moves the car.
#include <array>
#include <string>

#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"

namespace engine {
class GameObject;
class Rigidbody;
class WheelCollider;
}  // namespace engine

namespace escort {

class CarAIControl;
class WheelEffects;

enum class CarDriveType { FrontWheelDrive = 0, RearWheelDrive = 1, FourWheelDrive = 2 };

class CarController final : public engine::Component {
 public:
  static constexpr int kWheelCount = 4;
  static constexpr float kMsToKmh = 3.6f;
  // Reference speed (km/h) at or below which a car too close to its target gets no drive.
  static constexpr float kCreepSpeed = 15.f;
  // Yaw change (degrees per step) above which the steer assistance lets the car turn.
  static constexpr float kSteerHelperMaxTurn = 10.f;

  // ---- set up by whoever builds the car
  bool skidding = true;  // wheel-spin effects on
  CarDriveType carDriveType = CarDriveType::FourWheelDrive;
  // 0 and 1 the front wheels (left, right), 2 and 3 the rear wheels.
  std::array<engine::Ref<engine::WheelCollider>, kWheelCount> wheelColliders;
  std::array<engine::Ref<engine::GameObject>, kWheelCount> wheelMeshes;  // optional visuals
  std::array<engine::Ref<WheelEffects>, kWheelCount> wheelEffects;       // optional
  glm::vec3 centreOfMassOffset{0.f};                                     // m, local to the car
  float topSpeed = 150.f;                                                // km/h
  int gearCount = 5;
  float maxSteerAngle = 25.f;    // degrees at full lock
  float steerHelper = 0.644f;    // 0 = the tyres alone turn the car, 1 = the velocity follows the heading
  float tractionControl = 1.f;   // 0 = off, 1 = drive cut quickly while a driven wheel spins
  float revRangeBoundary = 1.f;  // 0..1, where the rev simulation's ranges meet
  float slipLimit = 0.3f;        // slip at which wheel-spin effects and traction control start
  float downforce = 100.f;       // N per m/s of speed
  float brakeTorque = 20000.f;   // N m per wheel at full handbrake: enough to lock a wheel

  // The settings check Start runs: empty when usable, else what is wrong (also reported).
  std::string CheckSettings() const;
  bool IsUsable() const { return m_usable; }

  // One control step; the driver calls it once per physics step.
  void Move(float steering, float accel, float footbrake, float handbrake);

  // The reference car's speed (km/h, never negative): the speed the drive, limit and gear rules
  // and the driver's accelerator measure against.
  float CurrentSpeed() const;
  // This car's signed speed along its heading, m/s.
  float VelocitySpeed() const;
  float BrakeInput() const { return m_brakeInput; }
  float AccelInput() const { return m_accelInput; }
  float Revs() const { return m_revs; }               // 0..1, for the engine sound
  int CurrentGear() const { return m_gear; }          // 0-based simulated gear
  float SteerAngle() const { return m_steerAngle; }   // degrees, last applied
  float SpeedKmh() const { return m_speedKmh; }       // own speed at the last step
  float SpeedLimitKmh() const { return m_limitKmh; }  // limit at the last step
  // Drive torque asked of wheel i (N m), before traction control.
  float DriveTorque(int wheel) const { return m_driveTorque[static_cast<std::size_t>(wheel)]; }

  // The speed limit (km/h) at distance d (m) to the target, with spacing limits minDistance <
  // maxDistance (m), a top speed and the reference speed (km/h). Beyond maxDistance it lies above
  // topSpeed + reference, so a car left behind catches up.
  static float SpeedLimit(float d, float minDistance, float maxDistance, float topSpeedKmh, float referenceKmh);
  // Unclamped lerp, as the rev simulation uses it.
  static float ULerp(float a, float b, float t) { return (1.f - t) * a + t * b; }

  void Awake() override;
  void Start() override;

 private:
  CarAIControl* Driver() const;
  void PlaceWheelMeshes();
  void ApplySteering(float steering);
  void ApplyDrive(float distance, float reference);
  void CapSpeed(float distance, float reference);
  void ApplyHandbrake(float handbrake);
  void CalculateRevs(float reference);
  void AddDownforce();
  void CheckForWheelSpin();

  engine::Ref<engine::Rigidbody> m_body;
  engine::Ref<CarAIControl> m_driver;
  bool m_usable = false;
  bool m_started = false;
  std::array<float, kWheelCount> m_driveTorque{};                 // N m, kept between steps
  std::array<float, kWheelCount> m_traction{1.f, 1.f, 1.f, 1.f};  // share of the drive let through
  float m_steerAngle = 0.f;                                       // degrees
  float m_oldRotation = 0.f;                                      // degrees, yaw remembered by the steer assistance
  float m_brakeInput = 0.f;
  float m_accelInput = 0.f;
  float m_revs = 0.f;
  float m_gearFactor = 0.f;
  int m_gear = 0;
  float m_speedKmh = 0.f;
  float m_limitKmh = 0.f;
};

}  // namespace escort
