#include "escort/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include <fmt/core.h>
#include <glm/geometric.hpp>
#include <nlohmann/json.hpp>

#include "drive/GameManager.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/physics/Rigidbody.h"
#include "escort/CarAIControl.h"
#include "escort/EscortManager.h"
#include "flow/PrefKeys.h"
#include "flow/Prefs.h"
#include "flow/TriggerLoadScene.h"
#include "input/ControlNames.h"
#include "traffic/TrafficSim.h"
#include "traffic/components/TrafficRoadNetwork.h"
#include "traffic/components/TrafficSpawner.h"

namespace escort {
namespace {

namespace ctl = input::controls;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kSample = 5.f;            // m between the samples of the path's bends
constexpr float kBendArc = 10.f;          // m over which a bend's turn is measured
constexpr float kLeaderCorridor = 2.f;    // m off the path a traffic car still blocks it
constexpr float kHoldSpeed = 0.5f;        // m/s; below it a car meant to stand holds the handbrake
constexpr float kCommitDecel = 7.f;       // m/s^2; a stop needing more is driven through (amber)
constexpr float kTightLookAhead = 4.5f;   // m, the shortest look-ahead through a tight turn
constexpr float kTightTurnCosine = 0.5f;  // a turn of more than 60 degrees within the look-ahead
constexpr float kTightTurnSpeed = 6.f;    // m/s: only at the pace such turns are taken at

glm::vec3 Level(glm::vec3 v) {
  v.y = 0.f;
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : glm::vec3(0.f, 0.f, 1.f);
}

float TurnBetween(glm::vec3 a, glm::vec3 b) {
  a = Level(a);
  b = Level(b);
  return std::atan2(a.x * b.z - a.z * b.x, glm::dot(a, b));
}

bool IsEscortMode() { return flow::Prefs::Get(flow::prefkeys::kGameMode) == 1; }

// The route of the drive: 0 from Jakarta toward Bandung, 1 back.
int DriveRoute() {
  if (!IsEscortMode()) return flow::Prefs::Get(flow::prefkeys::kFreeCarRoute);
  const int type = flow::Prefs::Get(flow::prefkeys::kEscortCarType);
  return flow::Prefs::Get(flow::prefkeys::kEscortCarRoute, type);
}

int DriveTrack() {
  const int type = flow::Prefs::Get(flow::prefkeys::kEscortCarType);
  return flow::Prefs::Get(flow::prefkeys::kEscortCarTrack, type);
}

}  // namespace

float Autopilot::LookAheadFor(float speed) { return std::clamp(6.f + 0.8f * std::fabs(speed), 8.f, 24.f); }

float Autopilot::SteerToward(const LanePath& path, float along, const glm::vec3& position, const glm::vec3& forward,
                             float speed) {
  if (path.Empty()) return 0.f;
  // Crawling through a tight turn (a right angle at a junction) the full look-ahead cuts the
  // corner by metres, onto the kerb of the corner: it shortens until the path ahead bends less.
  float ahead = LookAheadFor(speed);
  const glm::vec3 now = Level(path.DirectionAt(along));
  while (std::fabs(speed) < kTightTurnSpeed && ahead > kTightLookAhead &&
         glm::dot(now, Level(path.DirectionAt(along + ahead))) < kTightTurnCosine)
    ahead = std::max(kTightLookAhead, ahead * 0.8f);
  const glm::vec3 aim = path.PointAt(along + ahead) - position;
  const glm::vec3 f = Level(forward);
  const glm::vec3 right{f.z, 0.f, -f.x};
  return CarAIControl::SteerFor(glm::dot(aim, right), glm::dot(aim, f), CarAIControl::SteerSensitivityFor(speed));
}

float Autopilot::BendLimitedSpeed(const LanePath& path, float along, float limit) {
  float speed = limit;
  const float end = std::min(path.Length(), along + kSpeedAhead);
  for (float d = along; d + kBendArc <= end; d += kSample) {
    const float turn = TurnBetween(path.DirectionAt(d), path.DirectionAt(d + kBendArc));
    speed = std::min(speed, BendSpeedFor(turn, kBendArc, d - along, kLateralAccel, kBraking));
  }
  return speed;
}

float Autopilot::StopLimitedSpeed(const LanePath& path, const traffic::LaneNetwork& network, float along, float speed,
                                  const std::function<bool(int lane)>& signalOpen,
                                  const std::function<bool(int lane)>& barrierClosed) {
  float target = kInfinity;
  const int legIndex = path.LegAt(along);
  if (legIndex < 0) return target;
  auto stopAt = [&](float pathDistance) {
    const float gap = pathDistance - kStopMargin - along;
    // Too close to stop comfortably: through, as a driver does at an amber light.
    if (gap < 0.f || speed * speed > 2.f * kCommitDecel * std::max(gap, 0.1f)) return;
    target = std::min(target, StoppingSpeedFor(gap, kBraking));
  };
  // A lowered barrier is never driven through: up to the arm itself the car stops, however late.
  auto stopBefore = [&](float pathDistance) {
    if (pathDistance <= along) return;
    target = std::min(target, StoppingSpeedFor(pathDistance - kStopMargin - along, kBraking));
  };
  for (size_t i = static_cast<size_t>(legIndex); i < path.legs.size(); ++i) {
    const LanePath::Leg& leg = path.legs[i];
    if (leg.pathStart > along + kSpeedAhead) break;
    const traffic::Lane& lane = network.At(leg.lane);
    // A signal closes the end of its lane: it matters to a path that goes on past that end.
    const bool leavesLane = i + 1 < path.legs.size() && leg.endS >= lane.length - 0.5f;
    if (leavesLane && signalOpen && !signalOpen(leg.lane)) stopAt(leg.pathEnd);
    // The toll barriers' hook: a booth on the path whose barrier is closed is stopped at.
    if (lane.tollStopAt >= 0.f && lane.tollStopAt > leg.startS && lane.tollStopAt <= leg.endS && barrierClosed &&
        barrierClosed(leg.lane))
      stopBefore(leg.pathStart + lane.tollStopAt - leg.startS);
  }
  return target;
}

float Autopilot::LeaderLimitedSpeed(const LanePath& path, float along, std::span<const traffic::Obstacle> others) {
  float target = kInfinity;
  if (path.Empty()) return target;
  const glm::vec3 at = path.PointAt(along);
  for (const traffic::Obstacle& other : others) {
    if (glm::distance(other.position, at) > kSpeedAhead) continue;
    float off = 0.f;
    const float d = path.Project(other.position, along + 1.f, along + kSpeedAhead, &off);
    if (off > kLeaderCorridor || d <= along + 1.f) continue;
    // Its speed along the path: an oncoming car on the path counts as standing.
    const float leaderSpeed = std::max(0.f, glm::dot(other.velocity, path.DirectionAt(d)));
    const float gap = d - along - kLeaderGap;
    target = std::min(target, gap <= 0.f ? 0.f : std::sqrt(leaderSpeed * leaderSpeed + 2.f * kBraking * gap));
  }
  return target;
}

float Autopilot::PathLengthRemaining() const { return std::max(0.f, m_goalAlong - m_along); }

const traffic::LaneNetwork* Autopilot::Lanes() const {
  const traffic::TrafficRoadNetwork* network = m_network.Get();
  return network ? network->Network() : nullptr;
}

nlohmann::json Autopilot::DumpState() const {
  nlohmann::json goal;
  switch (m_goalKind) {
    case GoalKind::None: goal = nullptr; break;
    case GoalKind::Marker: goal = {{"kind", "marker"}, {"marker", m_markerIndex}}; break;
    case GoalKind::Trigger: goal = {{"kind", "trigger"}, {"environment", m_goalEnvironment}}; break;
  }
  const int leg = m_path.LegAt(m_along);
  return {{"on", true},
          {"pay", pay},
          {"goal", goal},
          {"pathLengthMetres", std::round(PathLengthRemaining() * 10.f) / 10.f},
          {"targetSpeedKmh", std::round(m_targetSpeed * 36.f) / 10.f},
          {"offPathMetres", std::round(m_offPath * 100.f) / 100.f},
          {"lane", leg >= 0 ? m_path.legs[static_cast<size_t>(leg)].lane : -1}};
}

void Autopilot::Awake() {
  m_body = GetGameObject().GetComponent<engine::Rigidbody>();
  if (!m_body) m_body = GetGameObject().GetComponentInChildren<engine::Rigidbody>();
  m_source = input::Input::NewSourceId();
  // The AI driver's accelerator law with no wander; braking eases in over 5 km/h rather than 1,
  // as a player's foot would.
  m_driver.accelAvoidAmount = 0.f;
  m_driver.accelSensitivity = 0.1f;
  m_driver.brakeSensitivity = 0.2f;
}

void Autopilot::OnDisable() { ReleaseControls(); }
void Autopilot::OnDestroy() { ReleaseControls(); }

void Autopilot::ReleaseControls() {
  if (m_source == 0) return;
  input::Input::ReleaseSource(m_source);
  m_starterHeld = false;
}

bool Autopilot::FindNetwork() {
  if (m_network && m_network->Network() && m_network->GetGameObject().ActiveInHierarchy()) return true;
  m_network.Reset();
  m_path = LanePath{};
  m_goalKind = GoalKind::None;
  m_markerIndex = -1;
  // During a swap two environments are loaded: the one whose lanes lie under the car is the one
  // it drives in.
  const glm::vec3 at = GetTransform().Position();
  float best = kInfinity;
  for (traffic::TrafficRoadNetwork* n : GetGameObject().GetWorld().FindObjectsOfType<traffic::TrafficRoadNetwork>()) {
    if (!n->Network() || n->Network()->LaneCount() == 0) continue;
    float distance = kInfinity;
    n->Network()->NearestLane(at, glm::vec3(0.f), nullptr, &distance);
    if (distance < best) {
      best = distance;
      m_network = n;
    }
  }
  return static_cast<bool>(m_network);
}

void Autopilot::ChooseGoal() {
  const glm::vec3 at = GetTransform().Position();
  engine::Transform& root = m_network->GetTransform().Root();
  const int route = DriveRoute();
  if (IsEscortMode()) {
    if (engine::Transform* chain = root.Find(fmt::format("Markers/EscortMarkers {} {}", route, DriveTrack()))) {
      // Markers already reached (the start one the car stands on) are skipped. Coming into the
      // next environment of a running mission, the chain goes on where the car is, as the
      // mission's own does: the markers behind the swap's road trigger were passed already.
      if (m_markerIndex < 0) {
        const EscortManager* mission = EscortManager::instance;
        m_markerIndex = mission && mission->isEscortStarted ? EscortManager::NextMarkerAlong(*chain, at) : 0;
      }
      while (m_markerIndex < chain->ChildCount()) {
        const glm::vec3 p = chain->GetChild(m_markerIndex)->Position();
        if (glm::distance(glm::vec2(p.x, p.z), glm::vec2(at.x, at.z)) > kMarkerReach) break;
        ++m_markerIndex;
      }
      if (m_markerIndex < chain->ChildCount()) {
        m_goalKind = GoalKind::Marker;
        m_goal = chain->GetChild(m_markerIndex)->Position();
        m_goalEnvironment = 0;
        return;
      }
    }
  }
  // On to the next environment: the nearest (by the lanes) road trigger of this environment
  // that leads the drive's way, toward the other city.
  const traffic::LaneNetwork& network = *m_network->Network();
  const glm::vec3 heading = Level(GetTransform().Forward());
  m_goalKind = GoalKind::None;
  float best = kInfinity;
  for (flow::TriggerLoadScene* t : GetGameObject().GetWorld().FindObjectsOfType<flow::TriggerLoadScene>()) {
    if (t->HasFired() || &t->GetGameObject().GetScene() != &m_network->GetGameObject().GetScene()) continue;
    const bool onward = route == 0 ? t->loadIndex > t->unloadIndex : t->loadIndex < t->unloadIndex;
    if (!onward) continue;
    const glm::vec3 p = t->GetTransform().Position();
    LanePath candidate = PlanLanePath(network, at, heading, p);
    if (candidate.Empty() || candidate.Length() >= best) continue;
    best = candidate.Length();
    m_goalKind = GoalKind::Trigger;
    m_goal = p;
    m_goalEnvironment = t->loadIndex;
  }
}

void Autopilot::Plan() {
  ChooseGoal();
  m_along = 0.f;
  if (m_goalKind == GoalKind::None) {
    m_path = LanePath{};
    return;
  }
  m_path = PlanLanePath(*m_network->Network(), GetTransform().Position(), Level(GetTransform().Forward()), m_goal);
  m_goalAlong = m_path.Length();
  // A road trigger is driven through, not stopped at.
  if (m_goalKind == GoalKind::Trigger) ExtendLanePath(*m_network->Network(), m_path, kPastTrigger);
}

float Autopilot::ConvoyLimitedSpeed(float limit, float overreach) {
  const float t = std::clamp(overreach / kConvoyCatchUp, 0.f, 1.f);
  return std::min(limit, kConvoySpeed + (kConvoyWaitSpeed - kConvoySpeed) * t);
}

namespace {

// How far (m) the worst-placed vehicle of the convoy is beyond its far spacing edge; a negative
// value when every vehicle is within it, none without a convoy.
std::optional<float> ConvoyOverreach() {
  const EscortManager* m = EscortManager::instance;
  if (!m) return std::nullopt;
  std::optional<float> worst;
  for (const auto& ref : m->Convoy()) {
    const engine::GameObject* v = ref.Get();
    const CarAIControl* driver = v && v->ActiveInHierarchy() ? v->GetComponent<CarAIControl>() : nullptr;
    if (!driver || !driver->Target()) continue;
    const float over = driver->CurrDistance() - driver->MaxDistance();
    worst = worst ? std::max(*worst, over) : over;
  }
  return worst;
}

}  // namespace

float Autopilot::SpeedFor(float along, float speed) {
  const traffic::LaneNetwork& network = *m_network->Network();
  const int legIndex = m_path.LegAt(along);
  if (legIndex < 0) return 0.f;
  float target = std::min(maxSpeed, network.At(m_path.legs[static_cast<size_t>(legIndex)].lane).speedLimit);
  target = BendLimitedSpeed(m_path, along, target);
  // The end of the path: the goal is reached at a crawl so the next plan takes over smoothly.
  target = std::min(target, std::sqrt(25.f + 2.f * kBraking * std::max(0.f, m_path.Length() - along)));
  if (const std::optional<float> over = ConvoyOverreach()) target = ConvoyLimitedSpeed(target, *over);

  const drive::GameManager* gm = drive::GameManager::Instance();
  const traffic::TrafficSim* sim = gm && gm->tsTrafficSpawner ? gm->tsTrafficSpawner->Sim() : nullptr;
  if (sim && &sim->Network() != &network) sim = nullptr;  // the spawner of an environment going away

  std::function<bool(int)> signalOpen;
  if (sim) signalOpen = [sim](int lane) { return sim->IsOpen(lane); };
  target = std::min(target, StopLimitedSpeed(m_path, network, along, speed, signalOpen, tollBarrierClosed));
  if (sim) {
    m_others.clear();
    for (int i = 0; i < sim->Capacity(); ++i) {
      const traffic::CarState& car = sim->Car(i);
      if (car.active) m_others.push_back({car.position, car.forward * car.speed, 1.2f});
    }
    target = std::min(target, LeaderLimitedSpeed(m_path, along, m_others));
  }
  return std::max(target, 0.f);
}

void Autopilot::Drive(float steer, float accel, bool hold) {
  using input::Input;
  Input::SetAxisSource(ctl::kHorizontal, m_source, steer);
  if (flow::Prefs::Get(flow::prefkeys::kSteerMode) == 2) Input::SetAxisSource(ctl::kTiltX, m_source, steer);
  Input::SetAxisSource(ctl::kGas, m_source, std::max(accel, 0.f));
  // Standing, the brake pedal would select reverse: the handbrake holds the car instead.
  Input::SetAxisSource(ctl::kBrake, m_source, hold ? 0.f : std::max(-accel, 0.f));
  Input::SetAxisSource(ctl::kHandBrake, m_source, hold ? 1.f : 0.f);
}

void Autopilot::FixedUpdate() {
  const float dt = engine::Time::FixedDeltaTime();
  // The starter: pressed for one step while the engine is off, again after a while if it is
  // still off.
  const drive::GameManager* gm = drive::GameManager::Instance();
  const bool engineOn = gm && gm->IsCarStarting();
  if (m_starterHeld) {
    input::Input::SetButtonSource(ctl::kStarter, m_source, false);
    m_starterHeld = false;
  } else if (gm && !engineOn) {
    m_starterTimer -= dt;
    if (m_starterTimer <= 0.f) {
      input::Input::SetButtonSource(ctl::kStarter, m_source, true);
      m_starterHeld = true;
      m_starterTimer = kStarterRetry;
    }
  }

  if (!FindNetwork()) {
    Drive(0.f, -1.f, true);
    return;
  }
  const glm::vec3 position = GetTransform().Position();
  const glm::vec3 forward = Level(GetTransform().Forward());
  const float speed = m_body ? glm::dot(m_body->Velocity(), forward) : 0.f;

  if (m_path.Empty()) Plan();
  if (!m_path.Empty()) {
    float off = 0.f;
    m_along = m_path.Project(position, m_along - 5.f, m_along + 40.f, &off);
    m_offPath = off;
    const bool atGoal = m_path.Length() - m_along < 2.f ||
                        (m_goalKind == GoalKind::Marker && glm::distance(glm::vec2(position.x, position.z),
                                                                         glm::vec2(m_goal.x, m_goal.z)) < kMarkerReach);
    if (atGoal && m_goalKind == GoalKind::Marker) ++m_markerIndex;
    // A trigger reached is left to fire; the swap brings a new network and a new plan.
    if ((atGoal && m_goalKind == GoalKind::Marker) || off > kReplanOffPath) Plan();
  }
  if (m_path.Empty()) {
    m_targetSpeed = 0.f;
    Drive(0.f, speed > kHoldSpeed ? -1.f : 0.f, speed <= kHoldSpeed);
    return;
  }

  m_targetSpeed = SpeedFor(m_along, speed);
  const float steer = SteerToward(m_path, m_along, position, forward, speed);
  const float accel = m_driver.AccelFor(m_targetSpeed * 3.6f, std::max(speed, 0.f) * 3.6f, 0.f);
  const bool hold = m_targetSpeed < kHoldSpeed && speed < kHoldSpeed;
  Drive(steer, hold ? 0.f : accel, hold);
}

}  // namespace escort
