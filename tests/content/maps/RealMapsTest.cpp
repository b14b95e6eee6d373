#include "content/maps/MapLoader.h"
#include "content/maps/RoadLayout.h"
#include "escort/LanePath.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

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

INSTANTIATE_TEST_SUITE_P(Environments, RealMap, ::testing::Values(1, 2, 3), ::testing::PrintToStringParamName());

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
      {1, 2, "tol_jkt", {1450.f, -557.f}},
      {1, 2, "mtn_a", {0.f, 0.f}},
      {2, 3, "hw_c", {7750.f, -463.f}},
      {2, 3, "mtn_b", {0.f, 0.f}},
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
        EXPECT_GT(inside, kSightDistance * 0.3f)
            << "trigger at " << t.position.x << " in environment " << m->environment;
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

// Where a point lies against the lane network, seen from above: the nearest lane's centre line,
// its height and its direction there.
struct LaneFit {
  float distance = std::numeric_limits<float>::max();  // metres, horizontal
  float height = 0.f;                                  // metres, lane height minus the point's
  glm::vec3 forward{0.f};
  std::string label;
};

LaneFit NearestLaneFrom(const traffic::LaneNetwork& network, const glm::vec3& p) {
  LaneFit fit;
  for (const traffic::Lane& lane : network.Lanes()) {
    for (size_t i = 0; i + 1 < lane.points.size(); ++i) {
      glm::vec2 a(lane.points[i].x, lane.points[i].z), b(lane.points[i + 1].x, lane.points[i + 1].z);
      glm::vec2 ab = b - a;
      float len2 = glm::dot(ab, ab);
      if (len2 < 1e-8f) continue;
      float t = std::clamp(glm::dot(glm::vec2(p.x, p.z) - a, ab) / len2, 0.f, 1.f);
      float d = glm::distance(glm::vec2(p.x, p.z), a + ab * t);
      if (d >= fit.distance) continue;
      fit.distance = d;
      fit.height = lane.points[i].y + (lane.points[i + 1].y - lane.points[i].y) * t - p.y;
      fit.forward = glm::normalize(glm::vec3(ab.x, 0.f, ab.y));
      fit.label = lane.label;
    }
  }
  return fit;
}

// The drive puts the car at the start point and the escort's markers are driven through, so each
// must sit on a lane (and at its height), and a start point must face the way that lane runs.
TEST(RealMaps, StartPointsAndEscortMarkersLieOnLanesFacingAlongThem) {
  const float kOffLane = 1.5f;    // metres from the lane's centre line
  const float kOffHeight = 1.5f;  // metres above or below the lane
  const float kOffHeading = 5.f;  // degrees
  std::vector<std::string> failures;
  for (int env = 1; env <= 3; ++env) {
    auto loaded = LoadMapFile(MapFilePath(env));
    ASSERT_TRUE(loaded) << loaded.error;
    const MapData& map = *loaded.map;
    RoadLayout layout;
    ASSERT_TRUE(BuildRoadLayout(map, layout, nullptr));
    auto check = [&](const std::string& what, const glm::vec3& p, const float* heading) {
      LaneFit fit = NearestLaneFrom(layout.network, p);
      std::string where = fmt::format("{}: {} at ({}, {}, {})", map.file, what, p.x, p.y, p.z);
      if (fit.distance > kOffLane) {
        failures.push_back(
            fmt::format("{} lies {:.1f} m from the nearest lane ('{}')", where, fit.distance, fit.label));
        return;
      }
      if (std::abs(fit.height) > kOffHeight)
        failures.push_back(fmt::format("{} lies {:.1f} m off the height of lane '{}'", where, -fit.height, fit.label));
      if (heading) {
        glm::vec3 f(std::sin(glm::radians(*heading)), 0.f, std::cos(glm::radians(*heading)));
        float off = glm::degrees(std::acos(std::clamp(glm::dot(f, fit.forward), -1.f, 1.f)));
        if (off > kOffHeading)
          failures.push_back(fmt::format("{} faces {:.0f} degrees away from lane '{}'", where, off, fit.label));
      }
    };
    for (size_t i = 0; i < map.startPoints.size(); ++i)
      check(fmt::format("startPoints[{}] (route {})", i, map.startPoints[i].route), map.startPoints[i].position,
            &map.startPoints[i].heading);
    for (size_t c = 0; c < map.markerChains.size(); ++c)
      for (size_t i = 0; i < map.markerChains[c].markers.size(); ++i)
        check(fmt::format("escortMarkers[{}] (route {} track {}) marker {}", c, map.markerChains[c].route,
                          map.markerChains[c].track, i),
              map.markerChains[c].markers[i], nullptr);
  }
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

// The autopilot, and a player following the guide line, drive from marker to marker along the
// lanes. A marker on the other carriageway turns a leg into a drive on past it, a turn and a
// drive back along the same road (on the intercity road, back through the road trigger that
// loads the environment just left), so no leg of a chain may drive a road both ways except by
// going round a roundabout, nor be many times longer than the straight line.
TEST(RealMaps, EachLegOfAnEscortMarkerChainIsDrivenWithoutTurningBack) {
  const float kDetourRatio = 6.f;  // lane path over straight distance, for winding mountain legs
  const float kSlack = 500.f;      // metres, for the turns in and out of junctions
  std::vector<std::string> failures;
  for (int env = 1; env <= 3; ++env) {
    auto loaded = LoadMapFile(MapFilePath(env));
    ASSERT_TRUE(loaded) << loaded.error;
    const MapData& map = *loaded.map;
    RoadLayout layout;
    ASSERT_TRUE(BuildRoadLayout(map, layout, nullptr));
    const auto& lanes = layout.network.Lanes();
    for (const MapMarkerChain& chain : map.markerChains) {
      // A chain starts at its route's start point, facing as the car is placed, or where a road
      // trigger hands the route over, facing along the marker's lane.
      glm::vec3 heading = NearestLaneFrom(layout.network, chain.markers.front()).forward;
      for (const MapStartPoint& start : map.startPoints)
        if (start.route == chain.route && glm::distance(start.position, chain.markers.front()) < 1.f)
          heading = glm::vec3(std::sin(glm::radians(start.heading)), 0.f, std::cos(glm::radians(start.heading)));
      for (size_t i = 0; i + 1 < chain.markers.size(); ++i) {
        const glm::vec3 from = chain.markers[i], to = chain.markers[i + 1];
        escort::LanePath path = escort::PlanLanePath(layout.network, from, heading, to);
        const float straight = glm::distance(from, to);
        std::string where = fmt::format("{}: route {} track {}, marker {} ({:.0f}, {:.0f}) to {} ({:.0f}, {:.0f})",
                                        map.file, chain.route, chain.track, i, from.x, from.z, i + 1, to.x, to.z);
        if (path.Empty()) {
          failures.push_back(where + ": no lane leads there");
          break;
        }
        if (path.Length() > kDetourRatio * straight + kSlack)
          failures.push_back(fmt::format("{}: {:.0f} m along the lanes for {:.0f} m straight", where, path.Length(),
                                         straight));
        std::map<int, std::string> wayOnRoad;  // road -> "forward" or "backward", as first driven
        for (const escort::LanePath::Leg& leg : path.legs) {
          const traffic::Lane& lane = lanes[static_cast<size_t>(leg.lane)];
          if (lane.road < 0) continue;
          // Going round a roundabout is how the lanes turn a car back on purpose (from the outer
          // lane, which may not turn off across the traffic); a wrong marker turns back without one.
          if (layout.roads[static_cast<size_t>(lane.road)].source < 0) {
            wayOnRoad.clear();
            continue;
          }
          const std::string way = lane.label.find(" backward ") != std::string::npos ? "backward" : "forward";
          auto [it, first] = wayOnRoad.emplace(lane.road, way);
          if (!first && it->second != way) {
            failures.push_back(fmt::format("{}: drives '{}' {} and then back", where, lane.label, it->second));
            break;
          }
        }
        heading = path.DirectionAt(path.Length());
      }
    }
  }
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace content::maps
