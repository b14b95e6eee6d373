/*
 * Steers and paces a car so that it follows a target: a convoy vehicle, the player's car or a
 * plain object. A target arrives through the trigger or FollowTarget, and both go through
 * TakeReference, which drops what was remembered about the previous one. Each physics step then
 * confirms or replaces the target, turns distance and motion into a wanted speed, and hands
 * steering, acceleration and brake to the CarController. The speed and steering formulas read only
 * their arguments and tuning fields, so they work without a target.
 */
#include "escort/CarAIControl.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/geometric.hpp>

#include "drive/GameManager.h"
#include "engine/GameObject.h"
#include "engine/Noise.h"
#include "engine/Random.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "escort/CarController.h"
#include "vehicle/VehicleController.h"
#include "vehicle/VehicleSound.h"

namespace escort {
namespace {

// Levels from the tagged collider up to the car's root: the player's car carries its collider
// two levels below its root, a convoy vehicle three.
constexpr int kPlayerColliderDepth = 2;
constexpr int kFollowAIColliderDepth = 3;
// How far a lost target is traced back through what it followed, and how far a reference is
// passed along a convoy (a ring of followers must not recurse for ever).
constexpr int kMaxChain = 16;

// Also works with a greater than b, which reverses the scale: from 20 to 0, a value of 5 gives
// 0.75. Equal ends give 0 instead of a division by zero.
float InverseLerp(float a, float b, float v) {
  if (a == b) return 0.f;
  return std::clamp((v - a) / (b - a), 0.f, 1.f);
}

float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.f, 1.f); }

// Null when the hierarchy ends before the given number of levels.
engine::GameObject* AncestorOf(engine::GameObject& go, int levels) {
  engine::Transform* t = &go.GetTransform();
  for (int i = 0; i < levels && t; ++i) t = t->Parent();
  return t ? &t->GetGameObject() : nullptr;
}

bool IsLive(const engine::GameObject* go) { return go && go->ActiveInHierarchy() && !go->IsPendingDestroy(); }

engine::GameObject* PlayerCar() {
  const drive::GameManager* gm = drive::GameManager::Instance();
  return gm ? gm->carPlayerTrans.Get() : nullptr;
}

}  // namespace

// The limits belong to the nearer band: d equal to maxDist gives the middle one, d equal to
// minDist the closest. If minDist exceeds maxDist, the closest band wins where both tests match,
// because it is assigned last.
CarAIControl::SpacingBand CarAIControl::BandFor(float d, float minDist, float maxDist) {
  SpacingBand band;
  if (d > maxDist) band = {0.f, 1.f};
  if (d > minDist && d <= maxDist)
    band = {0.5f, 0.5f};
  else if (d <= minDist)
    band = {1.f, 0.1f};
  return band;
}

// Sensitivity falls with speed so that a fast car turns gently: at 10 m/s the raw value is 1/36,
// about 0.028, before the clamp. The standstill test has to come first to keep the division away
// from zero.
float CarAIControl::SteerSensitivityFor(float targetSpeed) {
  if (std::fabs(targetSpeed) < kStandstillSpeed) return kMaxSteerSensitivity;
  return std::clamp(1.f / (targetSpeed * 3.6f), kMinSteerSensitivity, kMaxSteerSensitivity);
}

// The wander scales the result after the clamp, braking as well as throttle. With a brake gain of
// 0.04, wanting 40 at 50 km/h gives -0.4; an accelAvoidAmount of 0.1 and noise of 0.5 then make it
// -0.38.
float CarAIControl::AccelFor(float wantedKmh, float referenceKmh, float noise) const {
  const float gain = wantedKmh < referenceKmh ? brakeSensitivity : accelSensitivity;
  const float wander = (1.f - accelAvoidAmount) + noise * accelAvoidAmount;
  return std::clamp(gain * (wantedKmh - referenceKmh), -1.f, 1.f) * wander;
}

float CarAIControl::SteerFor(float localX, float localZ, float sensitivity) {
  const float angle = std::atan2(localX, localZ) * kRadToDeg;
  return std::clamp(angle * sensitivity, -1.f, 1.f);
}

// The rate term eases the wheel off before the car points at its target: a bearing of 10 degrees
// shrinking by 20 degrees per second, with damping 0.2, steers as for 6 degrees.
float CarAIControl::DampedSteerFor(float bearing, float bearingRate, float damping, float sensitivity) {
  return std::clamp((bearing + damping * bearingRate) * sensitivity, -1.f, 1.f);
}

// Expects spin already scaled to compare with cautiousMaxAngle, as FixedUpdate does. The larger of
// the two causes counts; they are not added up.
float CarAIControl::CautionFor(float spin, float distance, float angle) const {
  switch (brakeCondition) {
    case BrakeCondition::NeverBrake: return 0.f;
    case BrakeCondition::TargetDirectionDifference: return InverseLerp(0.f, cautiousMaxAngle, std::max(spin, angle));
    case BrakeCondition::TargetDistance:
      return std::max(InverseLerp(0.f, cautiousMaxAngle, spin), InverseLerp(cautiousMaxDistance, 0.f, distance));
  }
  return 0.f;
}

// A top speed of 100, a factor of 0.4 and a caution of 0.5 give 70.
float CarAIControl::WantedSpeedFor(float topSpeedKmh, float caution) const {
  return Lerp(topSpeedKmh, topSpeedKmh * cautiousSpeedFactor, caution);
}

void CarAIControl::Awake() {
  engine::GameObject& go = GetGameObject();
  m_carController = engine::Ref<CarController>(go.GetComponent<CarController>());
  m_rigidbody = engine::Ref<engine::Rigidbody>(go.GetComponent<engine::Rigidbody>());
  // Each car its own wander: seeded from its name and its place in the world, so a scene built
  // the same way wanders the same way.
  engine::Random rng(std::hash<std::string>{}(go.Name()) + go.GetWorld().ObjectCount());
  m_randomPerlin = rng.Uniform() * 100.f;
}

float CarAIControl::CurrDistance() const {
  const engine::GameObject* target = m_target.Get();
  if (!target) return 0.f;
  return glm::distance(target->GetTransform().Position(), GetTransform().Position());
}

vehicle::VehicleSound* CarAIControl::AudioAIController() const { return m_vehicleAudio.Get(); }
vehicle::VehicleController* CarAIControl::CarAIController() const { return m_vehicleController.Get(); }

// Asks this driver first, then the driver of the car ahead and so on, until one holds a
// VehicleController. A chain that ends, or comes back to this car, gives freeDriveSpeed.
float CarAIControl::ReferenceSpeed() const {
  const CarAIControl* driver = this;
  for (int i = 0; i < kMaxChain && driver; ++i) {
    if (const vehicle::VehicleController* vc = driver->m_vehicleController.Get()) return std::fabs(vc->Speed()) * 3.6f;
    const CarController* ahead = driver->m_carTargetController.Get();
    const CarAIControl* next = ahead ? ahead->GetGameObject().GetComponent<CarAIControl>() : nullptr;
    if (!next || next == this) break;
    driver = next;
  }
  return freeDriveSpeed;
}

// Same walk as ReferenceSpeed, but it yields engine rpm. At each car the sound's value takes
// precedence over the controller's.
float CarAIControl::ReferenceTorque() const {
  const CarAIControl* driver = this;
  for (int i = 0; i < kMaxChain && driver; ++i) {
    if (const vehicle::VehicleSound* sound = driver->m_vehicleAudio.Get()) return sound->EngineRpm();
    if (const vehicle::VehicleController* vc = driver->m_vehicleController.Get()) return vc->EngineRpm();
    const CarController* ahead = driver->m_carTargetController.Get();
    const CarAIControl* next = ahead ? ahead->GetGameObject().GetComponent<CarAIControl>() : nullptr;
    if (!next || next == this) break;
    driver = next;
  }
  return freeDriveTorque;
}

engine::GameObject* CarAIControl::ResolveTarget(engine::Collider& other) const {
  engine::GameObject& collider = other.GetGameObject();
  if (!collider.CompareTag(playerTag)) return nullptr;
  engine::GameObject* car = AncestorOf(collider, isFollowAI ? kFollowAIColliderDepth : kPlayerColliderDepth);
  if (!car || car == &GetGameObject()) return nullptr;
  // Every convoy vehicle carries the tag too: only the car this driver is meant to follow counts.
  if (isFollowAI) return car->GetComponent<CarController>() ? car : nullptr;
  // When the GameManager knows no player car, a tagged car with a VehicleController is accepted
  // instead.
  if (engine::GameObject* player = PlayerCar()) return car == player ? car : nullptr;
  return car->GetComponent<vehicle::VehicleController>() ? car : nullptr;
}

void CarAIControl::TakeReference(engine::GameObject& target) {
  m_target = engine::Ref<engine::GameObject>(target);
  // Trail and bearing belong to the old target; a kept bearing would give a false turning rate on
  // the next step.
  m_trail.Clear();
  m_hasBearing = false;
  m_targetsTarget.Reset();
  m_carTargetController = engine::Ref<CarController>(target.GetComponent<CarController>());
  m_vehicleController.Reset();
  m_vehicleAudio.Reset();
  const bool isCar = m_carTargetController || target.GetComponent<vehicle::VehicleController>();
  if (!isCar) return;  // a plain steering target: the free-drive reference
  // The player's controller and sound serve as the reference even when the target is a convoy car.
  engine::GameObject* player = PlayerCar();
  if (!player && target.GetComponent<vehicle::VehicleController>()) player = &target;
  if (!player) return;  // passed along from the car in front
  m_vehicleController = engine::Ref<vehicle::VehicleController>(player->GetComponent<vehicle::VehicleController>());
  m_vehicleAudio = engine::Ref<vehicle::VehicleSound>(player->GetComponent<vehicle::VehicleSound>());
}

void CarAIControl::OnTriggerEnter(engine::Collider& other) {
  if (isAIdriving) return;
  engine::GameObject* target = ResolveTarget(other);
  if (!target) return;
  TakeReference(*target);
  isAIdriving = true;
}

// Unlike the trigger, this replaces a target that is already being followed.
void CarAIControl::FollowTarget(engine::GameObject& target) {
  if (&target == &GetGameObject()) return;
  TakeReference(target);
  isAIdriving = true;
}

bool CarAIControl::KeepTarget() {
  engine::GameObject* target = m_target.Get();
  if (IsLive(target)) {
    // Noted while the target is live, because a removed car can no longer be asked whom it
    // followed.
    const CarAIControl* ahead = target->GetComponent<CarAIControl>();
    engine::GameObject* next = ahead ? ahead->Target() : nullptr;
    m_targetsTarget = next ? engine::Ref<engine::GameObject>(*next) : engine::Ref<engine::GameObject>();
    return true;
  }
  // The car in front was switched off or removed: follow what it followed, as far back as needed.
  engine::GameObject* next = m_targetsTarget.Get();
  for (int i = 0; i < kMaxChain && next && !IsLive(next); ++i) {
    const CarAIControl* ahead = next->GetComponent<CarAIControl>();
    next = ahead ? ahead->Target() : nullptr;
  }
  // With nobody live left, or a chain leading back to this car, the result is false and
  // FixedUpdate sends no Move.
  if (!IsLive(next) || next == &GetGameObject()) {
    m_target.Reset();
    m_targetsTarget.Reset();
    return false;
  }
  TakeReference(*next);
  // The new target is live, so this call takes the first branch and refills m_targetsTarget, which
  // TakeReference cleared; it goes no deeper.
  KeepTarget();
  return true;
}

// The car directly ahead comes first, since behind a convoy vehicle m_vehicleController belongs to
// the player's car.
float CarAIControl::TargetSpeed() const {
  if (const CarController* ahead = m_carTargetController.Get()) return ahead->VelocitySpeed();
  if (const vehicle::VehicleController* vc = m_vehicleController.Get()) return vc->Speed();
  const CarController* own = m_carController.Get();
  return own ? own->VelocitySpeed() : 0.f;
}

bool CarAIControl::FollowsCar() const { return m_carTargetController || m_vehicleController; }

void CarAIControl::FixedUpdate() {
  if (!isAIdriving) return;
  CarController* controller = m_carController.Get();
  // KeepTarget must succeed before m_target is dereferenced below.
  if (!controller || !KeepTarget()) return;
  const engine::GameObject& target = *m_target.Get();
  const engine::Transform& self = GetTransform();
  const engine::Transform& aim = target.GetTransform();

  const float d = CurrDistance();
  const float reference = controller->CurrentSpeed();
  m_steerSensitivity = SteerSensitivityFor(TargetSpeed());

  const SpacingBand band = BandFor(d, minDistance, maxDistance);
  m_brakeValue = band.brakeValue;
  m_avoidOtherCarSlowdown = band.slowdown;

  const float top = controller->topSpeed;
  const engine::Rigidbody* body = m_rigidbody.Get();
  const glm::vec3 velocity = body ? body->Velocity() : glm::vec3(0.f);
  const float spin = (body ? glm::length(body->AngularVelocity()) : 0.f) * cautiousAngularVelocityFactor;
  float angle = 0.f;
  if (brakeCondition == BrakeCondition::TargetDirectionDifference) {
    glm::vec3 course = self.Forward();
    // Up to a tenth of top speed the car's own heading stands in, because a velocity near zero has
    // no usable direction.
    if (glm::length(velocity) * 3.6f > 0.1f * top) course = glm::normalize(velocity);
    // Rounding can push the dot product slightly past 1, where acos gives NaN.
    const float cosine = std::clamp(glm::dot(aim.Forward(), course), -1.f, 1.f);
    angle = std::acos(cosine) * kRadToDeg;
  }
  m_caution = CautionFor(spin, glm::distance(aim.Position(), self.Position()), angle);
  m_wantedSpeed = WantedSpeedFor(top, m_caution) * m_avoidOtherCarSlowdown;

  const float time = static_cast<float>(engine::Time::TimeSinceStart());
  // Stretches noise of 0 to 1 over -1 to 1, so the sway goes to both sides.
  const float lateral = 2.f * engine::PerlinNoise(time * lateralAvoidSpeed, m_randomPerlin) - 1.f;
  // Only a followed car goes through the trail; a plain object is aimed at directly and, below,
  // without damping.
  const glm::vec3 along = FollowsCar() ? m_trail.Update(self.Position(), aim.Position()) : aim.Position();
  const glm::vec3 steerPoint = along + aim.Right() * lateral * lateralAvoidDistance;

  m_accel = AccelFor(m_wantedSpeed, reference, engine::PerlinNoise(time * accelAvoidSpeed, m_randomPerlin));
  const glm::vec3 local = self.InverseTransformPoint(steerPoint);
  const float bearing = std::atan2(local.x, local.z) * kRadToDeg;
  const float dt = engine::Time::FixedDeltaTime();
  // From 179 to -179 the raw difference is -358, which the correction turns into 2.
  float turned = bearing - m_lastBearing;  // degrees this step, across the ±180 seam the short way
  if (turned > 180.f) turned -= 360.f;
  if (turned < -180.f) turned += 360.f;
  // The first step after a new target has no earlier bearing, so a rate of 0 avoids a jerk of the
  // wheel.
  const float bearingRate = m_hasBearing && dt > 0.f ? turned / dt : 0.f;
  m_lastBearing = bearing;
  m_hasBearing = true;
  m_steer = DampedSteerFor(bearing, bearingRate, FollowsCar() ? steerDamping : 0.f, m_steerSensitivity);

  controller->Move(m_steer, m_accel, m_brakeValue, 0.f);
}

}  // namespace escort
