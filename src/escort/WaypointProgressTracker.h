#pragma once
// WaypointProgressTracker: rides on a random AI car and keeps a steering target moving along the
// car's route a little ahead of it; the car's driver (CarAIControl) steers at Target(). When the
// car comes out of the object pool the tracker picks a random route from the AIManager, puts the
// car on the route's first node at a standstill and starts over; when the car comes within 2 m of
// the route's last node, or has made no progress for 30 s (blocked, crashed, turned round), the
// car goes back to the pool so the pool never drains of cars that cannot finish.
//
// Smooth style: the target runs targetOffset metres plus targetFactor seconds of the car's speed
// ahead of the progress point, which creeps after the car by half the gap each frame once the car
// has passed it. Point-to-point style: the target sits on a node and moves to the next one when the
// car comes within pointToPointThreshold of it.
#include <string>

#include <glm/vec3.hpp>

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "escort/WaypointRoute.h"

namespace escort {

class WaypointProgressTracker : public engine::Behaviour {
 public:
  enum class ProgressStyle { SmoothAlongRoute = 0, PointToPoint = 1 };

  static constexpr const char* kTargetSuffix = " Waypoint Target";
  static constexpr float kArrivalDistance = 2.f;  // m from the last node at which the car is done
  static constexpr float kStuckSeconds = 30.f;    // s without progress before the car is taken off
  static constexpr float kStuckProgress = 1.f;    // m of progress that counts as moving on

  // ---- configured by the car's template
  ProgressStyle progressStyle = ProgressStyle::SmoothAlongRoute;
  float lookAheadForTargetOffset = 5.f;    // m ahead of the progress point
  float lookAheadForTargetFactor = 0.1f;   // s: extra look-ahead per m/s of speed
  float lookAheadForSpeedOffset = 10.f;    // m ahead of the progress point for the heading sample
  float lookAheadForSpeedFactor = 0.2f;    // s: extra heading look-ahead per m/s of speed
  float pointToPointThreshold = 4.f;       // m
  engine::Ref<engine::GameObject> target;  // made on first use when not set

  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Picks a route from the AIManager and starts over on it; true when the car has a usable one.
  bool Restart();
  // Starts over on `route` (which the tracker then keeps until the next restart).
  void ResetOnto(WaypointRoute& route);

  WaypointRoute* Route() const { return m_route.Get(); }
  engine::GameObject* Target() const { return target.Get(); }
  float ProgressDistance() const { return m_progressDistance; }  // m along the route
  float Speed() const { return m_speed; }                        // m/s, smoothed
  int ProgressNum() const { return m_progressNum; }              // node of point-to-point style
  const RoutePoint& ProgressPoint() const { return m_progressPoint; }
  float StuckTime() const { return m_stuckTime; }  // s without progress

 private:
  engine::GameObject& EnsureTarget();
  void StepSmooth(glm::vec3 position);
  void StepPointToPoint(glm::vec3 position);
  void PlaceTarget();
  // A driver on the car (CarAIControl) steers at the target from now on.
  void HandTargetToDriver();
  // Back to the pool (or just switched off when no pool takes it).
  void Retire();

  engine::Ref<WaypointRoute> m_route;
  bool m_ownsTarget = false;
  float m_progressDistance = 0;  // m
  float m_speed = 0;             // m/s
  int m_progressNum = 0;
  glm::vec3 m_lastPosition{0.f};  // m, world
  RoutePoint m_progressPoint;
  float m_stuckTime = 0;      // s
  float m_stuckProgress = 0;  // m: progress when the stuck clock last started
};

}  // namespace escort
