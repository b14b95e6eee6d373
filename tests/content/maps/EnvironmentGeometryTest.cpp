#include "content/maps/EnvironmentGeometry.h"
#include "content/maps/MapLoader.h"
#include "content/maps/StreetStructures.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/vector_relational.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace content::maps {
namespace {

struct Generated {
  MapData map;
  RoadLayout layout;
  EnvironmentGeometry geometry;
};

Generated Generate(int env) {
  Generated g;
  auto loaded = LoadMapFile(MapFilePath(env));
  EXPECT_TRUE(loaded) << loaded.error;
  if (!loaded) return g;
  g.map = *loaded.map;
  EXPECT_TRUE(BuildRoadLayout(g.map, g.layout, nullptr));
  GenerateEnvironment(g.map, g.layout, g.geometry);
  return g;
}

class GeneratedEnvironment : public ::testing::TestWithParam<int> {};

TEST_P(GeneratedEnvironment, HasEveryLayerTheSceneNeeds) {
  Generated g = Generate(GetParam());
  std::set<Layer> layers;
  bool namedTrees = true;
  for (const Chunk& c : g.geometry.chunks) {
    layers.insert(c.layer);
    EXPECT_FALSE(c.mesh.Empty()) << c.name;
    EXPECT_EQ(c.mesh.positions.size(), c.mesh.normals.size());
    EXPECT_EQ(c.mesh.positions.size(), c.mesh.colors.size());
    EXPECT_EQ(c.mesh.positions.size(), c.mesh.uvs.size());
    for (uint32_t i : c.mesh.indices) ASSERT_LT(i, c.mesh.positions.size()) << c.name;
    if (c.layer == Layer::Tree) namedTrees &= c.name.rfind("TreeT", 0) == 0;
  }
  for (Layer l :
       {Layer::Road, Layer::Building, Layer::Roof, Layer::SideObject, Layer::CityLight, Layer::Tree, Layer::Terrain})
    EXPECT_TRUE(layers.count(l)) << "layer " << static_cast<int>(l);
  EXPECT_TRUE(namedTrees);
  EXPECT_GT(g.geometry.buildingCount, 100u);
  EXPECT_FALSE(g.geometry.groundColliders.empty());
}

TEST_P(GeneratedEnvironment, TriggersMatchTheMapData) {
  Generated g = Generate(GetParam());
  size_t payingLanes = 0, gates = 0, roadTriggers = 0, gas = 0;
  for (const TriggerVolume& t : g.geometry.triggers) {
    if (t.kind == "PayingLane") {
      ++payingLanes;
      EXPECT_EQ(t.tag, "PayingTol");
    }
    gates += t.kind == "TollGate";
    gas += t.kind == "GasStation";
    if (t.kind == "RoadTrigger") {
      ++roadTriggers;
      EXPECT_NE(t.loadIndex, g.map.environment);
    }
  }
  size_t expectedPaying = 0;
  for (const MapTollGate& gate : g.map.tollGates) expectedPaying += gate.payingLanes.size();
  EXPECT_EQ(payingLanes, expectedPaying);
  EXPECT_EQ(gates, g.map.tollGates.size());
  EXPECT_EQ(roadTriggers, g.map.roadTriggers.size());
  EXPECT_EQ(gas, g.map.gasStations.size());
  EXPECT_GE(gas, 1u);
}

// The ground is cut in under every road (no grass poking through the asphalt) and left alone
// under viaducts.
TEST_P(GeneratedEnvironment, GroundLiesJustBelowTheRoads) {
  Generated g = Generate(GetParam());
  TerrainField field(g.map, g.layout);
  for (const LayoutRoad& road : g.layout.roads) {
    for (size_t i = 0; i < road.centre.size(); i += 3) {
      const glm::vec3& p = road.centre[i];
      float ground = field.Height(p.x, p.z);
      if (road.bridge > 0.f) continue;
      EXPECT_LE(ground, p.y + 0.01f) << "road " << road.source << " at " << p.x << "," << p.z;
      EXPECT_GT(ground, p.y - 1.f) << "road " << road.source << " at " << p.x << "," << p.z;
    }
  }
}

// Traffic keeps left, so a signal head stands on the left kerb of the lanes it controls, and a
// toll barrier arm, hinged at its lane's right edge, lies across that lane.
TEST_P(GeneratedEnvironment, SignalHeadsStandOnTheLeftKerbAndTollArmsLieAcrossTheirLanes) {
  Generated g = Generate(GetParam());
  const traffic::LaneNetwork& net = g.layout.network;
  for (const SignalHead& h : g.geometry.signalHeads) {
    int controlled = 0;
    for (const traffic::Lane& lane : net.Lanes()) {
      if (lane.signalJunction != h.signalJunction || lane.signalApproach != h.approach) continue;
      ++controlled;
      const glm::vec3 end = lane.points.back();
      glm::vec3 f = end - lane.points[lane.points.size() - 2];
      f.y = 0.f;
      f = glm::normalize(f);
      const float side = glm::dot(h.position - end, RightOf(f));
      EXPECT_LT(side, -lane.width * 0.5f)
          << g.map.file << ": the signal head of lane '" << lane.label << "' stands " << side << " m to its right";
    }
    EXPECT_GT(controlled, 0);
  }
  int arms = 0;
  for (const Chunk& c : g.geometry.chunks) {
    if (c.name.rfind("Plang ", 0) != 0) continue;
    ++arms;
    const glm::vec3 f(std::sin(c.yaw), 0.f, std::cos(c.yaw));
    const TriggerVolume* lane = nullptr;
    float best = 1e9f;
    for (const TriggerVolume& t : g.geometry.triggers) {
      if (t.kind != "PayingLane") continue;
      glm::vec3 d = t.centre - c.origin;
      d.y = 0.f;
      if (glm::length(d) < best) best = glm::length(d), lane = &t;
    }
    ASSERT_NE(lane, nullptr) << c.name;
    glm::vec3 d = lane->centre - c.origin;
    // The arm runs along its local -x, the lane's left, from the hinge.
    const float across = glm::dot(d, -RightOf(f));
    EXPECT_GT(across, 1.f) << c.name;
    EXPECT_LT(across, 2.5f) << c.name;
  }
  EXPECT_GT(arms, 0);
  if (GetParam() != 2) {  // the intercity map has no signalled junction
    EXPECT_FALSE(g.geometry.signalHeads.empty());
  }
}

// A car on any lane, junction connectors and roundabout rings included, has road under its
// wheels: the ground colliders hold a triangle under every stretch of every lane, at the lane's
// height (a gap drops a wheel onto the terrain below, and a slow heavy car can stick there).
TEST_P(GeneratedEnvironment, EveryLaneHasRoadUnderIt) {
  Generated g = Generate(GetParam());
  const float kCell = 8.f;  // metres
  struct Tri {
    glm::vec3 a, b, c;
  };
  std::map<std::pair<int, int>, std::vector<Tri>> cells;
  auto cellOf = [&](float x, float z) {
    return std::make_pair(static_cast<int>(std::floor(x / kCell)), static_cast<int>(std::floor(z / kCell)));
  };
  for (const Chunk& c : g.geometry.chunks) {
    if (c.layer != Layer::Road || c.material != "Asphalt") continue;
    for (size_t i = 0; i + 2 < c.mesh.indices.size(); i += 3) {
      Tri t{c.mesh.positions[c.mesh.indices[i]] + c.origin, c.mesh.positions[c.mesh.indices[i + 1]] + c.origin,
            c.mesh.positions[c.mesh.indices[i + 2]] + c.origin};
      auto lo = cellOf(std::min({t.a.x, t.b.x, t.c.x}), std::min({t.a.z, t.b.z, t.c.z}));
      auto hi = cellOf(std::max({t.a.x, t.b.x, t.c.x}), std::max({t.a.z, t.b.z, t.c.z}));
      for (int x = lo.first; x <= hi.first; ++x)
        for (int z = lo.second; z <= hi.second; ++z) cells[{x, z}].push_back(t);
    }
  }
  // Height of the asphalt under (x, z) nearest to y, or nothing.
  auto surfaceUnder = [&](const glm::vec3& p) -> std::optional<float> {
    auto it = cells.find(cellOf(p.x, p.z));
    if (it == cells.end()) return std::nullopt;
    std::optional<float> best;
    for (const Tri& t : it->second) {
      const glm::vec2 q(p.x, p.z), a(t.a.x, t.a.z), b(t.b.x, t.b.z), c(t.c.x, t.c.z);
      const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
      if (std::abs(area) < 1e-6f) continue;
      const float u = ((b.x - q.x) * (c.y - q.y) - (c.x - q.x) * (b.y - q.y)) / area;
      const float v = ((c.x - q.x) * (a.y - q.y) - (a.x - q.x) * (c.y - q.y)) / area;
      const float w = 1.f - u - v;
      if (u < -1e-4f || v < -1e-4f || w < -1e-4f) continue;
      const float y = u * t.a.y + v * t.b.y + w * t.c.y;
      if (!best || std::abs(y - p.y) < std::abs(*best - p.y)) best = y;
    }
    return best;
  };
  int gaps = 0;
  for (const traffic::Lane& lane : g.layout.network.Lanes()) {
    for (float s = 1.f; s <= lane.length - 1.f; s += 2.f) {  // short of the ends, where a road meets a disc
      const glm::vec3 p = g.layout.network.PoseAt(static_cast<int>(&lane - g.layout.network.Lanes().data()), s).position;
      const std::optional<float> y = surfaceUnder(p);
      if (y && std::abs(*y - p.y) < 0.2f) continue;
      if (++gaps <= 10)
        ADD_FAILURE() << "no road under lane '" << lane.label << "' at (" << p.x << ", " << p.y << ", " << p.z << ")"
                      << (y ? " (asphalt at " + std::to_string(*y) + ")" : std::string());
    }
  }
  EXPECT_EQ(gaps, 0);
}

INSTANTIATE_TEST_SUITE_P(Environments, GeneratedEnvironment, ::testing::Values(1, 2, 3),
                         ::testing::PrintToStringParamName());

TEST(EnvironmentGeometry, BuildingsKeepOffTheRoads) {
  Generated g = Generate(1);
  TerrainField field(g.map, g.layout);
  int onRoad = 0;
  for (const ColliderBox& b : g.geometry.boxes) {
    if (b.halfExtents.y < 2.f) continue;  // booths, pumps and plinths belong by the road
    bool monument = false;
    for (const LayoutRoundabout& r : g.layout.roundabouts)
      monument |= glm::distance(glm::vec2(b.centre.x, b.centre.z), glm::vec2(r.centre.x, r.centre.z)) < r.islandRadius;
    if (monument) continue;
    // Footbridge stairs and columns stand on the pavements and the median by design, and so
    // does a flyover's median pier.
    bool structure = false;
    for (const LayoutCrossing& c : g.layout.crossings) {
      glm::vec3 rel = b.centre - c.centre;
      float reach = c.width * 0.5f + (c.flyover ? 0.5f : FootbridgeStairRun(c) + 0.5f);
      structure |=
          std::abs(glm::dot(rel, c.along)) < reach && std::abs(glm::dot(rel, RightOf(c.along))) < c.length * 0.5f;
    }
    if (structure) continue;
    if (field.RoadClearance(b.centre.x, b.centre.z) < 0.f) {
      ++onRoad;
      ADD_FAILURE() << "a solid box on the road at (" << b.centre.x << ", " << b.centre.z << ")";
    }
  }
  EXPECT_EQ(onRoad, 0);
}

// Far from the camera buildings and roofs draw a cheaper mesh that stays within what the full one
// covers, so nothing grows or jumps when a tile switches.
TEST(EnvironmentGeometry, BuildingsAndRoofsHaveACheaperFarMesh) {
  Generated g = Generate(1);
  size_t near = 0, far = 0;
  for (const Chunk& c : g.geometry.chunks) {
    if (c.layer != Layer::Building && c.layer != Layer::Roof) continue;
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.hasFar);
    EXPECT_GT(c.farFrom, 100.f);
    EXPECT_LE(c.farMesh.TriangleCount(), c.mesh.TriangleCount());
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const glm::vec3& p : c.mesh.positions) {
      lo = glm::min(lo, p);
      hi = glm::max(hi, p);
    }
    for (const glm::vec3& p : c.farMesh.positions) {
      EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, lo - 0.01f)) && glm::all(glm::lessThanEqual(p, hi + 0.01f)));
    }
    near += c.mesh.TriangleCount();
    far += c.farMesh.TriangleCount();
  }
  EXPECT_GT(near, 0u);
  EXPECT_LT(far * 100, near * 85);  // the towers and shop rows lose a sixth and more
}

// The gantries over the toll road tell each direction how far its city is: the kilometres count
// to the map's toll road ends (signs within a kilometre of an end say 1 km).
TEST(EnvironmentGeometry, GantrySignsCountTheKilometresToTheTollRoadEnds) {
  struct Distance {
    bool toBandung;
    int km;
    float x;
  };
  auto distances = [](const EnvironmentGeometry& geometry) {
    std::vector<Distance> out;
    for (const SignBoard& s : geometry.signs) {
      const bool bandung = s.text.rfind("Bandung ", 0) == 0, jakarta = s.text.rfind("Jakarta ", 0) == 0;
      if ((!bandung && !jakarta) || s.text.size() < 12 || s.text.substr(s.text.size() - 3) != " km") continue;
      out.push_back({bandung, std::stoi(s.text.substr(8)), s.centre.x});
    }
    return out;
  };
  Generated g = Generate(2);
  const std::vector<Distance> before = distances(g.geometry);
  ASSERT_GE(before.size(), 4u);
  const MapTollRoadEnds& ends = g.map.tollRoadEnds;
  for (const Distance& d : before) {
    const float km = d.toBandung ? (ends.bandungX - d.x) / 1000.f : (d.x - ends.jakartaX) / 1000.f;
    EXPECT_NEAR(static_cast<float>(d.km), std::max(km, 1.f), 1.f) << (d.toBandung ? "Bandung " : "Jakarta ") << d.km;
  }
  MapData moved = g.map;
  moved.tollRoadEnds.bandungX += 3000.f;
  moved.tollRoadEnds.jakartaX -= 2000.f;
  EnvironmentGeometry again;
  GenerateEnvironment(moved, g.layout, again);
  const std::vector<Distance> after = distances(again);
  ASSERT_EQ(after.size(), before.size());
  int compared = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    ASSERT_EQ(after[i].toBandung, before[i].toBandung);
    if (before[i].km <= 1) continue;
    EXPECT_EQ(after[i].km - before[i].km, before[i].toBandung ? 3 : 2) << i;
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

TEST(EnvironmentGeometry, ReportsProgressUpToOne) {
  auto loaded = LoadMapFile(MapFilePath(3));
  ASSERT_TRUE(loaded);
  RoadLayout layout;
  ASSERT_TRUE(BuildRoadLayout(*loaded.map, layout, nullptr));
  EnvironmentGeometry geometry;
  std::vector<float> seen;
  GenerateEnvironment(*loaded.map, layout, geometry, [&](float f) { seen.push_back(f); });
  ASSERT_GE(seen.size(), 3u);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]);
  EXPECT_FLOAT_EQ(seen.back(), 1.f);
}

}  // namespace
}  // namespace content::maps
