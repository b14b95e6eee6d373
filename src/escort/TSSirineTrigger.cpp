#include "escort/TSSirineTrigger.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "drive/GameManager.h"
#include "engine/StateDump.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "escort/EscortManager.h"
#include "traffic/components/TrafficCarParts.h"
#include "traffic/components/TrafficCrash.h"

namespace escort {
namespace {

// The drive-off speed per second of drive-off time: destTime * 10 m/s.
constexpr float kDriveOffSpeedPerSecond = 10.f;  // m/s per s
// The probe for what lies ahead during the drive-off: a sphere at about bonnet height, above kerbs.
constexpr float kProbeHeight = 1.f;   // m above the car's origin
constexpr float kProbeRadius = 0.6f;  // m
constexpr float kProbeReach = 2.5f;   // m from the car's origin to its nose, about half a car

// The rotation whose forward (+z) points along `direction` with `up` kept as near as it goes; the
// current rotation when there is no direction.
glm::quat LookRotation(glm::vec3 direction, glm::vec3 up, glm::quat fallback) {
  if (glm::dot(direction, direction) < 1e-10f) return fallback;
  const glm::vec3 d = glm::normalize(direction);
  glm::vec3 right = glm::cross(up, d);
  if (glm::dot(right, right) < 1e-10f) return fallback;
  right = glm::normalize(right);
  return glm::normalize(glm::quat_cast(glm::mat3(right, glm::cross(d, right), d)));
}

}  // namespace

bool TSSirineTrigger::IsSirineSounding() {
  const drive::GameManager* gm = drive::GameManager::Instance();
  return gm && gm->IsSirineOn();
}

glm::vec3 TSSirineTrigger::SideStep(glm::vec3 carPosition, glm::vec3 carForward, glm::vec3 carRight,
                                    glm::vec3 policePosition, glm::vec3 policeRight) {
  const glm::vec3 v = carPosition - policePosition;
  // The angle to the police car's left axis is larger than the one to its right axis exactly when
  // v has a positive part along the right axis; dead ahead (equal angles) counts as the left side.
  const bool onRightSide = glm::dot(policeRight, v) > 0.f;
  const glm::vec3 toPolice = -v;
  const float len = glm::length(toPolice);
  const bool facing = len > 1e-6f && glm::dot(carForward, toPolice / len) >= kFacingDot;
  // Away from the police car's line in every case: a car on its right that faces it steps to its
  // own left, and so on.
  const bool stepLeft = onRightSide == facing;
  return stepLeft ? -carRight : carRight;
}

bool TSSirineTrigger::IsFacingObject() const {
  const engine::GameObject* police = m_playerTrans.Get();
  if (!police) return false;
  const engine::Transform& t = GetTransform();
  const glm::vec3 toPolice = police->GetTransform().Position() - t.Position();
  const float len = glm::length(toPolice);
  return len > 1e-6f && glm::dot(t.Forward(), toPolice / len) >= kFacingDot;
}

void TSSirineTrigger::Awake() {
  engine::GameObject& go = GetGameObject();
  m_model = go.GetComponent<traffic::TrafficCarModel>();
  m_navigation = go.GetComponent<traffic::TrafficNavigation>();
  m_ai = go.GetComponent<traffic::TrafficAI>();
  m_body = go.GetComponent<engine::Rigidbody>();
  RegisterPullOverStateDump();
}

void TSSirineTrigger::OnEnable() { Reset(); }

void TSSirineTrigger::OnDisable() {
  // Switched off in the middle of a pull-over (the car goes back to the pool, or this component
  // alone is switched off): the traffic gets the car back rather than a car frozen at the side.
  StopAllRoutines();
  m_turn = {};
  m_wait = {};
  if (m_isMoving) EnableDisableScript(true);
  m_isMoving = m_isCooldown = m_isMoveCalc = m_isTurning = false;
  timeSinceStarted = 0.f;
}

void TSSirineTrigger::Reset() {
  StopAllRoutines();
  m_turn = {};
  m_wait = {};
  EnableDisableScript(true);
  // A car switched on again has no overlaps yet; the physics reports each toll volume it is in anew.
  m_tolVolumes = 0;
  m_isMoving = m_isCooldown = m_isMoveCalc = m_isTurning = false;
  timeSinceStarted = 0.f;
}

void TSSirineTrigger::EnableDisableScript(bool isTrue) {
  if (traffic::TrafficCarModel* model = m_model.Get()) model->SetEnabled(isTrue);
  if (traffic::TrafficNavigation* nav = m_navigation.Get()) nav->SetEnabled(isTrue);
  if (traffic::TrafficAI* ai = m_ai.Get()) ai->SetEnabled(isTrue);
}

TSSirineTrigger::Phase TSSirineTrigger::CurrentPhase() const {
  if (!m_isMoving) return Phase::Idle;
  if (!m_isCooldown) return Phase::PullingOver;
  return m_isTurning ? Phase::Returning : Phase::Waiting;
}

void TSSirineTrigger::OnTriggerEnter(engine::Collider& other) {
  TryPullOver(other);
  if (other.GetGameObject().CompareTag(kPayingTolTag)) ++m_tolVolumes;
}

// A car already inside the siren's reach when the siren starts gives way as well.
void TSSirineTrigger::OnTriggerStay(engine::Collider& other) { TryPullOver(other); }

void TSSirineTrigger::OnTriggerExit(engine::Collider& other) {
  if (other.GetGameObject().CompareTag(kPayingTolTag)) m_tolVolumes = std::max(0, m_tolVolumes - 1);
}

void TSSirineTrigger::TryPullOver(engine::Collider& other) {
  if (m_isMoving || m_isCooldown || IsInsideTol() || m_isMoveCalc) return;
  if (!other.GetGameObject().CompareTag(kSirineTriggerTag) || !IsSirineSounding() || IsCrashed()) return;
  // The volume hangs two levels below the police car's root.
  engine::Transform* parent = other.GetTransform().Parent();
  engine::Transform* police = parent ? parent->Parent() : nullptr;
  if (!police) return;
  m_isMoveCalc = true;
  m_playerTrans = &police->GetGameObject();
  PullCar();
}

void TSSirineTrigger::PullCar() {
  if (m_isMoving) return;
  const engine::GameObject* police = m_playerTrans.Get();
  if (!police) return;
  m_isMoving = true;
  ++m_pullOvers;
  const engine::Transform& t = GetTransform();
  m_targetPos = t.Position();
  m_targetRot = t.Rotation();
  if (m_isMoveCalc) {
    const engine::Transform& p = police->GetTransform();
    m_targetPos += SideStep(t.Position(), t.Forward(), t.Right(), p.Position(), p.Right()) * turnDistance;
  }
  m_targetPos += t.Forward() * fwdDistance;
  EnableDisableScript(false);
  timeSinceStarted = 0.f;
  StartTurn(m_targetPos, true);
}

void TSSirineTrigger::StartTurn(glm::vec3 target, bool isStart) {
  // One turn at a time: a turn still running would fight the new one over the car's heading.
  if (m_turn) StopRoutine(m_turn);
  m_isTurning = true;
  m_turn = StartRoutine(ISmoothTurn(target, turnTime, isStart));
}

engine::Routine TSSirineTrigger::ISmoothTurn(glm::vec3 target, float duration, bool isStart) {
  engine::Transform& t = GetTransform();
  const glm::quat from = glm::normalize(t.Rotation());
  glm::quat to = m_targetRot;
  if (isStart) {
    // Toward the point at the car's own height: in the plane of the road the car stands on.
    const glm::vec3 up = t.Up();
    glm::vec3 d = target - t.Position();
    d -= up * glm::dot(d, up);
    to = LookRotation(d, up, from);
  }
  float elapsed = 0.f;
  while (elapsed < duration) {
    elapsed += engine::Time::DeltaTime();
    const float k = std::min(1.f, elapsed / duration);
    Place(t.Position(), glm::slerp(from, to, k));
    if (elapsed >= duration) break;
    co_await engine::NextFrame{};
  }
  if (!(duration > 0.f)) Place(t.Position(), to);
  m_isTurning = false;
}

void TSSirineTrigger::Update() {
  if (!m_isMoving || m_isCooldown) return;
  if (IsCrashed()) {
    Abandon();
    return;
  }
  if (timeSinceStarted < destTime) {
    const float dt = engine::Time::DeltaTime();
    const float speed = destTime * kDriveOffSpeedPerSecond;  // m/s
    const float step = dt * speed;
    if (IsBlockedAhead(step)) {
      StopAtRoadSide();
      return;
    }
    timeSinceStarted += dt;
    const engine::Transform& t = GetTransform();
    Place(t.Position() + t.Forward() * step, t.Rotation());
    if (traffic::TrafficCarModel* model = m_model.Get()) model->SetSpeedFromSimulation(speed);
    return;
  }
  StopAtRoadSide();
}

void TSSirineTrigger::StopAtRoadSide() {
  m_isCooldown = true;
  if (engine::Rigidbody* body = m_body.Get(); body && !body->IsKinematic()) {
    body->SetVelocity(glm::vec3(0.f));
    body->SetAngularVelocity(glm::vec3(0.f));
  }
  // Standing: the traffic package starts it from rest when it gets the car back.
  if (traffic::TrafficCarModel* model = m_model.Get()) model->SetSpeedFromSimulation(0.f);
  StartTurn(m_targetPos, false);
  if (m_wait) StopRoutine(m_wait);
  m_wait = StartRoutine(IWait());
}

engine::Routine TSSirineTrigger::IWait() {
  const EscortManager* escort = EscortManager::instance;
  const float clearance = escort ? escort->GetCurrentDistance() : clearanceWithoutEscort;  // m
  while (true) {
    const engine::GameObject* police = m_playerTrans.Get();
    const bool passed =
        !police || glm::length(police->GetTransform().Position() - GetTransform().Position()) > clearance;
    // Handed back only once straight again: the traffic must not take a car still turning.
    if (passed && !m_isTurning) break;
    co_await engine::NextFrame{};
  }
  Release();
}

void TSSirineTrigger::Release() {
  EnableDisableScript(true);
  m_isMoving = m_isCooldown = m_isMoveCalc = false;
  timeSinceStarted = 0.f;
  m_wait = {};
  ++m_releases;
}

void TSSirineTrigger::Abandon() {
  // A wreck belongs to the physics and to its crash handler, which gives it back to the pool.
  StopAllRoutines();
  m_turn = {};
  m_wait = {};
  m_isMoving = m_isCooldown = m_isMoveCalc = m_isTurning = false;
  timeSinceStarted = 0.f;
}

bool TSSirineTrigger::IsCrashed() const {
  const auto* crash = GetGameObject().GetComponent<traffic::TrafficCrash>();
  return crash && crash->IsCrashed();
}

bool TSSirineTrigger::IsBlockedAhead(float step) const {
  if (!(blockedGap > 0.f)) return false;
  const engine::Transform& t = GetTransform();
  const glm::vec3 origin = t.Position() + t.Up() * kProbeHeight;
  engine::RaycastHit hit;
  return engine::Physics::SphereCast(origin, kProbeRadius, t.Forward(), hit, kProbeReach + blockedGap + step,
                                     engine::kDefaultRaycastLayers, m_body.Get());
}

void TSSirineTrigger::Place(glm::vec3 position, glm::quat rotation) {
  // Through the transform: a kinematic body follows it as a kinematic move in the next physics
  // step (with the velocity that pushes what it meets, and its trigger volumes along), a moving
  // body is put there. Either way the physics has the car where it is drawn.
  GetTransform().SetPositionAndRotation(position, glm::normalize(rotation));
}

void RegisterPullOverStateDump() {
  engine::StateDump::Register(TSSirineTrigger::kStateSection, [] {
    int cars = 0, pullingOver = 0, returning = 0, waiting = 0, pullOvers = 0, released = 0;
    for (const TSSirineTrigger* c : engine::World::Instance().FindObjectsOfType<TSSirineTrigger>(true)) {
      pullOvers += c->PullOverCount();
      released += c->ReleaseCount();
      if (!c->IsActiveAndEnabled()) continue;
      ++cars;
      switch (c->CurrentPhase()) {
        case TSSirineTrigger::Phase::PullingOver: ++pullingOver; break;
        case TSSirineTrigger::Phase::Returning: ++returning; break;
        case TSSirineTrigger::Phase::Waiting: ++waiting; break;
        case TSSirineTrigger::Phase::Idle: break;
      }
    }
    return nlohmann::json{{"cars", cars},       {"pullingOver", pullingOver}, {"returning", returning},
                          {"waiting", waiting}, {"pullOvers", pullOvers},     {"released", released}};
  });
}

}  // namespace escort
