// The crossing controller of a signalled junction: which approaches are blocked over time, and
// the traffic simulation's stop lines following it.
#include <vector>

#include <gtest/gtest.h>

#include "traffic/TrafficFixtures.h"
#include "traffic/TrafficLights.h"
#include "traffic/TrafficSim.h"

namespace traffic {
namespace {

// The blocks in place (one per approach) at a moment.
std::vector<bool> Blocks(const TrafficLights& lights, int approaches) {
  std::vector<bool> blocked;
  for (int j = 0; j < approaches; ++j) blocked.push_back(lights.IsBlocked(j));
  return blocked;
}

// Approach 1 does not exist, so it is never blocked and is skipped in the rotation. With 10 s per
// interval, all are red until 10, then 0 opens until 20, 2 until 30 and 3 until 40. The turn then
// returns to 0 with no second all-red interval.
TEST(TrafficLights, OpensEachExistingApproachInTurnAfterAnAllRedInterval) {
  TrafficLights lights;
  lights.trafficTime = 10.f;
  lights.trafficWays = {true, false, true, true};
  lights.Start();
  EXPECT_EQ(lights.ApproachCount(), 3);
  const struct {
    float at;  // s since the start
    // Index into trafficWays, not a rank among the existing approaches; -1 while none is open.
    int open;
    std::vector<bool> blocked;
  } timeline[] = {
      {0.f, -1, {true, false, true, true}},   {9.9f, -1, {true, false, true, true}},
      {10.1f, 0, {false, false, true, true}}, {19.9f, 0, {false, false, true, true}},
      {20.1f, 2, {true, false, false, true}}, {30.1f, 3, {true, false, true, false}},
      {40.1f, 0, {false, false, true, true}}, {50.1f, 2, {true, false, false, true}},
  };
  float now = 0.f;
  constexpr float kStep = 0.1f;  // s
  for (const auto& t : timeline) {
    // Half a step of slack absorbs the rounding that builds up in now. The clock carries over
    // between rows, so their times must ascend.
    while (now + kStep * 0.5f < t.at) {
      lights.Update(kStep);
      now += kStep;
    }
    SCOPED_TRACE(t.at);
    EXPECT_EQ(lights.OpenApproach(), t.open);
    EXPECT_EQ(Blocks(lights, 4), t.blocked);
  }
}

TEST(TrafficLights, StandsStillWhenNotRunningOrWithoutApproaches) {
  TrafficLights stopped;
  stopped.trafficRunning = false;
  stopped.trafficTime = 5.f;
  stopped.trafficWays = {true, true};
  stopped.Start();
  // 100 s would cover twenty 5 s intervals if the controller were running.
  for (int i = 0; i < 100; ++i) stopped.Update(1.f);
  EXPECT_EQ(stopped.OpenApproach(), -1);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(Blocks(stopped, 2), (std::vector<bool>{true, true}));

  TrafficLights none;
  none.trafficWays = {false, false, false, false};
  none.Start();
  for (int i = 0; i < 100; ++i) none.Update(1.f);
  EXPECT_EQ(none.OpenApproach(), -1);
  EXPECT_EQ(Blocks(none, 4), (std::vector<bool>(4, false)));
}

// No car is activated; the test reads the state of the stop lines alone. It never calls Start or
// Update on the lights, so the simulation must do both.
TEST(TrafficLights, SimulationStopLinesFollowTheController) {
  LaneNetwork net;
  const int north = net.AddLane(test::StraightLane({0, 0, -100}, {0, 0, 1}, 100.f));
  const int east = net.AddLane(test::StraightLane({-100, 0, 0}, {1, 0, 0}, 100.f));
  net.At(north).signalJunction = 0;
  net.At(north).signalApproach = 0;
  net.At(east).signalJunction = 0;
  net.At(east).signalApproach = 1;
  // The lanes are tagged and the junction counted before the simulation is built, as its
  // controllers are expected right after construction.
  net.SetSignalJunctionCount(1);
  VehicleType car;
  car.name = "Car";
  TrafficSim sim(net, {car}, 1);
  ASSERT_EQ(sim.Signals().size(), 1u);
  TrafficLights& lights = sim.Signals()[0];
  EXPECT_EQ(lights.trafficWays, (std::vector<bool>{true, true}));
  // Read from the controller so that the timeline holds for whatever default it has. Each row
  // samples 1 s into an interval, clear of the switch.
  const float interval = lights.trafficTime;
  const struct {
    float at;  // s
    bool northOpen, eastOpen;
  } timeline[] = {{1.f, false, false},
                  {interval + 1.f, true, false},
                  {2.f * interval + 1.f, false, true},
                  {3.f * interval + 1.f, true, false}};
  float now = 0.f;
  for (const auto& t : timeline) {
    while (now + 0.05f < t.at) {
      sim.Step(0.1f);
      now += 0.1f;
    }
    SCOPED_TRACE(t.at);
    EXPECT_EQ(sim.IsOpen(north), t.northOpen);
    EXPECT_EQ(sim.IsOpen(east), t.eastOpen);
  }
}

}  // namespace
}  // namespace traffic
