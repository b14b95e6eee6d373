/*
 * Builds small lane networks in code and checks three kinds of query on them: the pose at a
 * distance along a lane, the nearest lane for a position and heading, and the connectivity report.
 * Lanes go in through AddLane, whose returned id is then used to connect and query them. The
 * connectivity cases start from a sound square loop and add one defect each, so the first reported
 * problem can be matched to that defect.
 */
#include "traffic/LaneNetwork.h"

#include "traffic/TrafficFixtures.h"

#include <gtest/gtest.h>

namespace traffic {
namespace {

// The fixture puts a point every 10 m, so 35 m falls halfway between the points at 30 and 40 and
// the pose has to be interpolated.
TEST(LaneNetwork, ComputesLengthAndPoses) {
  LaneNetwork net;
  int id = net.AddLane(test::StraightLane({0, 0, 0}, {0, 0, 1}, 100.f));
  EXPECT_FLOAT_EQ(net.At(id).length, 100.f);
  LanePose pose = net.PoseAt(id, 35.f);
  EXPECT_NEAR(pose.position.z, 35.f, 1e-4f);
  EXPECT_NEAR(pose.forward.z, 1.f, 1e-4f);
  // Clamped beyond the ends.
  EXPECT_NEAR(net.PoseAt(id, 500.f).position.z, 100.f, 1e-4f);
  EXPECT_NEAR(net.PoseAt(id, -5.f).position.z, 0.f, 1e-4f);
}

// The lanes run in opposite directions 3 m apart. At x = 2 the southbound lane is 1 m away and the
// northbound one 2 m, yet a +z heading must still pick the northbound.
TEST(LaneNetwork, ProjectsAndFindsNearestLaneByHeading) {
  LaneNetwork net;
  Lane northbound = test::StraightLane({0, 0, 0}, {0, 0, 1}, 100.f);
  Lane southbound = test::StraightLane({3, 0, 100}, {0, 0, -1}, 100.f);
  int n = net.AddLane(northbound);
  int s = net.AddLane(southbound);
  float along = 0.f, dist = 0.f;
  EXPECT_EQ(net.NearestLane({1.f, 0, 40.f}, {0, 0, 1}, &along, &dist), n);
  EXPECT_NEAR(along, 40.f, 1e-3f);
  EXPECT_NEAR(dist, 1.f, 1e-3f);
  // Heading decides between the two directions even when the other lane is closer.
  EXPECT_EQ(net.NearestLane({2.f, 0, 40.f}, {0, 0, 1}), n);
  EXPECT_EQ(net.NearestLane({2.f, 0, 40.f}, {0, 0, -1}), s);
}

TEST(LaneNetwork, SoundLoopHasNoProblems) { EXPECT_TRUE(test::SquareLoop().CheckConnectivity().empty()); }

TEST(LaneNetwork, ReportsDeadEndsTrapsAndUnreachableLanes) {
  struct Case {
    const char* name;
    void (*build)(LaneNetwork&);
    const char* expected;
  };
  const Case cases[] = {
      {"dead end",
       [](LaneNetwork& net) {
         net = test::SquareLoop();
         Lane spur = test::StraightLane({0, 0, 0}, {-1, 0, 0}, 50.f);
         spur.label = "spur";
         int id = net.AddLane(spur);
         // Lane 0 now leads both to side 1 and to the spur, so the spur can be entered but has no
         // successor.
         net.Connect(0, id);
       },
       "lane 'spur' leads nowhere"},
      {"never entered",
       [](LaneNetwork& net) {
         net = test::SquareLoop();
         Lane ramp = test::StraightLane({-50, 0, 0}, {1, 0, 0}, 50.f);
         ramp.label = "ramp";
         int id = net.AddLane(ramp);
         net.Connect(id, 0);
       },
       "lane 'ramp' cannot be reached"},
      {"separate loop",
       [](LaneNetwork& net) {
         net = test::SquareLoop();
         Lane a = test::StraightLane({500, 0, 0}, {0, 0, 1}, 50.f);
         a.label = "island a";
         Lane b = test::StraightLane({500, 0, 50}, {0, 0, -1}, 50.f);
         b.label = "island b";
         int ia = net.AddLane(a), ib = net.AddLane(b);
         net.Connect(ia, ib);
         net.Connect(ib, ia);
       },
       "lane 'island a' cannot be reached from lane 'side 0'"},
      {"trap",
       [](LaneNetwork& net) {
         net = test::SquareLoop();
         Lane a = test::StraightLane({500, 0, 0}, {0, 0, 1}, 50.f);
         a.label = "trap a";
         Lane b = test::StraightLane({500, 0, 50}, {0, 0, -1}, 50.f);
         b.label = "trap b";
         int ia = net.AddLane(a), ib = net.AddLane(b);
         net.Connect(ia, ib);
         net.Connect(ib, ia);
         // This one-way link from the square is what separates a trap from the separate loop
         // above: cars can get in but never back out.
         net.Connect(1, ia);
       },
       "lane 'trap a' is a trap"},
  };
  for (const Case& c : cases) {
    LaneNetwork net;
    c.build(net);
    auto problems = net.CheckConnectivity();
    // Has to be an ASSERT, because front() on an empty list is undefined.
    ASSERT_FALSE(problems.empty()) << c.name;
    EXPECT_NE(problems.front().message.find(c.expected), std::string::npos)
        << c.name << ": " << problems.front().message;
  }
}

}  // namespace
}  // namespace traffic
