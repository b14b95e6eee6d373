/*
 * Moves a target object along a route for the car's driver to steer at, and takes the car off the
 * road when its run ends. Enabling the car picks a route, and ResetOnto clears the run's state
 * before it places the target from that state. Each Update then runs one of two step methods,
 * which place the target and push the progress distance on once the car has passed the progress
 * point. The same distance feeds the stuck clock.
 */
#include "escort/WaypointProgressTracker.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/ObjectPooling.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody.h"
#include "escort/AIManager.h"
#include "escort/CarAIControl.h"
#include "platform/Log.h"

namespace escort {

namespace {

float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.f, 1.f); }

}  // namespace

// A target set from outside is neither renamed here nor destroyed in OnDestroy, because
// m_ownsTarget turns true only for one made below.
engine::GameObject& WaypointProgressTracker::EnsureTarget() {
  if (engine::GameObject* t = target.Get()) {
    // A pooled copy is named after its kind only once it is made; its target follows the name.
    if (m_ownsTarget) t->SetName(GetGameObject().Name() + kTargetSuffix);
    return *t;
  }
  engine::GameObject& made = GetGameObject().GetWorld().CreateObject(GetGameObject().Name() + kTargetSuffix);
  target = engine::Ref<engine::GameObject>(made);
  m_ownsTarget = true;
  return made;
}

void WaypointProgressTracker::OnEnable() { Restart(); }

void WaypointProgressTracker::Start() { EnsureTarget(); }

void WaypointProgressTracker::OnDestroy() {
  if (m_ownsTarget)
    if (engine::GameObject* t = target.Get()) GetGameObject().GetWorld().Destroy(*t);
}

bool WaypointProgressTracker::Restart() {
  WaypointRoute* route = AIManager::instance ? AIManager::instance->GetRandomWaypoint() : nullptr;
  // Without a route the car stays where it is; the next Update finds the reference empty and
  // retires it.
  if (!route) {
    m_route.Reset();
    return false;
  }
  ResetOnto(*route);
  return true;
}

void WaypointProgressTracker::ResetOnto(WaypointRoute& route) {
  m_route = engine::Ref<WaypointRoute>(route);
  engine::Transform& car = GetTransform();
  if (route.IsUsable()) {
    const engine::GameObject* first = route.nodes.front().Get();
    car.SetPositionAndRotation(first->GetTransform().Position(), first->GetTransform().Rotation());
  }
  // A car handed out again must not carry the speed it had when it was taken off the road.
  if (auto* body = GetGameObject().GetComponent<engine::Rigidbody>()) {
    body->SetVelocity(glm::vec3(0.f));
    body->SetAngularVelocity(glm::vec3(0.f));
  }
  m_progressDistance = 0;
  m_progressNum = 0;
  m_speed = 0;
  m_stuckTime = 0;
  m_stuckProgress = 0;
  // Taken after the car has been moved, or the first speed sample would count the jump onto the
  // route as travel.
  m_lastPosition = car.Position();
  m_progressPoint = route.GetRoutePoint(0);
  PlaceTarget();
  HandTargetToDriver();
}

void WaypointProgressTracker::HandTargetToDriver() {
  engine::GameObject* aim = target.Get();
  CarAIControl* driver = GetGameObject().GetComponent<CarAIControl>();
  if (aim && driver && driver->Target() != aim) driver->FollowTarget(*aim);
}

void WaypointProgressTracker::PlaceTarget() {
  WaypointRoute* route = m_route.Get();
  if (!route) return;
  engine::Transform& t = EnsureTarget().GetTransform();
  if (progressStyle == ProgressStyle::PointToPoint) {
    const engine::GameObject* node =
        route->IsUsable() ? route->nodes[static_cast<size_t>(m_progressNum)].Get() : nullptr;
    if (node) t.SetPositionAndRotation(node->GetTransform().Position(), node->GetTransform().Rotation());
    return;
  }
  // With the default settings at 20 m/s, the position is sampled 5 + 0.1 * 20 = 7 m past the
  // progress distance and the heading 10 + 0.2 * 20 = 14 m past it, so the target turns before it
  // reaches a bend.
  t.SetPosition(route->GetRoutePoint(m_progressDistance + lookAheadForTargetOffset + lookAheadForTargetFactor * m_speed)
                    .position);
  const glm::vec3 heading =
      route->GetRoutePoint(m_progressDistance + lookAheadForSpeedOffset + lookAheadForSpeedFactor * m_speed).direction;
  if (heading != glm::vec3(0.f)) t.SetForward(heading);
}

void WaypointProgressTracker::Update() {
  WaypointRoute* route = m_route.Get();
  if (!route || !route->IsUsable()) {
    Retire();
    return;
  }
  HandTargetToDriver();  // the target may have been made after the reset (first start)
  const float dt = engine::Time::DeltaTime();
  const glm::vec3 position = GetTransform().Position();
  if (progressStyle == ProgressStyle::PointToPoint)
    StepPointToPoint(position);
  else
    StepSmooth(position);
  m_lastPosition = position;

  if (route->GetDistancePosition(position) < kArrivalDistance) {
    Retire();
    return;
  }
  // The mark moves only after a whole metre, so slow gains add up: from a mark at 12 m, 12.6
  // leaves the clock running and 13.1 restarts it.
  if (m_progressDistance - m_stuckProgress >= kStuckProgress) {
    m_stuckProgress = m_progressDistance;
    m_stuckTime = 0;
  } else {
    m_stuckTime += dt;
    if (m_stuckTime >= kStuckSeconds) {
      platform::LogInfo("AI car '{}' made no progress on '{}' for {} s; back to the pool", GetGameObject().Name(),
                        route->GetGameObject().Name(), kStuckSeconds);
      Retire();
    }
  }
}

void WaypointProgressTracker::StepSmooth(glm::vec3 position) {
  const float dt = engine::Time::DeltaTime();
  // dt is also the blend factor, so the speed settles over roughly a second, and a frame of a
  // second or more takes the measured speed outright. A zero dt would divide by zero.
  if (dt > 0) m_speed = Lerp(m_speed, glm::length(m_lastPosition - position) / dt, dt);
  PlaceTarget();
  m_progressPoint = m_route->GetRoutePoint(m_progressDistance);
  const glm::vec3 gap = m_progressPoint.position - position;
  // A negative dot product means the car is past the progress point. A car 2 m past it adds 1 m
  // now and closes the rest over later frames.
  if (glm::dot(gap, m_progressPoint.direction) < 0) m_progressDistance += glm::length(gap) * 0.5f;
}

void WaypointProgressTracker::StepPointToPoint(glm::vec3 position) {
  WaypointRoute& route = *m_route;
  engine::GameObject& t = EnsureTarget();
  // After a reset the target shares node 0 with the car, so the first step already moves it to
  // node 1. The modulo keeps the index within the nodes.
  if (glm::length(t.GetTransform().Position() - position) < pointToPointThreshold)
    m_progressNum = (m_progressNum + 1) % route.NumPoints();
  PlaceTarget();
  m_progressPoint = route.GetRoutePoint(m_progressDistance);
  const glm::vec3 gap = m_progressPoint.position - position;
  if (glm::dot(gap, m_progressPoint.direction) < 0) m_progressDistance += glm::length(gap);
}

void WaypointProgressTracker::Retire() {
  engine::GameObject& car = GetGameObject();
  if (engine::ObjectPooling* pool = engine::ObjectPooling::instance) pool->ReturnObjectToPool(car);
  if (car.ActiveSelf()) car.SetActive(false);
}

}  // namespace escort
