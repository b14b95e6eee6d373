// The autopilot's path over the lanes, its steering and bend speeds, and the component driving
// through the input kit toward a road trigger.
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "drive/GameManager.h"
#include "engine/GameObject.h"
#include "engine/World.h"
#include "escort/Autopilot.h"
#include "escort/LanePath.h"
#include "flow/PrefKeys.h"
#include "flow/Prefs.h"
#include "flow/TriggerLoadScene.h"
#include "input/ControlNames.h"
#include "input/Input.h"
#include "platform/Preferences.h"
#include "traffic/TrafficFixtures.h"
#include "traffic/components/TrafficRoadNetwork.h"

namespace {

using escort::Autopilot;
using escort::LanePath;
using escort::PlanLanePath;
namespace ctl = input::controls;

std::vector<int> LanesOf(const LanePath& path) {
  std::vector<int> lanes;
  for (const LanePath::Leg& leg : path.legs) lanes.push_back(leg.lane);
  return lanes;
}

// Lanes 0..3 of the square loop run (0,0)->(0,200)->(200,200)->(200,0)->(0,0).
TEST(LanePath, PlansAlongTheLoopToTheGoalAndAroundItWhenTheGoalIsBehind) {
  const traffic::LaneNetwork net = traffic::test::SquareLoop();
  struct Case {
    glm::vec3 from, goal;
    float length;
    std::vector<int> lanes;
  } cases[] = {
      {{0, 0, 50}, {0, 0, 120}, 70.f, {0}},                // ahead on the same lane
      {{0, 0, 50}, {200, 0, 100}, 450.f, {0, 1, 2}},       // two corners on
      {{0, 0, 100}, {0, 0, 50}, 750.f, {0, 1, 2, 3, 0}},   // behind: once round the loop
      {{1.5f, 0, 30}, {198.f, 0, 150}, 420.f, {0, 1, 2}},  // points off the lanes snap to them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    LanePath path = PlanLanePath(net, c.from, {0, 0, 1}, c.goal);
    ASSERT_FALSE(path.Empty());
    EXPECT_NEAR(path.Length(), c.length, 0.5f);
    EXPECT_EQ(LanesOf(path), c.lanes);
    // The polyline starts and ends on the lanes at the points nearest the ends asked for.
    EXPECT_LT(glm::distance(path.points.front(), glm::vec3(0.f, 0.f, c.from.z)), 0.5f);  // on lane 0 (x = 0)
    EXPECT_LT(
        glm::distance(path.points.back(), net.PoseAt(c.lanes.back(), net.Project(c.lanes.back(), c.goal)).position),
        0.5f);
    EXPECT_NEAR(path.legs.back().pathEnd, path.Length(), 1e-3f);
    for (size_t i = 1; i < path.points.size(); ++i)
      EXPECT_NEAR(path.cumulative[i] - path.cumulative[i - 1], glm::distance(path.points[i], path.points[i - 1]),
                  1e-3f);
  }
}

TEST(LanePath, TheCarsHeadingChoosesTheCarriagewayItStartsOn) {
  // Keep left: northbound lanes at negative x. From the middle of the avenue to a point on the
  // southbound lane 100 m south: facing south it is a straight 100 m; facing north the car must
  // drive up to the end, turn round and come back.
  const traffic::LaneNetwork net = traffic::test::Avenue();
  const glm::vec3 goal{2.f, 0.f, -100.f};
  LanePath south = PlanLanePath(net, {0, 0, 0}, {0, 0, -1}, goal);
  LanePath north = PlanLanePath(net, {0, 0, 0}, {0, 0, 1}, goal);
  ASSERT_FALSE(south.Empty());
  ASSERT_FALSE(north.Empty());
  EXPECT_NEAR(south.Length(), 100.f, 0.5f);
  EXPECT_EQ(south.legs.size(), 1u);
  EXPECT_NEAR(north.Length(), 1500.f + 1600.f, 5.f);
  EXPECT_EQ(north.legs.size(), 2u);
  EXPECT_LT(north.points.front().x, 0.f);

  // A goal on the median, a little nearer the southbound lane: a northbound car meets it on its
  // own carriageway instead of driving round to the other one.
  LanePath median = PlanLanePath(net, {-2, 0, 0}, {0, 0, 1}, {0.5f, 0, 100});
  EXPECT_NEAR(median.Length(), 100.f, 0.5f);
  EXPECT_EQ(median.legs.size(), 1u);
  EXPECT_LT(median.points.back().x, 0.f);
}

TEST(LanePath, ABlockedLaneIsNotDrivenThroughAndNoPathIsEmpty) {
  traffic::LaneNetwork net = traffic::test::SquareLoop();
  net.At(1).blocked = true;  // the end of lane 1 is closed
  EXPECT_TRUE(PlanLanePath(net, {0, 0, 50}, {0, 0, 1}, {200, 0, 100}).Empty());
  // Up to the closed end is still a drive.
  LanePath toLane1 = PlanLanePath(net, {0, 0, 50}, {0, 0, 1}, {100, 0, 200});
  EXPECT_NEAR(toLane1.Length(), 250.f, 0.5f);
  EXPECT_TRUE(PlanLanePath(traffic::LaneNetwork{}, {0, 0, 0}, {0, 0, 1}, {1, 0, 1}).Empty());
}

TEST(LanePath, PointsProjectionAndExtensionFollowThePolyline) {
  const traffic::LaneNetwork net = traffic::test::SquareLoop();
  LanePath path = PlanLanePath(net, {0, 0, 150}, {0, 0, 1}, {100, 0, 200});
  ASSERT_NEAR(path.Length(), 150.f, 0.5f);
  EXPECT_LT(glm::distance(path.PointAt(50.f), glm::vec3(0, 0, 200)), 0.01f);  // the corner
  EXPECT_LT(glm::distance(path.PointAt(1e6f), path.points.back()), 1e-4f);
  EXPECT_LT(glm::distance(path.DirectionAt(75.f), glm::vec3(1, 0, 0)), 1e-4f);
  float off = 0.f;
  EXPECT_NEAR(path.Project({30, 0, 203}, 0.f, 1e6f, &off), 80.f, 0.01f);
  EXPECT_NEAR(off, 3.f, 0.01f);
  EXPECT_EQ(path.LegAt(10.f), 0);
  EXPECT_EQ(path.LegAt(60.f), 1);

  // Extended past its end along the lanes: the rest of lane 1 and on round the corner.
  escort::ExtendLanePath(net, path, 150.f);
  EXPECT_GE(path.Length(), 300.f);
  EXPECT_EQ(LanesOf(path), (std::vector<int>{0, 1, 1, 2}));
  EXPECT_LT(glm::distance(path.PointAt(300.f), glm::vec3(200, 0, 150)), 0.5f);
}

TEST(LanePath, TheExtensionTakesTheStraightestWayOn) {
  traffic::LaneNetwork net;
  const int in = net.AddLane(traffic::test::StraightLane({0, 0, 0}, {0, 0, 1}, 100.f));
  const int turn = net.AddLane(traffic::test::StraightLane({0, 0, 100}, {1, 0, 0}, 100.f));
  const int straight = net.AddLane(traffic::test::StraightLane({0, 0, 100}, {0, 0, 1}, 100.f));
  net.Connect(in, turn);  // listed first
  net.Connect(in, straight);
  LanePath path = PlanLanePath(net, {0, 0, 10}, {0, 0, 1}, {0, 0, 90});
  escort::ExtendLanePath(net, path, 50.f);
  EXPECT_EQ(LanesOf(path), (std::vector<int>{in, in, straight}));
}

TEST(Autopilot, SteersTowardTheLookAheadPointOnThePath) {
  const traffic::LaneNetwork net = traffic::test::SquareLoop();
  const LanePath path = PlanLanePath(net, {0, 0, 0}, {0, 0, 1}, {0, 0, 190});
  struct Case {
    glm::vec3 position, forward;
    float speed;
    float low, high;  // the steering expected
  } cases[] = {
      {{0, 0, 50}, {0, 0, 1}, 10.f, -0.01f, 0.01f},  // on the line, straight on
      {{-3, 0, 50}, {0, 0, 1}, 10.f, 0.05f, 0.6f},   // left of it: steer right (+x)
      {{3, 0, 50}, {0, 0, 1}, 10.f, -0.6f, -0.05f},  // right of it: steer left
      {{0, 0, 50}, {1, 0, 0}, 0.f, -1.f, -0.99f},    // facing right across it, standing: full left
  };
  for (const Case& c : cases) {
    const float along = path.Project(c.position, 0.f, path.Length());
    const float steer = Autopilot::SteerToward(path, along, c.position, c.forward, c.speed);
    EXPECT_GE(steer, c.low) << c.position.x << " " << c.forward.x;
    EXPECT_LE(steer, c.high) << c.position.x << " " << c.forward.x;
  }
  // Faster, the point lies further ahead and the gain is lower: a gentler correction.
  const float slow = Autopilot::SteerToward(path, 50.f, {-3, 0, 50}, {0, 0, 1}, 5.f);
  const float fast = Autopilot::SteerToward(path, 50.f, {-3, 0, 50}, {0, 0, 1}, 20.f);
  EXPECT_GT(slow, fast);
  EXPECT_GT(fast, 0.f);
  EXPECT_EQ(Autopilot::SteerToward(LanePath{}, 0.f, {0, 0, 0}, {0, 0, 1}, 5.f), 0.f);
}

TEST(Autopilot, SlowsForABendAheadTheMoreTheNearerItIs) {
  const traffic::LaneNetwork net = traffic::test::SquareLoop();
  const LanePath path = PlanLanePath(net, {0, 0, 0}, {0, 0, 1}, {100, 0, 200});  // corner at 200 m
  const float limit = 20.f;
  EXPECT_FLOAT_EQ(Autopilot::BendLimitedSpeed(path, 0.f, limit), limit);  // the corner is out of sight
  const float far = Autopilot::BendLimitedSpeed(path, 150.f, limit);
  const float near = Autopilot::BendLimitedSpeed(path, 195.f, limit);
  EXPECT_LT(far, limit);
  EXPECT_LT(near, far);
  EXPECT_LT(near, 8.f);  // a square corner is taken at walking pace plus a little
  EXPECT_FLOAT_EQ(Autopilot::BendLimitedSpeed(path, 210.f, limit), limit);  // past it
  // The formulas: v^2 = a r + 2 b d with r = arc / turn.
  EXPECT_NEAR(escort::BendSpeedFor(std::numbers::pi_v<float> / 2.f, 10.f, 0.f, 3.f, 3.5f),
              std::sqrt(3.f * 10.f / (std::numbers::pi_v<float> / 2.f)), 1e-4f);
  EXPECT_NEAR(escort::BendSpeedFor(-1.f, 10.f, 20.f, 3.f, 3.5f), std::sqrt(30.f + 140.f), 1e-4f);
  EXPECT_TRUE(std::isinf(escort::BendSpeedFor(0.f, 10.f, 0.f, 3.f, 3.5f)));
  EXPECT_NEAR(escort::StoppingSpeedFor(14.f, 3.5f), std::sqrt(98.f), 1e-4f);
  EXPECT_EQ(escort::StoppingSpeedFor(-3.f, 3.5f), 0.f);
}

TEST(Autopilot, StopsForARedSignalOrAClosedBarrierItCanStillStopFor) {
  traffic::LaneNetwork net = traffic::test::Crossroads();
  const int before = 0, after = 2;  // northbound into and out of the crossroads at z = 0
  net.At(after).tollStopAt = 50.f;  // a booth 50 m into the lane after the junction
  const LanePath path = PlanLanePath(net, {-2, 0, -200}, {0, 0, 1}, {-2, 0, 100});
  ASSERT_EQ(LanesOf(path), (std::vector<int>{before, 5, after}));
  const float lineAt = path.legs[0].pathEnd;  // 200 m
  const float boothAt = path.legs[2].pathStart + 50.f;
  auto red = [&](int lane) { return lane != before; };
  auto open = [](int) { return true; };
  auto closed = [&](int lane) { return lane == after; };
  const float kStop = Autopilot::kStopMargin, kB = Autopilot::kBraking;
  struct Case {
    const char* what;
    float along, speed;
    std::function<bool(int)> signal, barrier;
    float expected;
  } cases[] = {
      {"red, far", 100.f, 10.f, red, {}, std::sqrt(2.f * kB * (lineAt - kStop - 100.f))},
      {"red, near and slow", lineAt - 10.f, 5.f, red, {}, std::sqrt(2.f * kB * (10.f - kStop))},
      {"red, too near and fast: through", lineAt - 5.f, 14.f, red, {}, INFINITY},
      {"red, past the line", lineAt + 2.f, 5.f, red, {}, INFINITY},
      {"green", 100.f, 10.f, open, {}, INFINITY},
      {"no signal state", 100.f, 10.f, {}, {}, INFINITY},
      {"closed barrier", lineAt + 10.f, 8.f, open, closed, std::sqrt(2.f * kB * (boothAt - kStop - lineAt - 10.f))},
      {"no barriers yet", lineAt + 10.f, 8.f, open, {}, INFINITY},
      {"closed barrier, too near and fast: still stops", boothAt - kStop - 3.f, 14.f, open, closed,
       std::sqrt(2.f * kB * 3.f)},
      {"closed barrier, crept past the stop margin", boothAt - 2.f, 1.f, open, closed, 0.f},
      {"closed barrier, already past the arm", boothAt + 1.f, 3.f, open, closed, INFINITY},
  };
  for (const Case& c : cases) {
    const float v = Autopilot::StopLimitedSpeed(path, net, c.along, c.speed, c.signal, c.barrier);
    if (std::isinf(c.expected))
      EXPECT_TRUE(std::isinf(v)) << c.what << ": " << v;
    else
      EXPECT_NEAR(v, c.expected, 1e-3f) << c.what;
  }
  // A signal at the end of the lane the path ends on stops nothing: the goal comes first.
  auto lastRed = [&](int lane) { return lane != after; };
  EXPECT_TRUE(std::isinf(Autopilot::StopLimitedSpeed(path, net, lineAt + 30.f, 5.f, lastRed, {})));
}

TEST(Autopilot, KeepsItsGapToTheNearestCarOnThePathAhead) {
  const traffic::LaneNetwork net = traffic::test::Avenue();
  const LanePath path = PlanLanePath(net, {-2, 0, -500}, {0, 0, 1}, {-2, 0, 500});
  const float along = 500.f;  // at z = 0
  const float gapAt30 = 30.f - Autopilot::kLeaderGap;
  const float kB = Autopilot::kBraking;
  using Cars = std::vector<traffic::Obstacle>;
  struct Case {
    const char* what;
    Cars cars;
    float expected;
  } cases[] = {
      {"nobody", {}, INFINITY},
      {"slower car ahead", {{{-2, 0, 30}, {0, 0, 5}}}, std::sqrt(25.f + 2.f * kB * gapAt30)},
      {"on the other carriageway", {{{2, 0, 30}, {0, 0, -5}}}, INFINITY},
      {"behind", {{{-2, 0, -10}, {0, 0, 5}}}, INFINITY},
      {"coming the wrong way: standing", {{{-2, 0, 30}, {0, 0, -10}}}, std::sqrt(2.f * kB * gapAt30)},
      {"too close", {{{-2, 0, 6}, {0, 0, 5}}}, 0.f},
      {"the nearer one counts",
       {{{-2, 0, 60}, {0, 0, 0}}, {{-2.5f, 0, 30}, {0, 0, 5}}},
       std::sqrt(25.f + 2.f * kB * gapAt30)},
  };
  for (const Case& c : cases) {
    const float v = Autopilot::LeaderLimitedSpeed(path, along, c.cars);
    if (std::isinf(c.expected))
      EXPECT_TRUE(std::isinf(v)) << c.what << ": " << v;
    else
      EXPECT_NEAR(v, c.expected, 1e-2f) << c.what;
  }
}

// A world with the square loop as its environment's lanes, two road triggers and the car.
struct AutopilotRig {
  engine::World world;
  engine::GameObject* car = nullptr;

  AutopilotRig() {
    input::Input::Reset();
    engine::GameObject& env = world.CreateObject("Environtment 1");
    auto& lanes = world.CreateObject("TrafficManager", &env.GetTransform()).AddComponent<traffic::TrafficRoadNetwork>();
    lanes.network = std::make_shared<traffic::LaneNetwork>(traffic::test::SquareLoop());
    auto trigger = [&](glm::vec3 at, int load, int unload) {
      engine::GameObject& go = world.CreateObject("RoadTrigger", &env.GetTransform());
      go.GetTransform().SetPosition(at);
      auto& t = go.AddComponent<flow::TriggerLoadScene>();
      t.loadIndex = load;
      t.unloadIndex = unload;
    };
    trigger({200, 0, 100}, 2, 1);  // on toward the other city, 450 m by the lanes
    trigger({0, 0, 150}, 0, 1);    // back the way the drive came: nearer, never the goal
    car = &world.CreateObject("Car");
    car->GetTransform().SetPosition({0, 0, 50});
  }
  ~AutopilotRig() {
    input::Input::Reset();
    flow::Prefs::UseStore(nullptr);
  }

  // The drive's stored choices, in a store of the rig's own.
  void UsePrefs(int gameMode, int route) {
    flow::Prefs::UseStore(&prefs);
    flow::Prefs::Set(flow::prefkeys::kGameMode, gameMode);
    flow::Prefs::Set(flow::prefkeys::kFreeCarRoute, route);
    flow::Prefs::Set(flow::prefkeys::kEscortCarType, 1);
    flow::Prefs::Set(flow::prefkeys::kEscortCarRoute, 1, route);
    flow::Prefs::Set(flow::prefkeys::kEscortCarTrack, 1, 1);
  }
  // The markers of an escort route and track under the environment's "Markers".
  void Markers(const std::string& name, const std::vector<glm::vec3>& points) {
    engine::Transform& env = world.Find("Environtment 1")->GetTransform();
    engine::Transform* markers = env.Find("Markers");
    if (!markers) markers = &world.CreateObject("Markers", &env).GetTransform();
    engine::GameObject& chain = world.CreateObject(name, markers);
    for (size_t i = 0; i < points.size(); ++i)
      world.CreateObject("Marker " + std::to_string(i), &chain.GetTransform()).GetTransform().SetPosition(points[i]);
  }

  platform::Preferences prefs;

  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Frame(0.02f);
    input::Input::BeginFrame();
  }
};

TEST(Autopilot, WithAConvoyBehindItKeepsToTheConvoysPaceAndWaitsForAStretchedColumn) {
  struct Row {
    float limit;      // m/s, what the road and the bends allow
    float overreach;  // m beyond the worst-placed vehicle's far spacing edge
    float speed;      // m/s
  };
  constexpr float kPace = Autopilot::kConvoySpeed, kWait = Autopilot::kConvoyWaitSpeed;
  const Row rows[] = {
      {16.7f, -5.f, kPace},  // every vehicle in its band: the convoy's pace, not 60 km/h
      {16.7f, 0.f, kPace},
      {8.f, -5.f, 8.f},  // a bend or a signal slower still wins
      {16.7f, Autopilot::kConvoyCatchUp * 0.5f, (kPace + kWait) * 0.5f},
      {16.7f, Autopilot::kConvoyCatchUp, kWait},
      {16.7f, 500.f, kWait},  // never to a stop for a car far behind
      {3.f, 500.f, 3.f},
  };
  for (const Row& r : rows)
    EXPECT_NEAR(Autopilot::ConvoyLimitedSpeed(r.limit, r.overreach), r.speed, 1e-4f) << r.limit << " " << r.overreach;
}

TEST(Autopilot, DrivesThroughTheInputKitTowardTheOnwardRoadTrigger) {
  AutopilotRig rig;
  Autopilot& pilot = rig.car->AddComponent<Autopilot>();
  rig.Steps(3);
  EXPECT_EQ(pilot.Goal(), Autopilot::GoalKind::Trigger);
  EXPECT_EQ(pilot.GoalEnvironment(), 2);
  EXPECT_NEAR(pilot.PathLengthRemaining(), 450.f, 1.f);
  // Standing on a straight lane with road ahead: full gas, no brake, straight on.
  EXPECT_GT(pilot.TargetSpeed(), 5.f);
  EXPECT_GT(input::Input::GetAxis(ctl::kGas), 0.9f);
  EXPECT_EQ(input::Input::GetAxis(ctl::kBrake), 0.f);
  EXPECT_EQ(input::Input::GetAxis(ctl::kHandBrake), 0.f);
  EXPECT_NEAR(input::Input::GetAxis(ctl::kHorizontal), 0.f, 0.01f);
  EXPECT_EQ(pilot.DumpState()["goal"]["environment"], 2);

  // Turned 30 degrees to the left of the lane (toward -x), it steers back right.
  rig.car->GetTransform().SetRotation(glm::angleAxis(glm::radians(-30.f), glm::vec3(0, 1, 0)));
  rig.Steps(2);
  EXPECT_GT(input::Input::GetAxis(ctl::kHorizontal), 0.3f);

  // Off: the controls are the player's again.
  rig.world.DestroyImmediate(pilot);
  input::Input::BeginFrame();
  EXPECT_EQ(input::Input::GetAxis(ctl::kGas), 0.f);
  EXPECT_EQ(input::Input::GetAxis(ctl::kHorizontal), 0.f);
}

TEST(Autopilot, AFreeDriveFromBandungHeadsForTheTriggerBackTowardJakarta) {
  AutopilotRig rig;
  rig.UsePrefs(0, 1);
  Autopilot& pilot = rig.car->AddComponent<Autopilot>();
  rig.Steps(2);
  EXPECT_EQ(pilot.Goal(), Autopilot::GoalKind::Trigger);
  EXPECT_EQ(pilot.GoalEnvironment(), 0);
  EXPECT_NEAR(pilot.PathLengthRemaining(), 100.f, 1.f);
}

// Escort Mode: the chain of the stored route and track, marker after marker, then the trigger on.
TEST(Autopilot, AnEscortFollowsItsMarkerChainAndThenTheTriggerOn) {
  AutopilotRig rig;
  rig.UsePrefs(1, 0);
  rig.Markers("EscortMarkers 0 0", {{0, 0, 120}});  // another track's chain: never followed
  rig.Markers("EscortMarkers 0 1", {{0, 0, 52}, {0, 0, 180}, {100, 0, 200}});
  Autopilot& pilot = rig.car->AddComponent<Autopilot>();
  rig.Steps(2);
  // The start marker under the car counts as reached.
  EXPECT_EQ(pilot.Goal(), Autopilot::GoalKind::Marker);
  EXPECT_EQ(pilot.GoalMarker(), 1);
  EXPECT_NEAR(pilot.PathLengthRemaining(), 130.f, 1.f);

  rig.car->GetTransform().SetPosition({0, 0, 170});  // within reach of marker 1
  rig.Steps(2);
  EXPECT_EQ(pilot.GoalMarker(), 2);
  EXPECT_NEAR(pilot.PathLengthRemaining(), 130.f, 1.f);

  rig.car->GetTransform().SetPosition({90, 0, 200});
  rig.car->GetTransform().SetRotation(glm::angleAxis(glm::radians(90.f), glm::vec3(0, 1, 0)));
  rig.Steps(2);
  EXPECT_EQ(pilot.Goal(), Autopilot::GoalKind::Trigger);
  EXPECT_EQ(pilot.GoalEnvironment(), 2);
  EXPECT_NEAR(pilot.PathLengthRemaining(), 110.f + 100.f, 1.f);
  EXPECT_EQ(pilot.DumpState()["goal"]["kind"], "trigger");
}

TEST(Autopilot, WithoutAGoalItHoldsTheCarOnTheHandbrake) {
  AutopilotRig rig;
  for (flow::TriggerLoadScene* t : rig.world.FindObjectsOfType<flow::TriggerLoadScene>()) t->loadIndex = 0;
  Autopilot& pilot = rig.car->AddComponent<Autopilot>();
  rig.Steps(3);
  EXPECT_EQ(pilot.Goal(), Autopilot::GoalKind::None);
  EXPECT_EQ(input::Input::GetAxis(ctl::kGas), 0.f);
  EXPECT_EQ(input::Input::GetAxis(ctl::kHandBrake), 1.f);
  EXPECT_TRUE(pilot.DumpState()["goal"].is_null());
}

TEST(Autopilot, PressesTheStarterWhileTheEngineIsOffAndLetsItGo) {
  AutopilotRig rig;
  drive::GameManager& manager = rig.world.CreateObject("GameManager").AddComponent<drive::GameManager>();
  manager.carPlayerTrans = engine::Ref<engine::GameObject>(*rig.car);
  rig.car->AddComponent<Autopilot>();
  int downs = 0;
  for (int i = 0; i < 30; ++i) {
    rig.Steps(1);
    downs += input::Input::GetButtonDown(ctl::kStarter) ? 1 : 0;
  }
  EXPECT_EQ(downs, 1) << "one press in the first 0.6 s";
  EXPECT_FALSE(input::Input::GetButton(ctl::kStarter)) << "released after the press";
  for (int i = 0; i < 100; ++i) {  // 2 s on, the engine still off: it tries again
    rig.Steps(1);
    downs += input::Input::GetButtonDown(ctl::kStarter) ? 1 : 0;
  }
  EXPECT_EQ(downs, 2);
  manager.SetIsCarStarting(true);
  for (int i = 0; i < 150; ++i) {
    rig.Steps(1);
    downs += input::Input::GetButtonDown(ctl::kStarter) ? 1 : 0;
  }
  EXPECT_EQ(downs, 2) << "a running engine is left alone";
}

}  // namespace
