// The hand-laid AI routes of the map files: read with the rest of the map, checked against the
// lanes (on a lane running their way, at its height) and the road (no leg through the blocks).
#include "content/maps/AIRouteCheck.h"
#include "content/maps/EnvironmentGeometry.h"
#include "content/maps/MapLoader.h"
#include "content/maps/RoadLayout.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace content::maps {
namespace {

// A straight two-way street along +x with a turn-round at each end, and an L of two streets
// meeting at a bend. Traffic keeps left: along +x the lane is on the +z side of the centre line,
// along +z on the -x side.
const char* kStraight = R"({
  "environment": 1,
  "nodes": [{"id": "a", "pos": [0, 0], "turnaround": true}, {"id": "b", "pos": [400, 0], "turnaround": true}],
  "roads": [{"id": "ab", "from": "a", "to": "b", "lanes": [1, 1]}],
  "aiRoutes": [ROUTES]
})";
const char* kCorner = R"({
  "environment": 1,
  "nodes": [{"id": "a", "pos": [0, 0], "turnaround": true}, {"id": "b", "pos": [300, 0]},
            {"id": "c", "pos": [300, 300], "turnaround": true}],
  "roads": [{"id": "ab", "from": "a", "to": "b", "lanes": [1, 1]}, {"id": "bc", "from": "b", "to": "c", "lanes": [1, 1]}],
  "districts": [{"id": "blok", "kind": "ruko", "min": [200, 10], "max": [290, 100]}],
  "aiRoutes": [ROUTES]
})";

std::string WithRoutes(const char* map, const std::string& routes) {
  std::string text = map;
  text.replace(text.find("ROUTES"), 6, routes);
  return text;
}

// Loads and lays out the map; the first problem of either step.
std::string Problem(const std::string& text, MapData* out = nullptr) {
  MapLoadResult r = ParseMap(text, "bad.json");
  if (!r) return r.error;
  RoadLayout layout;
  std::string error;
  if (!BuildRoadLayout(*r.map, layout, &error)) return error;
  if (out) *out = *r.map;
  return {};
}

TEST(AIRoutes, ReadsRoutesThatKeepToTheirLanes) {
  MapData map;
  std::string problem = Problem(WithRoutes(kStraight, R"(
      {"name": "east", "nodes": [[20, 1.7], [100, 1.7], [200, 1.7], [380, 1.7]]},
      {"name": "west", "closed": false, "smooth": false, "nodes": [[380, -1.7], [200, 0, -1.7]]})"),
                                &map);
  ASSERT_EQ(problem, "");
  ASSERT_EQ(map.aiRoutes.size(), 2u);
  EXPECT_EQ(map.aiRoutes[0].name, "east");
  EXPECT_FALSE(map.aiRoutes[0].closed);
  EXPECT_TRUE(map.aiRoutes[0].smooth);
  ASSERT_EQ(map.aiRoutes[0].nodes.size(), 4u);
  EXPECT_EQ(map.aiRoutes[0].nodes[1], glm::vec3(100, 0, 1.7f));
  EXPECT_FALSE(map.aiRoutes[1].smooth);
  // No routes at all is a sound map too.
  EXPECT_EQ(Problem(WithRoutes(kStraight, "")), "");
}

TEST(AIRoutes, ABadRouteIsAnErrorWithItsPlace) {
  struct Case {
    const char* map;
    const char* routes;
    const char* message;  // the start of the error
  };
  const Case cases[] = {
      {kStraight, R"({"name": "r", "nodes": [[100, 10], [200, 1.7]]})",
       "bad.json: aiRoutes[0] 'r': node 0 at (100.0, 10.0) is off the lanes: 8.2 m from the nearest lane running its "
       "way"},
      {kStraight,
       R"({"name": "ok", "nodes": [[20, 1.7], [100, 1.7]]}, {"name": "r", "nodes": [[100, 1.7], [200, 1.7], [300, 30]]})",
       "bad.json: aiRoutes[1] 'r': node 2 at (300.0, 30.0) is off the lanes: more than 12 m"},
      // Keeping right: on the lane of the oncoming traffic.
      {kStraight, R"({"name": "r", "nodes": [[100, -1.7], [200, -1.7]]})",
       "bad.json: aiRoutes[0] 'r': node 0 at (100.0, -1.7) lies on a lane running the other way (traffic keeps left)"},
      // A closed route along one lane comes back against the traffic.
      {kStraight, R"({"name": "r", "closed": true, "nodes": [[100, 1.7], [200, 1.7]]})",
       "bad.json: aiRoutes[0] 'r': node 1 at (200.0, 1.7) lies on a lane running the other way"},
      {kStraight, R"({"name": "r", "nodes": [[100, 1.7], [200, 6, 1.7]]})",
       "bad.json: aiRoutes[0] 'r': node 1 at (200.0, 1.7) lies 6.0 m off the height of the lane there"},
      // Straight across the corner block instead of round the bend.
      {kCorner, R"({"name": "r", "smooth": false, "nodes": [[100, 1.7], [200, 1.7], [298.3, 100], [298.3, 200]]})",
       "bad.json: aiRoutes[0] 'r': the leg from node 1 to node 2 leaves the road at ("},
      // Smooth, the curve through the same nodes cuts the block the same way.
      {kCorner, R"({"name": "r", "nodes": [[100, 1.7], [200, 1.7], [298.3, 100], [298.3, 200]]})",
       "bad.json: aiRoutes[0] 'r': the leg from node 1 to node 2 leaves the road at ("},
      {kStraight, R"({"name": "r", "nodes": [[100, 1.7], [100, 1.7], [200, 1.7]]})",
       "bad.json: aiRoutes[0] 'r': node 0 lies on the node after it"},
      {kStraight, R"({"name": "r", "closed": true, "nodes": [[100, 1.7], [200, 1.7], [150, -1.7], [101, 1.7]]})",
       "bad.json: aiRoutes[0] 'r': its last node lies within 2 m of its first"},
      {kStraight, R"({"name": "r", "nodes": [[100, 1.7]]})",
       "bad.json: aiRoutes[0] 'r': field 'nodes' needs at least two points"},
      {kStraight,
       R"({"name": "r", "nodes": [[100, 1.7], [200, 1.7]]}, {"name": "r", "nodes": [[100, 1.7], [200, 1.7]]})",
       "bad.json: aiRoutes[1] 'r': a route with this name already exists"},
      {kStraight, R"({"name": "r", "loop": true, "nodes": [[100, 1.7], [200, 1.7]]})",
       "bad.json: aiRoutes[0] 'r': unknown field 'loop'"},
      {kStraight, R"({"nodes": [[100, 1.7], [200, 1.7]]})", "bad.json: aiRoutes[0]: missing field 'name'"},
  };
  for (const Case& c : cases) {
    std::string error = Problem(WithRoutes(c.map, c.routes));
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << "expected: " << c.message << "\n     got: " << error;
  }
}

TEST(AIRoutes, ThePathBetweenNodesIsTheWaypointRoutesCurve) {
  MapAIRoute route;
  route.nodes = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
  // Open: first and last legs straight, the middle one curved.
  EXPECT_EQ(AIRoutePathPoint(route, 0, 0.5f), glm::vec3(5, 0, 0));
  EXPECT_EQ(AIRoutePathPoint(route, 2, 0.5f), glm::vec3(5, 0, 10));
  EXPECT_GT(AIRoutePathPoint(route, 1, 0.5f).x, 10.5f);
  // Closed: every leg curved, the last one back to the first node.
  route.closed = true;
  EXPECT_NEAR(AIRoutePathPoint(route, 0, 0.5f).z, -1.25f, 1e-5f);
  EXPECT_NEAR(AIRoutePathPoint(route, 3, 0.5f).x, -1.25f, 1e-5f);
  route.smooth = false;
  EXPECT_EQ(AIRoutePathPoint(route, 3, 0.5f), glm::vec3(0, 0, 5));
}

bool InsideBox(const ColliderBox& box, glm::vec3 p) {
  glm::vec3 local = glm::angleAxis(-box.yaw, glm::vec3(0, 1, 0)) * (p - box.centre);
  return std::abs(local.x) < box.halfExtents.x && std::abs(local.z) < box.halfExtents.z &&
         std::abs(local.y) < box.halfExtents.y;
}

// The real maps: at least two routes on each, a few hundred metres to a couple of kilometres,
// loaded and checked with the map, and none of them meets a building, barrier or booth of the
// generated town.
TEST(AIRoutes, EveryEnvironmentHasRoutesClearOfEverythingBuilt) {
  for (int env = 1; env <= 3; ++env) {
    MapLoadResult loaded = LoadMapFile(MapFilePath(env));
    ASSERT_TRUE(loaded) << loaded.error;
    const MapData& map = *loaded.map;
    RoadLayout layout;
    std::string error;
    ASSERT_TRUE(BuildRoadLayout(map, layout, &error)) << error;
    ASSERT_GE(map.aiRoutes.size(), 2u) << map.file;
    EnvironmentGeometry geometry;
    GenerateEnvironment(map, layout, geometry);
    ASSERT_GT(geometry.boxes.size(), 0u);
    for (const MapAIRoute& route : map.aiRoutes) {
      const int n = static_cast<int>(route.nodes.size());
      const int legs = route.closed ? n : n - 1;
      float length = 0;
      std::vector<std::string> hits;
      for (int k = 0; k < legs; ++k) {
        length += glm::distance(route.nodes[static_cast<size_t>(k)], route.nodes[static_cast<size_t>((k + 1) % n)]);
        for (float t = 0; t < 1.f; t += 0.1f) {
          // A car's body, half a metre to two metres above the lane.
          glm::vec3 p = AIRoutePathPoint(route, k, t);
          for (const ColliderBox& box : geometry.boxes)
            for (float up : {0.5f, 2.f})
              if (InsideBox(box, p + glm::vec3(0, up, 0)))
                hits.push_back(fmt::format("leg {} at ({}, {})", k, p.x, p.z));
        }
      }
      EXPECT_GE(length, 300.f) << map.file << " " << route.name;
      EXPECT_LE(length, 2500.f) << map.file << " " << route.name;
      EXPECT_TRUE(hits.empty()) << map.file << " " << route.name << ": " << hits.size() << " hits, first "
                                << hits.front();
    }
  }
}

}  // namespace
}  // namespace content::maps
