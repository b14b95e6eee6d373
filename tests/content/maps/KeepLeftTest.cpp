// Traffic in Indonesia keeps left: each direction's lanes lie on its left of the centre line,
// roundabouts run clockwise seen from above, and the turn across the oncoming traffic is the
// right turn. The camera looks along +z with +x on the right of the picture, so the right of a
// direction f is (f.z, 0, -f.x).

#include "content/maps/MapLoader.h"
#include "content/maps/RoadLayout.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace content::maps {
namespace {

struct Built {
  MapData map;
  RoadLayout layout;
};

const Built& BuiltMap(int env) {
  static Built built[3];
  static bool done[3] = {false, false, false};
  Built& b = built[env - 1];
  if (!done[env - 1]) {
    auto loaded = LoadMapFile(MapFilePath(env));
    EXPECT_TRUE(loaded) << loaded.error;
    if (loaded) {
      b.map = *loaded.map;
      std::string error;
      EXPECT_TRUE(BuildRoadLayout(b.map, b.layout, &error)) << error;
    }
    done[env - 1] = true;
  }
  return b;
}

// Nearest point of a polyline (horizontally) and the polyline's direction there.
void Closest(const std::vector<glm::vec3>& line, const glm::vec3& p, glm::vec3& point, glm::vec3& dir) {
  float best = 1e9f;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    glm::vec2 a(line[i].x, line[i].z), b(line[i + 1].x, line[i + 1].z);
    glm::vec2 ab = b - a;
    float l2 = glm::dot(ab, ab);
    if (l2 < 1e-8f) continue;
    float t = std::clamp(glm::dot(glm::vec2(p.x, p.z) - a, ab) / l2, 0.f, 1.f);
    glm::vec2 q = a + ab * t;
    float d = glm::distance(q, glm::vec2(p.x, p.z));
    if (d < best) {
      best = d;
      point = glm::vec3(q.x, p.y, q.y);
      dir = glm::normalize(glm::vec3(ab.x, 0.f, ab.y));
    }
  }
}

TEST(KeepLeft, RightOfIsTheRightOfThePicture) {
  struct Case {
    glm::vec3 forward, right;
  } cases[] = {
      {{0.f, 0.f, 1.f}, {1.f, 0.f, 0.f}},  // looking north, +x is on the right
      {{0.f, 0.f, -1.f}, {-1.f, 0.f, 0.f}},
      {{1.f, 0.f, 0.f}, {0.f, 0.f, -1.f}},
      {{-1.f, 0.f, 0.f}, {0.f, 0.f, 1.f}},
  };
  for (const Case& c : cases) {
    glm::vec3 r = RightOf(c.forward);
    EXPECT_NEAR(glm::distance(r, c.right), 0.f, 1e-6f) << c.forward.x << "," << c.forward.z;
  }
  // A positive offset moves a northbound line east.
  std::vector<glm::vec3> north{{0.f, 0.f, 0.f}, {0.f, 0.f, 10.f}};
  EXPECT_NEAR(OffsetPolyline(north, 2.f)[1].x, 2.f, 1e-5f);
}

class KeepLeftMap : public ::testing::TestWithParam<int> {};

// Every lane of a road lies on the left of the road's centre line, seen in its own direction.
TEST_P(KeepLeftMap, EveryRoadLaneLiesLeftOfTheCentreLine) {
  const Built& b = BuiltMap(GetParam());
  int checked = 0;
  for (const traffic::Lane& lane : b.layout.network.Lanes()) {
    if (lane.road < 0) continue;
    const LayoutRoad& road = b.layout.roads[static_cast<size_t>(lane.road)];
    const glm::vec3 mid = lane.points[lane.points.size() / 2];
    glm::vec3 q, roadDir;
    Closest(road.centre, mid, q, roadDir);
    glm::vec3 q2, laneDir;
    Closest(lane.points, mid, q2, laneDir);
    const float side = glm::dot(mid - q, RightOf(laneDir));
    EXPECT_LT(side, -1.f) << b.map.file << ": lane '" << lane.label << "' lies " << side
                          << " m right of its road's centre";
    ++checked;
  }
  EXPECT_GT(checked, 20);
}

// Roundabout rings run clockwise seen from above (+y): with +x to the right and +z up the
// picture, the angle around the centre falls along every ring lane.
TEST_P(KeepLeftMap, RoundaboutsRunClockwise) {
  const Built& b = BuiltMap(GetParam());
  for (const traffic::Lane& lane : b.layout.network.Lanes()) {
    if (lane.road < 0 || b.layout.roads[static_cast<size_t>(lane.road)].kind != RoadKind::Ring) continue;
    const LayoutRoundabout* ra = nullptr;
    float best = 1e9f;
    for (const LayoutRoundabout& r : b.layout.roundabouts) {
      float d = glm::distance(r.centre, lane.points.front());
      if (d < best) best = d, ra = &r;
    }
    ASSERT_NE(ra, nullptr);
    for (size_t i = 0; i + 1 < lane.points.size(); ++i) {
      glm::vec3 p = lane.points[i] - ra->centre, d = lane.points[i + 1] - lane.points[i];
      EXPECT_LT(p.x * d.z - p.z * d.x, 0.f) << b.map.file << ": ring lane '" << lane.label << "' runs anticlockwise";
      // The island is on the driver's right.
      EXPECT_GT(glm::dot(-p, RightOf(glm::normalize(glm::vec3(d.x, 0.f, d.z)))), 0.f) << lane.label;
    }
  }
}

// At a junction the right turn crosses the oncoming traffic, so it leaves from and arrives in
// lanes away from the kerb; the left turn keeps to the kerb, from and into the outer lanes.
TEST_P(KeepLeftMap, RightTurnsKeepOffTheKerbAndLeftTurnsKeepToIt) {
  const Built& b = BuiltMap(GetParam());
  const traffic::LaneNetwork& net = b.layout.network;
  int rights = 0, lefts = 0;
  for (const traffic::Lane& c : net.Lanes()) {
    if (c.junction < 0 || c.prev.empty() || c.next.empty()) continue;
    const LayoutJunction& j = b.layout.junctions[static_cast<size_t>(c.junction)];
    if (j.ringPoint || j.arms.size() < 3) continue;  // bends take every lane round
    const traffic::Lane& from = net.At(c.prev.front());
    const traffic::Lane& to = net.At(c.next.front());
    if (from.road == to.road) continue;  // a turnaround
    glm::vec3 d0 = glm::normalize(from.points.back() - from.points[from.points.size() - 2]);
    glm::vec3 d3 = glm::normalize(to.points[1] - to.points[0]);
    d0.y = d3.y = 0.f;
    if (glm::dot(d0, d3) > 0.6f) continue;  // straight on
    const bool right = glm::dot(d3, RightOf(d0)) > 0.f;
    const bool multiLane = from.left != traffic::kNoLane || from.right != traffic::kNoLane;
    if (!multiLane) continue;  // one lane in: it has to take every turn
    const bool toMultiLane = to.left != traffic::kNoLane || to.right != traffic::kNoLane;
    if (right) {
      // Across the oncoming traffic: never from or into the kerb lane.
      EXPECT_NE(from.left, traffic::kNoLane) << c.label << ": a right turn from the kerb lane";
      if (toMultiLane) {
        EXPECT_NE(to.left, traffic::kNoLane) << c.label << ": a right turn into the kerb lane";
      }
      ++rights;
    } else {
      // Along the kerb: never from or into the lane by the centre line.
      EXPECT_NE(from.right, traffic::kNoLane) << c.label << ": a left turn from the inner lane";
      if (toMultiLane) {
        EXPECT_NE(to.right, traffic::kNoLane) << c.label << ": a left turn into the inner lane";
      }
      ++lefts;
    }
  }
  EXPECT_GT(rights, 0);
  EXPECT_GT(lefts, 0);
}

INSTANTIATE_TEST_SUITE_P(Environments, KeepLeftMap, ::testing::Values(1, 2, 3), ::testing::PrintToStringParamName());

// Places on the real maps where the side is easy to see.
TEST(KeepLeft, NamedPlacesOnTheRealMaps) {
  struct Case {
    int env;
    glm::vec3 point;
    float heading;  // degrees, 0 = +z (north)
    const char* what;
  } cases[] = {
      {1, {8.f, 0.f, -505.f}, 180.f, "Jakarta: east of the avenue's centre line at z=-505 the traffic runs south"},
      {1, {-8.f, 0.f, -505.f}, 0.f, "Jakarta: west of it the traffic runs north"},
  };
  for (const Case& c : cases) {
    const Built& b = BuiltMap(c.env);
    const traffic::LaneNetwork& net = b.layout.network;
    float s = 0.f, dist = 0.f;
    int lane = net.NearestLane(c.point, glm::vec3(0.f), &s, &dist);
    ASSERT_NE(lane, traffic::kNoLane) << c.what;
    EXPECT_LT(dist, 3.f) << c.what;
    glm::vec3 f(std::sin(glm::radians(c.heading)), 0.f, std::cos(glm::radians(c.heading)));
    EXPECT_GT(glm::dot(net.PoseAt(lane, s).forward, f), 0.95f) << c.what << " (lane '" << net.At(lane).label << "')";
  }
  // Each map's start point faces the way the lane under it runs.
  for (int env = 1; env <= 3; ++env) {
    const Built& b = BuiltMap(env);
    for (const MapStartPoint& sp : b.map.startPoints) {
      glm::vec3 f(std::sin(glm::radians(sp.heading)), 0.f, std::cos(glm::radians(sp.heading)));
      float s = 0.f, dist = 0.f;
      int lane = b.layout.network.NearestLane(sp.position, glm::vec3(0.f), &s, &dist);
      ASSERT_NE(lane, traffic::kNoLane);
      EXPECT_GT(glm::dot(b.layout.network.PoseAt(lane, s).forward, f), 0.95f) << b.map.file;
    }
  }
}

}  // namespace
}  // namespace content::maps
