#include "traffic/TrafficSim.h"

#include "traffic/TrafficFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace traffic {
namespace {

std::vector<VehicleType> OneType() {
  VehicleType t;
  t.name = "Car";
  t.length = 4.f;
  t.maxSpeed = 14.f;
  return {t};
}

LaneNetwork LongStraight(float length = 1200.f) {
  LaneNetwork net;
  net.AddLane(test::StraightLane({0, 0, 0}, {0, 0, 1}, length, 14.f));
  net.Connect(0, 0);  // the end wraps to the start, so the lane always leads on
  return net;
}

void Drive(TrafficSim& sim, float seconds, std::span<const Obstacle> obstacles = {}) {
  for (float t = 0.f; t < seconds; t += 1.f / 50.f) sim.Step(1.f / 50.f, obstacles);
}

TEST(TrafficSim, CarStopsBehindAStoppedCarWithoutTouching) {
  LaneNetwork net = LongStraight();
  TrafficSim sim(net, OneType(), 2);
  ASSERT_TRUE(sim.Activate(0, 0, 300.f, 0.f));
  sim.Car(0).forceStop = true;
  ASSERT_TRUE(sim.Activate(1, 0, 100.f, 14.f));
  float smallestGap = 1e9f;
  for (int i = 0; i < 50 * 60; ++i) {
    sim.Step(1.f / 50.f);
    smallestGap = std::min(smallestGap, sim.Car(0).s - sim.Car(1).s - 4.f);
  }
  EXPECT_LT(sim.Car(1).speed, 0.1f);
  EXPECT_GT(smallestGap, 0.5f);
  EXPECT_LT(sim.Car(0).s - sim.Car(1).s - 4.f, sim.Tuning().minGap + 2.f);
  EXPECT_FLOAT_EQ(sim.Car(0).s, 300.f);
}

TEST(TrafficSim, ForceStopHoldsTheCarUntilReleased) {
  LaneNetwork net = LongStraight();
  TrafficSim sim(net, OneType(), 1);
  sim.Activate(0, 0, 50.f, 0.f);
  Drive(sim, 10.f);
  ASSERT_GT(sim.Car(0).speed, 10.f);
  sim.Car(0).forceStop = true;
  Drive(sim, 4.f);
  EXPECT_EQ(sim.Car(0).speed, 0.f);
  float held = sim.Car(0).s;
  Drive(sim, 10.f);
  EXPECT_EQ(sim.Car(0).s, held);
  sim.Car(0).forceStop = false;
  Drive(sim, 3.f);
  EXPECT_GT(sim.Car(0).s, held + 5.f);
}

TEST(TrafficSim, StopsForAnObstacleAheadInItsLane) {
  LaneNetwork net = LongStraight();
  TrafficSim sim(net, OneType(), 1);
  sim.Activate(0, 0, 100.f, 14.f);
  Obstacle player{{0.5f, 0.f, 250.f}, {0, 0, 0}, 2.f};
  Drive(sim, 30.f, std::span<const Obstacle>(&player, 1));
  EXPECT_LT(sim.Car(0).speed, 0.1f);
  EXPECT_LT(sim.Car(0).s, 250.f - 2.f - 2.f);
  EXPECT_GT(sim.Car(0).s, 235.f);
  // Something beside the lane does not stop it.
  Obstacle aside{{6.f, 0.f, sim.Car(0).s + 30.f}, {0, 0, 0}, 1.f};
  Drive(sim, 5.f, std::span<const Obstacle>(&aside, 1));
  EXPECT_GT(sim.Car(0).speed, 5.f);
}

TEST(TrafficSim, WaitsAtRedLightAndGoesOnGreen) {
  LaneNetwork net;
  int approach = net.AddLane(test::StraightLane({0, 0, 0}, {0, 0, 1}, 200.f));
  int onward = net.AddLane(test::StraightLane({0, 0, 200}, {0, 0, 1}, 400.f));
  net.Connect(approach, onward);
  net.Connect(onward, approach);
  net.At(approach).signalJunction = 0;
  net.At(approach).signalApproach = 0;
  net.SetSignalJunctionCount(1);
  TrafficSim sim(net, OneType(), 1);
  ASSERT_EQ(sim.Signals().size(), 1u);
  sim.Signals()[0].trafficWays = {true, true};  // a second approach that gets its turn too
  sim.Signals()[0].trafficTime = 30.f;
  sim.Signals()[0].Start();
  sim.Activate(0, approach, 20.f, 10.f);
  Drive(sim, 25.f);  // still in the all-red first interval
  EXPECT_EQ(sim.Car(0).lane, approach);
  EXPECT_LT(sim.Car(0).speed, 0.1f);
  EXPECT_GT(sim.Car(0).s, 190.f);
  Drive(sim, 10.f);  // approach 0 is green now
  EXPECT_EQ(sim.Car(0).lane, onward);
}

TEST(TrafficSim, ClosedLaneHoldsTrafficAtItsEnd) {
  LaneNetwork net;
  int a = net.AddLane(test::StraightLane({0, 0, 0}, {0, 0, 1}, 150.f));
  int b = net.AddLane(test::StraightLane({0, 0, 150}, {0, 0, 1}, 150.f));
  net.Connect(a, b);
  net.Connect(b, a);
  net.At(a).blocked = true;
  TrafficSim sim(net, OneType(), 1);
  sim.Activate(0, a, 10.f, 10.f);
  Drive(sim, 30.f);
  EXPECT_EQ(sim.Car(0).lane, a);
  EXPECT_LT(sim.Car(0).speed, 0.1f);
  net.At(a).blocked = false;
  Drive(sim, 5.f);
  EXPECT_EQ(sim.Car(0).lane, b);
}

TEST(TrafficSim, StopsAtTollBoothThenDrivesOn) {
  LaneNetwork net = LongStraight();
  net.At(0).tollStopAt = 200.f;
  TrafficSim sim(net, OneType(), 1);
  sim.Activate(0, 0, 50.f, 14.f);
  float waitedStill = 0.f;
  for (int i = 0; i < 50 * 40 && sim.Car(0).s < 260.f; ++i) {
    sim.Step(1.f / 50.f);
    if (sim.Car(0).speed < 0.1f) waitedStill += 1.f / 50.f;
    if (!sim.Car(0).tollDone) {
      ASSERT_LT(sim.Car(0).s + 2.f, 200.5f);
    }
  }
  EXPECT_GE(sim.Car(0).s, 260.f);
  EXPECT_GE(waitedStill, sim.Tuning().tollWait - 0.1f);
}

TEST(TrafficSim, OvertakesASlowCarOnTheNextLane) {
  LaneNetwork net;
  int inner = net.AddLane(test::StraightLane({0, 0, 0}, {0, 0, 1}, 2000.f));
  int outer = net.AddLane(test::StraightLane({-3.5f, 0, 0}, {0, 0, 1}, 2000.f));
  net.At(inner).left = outer;
  net.At(outer).right = inner;
  net.Connect(inner, inner);
  net.Connect(outer, outer);
  std::vector<VehicleType> types = OneType();
  VehicleType slow = types[0];
  slow.maxSpeed = 4.f;
  types.push_back(slow);
  TrafficSim sim(net, types, 2);
  sim.SetCarType(0, 1);
  sim.Activate(0, inner, 200.f, 4.f);
  sim.Activate(1, inner, 100.f, 13.f);
  Drive(sim, 40.f);
  EXPECT_GT(sim.Car(1).s, sim.Car(0).s);  // it got past
  EXPECT_GT(sim.Car(1).speed, 8.f);
}

TEST(TrafficSim, DoesNotPullOutIntoAColumnOnTheNextLane) {
  LaneNetwork net;
  int inner = net.AddLane(test::StraightLane({0, 0, 0}, {0, 0, 1}, 2000.f));
  int outer = net.AddLane(test::StraightLane({-3.5f, 0, 0}, {0, 0, 1}, 2000.f));
  net.At(inner).left = outer;
  net.At(outer).right = inner;
  net.Connect(inner, inner);
  net.Connect(outer, outer);
  std::vector<VehicleType> types = OneType();
  VehicleType slow = types[0];
  slow.maxSpeed = 4.f;
  types.push_back(slow);
  TrafficSim sim(net, types, 2);
  sim.SetCarType(0, 1);
  sim.Activate(0, inner, 200.f, 4.f);
  sim.Activate(1, inner, 100.f, 13.f);
  // A column standing in the other lane alongside and ahead (a bus among them).
  std::vector<Obstacle> column;
  for (float z = 60.f; z < 330.f; z += 11.f) column.push_back({{-3.5f, 0.f, z}, {}, 2.2f, z > 150.f ? 6.f : 0.f});
  bool pulledOut = false;
  for (int i = 0; i < 50 * 20; ++i) {
    sim.Step(1.f / 50.f, column);
    pulledOut |= sim.Car(1).lane == outer;
  }
  EXPECT_FALSE(pulledOut);
  EXPECT_LT(sim.Car(1).s, sim.Car(0).s);  // it waits behind the slow car instead
}

// Traffic keeps left, so a car overtakes on the right: from the middle lane it pulls out toward
// the centre line (+x when driving along +z), not onto the kerb lane, when both are free.
TEST(TrafficSim, OvertakesOnTheRightTowardTheCentreLine) {
  LaneNetwork net;
  int inner = net.AddLane(test::StraightLane({3.5f, 0, 0}, {0, 0, 1}, 2000.f));
  int middle = net.AddLane(test::StraightLane({0, 0, 0}, {0, 0, 1}, 2000.f));
  int kerb = net.AddLane(test::StraightLane({-3.5f, 0, 0}, {0, 0, 1}, 2000.f));
  net.At(inner).left = middle;
  net.At(middle).right = inner;
  net.At(middle).left = kerb;
  net.At(kerb).right = middle;
  for (int l : {inner, middle, kerb}) net.Connect(l, l);
  std::vector<VehicleType> types = OneType();
  VehicleType slow = types[0];
  slow.maxSpeed = 4.f;
  types.push_back(slow);
  TrafficSim sim(net, types, 2);
  sim.SetCarType(0, 1);
  sim.Activate(0, middle, 200.f, 4.f);
  sim.Activate(1, middle, 100.f, 13.f);
  bool usedInner = false, usedKerb = false;
  for (int i = 0; i < 50 * 40; ++i) {
    sim.Step(1.f / 50.f);
    usedInner |= sim.Car(1).lane == inner;
    usedKerb |= sim.Car(1).lane == kerb;
  }
  EXPECT_GT(sim.Car(1).s, sim.Car(0).s);
  EXPECT_TRUE(usedInner);
  EXPECT_FALSE(usedKerb);
}

TEST(TrafficSim, SwitchedOffNavigationLeavesTheCarAlone) {
  LaneNetwork net = LongStraight();
  TrafficSim sim(net, OneType(), 1);
  sim.Activate(0, 0, 50.f, 10.f);
  sim.Car(0).navigation = false;
  Drive(sim, 5.f);
  EXPECT_FLOAT_EQ(sim.Car(0).s, 50.f);
  // Someone else moved it sideways and forward; back on the lane it carries on from there.
  sim.Resnap(0, {2.f, 0.f, 80.f}, {0, 0, 1});
  sim.Car(0).navigation = true;
  EXPECT_NEAR(sim.Car(0).s, 80.f, 0.1f);
  EXPECT_NEAR(sim.Car(0).position.x, 2.f, 0.1f);
  Drive(sim, 5.f);
  EXPECT_GT(sim.Car(0).s, 85.f);
  EXPECT_NEAR(sim.Car(0).position.x, 0.f, 0.01f);  // drifted back to the lane centre
}

TEST(TrafficSim, GivesWayToACarInACrossingConnector) {
  LaneNetwork net;
  int approach = net.AddLane(test::StraightLane({0, 0, 0}, {0, 0, 1}, 100.f));
  int connector = net.AddLane(test::StraightLane({0, 0, 100}, {0, 0, 1}, 20.f));
  int crossing = net.AddLane(test::StraightLane({-10, 0, 110}, {1, 0, 0}, 20.f));
  int exitLane = net.AddLane(test::StraightLane({0, 0, 120}, {0, 0, 1}, 100.f));
  net.At(connector).junction = 0;
  net.At(crossing).junction = 0;
  net.Connect(approach, connector);
  net.Connect(connector, exitLane);
  net.Connect(exitLane, approach);
  net.Connect(crossing, crossing);
  net.AddConflict(connector, crossing);
  TrafficSim sim(net, OneType(), 2);
  sim.Activate(1, crossing, 10.f, 0.f);
  sim.Car(1).forceStop = true;  // stuck in the middle of the junction
  sim.Activate(0, approach, 40.f, 10.f);
  Drive(sim, 20.f);
  EXPECT_EQ(sim.Car(0).lane, approach);
  EXPECT_LT(sim.Car(0).speed, 0.1f);
  sim.Deactivate(1);
  Drive(sim, 10.f);
  EXPECT_NE(sim.Car(0).lane, approach);
}

// A convoy crossing a junction is let through whole: a car on a crossing approach waits at the
// line while any of the column is in the junction or about to enter it, not only for the one
// vehicle already in front of it.
TEST(TrafficSim, WaitsAtTheLineWhileAColumnCrossesTheJunction) {
  LaneNetwork net;
  int approach = net.AddLane(test::StraightLane({0, 0, 0}, {0, 0, 1}, 100.f));
  int connector = net.AddLane(test::StraightLane({0, 0, 100}, {0, 0, 1}, 20.f));
  int crossing = net.AddLane(test::StraightLane({-10, 0, 110}, {1, 0, 0}, 20.f));
  int exitLane = net.AddLane(test::StraightLane({0, 0, 120}, {0, 0, 1}, 100.f));
  net.At(connector).junction = 0;
  net.At(crossing).junction = 0;
  net.Connect(approach, connector);
  net.Connect(connector, exitLane);
  net.Connect(exitLane, approach);
  net.AddConflict(connector, crossing);
  TrafficSim sim(net, OneType(), 1);
  sim.Activate(0, approach, 40.f, 10.f);
  // Nine vehicles 11 m apart driving +x along the crossing at 8 m/s, the first still 40 m short.
  const glm::vec3 velocity(8.f, 0.f, 0.f);
  auto column = [&](float t) {
    std::vector<Obstacle> v;
    for (int i = 0; i < 9; ++i) v.push_back({{-50.f - 11.f * static_cast<float>(i) + 8.f * t, 0.f, 110.f}, velocity, 2.2f});
    return v;
  };
  float t = 0.f;
  bool enteredWhileCrossing = false;
  for (; t < 30.f; t += 0.02f) {
    const std::vector<Obstacle> now = column(t);
    sim.Step(0.02f, now);
    const bool inJunction = std::any_of(now.begin(), now.end(), [](const Obstacle& o) {
      return o.position.x > -12.f && o.position.x < 12.f;
    });
    enteredWhileCrossing |= inJunction && sim.Car(0).lane != approach;
  }
  EXPECT_FALSE(enteredWhileCrossing);
  EXPECT_NE(sim.Car(0).lane, approach);  // and went on once the tail had passed
}

}  // namespace
}  // namespace traffic
