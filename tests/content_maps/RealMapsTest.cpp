#include "content/maps/MapLoader.h"
#include "content/maps/RoadLayout.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace content::maps {
namespace {

class RealMap : public ::testing::TestWithParam<int> {};

TEST_P(RealMap, LoadsAndBuildsASoundLaneNetwork) {
  MapLoadResult loaded = LoadMapFile(MapFilePath(GetParam()));
  ASSERT_TRUE(loaded) << loaded.error;
  const MapData& map = *loaded.map;
  EXPECT_EQ(map.environment, GetParam());
  RoadLayout layout;
  std::string error;
  ASSERT_TRUE(BuildRoadLayout(map, layout, &error)) << error;
  EXPECT_TRUE(layout.network.CheckConnectivity().empty());
  EXPECT_GT(layout.network.LaneCount(), 20);
  // Every toll gate has booths on its paying lanes.
  for (size_t g = 0; g < map.tollGates.size(); ++g) {
    int paying = 0;
    for (const LayoutTollBooth& b : layout.tollBooths) paying += b.gate == static_cast<int>(g) && b.paying;
    EXPECT_EQ(paying, static_cast<int>(map.tollGates[g].payingLanes.size())) << map.tollGates[g].id;
  }
  // Road triggers swap in both directions and never load their own environment.
  EXPECT_FALSE(map.roadTriggers.empty());
  for (const MapRoadTrigger& t : map.roadTriggers) {
    EXPECT_NE(t.loadIndex, map.environment);
    EXPECT_EQ(t.unloadIndex, map.environment);
  }
}

INSTANTIATE_TEST_SUITE_P(Environments, RealMap, ::testing::Values(1, 2, 3));

float RoadLength(const MapData& map, const std::string& prefix) {
  RoadLayout layout;
  std::string error;
  if (!BuildRoadLayout(map, layout, &error)) return 0.f;
  float total = 0.f;
  for (const LayoutRoad& r : layout.roads)
    if (r.source >= 0 && map.roads[static_cast<size_t>(r.source)].id.rfind(prefix, 0) == 0) total += r.Length();
  return total;
}

TEST(RealMaps, MeetTheSizesOfThePlaces) {
  auto jakarta = LoadMapFile(MapFilePath(1));
  auto intercity = LoadMapFile(MapFilePath(2));
  auto bandung = LoadMapFile(MapFilePath(3));
  ASSERT_TRUE(jakarta && intercity && bandung);
  auto extent = [](const MapData& m, glm::vec2& lo, glm::vec2& hi) {
    lo = glm::vec2(1e9f);
    hi = glm::vec2(-1e9f);
    for (const MapNode& n : m.nodes) {
      if (n.turnaround) continue;
      lo = glm::min(lo, glm::vec2(n.position.x, n.position.z));
      hi = glm::max(hi, glm::vec2(n.position.x, n.position.z));
    }
  };
  glm::vec2 lo, hi;
  extent(*jakarta.map, lo, hi);
  EXPECT_GE(hi.x - lo.x, 2000.f);
  EXPECT_GE(hi.y - lo.y, 2000.f);
  extent(*bandung.map, lo, hi);
  EXPECT_GE(hi.x - lo.x, 1400.f);
  EXPECT_GE(hi.y - lo.y, 1500.f);
  EXPECT_GE(RoadLength(*intercity.map, "hw_") + RoadLength(*intercity.map, "tol_"), 6000.f);
  EXPECT_GE(RoadLength(*intercity.map, "mtn_"), 5000.f);
}

// Where two environments overlap, the shared roads must lie in the same place so that
// nothing jumps when one replaces the other.
TEST(RealMaps, SharedRoadsMatchWhereEnvironmentsMeet) {
  struct Shared {
    int a, b;
    const char* road;
    glm::vec2 probe;
  };
  const Shared cases[] = {
      {1, 2, "tol_jkt", {1450.f, -557.f}}, {1, 2, "mtn_a", {0.f, 0.f}},
      {2, 3, "hw_c", {7750.f, -463.f}},    {2, 3, "mtn_b", {0.f, 0.f}},
  };
  for (const Shared& c : cases) {
    auto ma = LoadMapFile(MapFilePath(c.a));
    auto mb = LoadMapFile(MapFilePath(c.b));
    ASSERT_TRUE(ma && mb);
    RoadLayout la, lb;
    ASSERT_TRUE(BuildRoadLayout(*ma.map, la, nullptr));
    ASSERT_TRUE(BuildRoadLayout(*mb.map, lb, nullptr));
    // Probe at each of the other map's road triggers: the road under them is the same.
    for (const MapRoadTrigger& t : mb.map->roadTriggers) {
      if (t.loadIndex != c.a) continue;
      glm::vec3 p = t.position;
      float da = 0.f, db = 0.f;
      la.network.NearestLane(p, glm::vec3(0.f), nullptr, &da);
      lb.network.NearestLane(p, glm::vec3(0.f), nullptr, &db);
      EXPECT_LT(da, 8.f) << "environment " << c.a << " has no road under the trigger at " << p.x;
      EXPECT_LT(db, 8.f);
      EXPECT_NEAR(da, db, 0.5f) << c.road;
    }
  }
}

// A swap happens well inside both environments: the one being left still reaches far past the
// trigger, and the one arriving already reaches far back from it, so no edge is ever in sight.
TEST(RealMaps, RoadTriggersSitWellInsideBothEnvironments) {
  const float kSightDistance = 500.f;  // metres: beyond this the fog hides everything
  for (int env = 1; env <= 3; ++env) {
    auto here = LoadMapFile(MapFilePath(env));
    ASSERT_TRUE(here);
    for (const MapRoadTrigger& t : here.map->roadTriggers) {
      auto next = LoadMapFile(MapFilePath(t.loadIndex));
      ASSERT_TRUE(next);
      for (const MapData* m : {&*here.map, &*next.map}) {
        const MapTerrain& terrain = m->terrain;
        float inside = std::min({t.position.x - terrain.min.x, terrain.max.x - t.position.x,
                                 t.position.z - terrain.min.y, terrain.max.y - t.position.z});
        EXPECT_GT(inside, kSightDistance * 0.3f) << "trigger at " << t.position.x << " in environment " << m->environment;
        // Along the road (east-west here) both maps reach out of sight.
        EXPECT_GE(std::min(t.position.x - terrain.min.x, terrain.max.x - t.position.x), kSightDistance)
            << "trigger at " << t.position.x << " is too near the edge of environment " << m->environment;
      }
      // And there is road under it in the arriving environment.
      RoadLayout layout;
      ASSERT_TRUE(BuildRoadLayout(*next.map, layout, nullptr));
      float distance = 0.f;
      layout.network.NearestLane(t.position, glm::vec3(0.f), nullptr, &distance);
      EXPECT_LT(distance, 8.f) << "no road under the trigger at " << t.position.x << " in environment " << t.loadIndex;
    }
  }
}

}  // namespace
}  // namespace content::maps
