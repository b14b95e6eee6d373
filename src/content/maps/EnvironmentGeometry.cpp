// The map generator's run: what it builds in which order (each part in its own
// EnvironmentGeometry_*.cpp, listed in EnvironmentGeometry_local.h), the zones kept free of
// scenery, and the ground colliders gathered per tile at the end.
#include "content/maps/EnvironmentGeometry.h"

#include "content/maps/EnvironmentGeometry_local.h"
#include "content/maps/StreetStructures.h"

namespace content::maps {

// Counts the near meshes only; far meshes and ground colliders are left out of the sum.
size_t EnvironmentGeometry::TriangleCount() const {
  size_t n = 0;
  for (const Chunk& c : chunks) n += c.mesh.TriangleCount();
  return n;
}

namespace detail {

void Generator::Run(const ProgressFn& progress) {
  // Calling an empty std::function throws, so a run without a progress callback depends on this
  // test.
  auto report = [&](float f) {
    if (progress) progress(f);
  };
  // Filled before anything is built, because Excluded() reads these circles while the districts
  // are laid out. A petrol station's 44 by 32 m slab reaches 27.2 m at its corners, so 38 leaves
  // about 11 m around it.
  for (const MapGasStation& g : m_map.gasStations) m_exclusions.push_back({{g.position.x, g.position.z}, 38.f});
  for (const LayoutTollBooth& b : m_layout.tollBooths) m_exclusions.push_back({{b.position.x, b.position.z}, 45.f});
  for (const MapStartPoint& s : m_map.startPoints) m_exclusions.push_back({{s.position.x, s.position.z}, 15.f});
  for (const MapBillboard& b : m_map.billboards) m_exclusions.push_back({{b.position.x, b.position.z}, 10.f});
  // Nothing is built where a footbridge's stairs or a flyover's ramps stand.
  for (const LayoutCrossing& c : m_layout.crossings) {
    const glm::vec3 across = RightOf(c.along);
    // A chain of circles along the deck. They are 6 m apart with a radius of at least 3, so they
    // leave no gap on the centre line; a 30 m deck gets six, from -15 to 15. The extra 0.1 keeps
    // the last one despite float rounding.
    for (float s = -c.length * 0.5f; s <= c.length * 0.5f + 0.1f; s += 6.f) {
      glm::vec3 p = c.centre + across * s;
      m_exclusions.push_back({{p.x, p.z}, c.width * 0.5f + 3.f});
    }
    if (!c.flyover)
      for (float side : {-1.f, 1.f}) {
        // The sign of `side` flips both offsets, so the two stairs run opposite ways along the
        // road; each circle sits halfway along its stair.
        glm::vec3 p =
            c.centre + across * (side * (c.halfWidth + 2.6f)) + c.along * (side * FootbridgeStairRun(c) * 0.5f);
        m_exclusions.push_back({{p.x, p.z}, FootbridgeStairRun(c) * 0.5f + 2.f});
      }
  }
  report(0.05f);
  Terrain();
  report(0.3f);
  for (const LayoutRoad& road : m_layout.roads) Road(road);
  Junctions();
  report(0.5f);
  TollPlazas();
  GasStations();
  Billboards();
  Structures();
  Triggers();
  report(0.6f);
  for (const MapDistrict& d : m_map.districts) District(d);
  report(0.85f);
  RoadsideTrees();
  m_chunks.Flush();
  // Must follow the flush and precede Colliders(), which reads m_out.chunks. Only the near mesh is
  // tested, so a chunk holding nothing but a far mesh is dropped too.
  m_out.chunks.erase(
      std::remove_if(m_out.chunks.begin(), m_out.chunks.end(), [](const Chunk& c) { return c.mesh.Empty(); }),
      m_out.chunks.end());
  Colliders();
  report(1.f);
}

// Whether something standing at p (lamp posts, trees) would run into a footbridge or flyover.
bool Generator::UnderStructure(const glm::vec3& p, float margin) const {
  for (const LayoutCrossing& c : m_layout.crossings) {
    const glm::vec3 rel = p - c.centre;
    const float along = std::abs(glm::dot(rel, c.along)), across = std::abs(glm::dot(rel, RightOf(c.along)));
    // Height is ignored: this is a flat box test in the crossing's own axes. A footbridge 3 m wide
    // with a 10 m stair run and a margin of 1 reaches 1.5 + 1 + 10 + 1 = 13.5 m each way along the
    // road.
    const float reach = c.width * 0.5f + margin + (c.flyover ? 0.f : FootbridgeStairRun(c) + 1.f);
    if (along < reach && across < c.length * 0.5f + 2.f) return true;
  }
  return false;
}

bool Generator::Excluded(float x, float z, float radius) const {
  for (const Exclusion& e : m_exclusions)
    if (glm::distance(glm::vec2(x, z), e.centre) < e.radius + radius) return true;
  return false;
}

void Generator::Colliders() {
  std::map<std::pair<int, int>, size_t> tiles;
  for (const Chunk& c : m_out.chunks) {
    bool ground =
        c.layer == Layer::Terrain || (c.layer == Layer::Road && (c.material == "Asphalt" || c.material == "Pavement" ||
                                                                 c.material == "Kerb" || c.material == "Concrete"));
    if (!ground) continue;
    auto key = std::make_pair(c.tileX, c.tileZ);
    auto it = tiles.find(key);
    if (it == tiles.end()) {
      // The map holds an index, not a pointer, since growing groundColliders may move its
      // elements.
      it = tiles.emplace(key, m_out.groundColliders.size()).first;
      m_out.groundColliders.emplace_back();
    }
    MeshData& target = m_out.groundColliders[it->second];
    // Taken before the insert, so a chunk's index 5 becomes 105 when the tile already has 100
    // positions. Chunk origins are not applied, so ground meshes must be in world space.
    uint32_t base = static_cast<uint32_t>(target.positions.size());
    target.positions.insert(target.positions.end(), c.mesh.positions.begin(), c.mesh.positions.end());
    for (uint32_t i : c.mesh.indices) target.indices.push_back(base + i);
  }
}

}  // namespace detail

void GenerateEnvironment(const MapData& map, const RoadLayout& layout, EnvironmentGeometry& out,
                         const ProgressFn& progress) {
  // Clears what an earlier run left, since the generator appends to these lists.
  out = EnvironmentGeometry{};
  detail::Generator(map, layout, out).Run(progress);
}

}  // namespace content::maps
