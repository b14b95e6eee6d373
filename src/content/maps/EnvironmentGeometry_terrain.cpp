// The ground: the height field with the roads cut in (TerrainField) and the terrain mesh.
#include "content/maps/EnvironmentGeometry_local.h"

namespace content::maps {

// Shapes the ground around the roads and meshes it. The constructor turns roads into segments and
// junctions and roundabouts into discs, and files the segments in a grid. Height blends the bare
// land from Natural towards the nearest road found by RoadClearance, and Terrain samples Height
// through Ground for each tile. The grid must be filled before any height is asked for, and its 40
// m reach must match the blend distance in Height.
TerrainField::TerrainField(const MapData& map, const RoadLayout& layout) : m_terrain(map.terrain) {
  for (const LayoutRoad& road : layout.roads) {
    float hw = road.HalfWidth() + (road.pavement ? 3.8f : 1.2f);
    for (size_t i = 0; i + 1 < road.centre.size(); ++i)
      m_segments.push_back({road.centre[i], road.centre[i + 1], hw, road.bridge > 0.f});
  }
  for (const LayoutJunction& j : layout.junctions)
    if (j.radius > 0.f) m_discs.push_back({j.centre.x, j.centre.z, j.radius + 2.f, j.centre.y});
  for (const LayoutRoundabout& r : layout.roundabouts)
    m_discs.push_back({r.centre.x, r.centre.z, r.PavedRadius(), r.centre.y});
  // The grid extends 200 m past the map on each side, so roads just outside still shape the
  // ground.
  m_origin = map.terrain.min - glm::vec2(200.f);
  glm::vec2 size = map.terrain.max - map.terrain.min + glm::vec2(400.f);
  m_nx = std::max(1, static_cast<int>(size.x / m_cell) + 1);
  m_nz = std::max(1, static_cast<int>(size.y / m_cell) + 1);
  m_cells.resize(static_cast<size_t>(m_nx * m_nz));
  // Segments are filed in each cell their padded box touches, so clearances up to 40 m are found
  // reliably. Beyond that a nearer segment may be absent from the cell; raising the blend distance
  // in Height alone would leave steps in the ground.
  const float reach = 40.f;  // how far from a road the ground is still shaped by it
  for (size_t s = 0; s < m_segments.size(); ++s) {
    const Segment& seg = m_segments[s];
    float pad = seg.halfWidth + reach;
    int x0 = static_cast<int>((std::min(seg.a.x, seg.b.x) - pad - m_origin.x) / m_cell);
    int x1 = static_cast<int>((std::max(seg.a.x, seg.b.x) + pad - m_origin.x) / m_cell);
    int z0 = static_cast<int>((std::min(seg.a.z, seg.b.z) - pad - m_origin.y) / m_cell);
    int z1 = static_cast<int>((std::max(seg.a.z, seg.b.z) + pad - m_origin.y) / m_cell);
    for (int z = std::max(z0, 0); z <= std::min(z1, m_nz - 1); ++z)
      for (int x = std::max(x0, 0); x <= std::min(x1, m_nx - 1); ++x)
        m_cells[static_cast<size_t>(z * m_nx + x)].push_back(static_cast<int>(s));
  }
}

float TerrainField::Natural(float x, float z) const {
  float h = m_terrain.height;
  for (const MapHill& hill : m_terrain.hills) {
    // A cosine bell that meets the land without a crease: a 60 m hill adds 60 m at its centre, 30
    // m at half its radius and nothing at the rim. Overlapping hills add up.
    float d = glm::distance(glm::vec2(x, z), hill.centre) / hill.radius;
    if (d < 1.f) h += hill.height * (0.5f + 0.5f * std::cos(d * detail::kPi));
  }
  // Gentle undulation so open country is never a flat sheet.
  h += 1.6f * std::sin(x * 0.013f) * std::cos(z * 0.011f) + 0.8f * std::sin(x * 0.031f + z * 0.027f);
  return h;
}

// Distance to the nearest paved edge, negative on the paving and 1e9 if nothing is near. The
// outputs are written only when something is found, and roadDir comes from segments alone, so a
// nearer disc leaves it as it was.
float TerrainField::RoadClearance(float x, float z, float* roadHeight, glm::vec3* roadDir) const {
  int cx = static_cast<int>((x - m_origin.x) / m_cell), cz = static_cast<int>((z - m_origin.y) / m_cell);
  float best = 1e9f;
  if (cx >= 0 && cz >= 0 && cx < m_nx && cz < m_nz) {
    for (int s : m_cells[static_cast<size_t>(cz * m_nx + cx)]) {
      const Segment& seg = m_segments[static_cast<size_t>(s)];
      glm::vec2 a(seg.a.x, seg.a.z), b(seg.b.x, seg.b.z), p(x, z);
      glm::vec2 ab = b - a;
      float l2 = glm::dot(ab, ab);
      // Clamping keeps the nearest point between the segment's ends; a segment of no length is
      // treated as its first point.
      float t = l2 > 1e-6f ? std::clamp(glm::dot(p - a, ab) / l2, 0.f, 1.f) : 0.f;
      float d = glm::distance(p, a + ab * t) - seg.halfWidth;
      if (d < best) {
        best = d;
        // A viaduct is marked by lowering its height by 10000, so a deck at 25 m is reported as
        // -9975. Callers must test for this before using the value, as Height does.
        if (roadHeight) *roadHeight = seg.a.y + (seg.b.y - seg.a.y) * t - (seg.bridge ? 1e4f : 0.f);
        if (roadDir) *roadDir = detail::Flat(seg.b - seg.a);
      }
    }
  }
  // Discs are few enough to skip the grid and are tested directly, so they count even outside it.
  for (const glm::vec4& disc : m_discs) {
    float d = glm::distance(glm::vec2(x, z), glm::vec2(disc.x, disc.y)) - disc.z;
    if (d < best) {
      best = d;
      if (roadHeight) *roadHeight = disc.w;
    }
  }
  return best;
}

float TerrainField::Height(float x, float z) const {
  float natural = Natural(x, z);
  float roadY = 0.f;
  float clearance = RoadClearance(x, z, &roadY);
  if (clearance > 40.f) return natural;
  // Under a viaduct the valley stays, but nothing may reach up into the deck.
  if (roadY < -5000.f) return std::min(natural, roadY + 1e4f - 3.f);
  // The ground stays 0.25 m under the road so that it does not show through the asphalt.
  float target = roadY - 0.25f;
  if (clearance <= 0.f) return target;
  float t = clearance / 40.f;
  // Smoothstep flattens both ends of the slope. With the road at 10 m, land at 20 m and 10 m
  // clearance, t goes from 0.25 to about 0.156 and the ground is 9.75 + 10.25 * 0.156, about 11.35
  // m.
  t = t * t * (3.f - 2.f * t);
  return target + (natural - target) * t;
}

namespace detail {

void Generator::Terrain() {
  const MapTerrain& t = m_map.terrain;
  const float spacing = m_map.palette == "intercity" ? kTileSize / 16.f : kTileSize / 10.f;
  int tx0 = static_cast<int>(std::floor(t.min.x / kTileSize)),
      tx1 = static_cast<int>(std::ceil(t.max.x / kTileSize)) - 1;
  int tz0 = static_cast<int>(std::floor(t.min.y / kTileSize)),
      tz1 = static_cast<int>(std::ceil(t.max.y / kTileSize)) - 1;
  const int n = static_cast<int>(kTileSize / spacing);
  std::vector<float> h(static_cast<size_t>((n + 1) * (n + 1)));
  for (int tz = tz0; tz <= tz1; ++tz) {
    for (int tx = tx0; tx <= tx1; ++tx) {
      MeshData& m = m_chunks.At(Layer::Terrain, "Terrain", tx, tz, "Terrain");
      const float ox = static_cast<float>(tx) * kTileSize, oz = static_cast<float>(tz) * kTileSize;
      // Neighbouring tiles sample the same world positions along their shared edge, so their
      // surfaces meet.
      for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
          h[static_cast<size_t>(j * (n + 1) + i)] =
              Ground(ox + static_cast<float>(i) * spacing, oz + static_cast<float>(j) * spacing);
      const uint32_t base = static_cast<uint32_t>(m.positions.size());
      for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
          float x = ox + static_cast<float>(i) * spacing, z = oz + static_cast<float>(j) * spacing;
          auto H = [&](int a, int b) {
            a = std::clamp(a, 0, n);
            b = std::clamp(b, 0, n);
            return h[static_cast<size_t>(b * (n + 1) + a)];
          };
          glm::vec3 normal =
              glm::normalize(glm::vec3(H(i - 1, j) - H(i + 1, j), 2.f * spacing, H(i, j - 1) - H(i, j + 1)));
          float y = H(i, j);
          // Colour: greener in hollows, drier on slopes, a little variation everywhere.
          float slope = 1.f - normal.y;
          float noise = 0.5f + 0.5f * std::sin(x * 0.05f + std::sin(z * 0.043f) * 2.f);
          Colour c = glm::mix(m_pal.ground, m_pal.groundAlt, noise * 0.7f);
          // The dry colour stops at 0.6, reached when normal.y falls to 0.8, a slope of about 37
          // degrees.
          c = glm::mix(c, m_pal.groundDry, std::clamp(slope * 3.f, 0.f, 0.6f));
          m.AddVertex({x, y, z}, normal, {x / 8.f, z / 8.f}, c);
        }
      }
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          // Both triangles run a, c, d and a, d, b so that they face up.
          uint32_t a = base + static_cast<uint32_t>(j * (n + 1) + i), b = a + 1;
          uint32_t c = a + static_cast<uint32_t>(n + 1), d = c + 1;
          m.indices.insert(m.indices.end(), {a, c, d, a, d, b});
        }
    }
  }
}

}  // namespace detail
}  // namespace content::maps
