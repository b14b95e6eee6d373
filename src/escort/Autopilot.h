#pragma once
// Autopilot: drives the player's car along the lanes toward a goal through the player's own
// controls, so the car behaves as if a player drove it. Put on the player's car by the script's
// `autopilot on` step; removing it hands the controls back.
//
// The goal: in Escort Mode the next escort marker of the stored route and track in the current
// environment, then the next one, and after the last the road trigger on to the next environment;
// in Free Mode that road trigger toward the other city straight away. The path is planned over the
// current environment's lane network (TrafficRoadNetwork) and planned again after an environment
// swap, when the car strays off it or reaches a marker.
//
// Each physics step it steers at a point ahead on the path with the AI driver's formulas
// (CarAIControl::SteerFor, AccelFor) and aims at the lane's speed limit, lowered for bends and
// junction turns ahead, for red signals (the traffic simulation's signal state), for toll booths
// whose barrier is closed (tollBarrierClosed) and for a slower traffic car on the path ahead. It
// sets the input kit's "Horizontal", "Gas", "Brake" and "HandBrake" axes from a source of its own,
// and presses "Starter" while the engine is off.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "escort/CarAIControl.h"
#include "escort/LanePath.h"
#include "input/Input.h"
#include "traffic/TrafficSim.h"

namespace engine {
class GameObject;
class Rigidbody;
}  // namespace engine
namespace traffic {
class TrafficRoadNetwork;
}  // namespace traffic

namespace escort {

class Autopilot final : public engine::Behaviour {
 public:
  static constexpr float kMarkerReach = 20.f;    // m from a marker that counts as reaching it
  static constexpr float kReplanOffPath = 12.f;  // m off the path that asks for a new one
  static constexpr float kLateralAccel = 3.f;    // m/s^2 allowed in bends
  static constexpr float kBraking = 3.5f;        // m/s^2 planned for stops and bends
  static constexpr float kStopMargin = 4.f;      // m, car centre to stop line
  static constexpr float kLeaderGap = 8.f;       // m kept to a car ahead, centre to centre
  static constexpr float kSpeedAhead = 90.f;     // m of path looked at for bends and stops
  static constexpr float kStarterRetry = 2.f;    // s between presses of the starter
  static constexpr float kPastTrigger = 150.f;   // m of road planned on past a road trigger

  bool pay = false;        // tap the pay button of a toll or gas panel when one opens (app layer)
  float maxSpeed = 16.7f;  // m/s, never faster than this, nor than a lane's limit
  // Whether the toll barrier of the booth on a lane (of Lanes()) is closed; set by whoever puts the
  // autopilot on the car (the app asks the toll gates). Without a function every booth is driven
  // through.
  std::function<bool(int lane)> tollBarrierClosed;

  enum class GoalKind { None, Marker, Trigger };
  GoalKind Goal() const { return m_goalKind; }
  int GoalMarker() const { return m_markerIndex; }           // index in the current chain
  int GoalEnvironment() const { return m_goalEnvironment; }  // environment the trigger loads, else 0
  float PathLengthRemaining() const;                         // m
  float TargetSpeed() const { return m_targetSpeed; }        // m/s, last step
  const LanePath& Path() const { return m_path; }
  const traffic::LaneNetwork* Lanes() const;  // the network the path is planned on, or null
  nlohmann::json DumpState() const;

  // The steering (-1..1) toward the look-ahead point for a car at `position` facing `forward`
  // (unit, level), driving at `speed` m/s, `along` metres into the path.
  static float SteerToward(const LanePath& path, float along, const glm::vec3& position, const glm::vec3& forward,
                           float speed);
  // The look-ahead distance (m) for a speed (m/s).
  static float LookAheadFor(float speed);
  // The speed (m/s) to aim at `along` metres into the path for its bends, given a speed limit.
  static float BendLimitedSpeed(const LanePath& path, float along, float limit);
  // The speed (m/s) that stops a car driving at `speed` before the next red signal on the path
  // (signalOpen(lane) false: the end of that lane is closed) or closed toll barrier
  // (barrierClosed(lane) true: the booth of that lane); a signal the car is too close and too fast
  // for is driven through, a closed barrier never is (0 from the stop margin up to the arm).
  // Infinite when nothing stops it; empty functions stop nothing.
  static float StopLimitedSpeed(const LanePath& path, const traffic::LaneNetwork& network, float along, float speed,
                                const std::function<bool(int lane)>& signalOpen,
                                const std::function<bool(int lane)>& barrierClosed);
  // The speed (m/s) that keeps the gap to the nearest of `others` on the path ahead (their speed
  // along it, or a stop behind one too near). Infinite with nobody ahead.
  static float LeaderLimitedSpeed(const LanePath& path, float along, std::span<const traffic::Obstacle> others);
  // With a convoy behind the car: at most kConvoySpeed, and slower the farther the worst-placed
  // vehicle is beyond its spacing (`overreach`, m), so a column stretched by a corner closes up
  // before it breaks. At 60 km/h the swing a bend starts grows down nine vehicles; at 50 it dies.
  static constexpr float kConvoySpeed = 13.9f;    // m/s
  static constexpr float kConvoyWaitSpeed = 5.f;  // m/s, the slowest it goes for a stretched column
  static constexpr float kConvoyCatchUp = 20.f;   // m of overreach at which it is down to that
  static float ConvoyLimitedSpeed(float limit, float overreach);

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void FixedUpdate() override;

 private:
  bool FindNetwork();
  void ChooseGoal();
  void Plan();
  float SpeedFor(float along, float speed);
  void Drive(float steer, float accel, bool hold);
  void ReleaseControls();

  engine::Ref<engine::Rigidbody> m_body;
  engine::Ref<traffic::TrafficRoadNetwork> m_network;
  CarAIControl m_driver;  // its formulas and tuning only, never added to an object
  LanePath m_path;
  float m_along = 0.f;                      // m along the path
  float m_goalAlong = 0.f;                  // m along the path where the goal is
  float m_offPath = 0.f;                    // m from the path's centre line, last step
  std::vector<traffic::Obstacle> m_others;  // the traffic cars, this step
  GoalKind m_goalKind = GoalKind::None;
  glm::vec3 m_goal{0.f};
  int m_markerIndex = -1;
  int m_goalEnvironment = 0;
  float m_targetSpeed = 0.f;
  float m_starterTimer = 0.f;
  bool m_starterHeld = false;
  input::SourceId m_source = 0;
};

}  // namespace escort
