/*
 * Checks that the spawn logic keeps a fixed pool of simulated cars filled to a requested count
 * around a centre, with new cars out of sight, not too near and clear of obstacles. The traffic
 * tests share one looped street grid: a TrafficSim is built over it, types are assigned once, and
 * the running tests then alternate Update with Step. The replaced global operator new feeds a
 * counter that two tests read before and after a long run.
 */
#include "traffic/TrafficSpawnLogic.h"

#include "traffic/TrafficFixtures.h"

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include <atomic>
#include <cstdlib>
#include <new>

// Counts heap allocations so the tests can check that a running spawner allocates nothing.
namespace {
// Atomic because the replaced operator new serves every thread of the test program; the constant
// initial value is in place before any constructor that allocates runs.
std::atomic<long> g_allocations{0};
}
// malloc(0) may return null, which would be taken for running out of memory, so an empty request
// asks for one byte. The default operator new[] forwards here and is counted too.
void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace traffic {
namespace {

// Four parallel two-way streets joined at their ends: 1.6 km of road in each lane.
LaneNetwork StreetGrid() {
  LaneNetwork net;
  for (int street = 0; street < 4; ++street) {
    float x = static_cast<float>(street) * 40.f;
    Lane up = test::StraightLane({x, 0, 0}, {0, 0, 1}, 1600.f);
    Lane down = test::StraightLane({x + 4.f, 0, 1600.f}, {0, 0, -1}, 1600.f);
    // A street's two lanes are added one after the other, and MeetingATravellerAllocatesNothing
    // pairs them again with i / 2, so keep this order. Linking each to the other closes a loop: a
    // car at the end of one has the other to go on to.
    int u = net.AddLane(up), d = net.AddLane(down);
    net.Connect(u, d);
    net.Connect(d, u);
  }
  return net;
}

ViewVolume CameraLookingNorth(glm::vec3 eye) {
  glm::mat4 proj = glm::perspective(glm::radians(60.f), 16.f / 9.f, 0.3f, 600.f);
  glm::mat4 view = glm::lookAt(eye, eye + glm::vec3(0, 0, 1), glm::vec3(0, 1, 0));
  return ViewVolume::FromViewProjection(proj * view, eye, 600.f);
}

TEST(ViewVolume, SeesAheadNotBehindNorBeyondRange) {
  ViewVolume v = CameraLookingNorth({0, 2, 0});
  EXPECT_TRUE(v.CanSee({0, 0, 50}, 2.f));
  EXPECT_FALSE(v.CanSee({0, 0, -50}, 2.f));
  EXPECT_FALSE(v.CanSee({0, 0, 700}, 2.f));
  EXPECT_FALSE(v.CanSee({200, 0, 20}, 2.f));
  EXPECT_FALSE(ViewVolume().CanSee({0, 0, 10}, 1.f));
}

TEST(TrafficSpawnLogic, FillsToTheActiveCountAndFollowsChanges) {
  LaneNetwork net = StreetGrid();
  TrafficSim sim(net, DefaultVehicleTypes(), 50);
  TrafficSpawnLogic logic(net);
  TrafficSpawnLogic::AssignTypes(sim, {});
  glm::vec3 centre(60, 0, 800);
  ViewVolume view = CameraLookingNorth(centre + glm::vec3(0, 2, 0));
  for (int frame = 0; frame < 60; ++frame) {
    logic.Update(sim, centre, view, 30);
    sim.Step(1.f / 60.f);
  }
  EXPECT_EQ(sim.ActiveCount(), 30);
  // No Step between these calls: Update alone has to bring the count down from 30 to 12, and back
  // up to 50 below.
  for (int frame = 0; frame < 10; ++frame) logic.Update(sim, centre, view, 12);
  EXPECT_EQ(sim.ActiveCount(), 12);
  for (int frame = 0; frame < 60; ++frame) logic.Update(sim, centre, view, 50);
  EXPECT_EQ(sim.ActiveCount(), 50);
  // Never more than the pool.
  logic.Update(sim, centre, view, 80);
  EXPECT_EQ(sim.ActiveCount(), 50);
}

TEST(TrafficSpawnLogic, NeverSpawnsInViewOrTooClose) {
  LaneNetwork net = StreetGrid();
  TrafficSim sim(net, DefaultVehicleTypes(), 40);
  TrafficSpawnLogic logic(net);
  TrafficSpawnLogic::AssignTypes(sim, {});
  glm::vec3 centre(60, 0, 300);
  int spawnedSeen = 0;
  for (int frame = 0; frame < 1200; ++frame) {
    centre.z += 1.f;  // driving north at 60 m/s
    ViewVolume view = CameraLookingNorth(centre + glm::vec3(0, 2, 0));
    // Taken before Update so that a car switched on by this very call can be told from one already
    // driving. The checks come before Step, while a new car still stands where it was placed.
    std::vector<char> wasActive(40);
    for (int i = 0; i < 40; ++i) wasActive[static_cast<size_t>(i)] = sim.Car(i).active;
    logic.Update(sim, centre, view, 40);
    for (int i = 0; i < 40; ++i) {
      if (wasActive[static_cast<size_t>(i)] || !sim.Car(i).active) continue;
      ++spawnedSeen;
      EXPECT_FALSE(view.CanSee(sim.Car(i).position, 3.f)) << "frame " << frame;
      EXPECT_GE(glm::distance(sim.Car(i).position, centre), logic.Settings().minSpawnDistance - 0.01f);
    }
    sim.Step(1.f / 60.f);
  }
  EXPECT_GT(spawnedSeen, 40);  // moving on recycled cars and placed them again
  // The cars stay around the moving centre.
  for (int i = 0; i < 40; ++i) {
    if (sim.Car(i).active) {
      EXPECT_LT(glm::distance(sim.Car(i).position, centre), logic.Settings().despawnRadius * 1.6f);
    }
  }
}

TEST(TrafficSpawnLogic, NeverPlacesACarOnAStandingColumn) {
  // A convoy standing behind the camera, out of its sight: the one place the view test lets a car
  // appear right on top of it.
  LaneNetwork net = StreetGrid();
  TrafficSim sim(net, DefaultVehicleTypes(), 40);
  TrafficSpawnLogic logic(net);
  TrafficSpawnLogic::AssignTypes(sim, {});
  const glm::vec3 centre(0, 0, 800);
  std::vector<Obstacle> column;
  // Nine obstacles from z = 720 down to 632, 80 to 168 m behind the centre. Neighbours leave 11 -
  // 2 * 2.2 = 6.6 m free, so a shorter car may rightly stand between two of them: a 4 m car midway
  // is 5.5 m from each and needs 2 + 2.2 = 4.2 m.
  for (int i = 0; i < 9; ++i) column.push_back({{0.f, 0.f, 720.f - 11.f * static_cast<float>(i)}, {}, 2.2f});
  logic.SetKeepClear(column);
  const ViewVolume view = CameraLookingNorth(centre + glm::vec3(0, 2, 0));
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 40; ++i)
      if (sim.Car(i).active) sim.Deactivate(i);  // every car placed anew each round
    logic.Update(sim, centre, view, 40);
    for (int i = 0; i < 40; ++i) {
      if (!sim.Car(i).active) continue;
      for (const Obstacle& o : column) {
        const float half = sim.Types()[static_cast<size_t>(sim.Car(i).type)].length * 0.5f;
        ASSERT_GE(glm::distance(sim.Car(i).position, o.position), half + o.radius) << "round " << round;
      }
    }
  }
  // Without a car on the road the loops above would compare nothing and pass.
  EXPECT_GT(sim.ActiveCount(), 0);
}

TEST(TrafficSpawnLogic, RunningAndRecyclingAllocateNothing) {
  LaneNetwork net = StreetGrid();
  TrafficSim sim(net, DefaultVehicleTypes(), 50);
  TrafficSpawnLogic logic(net);
  TrafficSpawnLogic::AssignTypes(sim, {});
  glm::vec3 centre(60, 0, 200);
  for (int frame = 0; frame < 30; ++frame) {
    logic.Update(sim, centre, CameraLookingNorth(centre), 50);
    sim.Step(1.f / 60.f);
  }
  long before = g_allocations.load();
  for (int frame = 0; frame < 1200; ++frame) {
    centre.z += 1.f;
    // The wanted count changes between 50 and 20 every 150 frames, so the measured run both
    // switches cars off and puts them on again.
    logic.Update(sim, centre, CameraLookingNorth(centre), frame % 300 < 150 ? 50 : 20);
    sim.Step(1.f / 60.f);
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
}

TEST(TrafficSpawnLogic, AssignsTypesInProportionToFrequencies) {
  LaneNetwork net = StreetGrid();
  TrafficSim sim(net, DefaultVehicleTypes(), 400);
  std::vector<float> freq(sim.Types().size(), 0.f);
  freq[0] = 3.f;
  freq[2] = 1.f;
  TrafficSpawnLogic::AssignTypes(sim, freq);
  int counts[3] = {0, 0, 0};
  for (int i = 0; i < sim.Capacity(); ++i) {
    // A type with frequency 0 must not turn up; the check also keeps the index inside counts,
    // which has three slots.
    ASSERT_TRUE(sim.Car(i).type == 0 || sim.Car(i).type == 2);
    ++counts[sim.Car(i).type];
  }
  // Frequencies of 3 to 1 make 300 of 400 the expected number; the tolerance of 0.08 accepts 268
  // to 332.
  EXPECT_NEAR(counts[0] / 400.0, 0.75, 0.08);
}

TEST(TrafficSpawnLogic, MeetingATravellerAllocatesNothing) {
  LaneNetwork net = StreetGrid();
  for (int i = 0; i < net.LaneCount(); ++i) net.At(i).road = i / 2;  // each street one road, both ways
  TrafficSim sim(net, DefaultVehicleTypes(), 30);
  TrafficSpawnLogic logic(net);
  TrafficSpawnLogic::AssignTypes(sim, {});
  Traveller traveller{{40, 0, 100}, {0, 0, 1}, 15.f};
  for (int frame = 0; frame < 30; ++frame) {
    logic.Update(sim, traveller, test::CameraLooking(traveller.position, traveller.heading), 30);
    sim.Step(1.f / 60.f);
  }
  long before = g_allocations.load();
  for (int frame = 0; frame < 2400; ++frame) {
    // Up a street, then turned round and standing.
    if (frame < 1800)
      traveller.position.z += 1.f;
    else
      traveller = {traveller.position, {0, 0, -1}, 0.f};
    logic.Update(sim, traveller, test::CameraLooking(traveller.position, traveller.heading),
                 frame % 300 < 150 ? 30 : 12);
    sim.Step(1.f / 60.f);
  }
  EXPECT_EQ(g_allocations.load() - before, 0);
}

}  // namespace
}  // namespace traffic
