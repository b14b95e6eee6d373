#include "escort/CarController.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Diagnostics.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "escort/CarAIControl.h"
#include "escort/WheelEffects.h"

namespace escort {
namespace {

// Share of the drive taken away per step while a driven wheel spins, at full traction control,
// and given back per step once it grips again.
constexpr float kTractionCut = 0.1f;
constexpr float kTractionRecovery = 0.1f;

float InverseLerp(float a, float b, float v) {
  if (a == b) return 0.f;
  return std::clamp((v - a) / (b - a), 0.f, 1.f);
}

float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.f, 1.f); }

float Yaw(const engine::Transform& t) { return t.EulerAngles().y; }

bool IsDriven(CarDriveType type, int wheel) {
  switch (type) {
    case CarDriveType::FrontWheelDrive: return wheel < 2;
    case CarDriveType::RearWheelDrive: return wheel >= 2;
    case CarDriveType::FourWheelDrive: return true;
  }
  return false;
}

}  // namespace

float CarController::SpeedLimit(float d, float minDistance, float maxDistance, float topSpeedKmh, float referenceKmh) {
  if (d > maxDistance * 0.5f) return (topSpeedKmh + referenceKmh) * d / maxDistance;
  if (d > minDistance) return (topSpeedKmh + 0.5f * referenceKmh) * d / maxDistance;
  return referenceKmh * d / maxDistance;
}

CarAIControl* CarController::Driver() const {
  if (CarAIControl* driver = m_driver.Get()) return driver;
  return GetGameObject().GetComponent<CarAIControl>();
}

void CarController::Awake() {
  engine::GameObject& go = GetGameObject();
  m_body = engine::Ref<engine::Rigidbody>(go.GetComponent<engine::Rigidbody>());
  m_driver = engine::Ref<CarAIControl>(go.GetComponent<CarAIControl>());
}

std::string CarController::CheckSettings() const {
  if (!(topSpeed > 0.f)) return fmt::format("topSpeed must be above 0 km/h (is {})", topSpeed);
  if (gearCount < 1) return fmt::format("gearCount must be at least 1 (is {})", gearCount);
  if (!(brakeTorque >= 0.f) || !std::isfinite(brakeTorque))
    return fmt::format("brakeTorque must be finite and not negative (is {})", brakeTorque);
  for (int i = 0; i < kWheelCount; ++i)
    if (!wheelColliders[static_cast<std::size_t>(i)]) return fmt::format("wheel collider {} is missing", i);
  if (!m_body && !GetGameObject().GetComponent<engine::Rigidbody>()) return "the car has no Rigidbody";
  const CarAIControl* driver = Driver();
  if (!driver) return "the car has no CarAIControl";
  if (!(driver->maxDistance > 0.f)) return fmt::format("maxDistance must be above 0 m (is {})", driver->maxDistance);
  if (!(driver->minDistance >= 0.f) || !(driver->minDistance < driver->maxDistance))
    return fmt::format("minDistance must lie in [0, maxDistance) (is {}, maxDistance {})", driver->minDistance,
                       driver->maxDistance);
  return {};
}

void CarController::Start() {
  if (!m_body) m_body = engine::Ref<engine::Rigidbody>(GetGameObject().GetComponent<engine::Rigidbody>());
  if (!m_driver) m_driver = engine::Ref<CarAIControl>(GetGameObject().GetComponent<CarAIControl>());
  m_started = true;
  const std::string problem = CheckSettings();
  m_usable = problem.empty();
  if (!m_usable) {
    engine::Warn("{}: CarController: {}; the car will not drive", GetGameObject().Name(), problem);
    return;
  }
  m_body.Get()->SetCenterOfMass(centreOfMassOffset);
  m_oldRotation = Yaw(GetTransform());
}

float CarController::CurrentSpeed() const {
  const CarAIControl* driver = Driver();
  return driver ? driver->ReferenceSpeed() : 0.f;
}

float CarController::VelocitySpeed() const {
  const engine::Rigidbody* body = m_body.Get();
  return body ? glm::dot(body->Velocity(), GetTransform().Forward()) : 0.f;
}

void CarController::Move(float steering, float accel, float footbrake, float handbrake) {
  if (!m_started || !m_usable) return;
  const CarAIControl* driver = Driver();
  if (!driver || !m_body) return;
  const float d = driver->CurrDistance();
  const float reference = CurrentSpeed();

  PlaceWheelMeshes();
  steering = std::clamp(steering, -1.f, 1.f);
  m_accelInput = std::clamp(accel, 0.f, 1.f);
  // The driver's brake value is positive and so counts as no footbrake: the convoy slows through
  // the speed limit below, not through its brakes.
  m_brakeInput = -std::clamp(footbrake, -1.f, 0.f);
  handbrake = std::clamp(handbrake, 0.f, 1.f);

  ApplySteering(steering);
  ApplyDrive(d, reference);
  CapSpeed(d, reference);
  ApplyHandbrake(handbrake);
  CalculateRevs(reference);
  AddDownforce();
  if (skidding) CheckForWheelSpin();
}

void CarController::PlaceWheelMeshes() {
  for (int i = 0; i < kWheelCount; ++i) {
    const engine::WheelCollider* wheel = wheelColliders[static_cast<std::size_t>(i)].Get();
    engine::GameObject* mesh = wheelMeshes[static_cast<std::size_t>(i)].Get();
    if (!wheel || !mesh) continue;
    glm::vec3 position;
    glm::quat rotation;
    wheel->GetWorldPose(position, rotation);
    mesh->GetTransform().SetPositionAndRotation(position, rotation);
  }
}

void CarController::ApplySteering(float steering) {
  m_steerAngle = steering * maxSteerAngle;
  for (int i = 0; i < 2; ++i)
    if (engine::WheelCollider* wheel = wheelColliders[static_cast<std::size_t>(i)].Get())
      wheel->steerAngle = m_steerAngle;

  // Steer assistance: while all four wheels grip, part of each small turn of the body is given to
  // its velocity as well, so the car goes where it points instead of sliding on.
  for (const auto& ref : wheelColliders) {
    const engine::WheelCollider* wheel = ref.Get();
    if (!wheel || !wheel->IsGrounded()) return;
  }
  engine::Rigidbody& body = *m_body.Get();
  const float yaw = Yaw(GetTransform());
  const float turn = yaw - m_oldRotation;
  if (std::fabs(turn) < kSteerHelperMaxTurn) {
    const glm::quat assist = glm::angleAxis(glm::radians(turn * steerHelper), glm::vec3(0.f, 1.f, 0.f));
    body.SetVelocity(assist * body.Velocity());
  }
  m_oldRotation = yaw;
}

void CarController::ApplyDrive(float d, float reference) {
  const float minDistance = Driver()->minDistance;
  if (d >= minDistance) {
    // The reference car's engine revs, taken as the torque: the convoy pulls harder while the
    // player accelerates hard.
    const float torque = Driver()->ReferenceTorque();
    for (int i = 0; i < kWheelCount; ++i)
      if (IsDriven(carDriveType, i)) m_driveTorque[static_cast<std::size_t>(i)] = torque;
  }
  if (reference <= kCreepSpeed && d <= minDistance) m_driveTorque.fill(0.f);

  for (int i = 0; i < kWheelCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    engine::WheelCollider* wheel = wheelColliders[k].Get();
    if (!wheel) continue;
    // Traction control: a driven wheel spinning past the slip limit loses drive until it grips.
    engine::WheelHit hit;
    const bool spinning = m_driveTorque[k] > 0.f && wheel->GetGroundHit(hit) && hit.forwardSlip >= slipLimit;
    if (spinning)
      m_traction[k] = std::max(0.f, m_traction[k] - kTractionCut * tractionControl);
    else
      m_traction[k] = std::min(1.f, m_traction[k] + kTractionRecovery);
    wheel->motorTorque = m_driveTorque[k] * m_traction[k];
  }
}

constexpr float kHoldBackShare = 0.75f;  // of the min distance

void CarController::CapSpeed(float d, float reference) {
  engine::Rigidbody& body = *m_body.Get();
  const glm::vec3 velocity = body.Velocity();
  const float speed = glm::length(velocity);  // m/s
  const CarAIControl& driver = *Driver();
  // Too close, the limit is a fraction of the police car's speed. When the car in front is slower
  // than that (held up at a corner, or on a kerb) a fraction of the faster one still closes on it
  // and runs into it: well inside the close band the slower of the two is taken.
  if (d <= kHoldBackShare * driver.minDistance && driver.FollowsCar())
    reference = std::min(reference, std::max(driver.TargetSpeed() * kMsToKmh, 0.f));
  m_limitKmh = SpeedLimit(d, driver.minDistance, driver.maxDistance, topSpeed, reference);
  // Catching up, a follower comes fast into the bend the car in front is taking: no faster than
  // that bend allows.
  m_limitKmh = std::min(m_limitKmh, driver.BendLimitKmh());
  m_speedKmh = speed * kMsToKmh;
  if (m_speedKmh > m_limitKmh) {
    const float limit = std::max(m_limitKmh, 0.f) / kMsToKmh;
    body.SetVelocity(speed > 0.f ? velocity * (limit / speed) : glm::vec3(0.f));
  }
}

void CarController::ApplyHandbrake(float handbrake) {
  // Finite even at full handbrake: a wheel locks well below brakeTorque, and an infinite torque
  // would poison the wheel's spin.
  const float torque = handbrake > 0.f ? brakeTorque * handbrake : 0.f;
  for (const auto& ref : wheelColliders)
    if (engine::WheelCollider* wheel = ref.Get()) wheel->brakeTorque = torque;
}

void CarController::CalculateRevs(float reference) {
  const float n = static_cast<float>(gearCount);
  const float g = static_cast<float>(m_gear);
  const float r = std::fabs(reference / topSpeed);
  const float target = InverseLerp(g / n, (g + 1.f) / n, r);
  m_gearFactor = Lerp(m_gearFactor, target, 5.f * engine::Time::DeltaTime());
  const float low = ULerp(0.f, revRangeBoundary, 1.f - (1.f - g / n) * (1.f - g / n));
  const float high = ULerp(revRangeBoundary, 1.f, g / n);
  m_revs = ULerp(low, high, m_gearFactor);

  if (m_gear > 0 && r < g / n) --m_gear;
  if (r > (g + 1.f) / n && m_gear < gearCount - 1) ++m_gear;
}

void CarController::AddDownforce() {
  engine::Rigidbody& body = *m_body.Get();
  body.AddForce(-GetTransform().Up() * downforce * glm::length(body.Velocity()));
}

void CarController::CheckForWheelSpin() {
  for (int i = 0; i < kWheelCount; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const engine::WheelCollider* wheel = wheelColliders[k].Get();
    WheelEffects* effects = wheelEffects[k].Get();
    if (!wheel || !effects) continue;
    engine::WheelHit hit;
    const bool slipping = wheel->GetGroundHit(hit) &&
                          (std::fabs(hit.forwardSlip) >= slipLimit || std::fabs(hit.sidewaysSlip) >= slipLimit);
    if (slipping) {
      effects->EmitTyreSmoke();
      // One squeal for the car, from the first wheel that slips.
      const bool anyPlaying =
          std::any_of(wheelEffects.begin(), wheelEffects.end(), [](const engine::Ref<WheelEffects>& e) {
            const WheelEffects* w = e.Get();
            return w && w->IsPlayingAudio();
          });
      if (!anyPlaying) effects->PlayAudio();
      continue;
    }
    effects->StopAudio();
    effects->EndSkidTrail();
  }
}

}  // namespace escort
