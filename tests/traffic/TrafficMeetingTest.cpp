// Where the spawner puts cars for a player driving along the roads: ahead of it, beyond the view
// or round a corner, coming toward it or going its way, and from behind while it is slow; and
// what a drive along an avenue meets.
#include "traffic/TrafficSpawnLogic.h"

#include "traffic/TrafficFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace traffic {
namespace {

// Fills the roads for a traveller that stays where it is, checking every car as it is placed.
void FillFor(TrafficSim& sim, TrafficSpawnLogic& logic, const Traveller& traveller, int cars) {
  const ViewVolume view = test::CameraLooking(traveller.position + glm::vec3(0, 2, 0), traveller.heading);
  for (int frame = 0; frame < 20; ++frame) {
    std::vector<char> wasActive(static_cast<size_t>(sim.Capacity()));
    for (int i = 0; i < sim.Capacity(); ++i) wasActive[static_cast<size_t>(i)] = sim.Car(i).active;
    logic.Update(sim, traveller, view, cars);
    for (int i = 0; i < sim.Capacity(); ++i) {
      if (wasActive[static_cast<size_t>(i)] || !sim.Car(i).active) continue;
      EXPECT_FALSE(view.CanSee(sim.Car(i).position, 3.f)) << "car " << i << " appeared in view";
      EXPECT_GE(glm::distance(sim.Car(i).position, traveller.position), logic.Settings().minSpawnDistance - 0.01f);
    }
  }
  ASSERT_EQ(sim.ActiveCount(), cars);
}

class MeetingOnTheAvenue : public ::testing::TestWithParam<float> {};  // heading along z: +1 north, -1 south

TEST_P(MeetingOnTheAvenue, CarsArePlacedAheadAndMostlyComingTowardTheTraveller) {
  const float way = GetParam();
  LaneNetwork net = test::Avenue();
  TrafficSim sim(net, DefaultVehicleTypes(), 30);
  TrafficSpawnLogic logic(net);
  TrafficSpawnLogic::AssignTypes(sim, {});
  const glm::vec3 heading(0, 0, way);
  const Traveller traveller{{-2.f * way, 0, 0}, heading, 15.f};  // on its own side of the road
  FillFor(sim, logic, traveller, 30);
  int toward = 0;
  for (int i = 0; i < sim.Capacity(); ++i) {
    const CarState& c = sim.Car(i);
    const float ahead = glm::dot(c.position - traveller.position, heading);
    EXPECT_GT(ahead, logic.Settings().minSpawnDistance) << "car " << i << " is not ahead";
    EXPECT_LT(ahead, logic.Settings().meetReach + 1.f);
    float gap = 0.f;
    ASSERT_TRUE(logic.GapToMeet(c.lane, c.s, gap)) << "car " << i << " is on no road ahead";
    EXPECT_GT(gap, 0.f);
    EXPECT_NEAR(gap, ahead, 12.f) << "the road still between them";
    const bool comesToward = glm::dot(c.forward, heading) < 0.f;
    EXPECT_EQ(logic.IsComingToward(c.lane), comesToward);
    toward += comesToward;
  }
  // Most come toward the traveller, the others go its way ahead of it.
  EXPECT_GE(toward, 15);
  EXPECT_LT(toward, 30);
}

INSTANTIATE_TEST_SUITE_P(BothWays, MeetingOnTheAvenue, ::testing::Values(1.f, -1.f));

struct BehindCase {
  float speed;      // m/s of the traveller
  bool fromBehind;  // cars are placed behind it, going its way
};

class CatchingUp : public ::testing::TestWithParam<BehindCase> {};

TEST_P(CatchingUp, OnlyASlowTravellerGetsCarsFromBehind) {
  const BehindCase bc = GetParam();
  LaneNetwork net = test::Avenue();
  TrafficSim sim(net, DefaultVehicleTypes(), 20);
  TrafficSpawnLogic logic(net);
  logic.Settings().towardShare = 0.f;  // only cars going the traveller's way
  TrafficSpawnLogic::AssignTypes(sim, {});
  const Traveller traveller{{-2.f, 0, 0}, {0, 0, 1}, bc.speed};
  FillFor(sim, logic, traveller, 20);
  int behind = 0;
  for (int i = 0; i < sim.Capacity(); ++i) {
    const CarState& c = sim.Car(i);
    EXPECT_GT(c.forward.z, 0.f) << "goes the traveller's way";
    if (c.position.z < 0.f) {
      ++behind;
      EXPECT_GT(c.position.z, -logic.Settings().behindReach - 1.f);
    }
  }
  if (bc.fromBehind) {
    EXPECT_GT(behind, 0);
  } else {
    EXPECT_EQ(behind, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Speeds, CatchingUp,
                         ::testing::Values(BehindCase{0.f, true}, BehindCase{3.f, true},
                                           // Faster than the traffic is put on the road (60% of 14 m/s).
                                           BehindCase{15.f, false}));

TEST(TrafficSpawnLogic, SideRoadIntoAJunctionAheadGetsCarsRoundTheCorner) {
  LaneNetwork net = test::Crossroads();
  TrafficSim sim(net, DefaultVehicleTypes(), 12);
  TrafficSpawnLogic logic(net);
  logic.Settings().towardShare = 1.f;
  TrafficSpawnLogic::AssignTypes(sim, {});
  const Traveller traveller{{-2, 0, -100}, {0, 0, 1}, 15.f};
  const ViewVolume view = test::CameraLooking(traveller.position + glm::vec3(0, 2, 0), traveller.heading);
  FillFor(sim, logic, traveller, 12);
  const int side = 4;
  EXPECT_TRUE(logic.IsComingToward(side));
  float gap = 0.f;
  ASSERT_TRUE(logic.GapToMeet(side, net.At(side).length - 50.f, gap));
  EXPECT_NEAR(gap, 100.f + 50.f, 1.f) << "100 m to the junction for the traveller, 50 m for the car";
  int roundTheCorner = 0;
  for (int i = 0; i < sim.Capacity(); ++i) {
    const CarState& c = sim.Car(i);
    if (c.lane != side) continue;
    EXPECT_FALSE(view.CanSee(c.position, 3.f));
    // Out of the picture to the left, though nearer than the end of the view.
    roundTheCorner += glm::distance(c.position, traveller.position) < 600.f;
  }
  EXPECT_GT(roundTheCorner, 0);
  // The lane behind the traveller on the other side of the road has passed it: no car there.
  EXPECT_TRUE(logic.IsComingToward(1));
  for (int i = 0; i < sim.Capacity(); ++i)
    if (sim.Car(i).lane == 1) {
      EXPECT_GT(sim.Car(i).position.z, traveller.position.z);
    }
}

TEST(TrafficSpawnLogic, ADriveMeetsTrafficAndLeavesWhatItPassedBehind) {
  LaneNetwork net = test::Avenue();
  TrafficSim sim(net, DefaultVehicleTypes(), 15);
  TrafficSpawnLogic logic(net);
  TrafficSpawnLogic::AssignTypes(sim, {});
  const SpawnSettings& st = logic.Settings();
  Traveller traveller{{-2, 0, -1400}, {0, 0, 1}, 15.f};
  std::vector<char> met(15, 0);  // since it was last put on the road
  int meetings = 0;
  int mostInView = 0;
  for (int frame = 0; frame < 60 * 60; ++frame) {
    traveller.position.z += traveller.speed / 60.f;
    const ViewVolume view = test::CameraLooking(traveller.position + glm::vec3(0, 2, -6), traveller.heading);
    std::vector<char> wasActive(15);
    for (int i = 0; i < 15; ++i) wasActive[static_cast<size_t>(i)] = sim.Car(i).active;
    logic.Update(sim, traveller, view, 15);
    int inView = 0;
    for (int i = 0; i < 15; ++i) {
      const CarState& c = sim.Car(i);
      if (!c.active) continue;
      if (!wasActive[static_cast<size_t>(i)]) {
        EXPECT_FALSE(view.CanSee(c.position, 3.f)) << "frame " << frame;
        met[static_cast<size_t>(i)] = 0;
      }
      inView += view.CanSee(c.position, 2.f);
      if (glm::distance(c.position, traveller.position) < 15.f && !met[static_cast<size_t>(i)]) {
        met[static_cast<size_t>(i)] = 1;
        ++meetings;
      }
      const float ahead = c.position.z - traveller.position.z;
      EXPECT_GT(ahead, -st.despawnRadius * 1.6f) << "left far behind, frame " << frame;
      EXPECT_LT(ahead, st.meetReach * 1.2f + 1.f) << "frame " << frame;
    }
    if (frame < 20 * 60) mostInView = std::max(mostInView, inView);
    sim.Step(1.f / 60.f);
  }
  EXPECT_GE(mostInView, 3) << "cars in view at once in the first 20 s";
  // Passing a car that comes toward it takes half a minute from where it was placed (9 seen).
  EXPECT_GE(meetings, 6);
  EXPECT_EQ(sim.ActiveCount(), 15);
}

}  // namespace
}  // namespace traffic
