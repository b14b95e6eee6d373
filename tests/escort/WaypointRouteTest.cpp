#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "RouteRig.h"
#include "engine/World.h"
#include "escort/WaypointRoute.h"

using namespace escort;
using escort::test::LogLines;
using escort::test::MakeRoute;

namespace {

// A 10 m square, counter-clockwise seen from above; 40 m round.
const std::vector<glm::vec3> kSquare = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
// An open zig-zag of five nodes, 10 m a leg along x with sideways steps.
const std::vector<glm::vec3> kZigZag = {{0, 0, 0}, {10, 0, 0}, {20, 0, 5}, {30, 0, 0}, {40, 0, 0}};

void ExpectNear(glm::vec3 a, glm::vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// Distance from p to the segment a-b.
float SegmentDistance(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
  glm::vec3 ab = b - a;
  float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.f, 1.f);
  return glm::distance(p, a + ab * t);
}

}  // namespace

TEST(WaypointRoute, CachesPointsAndDistancesOfClosedAndOpenRoutes) {
  engine::World world;
  WaypointRoute& closed = MakeRoute(world, "Loop", kSquare, RouteType::ClosedCircuit, true);
  ASSERT_TRUE(closed.IsUsable());
  EXPECT_EQ(closed.NumPoints(), 4);
  ASSERT_EQ(closed.Points().size(), 5u);
  ASSERT_EQ(closed.Distances().size(), 5u);
  ExpectNear(closed.Points()[4], kSquare[0]);  // the first node again, at the full loop length
  EXPECT_EQ(closed.Distances(), (std::vector<float>{0, 10, 20, 30, 40}));
  EXPECT_FLOAT_EQ(closed.Length(), 40.f);

  WaypointRoute& open = MakeRoute(world, "Line", kSquare, RouteType::OpenRoute, true);
  ASSERT_EQ(open.Points().size(), 4u);
  EXPECT_EQ(open.Distances(), (std::vector<float>{0, 10, 20, 30}));
  EXPECT_FLOAT_EQ(open.Length(), 30.f);
  EXPECT_FLOAT_EQ(open.GetProgressDistanceOnNode(2), 20.f);
  // Index lookups stay inside the cached entries.
  EXPECT_FLOAT_EQ(open.GetProgressDistanceOnNode(9), 30.f);
  EXPECT_FLOAT_EQ(open.GetProgressDistanceOnNode(-3), 0.f);
  EXPECT_FLOAT_EQ(closed.GetProgressDistanceOnNode(5), 40.f);
}

TEST(WaypointRoute, MovingNodesLaterChangesNoCachedPosition) {
  engine::World world;
  WaypointRoute& route = MakeRoute(world, "Loop", kSquare, RouteType::ClosedCircuit, false);
  route.nodes[1]->GetTransform().SetPosition({50, 0, 0});
  ExpectNear(route.GetRoutePosition(10), kSquare[1]);
  // Only the distance to the last node reads the node as it is now.
  route.nodes[3]->GetTransform().SetPosition({0, 0, 20});
  EXPECT_FLOAT_EQ(route.GetDistancePosition({0, 0, 0}), 20.f);
}

// Positions at distances along the square, for each kind of route.
struct PositionCase {
  RouteType type;
  bool smooth;
  float dist;
  glm::vec3 expected;
};

class WaypointRoutePosition : public ::testing::TestWithParam<PositionCase> {};

TEST_P(WaypointRoutePosition, IsWhereTheTableSays) {
  const PositionCase& c = GetParam();
  engine::World world;
  WaypointRoute& route = MakeRoute(world, "Square", kSquare, c.type, c.smooth);
  ExpectNear(route.GetRoutePosition(c.dist), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaypointRoutePosition,
    ::testing::Values(
        // Closed: 0 is the first node (the segment from the last node, at its end); distances wrap.
        PositionCase{RouteType::ClosedCircuit, true, 0, {0, 0, 0}},
        PositionCase{RouteType::ClosedCircuit, false, 0, {0, 0, 0}},
        PositionCase{RouteType::ClosedCircuit, false, 5, {5, 0, 0}},
        PositionCase{RouteType::ClosedCircuit, false, 45, {5, 0, 0}},
        PositionCase{RouteType::ClosedCircuit, false, -5, {0, 0, 5}},
        PositionCase{RouteType::ClosedCircuit, false, 40, {0, 0, 0}},
        PositionCase{RouteType::ClosedCircuit, false, 35, {0, 0, 5}},
        PositionCase{RouteType::ClosedCircuit, true, 10, {10, 0, 0}},
        PositionCase{RouteType::ClosedCircuit, true, 20, {10, 0, 10}},
        // The spline bulges outward of the square at mid-segment: 0.5 * (2 p1 + ...) at i = 0.5.
        PositionCase{RouteType::ClosedCircuit, true, 5, {5, 0, -1.25f}},
        PositionCase{RouteType::ClosedCircuit, true, 35, {-1.25f, 0, 5}},
        // Open: clamped at both ends.
        PositionCase{RouteType::OpenRoute, true, -3, {0, 0, 0}},
        PositionCase{RouteType::OpenRoute, true, 99, {0, 0, 10}},
        PositionCase{RouteType::OpenRoute, false, 15, {10, 0, 5}},
        // Four nodes: the first and last segments are straight even when smooth.
        PositionCase{RouteType::OpenRoute, true, 5, {5, 0, 0}},
        PositionCase{RouteType::OpenRoute, true, 25, {5, 0, 10}}));

TEST(WaypointRoute, OpenRouteInnerSegmentsCurveFromFourNodes) {
  engine::World world;
  WaypointRoute& smooth = MakeRoute(world, "Smooth", kSquare, RouteType::OpenRoute, true);
  // The middle segment of four nodes runs from (10,0,0) to (10,0,10) with neighbours at the
  // ends: Catmull-Rom at 0.5 leaves the straight line.
  glm::vec3 mid = smooth.GetRoutePosition(15);
  ExpectNear(mid, WaypointRoute::CatmullRom(kSquare[0], kSquare[1], kSquare[2], kSquare[3], 0.5f));
  EXPECT_GT(mid.x, 10.5f);
}

TEST(WaypointRoute, ShortOpenRoutesAndUnsmoothedRoutesStayOnTheirLegs) {
  engine::World world;
  struct Case {
    std::vector<glm::vec3> points;
    RouteType type;
    bool smooth;
  };
  const std::vector<Case> cases = {
      {{kSquare[0], kSquare[1]}, RouteType::OpenRoute, true},
      {{kSquare[0], kSquare[1], kSquare[2]}, RouteType::OpenRoute, true},
      {kZigZag, RouteType::OpenRoute, false},
      {kSquare, RouteType::ClosedCircuit, false},
  };
  for (size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    WaypointRoute& route = MakeRoute(world, "R" + std::to_string(k), c.points, c.type, c.smooth);
    std::vector<glm::vec3> legs = c.points;
    if (c.type == RouteType::ClosedCircuit) legs.push_back(c.points.front());
    for (float d = 0; d <= route.Length(); d += 0.37f) {
      glm::vec3 p = route.GetRoutePosition(d);
      float best = 1e9f;
      for (size_t i = 0; i + 1 < legs.size(); ++i) best = std::min(best, SegmentDistance(p, legs[i], legs[i + 1]));
      EXPECT_LT(best, 1e-4f) << "case " << k << " at " << d << " m";
    }
  }
  // With a fifth node the inner segments do leave their legs.
  WaypointRoute& curved = MakeRoute(world, "Curved", kZigZag, RouteType::OpenRoute, true);
  glm::vec3 p = curved.GetRoutePosition(curved.GetProgressDistanceOnNode(1) + 2.f);
  EXPECT_GT(SegmentDistance(p, kZigZag[1], kZigZag[2]), 0.05f);
}

TEST(WaypointRoute, RoutePointHeadsAlongTheRouteAndHasNoneWhereItStops) {
  engine::World world;
  WaypointRoute& open = MakeRoute(world, "Line", kSquare, RouteType::OpenRoute, false);
  RoutePoint p = open.GetRoutePoint(5);
  ExpectNear(p.position, {5, 0, 0});
  ExpectNear(p.direction, {1, 0, 0});
  RoutePoint end = open.GetRoutePoint(open.Length() + 1);
  ExpectNear(end.position, {0, 0, 10});
  EXPECT_EQ(end.direction, glm::vec3(0.f));
  // A closed circuit heads on around its seam.
  WaypointRoute& loop = MakeRoute(world, "Loop", kSquare, RouteType::ClosedCircuit, false);
  ExpectNear(loop.GetRoutePoint(39.95f).direction, glm::normalize(glm::vec3(0.05f, 0, -0.05f)), 1e-3f);
  ExpectNear(loop.GetRoutePoint(40.f).direction, {1, 0, 0});
}

TEST(WaypointRoute, CoincidentNodesMakeAZeroLengthSegment) {
  engine::World world;
  LogLines log;
  const std::vector<glm::vec3> points = {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {20, 0, 0}};
  WaypointRoute& route = MakeRoute(world, "Doubled", points, RouteType::OpenRoute, false);
  ASSERT_TRUE(route.IsUsable());
  EXPECT_EQ(route.Distances(), (std::vector<float>{0, 10, 10, 20}));
  ExpectNear(route.GetRoutePosition(10), {10, 0, 0});
  ExpectNear(route.GetRoutePosition(10.05f), {10.05f, 0, 0});
  // The heading sampled across the doubled node still points along the route.
  ExpectNear(route.GetRoutePoint(9.95f).direction, {1, 0, 0});
  for (float d = 0; d <= 20; d += 0.5f) {
    glm::vec3 p = route.GetRoutePosition(d);
    EXPECT_FALSE(std::isnan(p.x) || std::isnan(p.z)) << d;
  }
  EXPECT_EQ(log.Count("Doubled"), 0);
}

TEST(WaypointRoute, CurvesMeetTheirControlPoints) {
  glm::vec3 a{0, 0, 0}, b{1, 2, 3}, c{4, 0, -2}, d{7, 1, 1};
  ExpectNear(WaypointRoute::CatmullRom(a, b, c, d, 0), b);
  ExpectNear(WaypointRoute::CatmullRom(a, b, c, d, 1), c);
  ExpectNear(WaypointRoute::QuadraticBerzierCurve(a, b, c, 0), a);
  ExpectNear(WaypointRoute::QuadraticBerzierCurve(a, b, c, 1), c);
  ExpectNear(WaypointRoute::QuadraticBerzierCurve(a, b, c, 0.5f), 0.25f * a + 0.5f * b + 0.25f * c);
}

struct ProgressCase {
  RouteType type;
  glm::vec3 position;
  int prevNearest;
  float expected;
  int expectedNearest;
};

class WaypointRouteProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(WaypointRouteProgress, MeasuresAlongTheSegmentAtTheNearestNode) {
  const ProgressCase& c = GetParam();
  engine::World world;
  WaypointRoute& route = MakeRoute(world, "Square", kSquare, c.type, true);
  int nearest = -7;
  EXPECT_FLOAT_EQ(route.GetProgress(c.position, nearest, c.prevNearest), c.expected);
  EXPECT_EQ(nearest, c.expectedNearest);
}

INSTANTIATE_TEST_SUITE_P(Table, WaypointRouteProgress,
                         ::testing::Values(
                             // The wrap-around past the last node counts on up to the full length.
                             ProgressCase{RouteType::ClosedCircuit, {0, 0, 5}, 3, 35.f, 3},
                             ProgressCase{RouteType::ClosedCircuit, {0, 0, 2.5f}, 3, 37.5f, 0},
                             // Equally near nodes 3 and 0: node 0 is taken and the position lies behind it.
                             ProgressCase{RouteType::ClosedCircuit, {0, 0, 5}, -1, 35.f, 0},
                             ProgressCase{RouteType::ClosedCircuit, {7, 0, -1}, -1, 7.f, 1},
                             ProgressCase{RouteType::ClosedCircuit, {7, 0, 1}, -1, 11.f, 1},
                             ProgressCase{RouteType::ClosedCircuit, {3, 0, -1}, 0, 3.f, 0},
                             // Far from every node the nearest one is still found.
                             ProgressCase{RouteType::ClosedCircuit, {2000, 0, 0}, -1, 10.f, 1},
                             // An index past the nodes counts as unknown.
                             ProgressCase{RouteType::ClosedCircuit, {7, 0, -1}, 12, 7.f, 1},
                             // Open route: behind its first node is its start, past its last node its end.
                             ProgressCase{RouteType::OpenRoute, {-5, 0, 0}, -1, 0.f, 0},
                             ProgressCase{RouteType::OpenRoute, {-5, 0, 12}, 3, 30.f, 3},
                             ProgressCase{RouteType::OpenRoute, {5, 0, 11}, 3, 25.f, 3},
                             ProgressCase{RouteType::OpenRoute, {10, 0, 4}, 1, 14.f, 1}));

TEST(WaypointRoute, ProgressAtCoincidentNodesIsTheNodesDistance) {
  engine::World world;
  const std::vector<glm::vec3> points = {{0, 0, 0}, {10, 0, 0}, {10, 0, 0}, {20, 0, 0}};
  for (RouteType type : {RouteType::OpenRoute, RouteType::ClosedCircuit}) {
    WaypointRoute& route = MakeRoute(world, "Doubled", points, type, false);
    int nearest = -1;
    // Node 2 sits on node 1: behind it the segment to node 1 has no length.
    float d = route.GetProgress({9, 0, 1}, nearest, 2);
    EXPECT_FALSE(std::isnan(d));
    EXPECT_FLOAT_EQ(d, 10.f);
    EXPECT_EQ(nearest, 2);
    EXPECT_FLOAT_EQ(route.GetProgress({15, 0, 0}, nearest, 2), 15.f);
  }
}

TEST(WaypointRoute, UnusableRoutesAreLoggedAndAnswerTheirOwnPlace) {
  engine::World world;
  struct Case {
    const char* name;
    std::vector<glm::vec3> points;
    bool dropNode;
    const char* logPart;
  };
  const std::vector<Case> cases = {
      {"Empty", {}, false, "needs two"},
      {"Single", {{5, 0, 5}}, false, "needs two"},
      {"Stacked", {{5, 0, 5}, {5, 0, 5}, {5, 0, 5}}, false, "same place"},
      {"Holed", {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, true, "node 1 is missing"},
  };
  for (const Case& c : cases) {
    LogLines log;
    for (RouteType type : {RouteType::ClosedCircuit, RouteType::OpenRoute}) {
      engine::GameObject& go = world.CreateObject(c.name);
      go.GetTransform().SetPosition({100, 0, 100});
      go.SetActive(false);
      WaypointRoute& route = go.AddComponent<WaypointRoute>();
      route.routeType = type;
      for (size_t i = 0; i < c.points.size(); ++i) {
        engine::GameObject& node = world.CreateObject("Node");
        node.GetTransform().SetPosition(c.points[i]);
        route.nodes.emplace_back(node);
      }
      if (c.dropNode) route.nodes[1] = nullptr;
      go.SetActive(true);
      EXPECT_FALSE(route.IsUsable()) << c.name;
      EXPECT_FLOAT_EQ(route.Length(), 0.f);
      for (float d : {-1.f, 0.f, 3.f, 1000.f}) {
        RoutePoint p = route.GetRoutePoint(d);
        ExpectNear(p.position, {100, 0, 100});
        EXPECT_EQ(p.direction, glm::vec3(0.f));
      }
      int nearest = 0;
      EXPECT_FLOAT_EQ(route.GetProgress({1, 0, 1}, nearest, -1), 0.f);
      EXPECT_FLOAT_EQ(route.GetProgressDistanceOnNode(0), 0.f);
    }
    EXPECT_EQ(log.Count(c.logPart), 2) << c.name;
  }
}
