#include "content/maps/EnvironmentGeometry.h"

#include "content/maps/MapPalette.h"
#include "content/maps/StreetStructures.h"
#include "engine/Random.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <tuple>

namespace content::maps {
namespace {

constexpr float kPi = 3.14159265358979f;

// Meshes keyed by layer, material and tile. Kept in a deque while the generator runs, so the
// references it hands out stay valid as chunks are added; Flush moves them to the output.
class ChunkSet {
public:
  explicit ChunkSet(std::vector<Chunk>& out) : m_out(out) {}
  MeshData& At(Layer layer, const std::string& material, const glm::vec3& where, const char* prefix = nullptr) {
    int tx = static_cast<int>(std::floor(where.x / kTileSize));
    int tz = static_cast<int>(std::floor(where.z / kTileSize));
    return At(layer, material, tx, tz, prefix);
  }
  MeshData& At(Layer layer, const std::string& material, int tx, int tz, const char* prefix = nullptr) {
    return Find(layer, material, tx, tz, prefix).mesh;
  }
  // The far mesh of the same chunk (see Chunk::farMesh).
  MeshData& FarAt(Layer layer, const std::string& material, const glm::vec3& where, const char* prefix) {
    Chunk& c = Find(layer, material, static_cast<int>(std::floor(where.x / kTileSize)),
                    static_cast<int>(std::floor(where.z / kTileSize)), prefix);
    c.hasFar = true;
    c.farFrom = kBuildingFarFrom;
    return c.farMesh;
  }
  void Flush() {
    for (Chunk& c : m_store) m_out.push_back(std::move(c));
    m_store.clear();
    m_index.clear();
  }

private:
  Chunk& Find(Layer layer, const std::string& material, int tx, int tz, const char* prefix) {
    auto key = std::make_tuple(static_cast<int>(layer), material, tx, tz);
    auto it = m_index.find(key);
    if (it != m_index.end()) return m_store[it->second];
    Chunk c;
    c.layer = layer;
    c.material = material;
    c.tileX = tx;
    c.tileZ = tz;
    c.name = fmt::format("{} {} {}", prefix ? prefix : material.c_str(), tx, tz);
    m_store.push_back(std::move(c));
    m_index[key] = m_store.size() - 1;
    return m_store.back();
  }

  std::vector<Chunk>& m_out;
  std::deque<Chunk> m_store;
  std::map<std::tuple<int, std::string, int, int>, size_t> m_index;
};

glm::vec3 Flat(glm::vec3 v) {
  v.y = 0.f;
  float l = glm::length(v);
  return l > 1e-6f ? v / l : glm::vec3(0, 0, 1);
}

float YawOf(const glm::vec3& dir) { return std::atan2(dir.x, dir.z); }

// Quad from four corners, turned to face up whatever order they came in.
void AddUpQuad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, const Colour& col) {
  glm::vec3 n = glm::cross(b - a, d - a);
  if (n.y < 0.f) {
    std::swap(b, d);
  }
  m.AddQuad(a, b, c, d, col);
}

// A strip between two offset polylines of the same length, lifted by `lift`.
void Strip(MeshData& m, const std::vector<glm::vec3>& left, const std::vector<glm::vec3>& right, float lift,
           const Colour& col) {
  for (size_t i = 0; i + 1 < left.size(); ++i) {
    glm::vec3 up(0, lift, 0);
    AddUpQuad(m, left[i] + up, right[i] + up, right[i + 1] + up, left[i + 1] + up, col);
  }
}

// Upright face along a polyline from height y0 to y1 (kerb faces, parapets, barriers).
void Wall(MeshData& m, const std::vector<glm::vec3>& line, float y0, float y1, const Colour& col, bool facingRight) {
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    glm::vec3 a = line[i] + glm::vec3(0, y0, 0), b = line[i + 1] + glm::vec3(0, y0, 0);
    glm::vec3 c = line[i + 1] + glm::vec3(0, y1, 0), d = line[i] + glm::vec3(0, y1, 0);
    if (facingRight)
      m.AddQuad(b, a, d, c, col);
    else
      m.AddQuad(a, b, c, d, col);
  }
}

// Dashed line along a polyline: `dash` metres painted, `gap` metres bare.
void Dashes(MeshData& m, const std::vector<glm::vec3>& line, float width, float dash, float gap, float lift,
            const Colour& col) {
  float s = 0.f;
  float nextStart = gap * 0.5f;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    glm::vec3 a = line[i], b = line[i + 1];
    float len = glm::distance(a, b);
    if (len < 1e-4f) continue;
    glm::vec3 d = (b - a) / len;
    glm::vec3 r = RightOf(Flat(d)) * (width * 0.5f);
    while (nextStart < s + len) {
      float t0 = std::max(nextStart - s, 0.f);
      float t1 = std::min(nextStart + dash - s, len);
      if (t1 > t0 + 0.05f) {
        glm::vec3 p0 = a + d * t0 + glm::vec3(0, lift, 0), p1 = a + d * t1 + glm::vec3(0, lift, 0);
        AddUpQuad(m, p0 - r, p0 + r, p1 + r, p1 - r, col);
      }
      if (nextStart + dash > s + len) break;
      nextStart += dash + gap;
    }
    s += len;
  }
}

// Points every `step` metres along a polyline with their direction.
template <class Fn>
void Along(const std::vector<glm::vec3>& line, float step, float start, Fn&& fn) {
  float s = 0.f, next = start;
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    float len = glm::distance(line[i], line[i + 1]);
    if (len < 1e-4f) continue;
    glm::vec3 d = (line[i + 1] - line[i]) / len;
    while (next <= s + len) {
      fn(line[i] + d * (next - s), Flat(d));
      next += step;
    }
    s += len;
  }
}

}  // namespace

size_t EnvironmentGeometry::TriangleCount() const {
  size_t n = 0;
  for (const Chunk& c : chunks) n += c.mesh.TriangleCount();
  return n;
}

// ---------------------------------------------------------------------------------------------
// Terrain

TerrainField::TerrainField(const MapData& map, const RoadLayout& layout) : m_terrain(map.terrain) {
  for (const LayoutRoad& road : layout.roads) {
    float hw = road.HalfWidth() + (road.pavement ? 3.8f : 1.2f);
    for (size_t i = 0; i + 1 < road.centre.size(); ++i)
      m_segments.push_back({road.centre[i], road.centre[i + 1], hw, road.bridge > 0.f});
  }
  for (const LayoutJunction& j : layout.junctions)
    if (j.radius > 0.f) m_discs.push_back({j.centre.x, j.centre.z, j.radius + 2.f, j.centre.y});
  for (const LayoutRoundabout& r : layout.roundabouts)
    m_discs.push_back({r.centre.x, r.centre.z, r.islandRadius + r.ringWidth + 14.f, r.centre.y});
  m_origin = map.terrain.min - glm::vec2(200.f);
  glm::vec2 size = map.terrain.max - map.terrain.min + glm::vec2(400.f);
  m_nx = std::max(1, static_cast<int>(size.x / m_cell) + 1);
  m_nz = std::max(1, static_cast<int>(size.y / m_cell) + 1);
  m_cells.resize(static_cast<size_t>(m_nx * m_nz));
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
    float d = glm::distance(glm::vec2(x, z), hill.centre) / hill.radius;
    if (d < 1.f) h += hill.height * (0.5f + 0.5f * std::cos(d * kPi));
  }
  // Gentle undulation so open country is never a flat sheet.
  h += 1.6f * std::sin(x * 0.013f) * std::cos(z * 0.011f) + 0.8f * std::sin(x * 0.031f + z * 0.027f);
  return h;
}

float TerrainField::RoadClearance(float x, float z, float* roadHeight, glm::vec3* roadDir) const {
  int cx = static_cast<int>((x - m_origin.x) / m_cell), cz = static_cast<int>((z - m_origin.y) / m_cell);
  float best = 1e9f;
  if (cx >= 0 && cz >= 0 && cx < m_nx && cz < m_nz) {
    for (int s : m_cells[static_cast<size_t>(cz * m_nx + cx)]) {
      const Segment& seg = m_segments[static_cast<size_t>(s)];
      glm::vec2 a(seg.a.x, seg.a.z), b(seg.b.x, seg.b.z), p(x, z);
      glm::vec2 ab = b - a;
      float l2 = glm::dot(ab, ab);
      float t = l2 > 1e-6f ? std::clamp(glm::dot(p - a, ab) / l2, 0.f, 1.f) : 0.f;
      float d = glm::distance(p, a + ab * t) - seg.halfWidth;
      if (d < best) {
        best = d;
        if (roadHeight) *roadHeight = seg.a.y + (seg.b.y - seg.a.y) * t - (seg.bridge ? 1e4f : 0.f);
        if (roadDir) *roadDir = Flat(seg.b - seg.a);
      }
    }
  }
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
  float target = roadY - 0.25f;
  if (clearance <= 0.f) return target;
  float t = clearance / 40.f;
  t = t * t * (3.f - 2.f * t);
  return target + (natural - target) * t;
}

// ---------------------------------------------------------------------------------------------
// Generator

namespace {

struct Exclusion {
  glm::vec2 centre;
  float radius;
};

class Generator {
public:
  Generator(const MapData& map, const RoadLayout& layout, EnvironmentGeometry& out)
      : m_map(map), m_layout(layout), m_out(out), m_chunks(out.chunks), m_field(map, layout),
        m_pal(PaletteFor(map.palette)) {}

  void Run(const ProgressFn& progress) {
    auto report = [&](float f) {
      if (progress) progress(f);
    };
    for (const MapGasStation& g : m_map.gasStations) m_exclusions.push_back({{g.position.x, g.position.z}, 38.f});
    for (const LayoutTollBooth& b : m_layout.tollBooths) m_exclusions.push_back({{b.position.x, b.position.z}, 45.f});
    for (const MapStartPoint& s : m_map.startPoints) m_exclusions.push_back({{s.position.x, s.position.z}, 15.f});
    for (const MapBillboard& b : m_map.billboards) m_exclusions.push_back({{b.position.x, b.position.z}, 10.f});
    // Nothing is built where a footbridge's stairs or a flyover's ramps stand.
    for (const LayoutCrossing& c : m_layout.crossings) {
      const glm::vec3 across = RightOf(c.along);
      for (float s = -c.length * 0.5f; s <= c.length * 0.5f + 0.1f; s += 6.f) {
        glm::vec3 p = c.centre + across * s;
        m_exclusions.push_back({{p.x, p.z}, c.width * 0.5f + 3.f});
      }
      if (!c.flyover)
        for (float side : {-1.f, 1.f}) {
          glm::vec3 p = c.centre + across * (side * (c.halfWidth + 2.6f)) + c.along * (side * FootbridgeStairRun(c) * 0.5f);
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
    m_out.chunks.erase(std::remove_if(m_out.chunks.begin(), m_out.chunks.end(), [](const Chunk& c) { return c.mesh.Empty(); }),
                       m_out.chunks.end());
    Colliders();
    report(1.f);
  }

private:
  MeshData& Mesh(Layer layer, const char* material, const glm::vec3& at, const char* prefix = nullptr) {
    return m_chunks.At(layer, material, at, prefix);
  }
  float Ground(float x, float z) const { return m_field.Height(x, z); }
  // Whether something standing at p (lamp posts, trees) would run into a footbridge or flyover.
  bool UnderStructure(const glm::vec3& p, float margin) const {
    for (const LayoutCrossing& c : m_layout.crossings) {
      const glm::vec3 rel = p - c.centre;
      const float along = std::abs(glm::dot(rel, c.along)), across = std::abs(glm::dot(rel, RightOf(c.along)));
      const float reach = c.width * 0.5f + margin + (c.flyover ? 0.f : FootbridgeStairRun(c) + 1.f);
      if (along < reach && across < c.length * 0.5f + 2.f) return true;
    }
    return false;
  }
  bool Excluded(float x, float z, float radius) const {
    for (const Exclusion& e : m_exclusions)
      if (glm::distance(glm::vec2(x, z), e.centre) < e.radius + radius) return true;
    return false;
  }

  void Terrain() {
    const MapTerrain& t = m_map.terrain;
    const float spacing = m_map.palette == "intercity" ? kTileSize / 16.f : kTileSize / 10.f;
    int tx0 = static_cast<int>(std::floor(t.min.x / kTileSize)), tx1 = static_cast<int>(std::ceil(t.max.x / kTileSize)) - 1;
    int tz0 = static_cast<int>(std::floor(t.min.y / kTileSize)), tz1 = static_cast<int>(std::ceil(t.max.y / kTileSize)) - 1;
    const int n = static_cast<int>(kTileSize / spacing);
    std::vector<float> h(static_cast<size_t>((n + 1) * (n + 1)));
    for (int tz = tz0; tz <= tz1; ++tz) {
      for (int tx = tx0; tx <= tx1; ++tx) {
        MeshData& m = m_chunks.At(Layer::Terrain, "Terrain", tx, tz, "Terrain");
        const float ox = static_cast<float>(tx) * kTileSize, oz = static_cast<float>(tz) * kTileSize;
        for (int j = 0; j <= n; ++j)
          for (int i = 0; i <= n; ++i)
            h[static_cast<size_t>(j * (n + 1) + i)] = Ground(ox + static_cast<float>(i) * spacing, oz + static_cast<float>(j) * spacing);
        const uint32_t base = static_cast<uint32_t>(m.positions.size());
        for (int j = 0; j <= n; ++j) {
          for (int i = 0; i <= n; ++i) {
            float x = ox + static_cast<float>(i) * spacing, z = oz + static_cast<float>(j) * spacing;
            auto H = [&](int a, int b) {
              a = std::clamp(a, 0, n);
              b = std::clamp(b, 0, n);
              return h[static_cast<size_t>(b * (n + 1) + a)];
            };
            glm::vec3 normal = glm::normalize(glm::vec3(H(i - 1, j) - H(i + 1, j), 2.f * spacing, H(i, j - 1) - H(i, j + 1)));
            float y = H(i, j);
            // Colour: greener in hollows, drier on slopes, a little variation everywhere.
            float slope = 1.f - normal.y;
            float noise = 0.5f + 0.5f * std::sin(x * 0.05f + std::sin(z * 0.043f) * 2.f);
            Colour c = glm::mix(m_pal.ground, m_pal.groundAlt, noise * 0.7f);
            c = glm::mix(c, m_pal.groundDry, std::clamp(slope * 3.f, 0.f, 0.6f));
            m.AddVertex({x, y, z}, normal, {x / 8.f, z / 8.f}, c);
          }
        }
        for (int j = 0; j < n; ++j)
          for (int i = 0; i < n; ++i) {
            uint32_t a = base + static_cast<uint32_t>(j * (n + 1) + i), b = a + 1;
            uint32_t c = a + static_cast<uint32_t>(n + 1), d = c + 1;
            m.indices.insert(m.indices.end(), {a, c, d, a, d, b});
          }
      }
    }
  }

  void Road(const LayoutRoad& road) {
    if (road.centre.size() < 2) return;
    const glm::vec3 mid = road.centre[road.centre.size() / 2];
    MeshData& asphalt = Mesh(Layer::Road, "Asphalt", mid);
    MeshData& marks = Mesh(Layer::Road, "Marking", mid);
    const float w = road.laneWidth;
    const float left = -(road.median * 0.5f + static_cast<float>(road.lanesForward) * w);
    const float right = road.median * 0.5f + static_cast<float>(road.lanesBackward) * w;
    auto line = [&](float offset) { return OffsetPolyline(road.centre, offset); };
    // Kerbs, medians, pavements and continuous lines need no more points than the bends do; the
    // asphalt keeps its fine steps so lamps and head lamps lit per vertex still show on it.
    const std::vector<glm::vec3> coarse = SimplifyPolyline(road.centre, 0.02f);
    auto edge = [&](float offset) { return OffsetPolyline(coarse, offset); };
    const float lift = 0.03f;
    if (road.median >= 1.2f) {
      Strip(asphalt, line(left), line(-road.median * 0.5f), lift, m_pal.asphalt);
      Strip(asphalt, line(road.median * 0.5f), line(right), lift, m_pal.asphalt);
      MeshData& med = Mesh(Layer::Road, "Kerb", mid);
      bool hard = road.kind == RoadKind::Toll || road.kind == RoadKind::Highway || road.kind == RoadKind::Ramp;
      Colour mc = hard ? m_pal.medianHard : m_pal.median;
      Strip(med, edge(-road.median * 0.5f), edge(road.median * 0.5f), 0.2f, mc);
      Wall(med, edge(-road.median * 0.5f), lift, 0.2f, m_pal.kerb, true);
      Wall(med, edge(road.median * 0.5f), lift, 0.2f, m_pal.kerb, false);
      if (hard) {  // concrete barrier on the median
        Strip(med, edge(-0.3f), edge(0.3f), 0.95f, m_pal.barrierTop);
        Wall(med, edge(-0.3f), 0.2f, 0.95f, m_pal.barrierSide, true);
        Wall(med, edge(0.3f), 0.2f, 0.95f, m_pal.barrierSide, false);
      }
    } else {
      Strip(asphalt, line(left), line(right), lift, m_pal.asphalt);
    }
    const float lm = lift + 0.01f;
    // Edge lines, lane lines, centre line.
    Strip(marks, edge(left + 0.25f), edge(left + 0.4f), lm, m_pal.marking);
    Strip(marks, edge(right - 0.4f), edge(right - 0.25f), lm, m_pal.marking);
    for (int k = 1; k < road.lanesForward; ++k)
      Dashes(marks, line(-(road.median * 0.5f + static_cast<float>(k) * w)), 0.14f, 3.f, 5.f, lm, m_pal.marking);
    for (int k = 1; k < road.lanesBackward; ++k)
      Dashes(marks, line(road.median * 0.5f + static_cast<float>(k) * w), 0.14f, 3.f, 5.f, lm, m_pal.marking);
    if (road.median < 1.2f && road.lanesForward > 0 && road.lanesBackward > 0) {
      if (road.kind == RoadKind::Mountain)
        Dashes(marks, line(0.f), 0.14f, 6.f, 4.f, lm, m_pal.markingYellow);
      else
        Strip(marks, edge(-0.08f), edge(0.08f), lm, m_pal.markingYellow);
    }
    if (road.pavement) {
      MeshData& kerb = Mesh(Layer::Road, "Kerb", mid);
      MeshData& walk = Mesh(Layer::Road, "Pavement", mid);
      Strip(kerb, edge(left - 0.3f), edge(left), 0.2f, m_pal.kerb);
      Wall(kerb, edge(left), lift, 0.2f, m_pal.kerb, true);
      Strip(kerb, edge(right), edge(right + 0.3f), 0.2f, m_pal.kerb);
      Wall(kerb, edge(right), lift, 0.2f, m_pal.kerb, false);
      Strip(walk, edge(left - 3.8f), edge(left - 0.3f), 0.2f, m_pal.pavement);
      Strip(walk, edge(right + 0.3f), edge(right + 3.8f), 0.2f, m_pal.pavement);
    } else if (road.kind != RoadKind::Ring) {
      // Gravel shoulder so the asphalt does not end in grass.
      MeshData& shoulder = Mesh(Layer::Road, "Pavement", mid);
      Strip(shoulder, edge(left - 1.2f), edge(left), 0.015f, m_pal.shoulder);
      Strip(shoulder, edge(right), edge(right + 1.2f), 0.015f, m_pal.shoulder);
    }
    if (road.bridge > 0.f) Bridge(road, left, right);
    if (road.lights && road.kind != RoadKind::Ring) StreetLights(road, left, right);
    if (road.kind == RoadKind::Toll || road.kind == RoadKind::Highway) {
      Guardrails(road, left, right);
      if (road.Length() > 600.f) Gantries(road, left, right);
    }
  }

  // Green overhead direction signs over each carriageway, as on the toll roads.
  void Gantries(const LayoutRoad& road, float left, float right) {
    const Colour& green = m_pal.gantryGreen;
    Along(road.centre, 1500.f, 350.f, [&](const glm::vec3& p, const glm::vec3& d) {
      glm::vec3 r = RightOf(d);
      MeshData& m = Mesh(Layer::SideObject, "Metal", p);
      for (int dir = 0; dir < 2; ++dir) {
        float a = dir == 0 ? left - 1.6f : road.median * 0.5f + 0.4f;
        float b = dir == 0 ? -road.median * 0.5f - 0.4f : right + 1.6f;
        if ((dir == 0 ? road.lanesForward : road.lanesBackward) == 0) continue;
        glm::vec3 pa = p + r * a, pb = p + r * b;
        m.AddPrism(pa, 0.25f, 7.4f, 4, m_pal.gantrySteel, false);
        m.AddPrism(pb, 0.25f, 7.4f, 4, m_pal.gantrySteel, false);
        glm::vec3 mid = (pa + pb) * 0.5f;
        float span = glm::distance(pa, pb);
        m.AddBox(mid + glm::vec3(0, 7.f, 0), {span, 0.3f, 0.3f}, YawOf(d) + kPi * 0.5f, m_pal.gantrySteel, 0.f);
        // Drivers going this way look along `travel`; the board faces them.
        glm::vec3 travel = dir == 0 ? d : -d;
        float yaw = YawOf(-travel);
        float width = std::min(span - 1.f, 9.f);
        m.AddBox(mid + glm::vec3(0, 5.2f, 0), {width, 2.4f, 0.2f}, yaw, green, 0.f);
        bool towardBandung = travel.x > 0.f;
        const MapTollRoadEnds& ends = m_map.tollRoadEnds;
        float km = towardBandung ? (ends.bandungX - p.x) / 1000.f : (p.x - ends.jakartaX) / 1000.f;
        std::string text = fmt::format("{} {:.0f} km", towardBandung ? "Bandung" : "Jakarta", std::max(km, 1.f));
        m_out.signs.push_back({mid + glm::vec3(0, 6.4f, 0) - travel * 0.12f, yaw, width - 0.3f, 2.2f, text, green, m_pal.signText});
      }
    });
  }

  void Bridge(const LayoutRoad& road, float left, float right) {
    const glm::vec3 mid = road.centre[road.centre.size() / 2];
    MeshData& m = Mesh(Layer::Road, "Concrete", mid);
    const std::vector<glm::vec3> coarse = SimplifyPolyline(road.centre, 0.02f);
    auto line = [&](float o) { return OffsetPolyline(coarse, o); };
    // Deck underside and parapets.
    std::vector<glm::vec3> l = line(left - 0.6f), r = line(right + 0.6f);
    Strip(m, l, r, -1.4f, m_pal.deckUnderside);
    Wall(m, l, -1.4f, 1.0f, m_pal.parapet, false);
    Wall(m, r, -1.4f, 1.0f, m_pal.parapet, true);
    Along(road.centre, 32.f, 16.f, [&](const glm::vec3& p, const glm::vec3& d) {
      float ground = m_field.Natural(p.x, p.z);
      float height = p.y - 1.4f - ground;
      if (height < 1.f) return;
      m.AddBox({p.x, ground, p.z}, {2.2f, height, right - left - 2.f}, YawOf(d), m_pal.pier);
    });
  }

  void Guardrails(const LayoutRoad& road, float left, float right) {
    const glm::vec3 mid = road.centre[road.centre.size() / 2];
    MeshData& m = Mesh(Layer::SideObject, "Metal", mid);
    const std::vector<glm::vec3> coarse = SimplifyPolyline(road.centre, 0.02f);
    for (float o : {left - 1.0f, right + 1.0f}) {
      std::vector<glm::vec3> l = OffsetPolyline(coarse, o);
      Wall(m, l, 0.45f, 0.8f, m_pal.guardrailFace, o > 0.f);
      Wall(m, l, 0.45f, 0.8f, m_pal.guardrailBack, o < 0.f);
    }
  }

  void StreetLights(const LayoutRoad& road, float left, float right) {
    const bool highway = road.kind == RoadKind::Toll || road.kind == RoadKind::Highway || road.kind == RoadKind::Ramp;
    const float step = highway ? 50.f : 38.f;
    int k = 0;
    Along(road.centre, step, step * 0.5f, [&](const glm::vec3& p, const glm::vec3& d) {
      ++k;
      glm::vec3 r = RightOf(d);
      bool onMedian = highway && road.median >= 1.2f;
      float offsets[2] = {left - (road.pavement ? 1.2f : 1.6f), right + (road.pavement ? 1.2f : 1.6f)};
      int count = onMedian ? 1 : 1;
      for (int i = 0; i < count; ++i) {
        float off = onMedian ? 0.f : offsets[k % 2];
        glm::vec3 base = p + r * off;
        base.y = p.y + (road.pavement ? 0.2f : 0.f);
        if (UnderStructure(base, 2.5f)) continue;
        MeshData& poles = Mesh(Layer::SideObject, "Metal", base);
        poles.AddPrism(base, 0.12f, 9.f, 4, m_pal.lampPole, false);
        MeshData& glow = Mesh(Layer::CityLight, "Glow", base, "CityLight");
        // Arms reach over the carriageway; median poles carry two.
        for (float side : {-1.f, 1.f}) {
          if (!onMedian && side * off > 0.f) continue;
          glm::vec3 dir = r * (onMedian ? side : (off < 0.f ? 1.f : -1.f));
          glm::vec3 head = base + dir * 1.8f + glm::vec3(0, 9.f, 0);
          poles.AddBox(base + dir * 0.9f + glm::vec3(0, 8.9f, 0), {0.12f, 0.12f, 1.8f}, YawOf(dir), m_pal.lampPole, 0.f);
          poles.AddBox(head - glm::vec3(0, 0.25f, 0), {0.5f, 0.22f, 0.9f}, YawOf(dir), m_pal.lampHousing, 0.f);
          glow.AddBox(head - glm::vec3(0, 0.35f, 0), {0.42f, 0.1f, 0.8f}, YawOf(dir), m_pal.lampGlow, 0.f, false);
          // The pool of light it throws on the road: a soft additive patch, lit with the lamps.
          MeshData& pool = Mesh(Layer::CityLight, "LightPool", base, "CityLight");
          glm::vec3 c = glm::vec3{head.x, p.y + 0.07f, head.z} + dir * 1.5f;
          glm::vec3 along = d * 9.f, across = dir * 7.f;
          AddUpQuad(pool, c - along - across, c + along - across, c + along + across, c - along + across,
                    m_pal.lampPool);
        }
      }
    });
  }

  void Junctions() {
    for (const LayoutJunction& j : m_layout.junctions) {
      if (j.ringPoint || j.radius <= 0.f) continue;
      MeshData& m = Mesh(Layer::Road, "Asphalt", j.centre);
      if (j.arms.size() == 2) {
        // A bend joint: join the two road ends edge to edge.
        glm::vec3 ends[2][2];
        for (int a = 0; a < 2; ++a) {
          const LayoutRoad& road = m_layout.roads[static_cast<size_t>(j.arms[static_cast<size_t>(a)].road)];
          bool start = j.arms[static_cast<size_t>(a)].atStart;
          glm::vec3 p = start ? road.centre.front() : road.centre.back();
          glm::vec3 dir = start ? Flat(road.centre[1] - road.centre[0])
                                : Flat(road.centre.back() - road.centre[road.centre.size() - 2]);
          glm::vec3 r = RightOf(dir);
          float left = -(road.median * 0.5f + static_cast<float>(road.lanesForward) * road.laneWidth);
          float right = road.median * 0.5f + static_cast<float>(road.lanesBackward) * road.laneWidth;
          ends[a][0] = p + r * left;
          ends[a][1] = p + r * right;
          if (start) std::swap(ends[a][0], ends[a][1]);
        }
        // ends[a][0] is on the same side for both arms now when both are read as arriving.
        glm::vec3 up(0, 0.03f, 0);
        AddUpQuad(m, ends[0][0] + up, ends[0][1] + up, ends[1][0] + up, ends[1][1] + up, m_pal.asphalt);
        continue;
      }
      const int sides = 20;
      for (int i = 0; i < sides; ++i) {
        float a0 = 2.f * kPi * static_cast<float>(i) / sides, a1 = 2.f * kPi * static_cast<float>(i + 1) / sides;
        glm::vec3 c = j.centre + glm::vec3(0, 0.025f, 0);
        m.AddTriangle(c, c + glm::vec3(std::cos(a1), 0, std::sin(a1)) * j.radius,
                      c + glm::vec3(std::cos(a0), 0, std::sin(a0)) * j.radius, m_pal.asphalt);
      }
      if (j.signals) SignalJunction(j);
    }
    for (const LayoutRoundabout& r : m_layout.roundabouts) Roundabout(r);
  }

  void SignalJunction(const LayoutJunction& j) {
    MeshData& marks = Mesh(Layer::Road, "Marking", j.centre);
    MeshData& poles = Mesh(Layer::SideObject, "Metal", j.centre);
    for (size_t a = 0; a < j.arms.size(); ++a) {
      const LayoutRoad& road = m_layout.roads[static_cast<size_t>(j.arms[a].road)];
      bool start = j.arms[a].atStart;
      glm::vec3 p = start ? road.centre.front() : road.centre.back();
      glm::vec3 out = start ? Flat(road.centre[1] - road.centre[0]) : Flat(road.centre[road.centre.size() - 2] - road.centre.back());
      glm::vec3 r = RightOf(out);
      float hw = road.HalfWidth();
      // Zebra crossing across the arm.
      for (float o = -hw + 0.5f; o < hw - 0.3f; o += 1.2f) {
        glm::vec3 a0 = p + r * o + out * 1.f + glm::vec3(0, 0.045f, 0);
        AddUpQuad(marks, a0, a0 + r * 0.6f, a0 + r * 0.6f + out * 3.f, a0 + out * 3.f, m_pal.marking);
      }
      // Signal pole on the left kerb of the arriving traffic (drivers keep left).
      int approach = a < j.approachOfArm.size() ? j.approachOfArm[a] : -1;
      if (approach < 0) continue;
      glm::vec3 arrive = -out;
      glm::vec3 base = p + RightOf(arrive) * (-(hw + 1.2f)) + out * 4.5f;
      poles.AddPrism(base, 0.12f, 5.5f, 4, m_pal.signalPole, false);
      poles.AddBox(base + glm::vec3(0, 4.2f, 0), {0.45f, 1.3f, 0.35f}, YawOf(arrive), m_pal.signalHousing, 0.f);
      m_out.signalHeads.push_back({j.signalIndex, approach, base + glm::vec3(0, 4.85f, 0) - arrive * 0.2f, YawOf(arrive)});
    }
  }

  void Roundabout(const LayoutRoundabout& r) {
    MeshData& asphalt = Mesh(Layer::Road, "Asphalt", r.centre);
    MeshData& kerb = Mesh(Layer::Road, "Kerb", r.centre);
    const float outer = r.islandRadius + r.ringWidth + 14.f;
    const int sides = 48;
    for (int i = 0; i < sides; ++i) {
      float a0 = 2.f * kPi * static_cast<float>(i) / sides, a1 = 2.f * kPi * static_cast<float>(i + 1) / sides;
      glm::vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
      glm::vec3 c = r.centre + glm::vec3(0, 0.025f, 0);
      AddUpQuad(asphalt, c + d0 * r.islandRadius, c + d0 * outer, c + d1 * outer, c + d1 * r.islandRadius, m_pal.asphalt);
      glm::vec3 top = r.centre + glm::vec3(0, 0.3f, 0);
      kerb.AddTriangle(top, top + d1 * r.islandRadius, top + d0 * r.islandRadius, m_pal.median);
      kerb.AddQuad(c + d1 * r.islandRadius, c + d0 * r.islandRadius, top + d0 * r.islandRadius, top + d1 * r.islandRadius,
                   m_pal.kerb);
    }
    if (!r.monument) return;
    // The national monument: a stepped plinth, a tapering white obelisk, a gilded flame.
    MeshData& m = Mesh(Layer::SideObject, "Monument", r.centre);
    glm::vec3 base = r.centre + glm::vec3(0, 0.3f, 0);
    m.AddBox(base, {20.f, 1.2f, 20.f}, 0.f, m_pal.monumentPlinth);
    m.AddBox(base + glm::vec3(0, 1.2f, 0), {14.f, 5.f, 14.f}, 0.f, m_pal.monumentBase);
    const float y0 = 6.2f, y1 = 62.f;
    const float r0 = 3.2f, r1 = 1.9f;
    glm::vec3 b = base + glm::vec3(0, y0, 0);
    for (int i = 0; i < 4; ++i) {
      float a0 = kPi * 0.5f * static_cast<float>(i) + kPi * 0.25f, a1 = a0 + kPi * 0.5f;
      glm::vec3 d0(std::cos(a0), 0, std::sin(a0)), d1(std::cos(a1), 0, std::sin(a1));
      m.AddQuad(b + d1 * r0 * 1.41f, b + d0 * r0 * 1.41f, b + d0 * r1 * 1.41f + glm::vec3(0, y1 - y0, 0),
                b + d1 * r1 * 1.41f + glm::vec3(0, y1 - y0, 0), m_pal.monumentShaft);
    }
    m.AddBox(base + glm::vec3(0, y1, 0), {6.5f, 2.f, 6.5f}, 0.f, m_pal.monumentTop);
    m.AddCone(base + glm::vec3(0, y1 + 2.f, 0), 1.6f, 6.5f, 6, m_pal.gold);
    m_out.boxes.push_back({base + glm::vec3(0, 3.f, 0), {10.f, 3.f, 10.f}, 0.f});
  }

  void TollPlazas() {
    std::vector<std::pair<int, float>> done;
    for (size_t g = 0; g < m_map.tollGates.size(); ++g) {
      const MapTollGate& gate = m_map.tollGates[g];
      const LayoutRoad& road = m_layout.roads[static_cast<size_t>(gate.road)];
      // One canopy per road position, shared by both directions.
      float at = gate.at;
      bool already = false;
      for (auto& d : done) already |= d.first == gate.road && std::abs(d.second - at) < 0.05f;
      glm::vec3 p, dir;
      {
        traffic::LanePose pose{};
        float length = road.Length(), s = length * at, acc = 0.f;
        p = road.centre.front();
        dir = Flat(road.centre[1] - road.centre[0]);
        for (size_t i = 0; i + 1 < road.centre.size(); ++i) {
          float seg = glm::distance(road.centre[i], road.centre[i + 1]);
          if (acc + seg >= s) {
            float t = seg > 0.f ? (s - acc) / seg : 0.f;
            p = road.centre[i] + (road.centre[i + 1] - road.centre[i]) * t;
            dir = Flat(road.centre[i + 1] - road.centre[i]);
            break;
          }
          acc += seg;
        }
        (void)pose;
      }
      glm::vec3 r = RightOf(dir);
      const float w = road.laneWidth;
      const float left = -(road.median * 0.5f + static_cast<float>(road.lanesForward) * w);
      const float right = road.median * 0.5f + static_cast<float>(road.lanesBackward) * w;
      const float yaw = YawOf(dir);
      if (!already) {
        done.push_back({gate.road, at});
        MeshData& m = Mesh(Layer::SideObject, "Toll", p);
        float span = right - left + 6.f;
        glm::vec3 centre = p + r * ((left + right) * 0.5f);
        m.AddBox(centre + glm::vec3(0, 6.5f, 0), {span, 1.4f, 14.f}, yaw, m_pal.tollCanopy);
        m.AddBox(centre + glm::vec3(0, 7.9f, 0), {span * 0.6f, 1.8f, 2.f}, yaw, m_pal.tollGreen);
        std::string name = gate.id.substr(0, gate.id.find(" Arah "));
        for (float side : {1.f, -1.f}) {
          float signYaw = YawOf(dir * side);
          m_out.signs.push_back({centre + glm::vec3(0, 8.8f, 0) + dir * side * 1.02f, signYaw, span * 0.58f, 1.6f, name,
                                 m_pal.tollGreen, m_pal.signText});
        }
        for (float o = left - 1.5f; o <= right + 1.6f; o += w) {
          // Booth islands between the lanes, with a pillar up to the canopy.
          glm::vec3 isl = p + r * o;
          m.AddBox(isl, {1.4f, 0.35f, 12.f}, yaw, m_pal.tollIsland);
          m.AddBox(isl + glm::vec3(0, 0.35f, 0), {1.2f, 2.6f, 2.4f}, yaw, m_pal.tollBooth);
          m.AddPrism(isl + dir * 4.f, 0.3f, 6.5f, 4, m_pal.tollPillar, false);
          m_out.boxes.push_back({isl + glm::vec3(0, 1.5f, 0), {0.7f, 1.5f, 6.f}, yaw});
        }
        m_out.boxes.push_back({centre + glm::vec3(0, 7.2f, 0), {span * 0.5f, 0.7f, 7.f}, yaw});
      }
      // Paying lanes of this direction: a barrier arm and a trigger per lane, one gate volume.
      const std::vector<int>& lanes = gate.backward ? road.backwardLanes : road.forwardLanes;
      glm::vec3 facing = gate.backward ? -dir : dir;
      float gateYaw = YawOf(facing);
      glm::vec3 sideSum(0.f);
      for (size_t i = 0; i < lanes.size(); ++i) {
        float off = gate.backward ? (road.median * 0.5f + (static_cast<float>(i) + 0.5f) * w)
                                  : -(road.median * 0.5f + (static_cast<float>(i) + 0.5f) * w);
        glm::vec3 c = p + r * off;
        sideSum += c;
        bool paying = std::find(gate.payingLanes.begin(), gate.payingLanes.end(), static_cast<int>(i)) != gate.payingLanes.end();
        if (!paying) continue;
        TriggerVolume t;
        t.name = fmt::format("{} lajur {}", gate.id, i + 1);
        t.tag = "PayingTol";
        t.kind = "PayingLane";
        t.centre = c + glm::vec3(0, 1.5f, 0);
        t.halfExtents = {w * 0.5f - 0.2f, 1.5f, 7.f};
        t.yaw = gateYaw;
        t.gate = static_cast<int>(g);
        m_out.triggers.push_back(t);
        Chunk arm;
        arm.layer = Layer::SideObject;
        arm.material = "Toll";
        arm.name = fmt::format("Plang {} {}", gate.id, i + 1);
        arm.tileX = static_cast<int>(std::floor(c.x / kTileSize));
        arm.tileZ = static_cast<int>(std::floor(c.z / kTileSize));
        // The arm is hinged at the lane's right edge and lies across the lane (local -x) at
        // 1 m; the gate swings it up around its local z axis (the lane's direction).
        arm.origin = c + RightOf(facing) * (w * 0.5f) + facing * 2.f + glm::vec3(0, 1.f, 0);
        arm.yaw = YawOf(facing);
        for (int k = 0; k < 6; ++k) {
          const Colour& stripe = k % 2 ? m_pal.tollArmRed : m_pal.tollArmWhite;
          arm.mesh.AddBox({-(static_cast<float>(k) * 0.55f + 0.275f), -0.06f, 0.f}, {0.55f, 0.12f, 0.12f}, 0.f, stripe);
        }
        arm.mesh.AddBox({0.f, -1.0f, 0.f}, {0.35f, 1.0f, 0.35f}, 0.f, m_pal.tollIsland);
        m_out.chunks.push_back(std::move(arm));
      }
      TriggerVolume gv;
      gv.name = gate.id;
      gv.tag = "Untagged";
      gv.kind = "TollGate";
      gv.centre = sideSum / static_cast<float>(std::max<size_t>(lanes.size(), 1)) + glm::vec3(0, 1.5f, 0);
      gv.halfExtents = {static_cast<float>(lanes.size()) * w * 0.5f, 1.5f, 4.f};
      gv.yaw = gateYaw;
      gv.gate = static_cast<int>(g);
      m_out.triggers.push_back(gv);
    }
  }

  void GasStations() {
    for (const MapGasStation& g : m_map.gasStations) {
      float yaw = g.heading * kPi / 180.f;
      glm::vec3 p = g.position;
      p.y = Ground(p.x, p.z);
      glm::vec3 f(std::sin(yaw), 0, std::cos(yaw));
      glm::vec3 r = RightOf(f);
      MeshData& slab = Mesh(Layer::Road, "Pavement", p);
      glm::vec3 h(0, 0.12f, 0);
      AddUpQuad(slab, p - r * 22.f - f * 16.f + h, p + r * 22.f - f * 16.f + h, p + r * 22.f + f * 16.f + h,
                p - r * 22.f + f * 16.f + h, m_pal.forecourt);
      MeshData& m = Mesh(Layer::SideObject, "GasStation", p);
      // Canopy on four columns, red fascia; two pump islands; a kiosk behind.
      for (float sx : {-9.f, 9.f})
        for (float sz : {-5.f, 5.f}) m.AddPrism(p + r * sx + f * sz, 0.35f, 5.5f, 4, m_pal.stationColumn, false);
      m.AddBox(p + glm::vec3(0, 5.5f, 0), {24.f, 1.2f, 14.f}, yaw, m_pal.stationWhite);
      m.AddBox(p + glm::vec3(0, 5.6f, 0), {24.4f, 0.5f, 14.4f}, yaw, m_pal.stationRed);
      for (float sx : {-5.f, 5.f}) {
        m.AddBox(p + r * sx, {1.6f, 0.25f, 7.f}, yaw, m_pal.pumpIsland);
        for (float sz : {-2.f, 2.f}) m.AddBox(p + r * sx + f * sz + glm::vec3(0, 0.25f, 0), {0.8f, 1.7f, 0.6f}, yaw, m_pal.stationBlue);
        m_out.boxes.push_back({p + r * sx + glm::vec3(0, 1.f, 0), {0.8f, 1.f, 3.5f}, yaw});
      }
      m.AddBox(p - f * 12.f, {14.f, 3.6f, 6.f}, yaw, m_pal.kiosk);
      m.AddBox(p - f * 12.f + glm::vec3(0, 3.6f, 0), {14.6f, 0.4f, 6.6f}, yaw, m_pal.stationBlue);
      m_out.boxes.push_back({p - f * 12.f + glm::vec3(0, 1.8f, 0), {7.f, 1.8f, 3.f}, yaw});
      // Pylon sign by the road.
      m.AddBox(p + f * 14.f + r * 18.f, {1.2f, 7.f, 0.5f}, yaw, m_pal.stationRed);
      m.AddBox(p + f * 14.f + r * 18.f + glm::vec3(0, 7.f, 0), {2.6f, 1.4f, 0.6f}, yaw, m_pal.stationWhite);
      m_out.signs.push_back({p + f * 14.31f + r * 18.f + glm::vec3(0, 7.7f, 0), yaw, 2.5f, 1.3f, "SPBU", m_pal.stationWhite, m_pal.stationRed});
      TriggerVolume t;
      t.name = g.id;
      t.tag = "Untagged";
      t.kind = "GasStation";
      t.centre = p + glm::vec3(0, 1.5f, 0);
      t.halfExtents = {10.f, 1.5f, 5.f};
      t.yaw = yaw;
      m_out.triggers.push_back(t);
    }
  }

  void Billboards() {
    engine::Random rng(static_cast<uint32_t>(m_map.environment) * 97u);
    for (const MapBillboard& b : m_map.billboards) {
      float yaw = b.heading * kPi / 180.f;
      glm::vec3 p = b.position;
      p.y = Ground(p.x, p.z);
      MeshData& frame = Mesh(Layer::SideObject, "Metal", p);
      frame.AddPrism(p + glm::vec3(std::cos(yaw), 0, -std::sin(yaw)) * 3.f, 0.25f, 8.f, 4, m_pal.billboardPole, false);
      frame.AddPrism(p - glm::vec3(std::cos(yaw), 0, -std::sin(yaw)) * 3.f, 0.25f, 8.f, 4, m_pal.billboardPole, false);
      MeshData& board = Mesh(Layer::Billboard, "Billboard", p, "Billboard");
      Colour back = rng.Pick(m_pal.awnings);
      board.AddBox(p + glm::vec3(0, 8.f, 0), {12.f, 5.f, 0.4f}, yaw, back, 0.f);
      m_out.boxes.push_back({p + glm::vec3(0, 4.f, 0), {0.4f, 4.f, 0.4f}, yaw});
      if (!b.text.empty()) {
        glm::vec3 n(std::sin(yaw), 0, std::cos(yaw));
        m_out.signs.push_back({p + glm::vec3(0, 10.5f, 0) + n * 0.22f, yaw, 11.f, 4.f, b.text, back, m_pal.signText});
      }
    }
  }

  // Footbridges and flyovers: batched into the tile's concrete and metal meshes like the rest.
  void Structures() {
    for (const LayoutCrossing& c : m_layout.crossings) {
      StructureParts parts;
      if (c.flyover)
        BuildFlyover(c, [this](float x, float z) { return Ground(x, z); }, parts);
      else
        BuildFootbridge(c, parts);
      Mesh(Layer::SideObject, "Concrete", c.centre).Append(parts.concrete, glm::mat4(1.f));
      Mesh(Layer::SideObject, "Metal", c.centre).Append(parts.metal, glm::mat4(1.f));
      m_out.boxes.insert(m_out.boxes.end(), parts.boxes.begin(), parts.boxes.end());
      m_out.signs.insert(m_out.signs.end(), parts.signs.begin(), parts.signs.end());
    }
  }

  void Triggers() {
    for (const MapRoadTrigger& t : m_map.roadTriggers) {
      TriggerVolume v;
      v.name = fmt::format("TriggerLoadScene {}", t.loadIndex);
      v.tag = "Untagged";
      v.kind = "RoadTrigger";
      v.centre = t.position + glm::vec3(0, t.size.y * 0.5f, 0);
      v.halfExtents = t.size * 0.5f;
      v.yaw = t.heading * kPi / 180.f;
      v.loadIndex = t.loadIndex;
      v.unloadIndex = t.unloadIndex;
      m_out.triggers.push_back(v);
    }
  }

  // --- Buildings and scenery -------------------------------------------------------------------

  bool PlotHeight(float x, float z, float radius, float& y) {
    float h0 = Ground(x - radius, z - radius), h1 = Ground(x + radius, z - radius);
    float h2 = Ground(x + radius, z + radius), h3 = Ground(x - radius, z + radius);
    float lo = std::min({h0, h1, h2, h3}), hi = std::max({h0, h1, h2, h3});
    y = lo - 0.3f;
    return hi - lo < 6.f;  // too steep to build on
  }

  // Walls drawn near and far alike.
  void Walls(const glm::vec3& base, const glm::vec3& size, float yaw, const Colour& colour) {
    Mesh(Layer::Building, "Building", base, "Buildings").AddBox(base, size, yaw, colour, 3.f);
    m_chunks.FarAt(Layer::Building, "Building", base, "Buildings").AddBox(base, size, yaw, colour, 3.f);
  }
  MeshData& FarRoofs(const glm::vec3& base) { return m_chunks.FarAt(Layer::Roof, "Roof", base, "Roofs"); }

  void House(const glm::vec3& base, float yaw, float w, float d, float h, engine::Random& rng, bool tiered) {
    Colour wall = rng.Pick(m_pal.walls);
    Walls(base, {w, h + 0.6f, d}, yaw, wall);
    MeshData& roof = Mesh(Layer::Roof, "Roof", base, "Roofs");
    Colour rc = rng.Pick(m_pal.roofs);
    glm::vec3 top = base + glm::vec3(0, h + 0.6f, 0);
    roof.AddPyramid(top, {w + 1.2f, d + 1.2f}, std::min(w, d) * 0.35f, yaw, rc);
    FarRoofs(base).AddPyramid(top, {w + 1.2f, d + 1.2f}, std::min(w, d) * 0.35f, yaw, rc);
    if (tiered) {
      // A second, smaller tier as on the old colonial buildings.
      float t = std::min(w, d) * 0.35f;
      roof.AddBox(top + glm::vec3(0, t * 0.55f, 0), {w * 0.35f, t * 0.5f, d * 0.35f}, yaw, m_pal.colonialTier, 0.f, false);
      roof.AddPyramid(top + glm::vec3(0, t * 1.05f, 0), {w * 0.42f, d * 0.42f}, t * 0.6f, yaw, rc);
    }
    m_out.boxes.push_back({base + glm::vec3(0, h * 0.5f, 0), {w * 0.5f, h * 0.5f + 0.3f, d * 0.5f}, yaw});
    ++m_out.buildingCount;
  }

  void Tower(const glm::vec3& base, float yaw, float w, float d, float h, engine::Random& rng) {
    Colour c = rng.Pick(m_pal.towers);
    MeshData& walls = Mesh(Layer::Building, "Building", base, "Buildings");
    float podium = 8.f;
    walls.AddBox(base, {w + 6.f, podium, d + 6.f}, yaw, rng.Pick(m_pal.walls), 3.f);
    walls.AddBox(base + glm::vec3(0, podium, 0), {w, h - podium, d}, yaw, c, 3.5f);
    const bool crown = rng.Uniform() < 0.5f;
    if (crown) walls.AddBox(base + glm::vec3(0, h, 0), {w * 0.6f, h * 0.12f, d * 0.6f}, yaw, c, 3.5f);
    // Far away the podium and the crown are lost in the haze: one box to the full height.
    m_chunks.FarAt(Layer::Building, "Building", base, "Buildings")
        .AddBox(base, {w, crown ? h * 1.06f : h, d}, yaw, c, 3.5f);
    Mesh(Layer::Roof, "Roof", base, "Roofs").AddBox(base + glm::vec3(0, h + 0.01f, 0), {w * 0.3f, 2.5f, d * 0.3f}, yaw, m_pal.roofPlant, 0.f);
    FarRoofs(base);
    m_out.boxes.push_back({base + glm::vec3(0, h * 0.5f, 0), {w * 0.5f + 3.f, h * 0.5f, d * 0.5f + 3.f}, yaw});
    ++m_out.buildingCount;
  }

  void Ruko(const glm::vec3& base, float yaw, float w, float d, float h, engine::Random& rng, const glm::vec3& front) {
    Colour wall = rng.Pick(m_pal.walls);
    Walls(base, {w, h, d}, yaw, wall);
    MeshData& roof = Mesh(Layer::Roof, "Roof", base, "Roofs");
    // Parapet strip on top and a shop awning over the pavement (both too small to see far off).
    roof.AddBox(base + glm::vec3(0, h, 0), {w, 0.8f, d}, yaw, wall * glm::vec4(0.9f, 0.9f, 0.9f, 1.f), 0.f, false);
    glm::vec3 awning = base + front * (d * 0.5f + 1.1f) + glm::vec3(0, 3.2f, 0);
    roof.AddBox(awning, {w * 0.95f, 0.15f, 2.2f}, yaw, rng.Pick(m_pal.awnings), 0.f);
    FarRoofs(base);
    m_out.boxes.push_back({base + glm::vec3(0, h * 0.5f, 0), {w * 0.5f, h * 0.5f, d * 0.5f}, yaw});
    ++m_out.buildingCount;
  }

  void Mosque(const glm::vec3& base, float yaw, engine::Random& rng) {
    (void)rng;
    Walls(base, {12.f, 5.f, 12.f}, yaw, m_pal.mosqueWall);
    MeshData& roof = Mesh(Layer::Roof, "Roof", base, "Roofs");
    roof.AddBlob(base + glm::vec3(0, 5.f, 0), {4.5f, 4.f, 4.5f}, m_pal.mosqueDome);
    FarRoofs(base).AddBlob(base + glm::vec3(0, 5.f, 0), {4.5f, 4.f, 4.5f}, m_pal.mosqueDome);
    roof.AddCone(base + glm::vec3(0, 8.8f, 0), 0.3f, 1.5f, 4, m_pal.gold);
    glm::vec3 minaret = base + glm::vec3(std::cos(yaw), 0, -std::sin(yaw)) * 8.f;
    roof.AddPrism(minaret, 0.9f, 14.f, 6, m_pal.mosqueWall);
    FarRoofs(base).AddPrism(minaret, 0.9f, 14.f, 6, m_pal.mosqueWall);
    roof.AddCone(minaret + glm::vec3(0, 14.f, 0), 1.1f, 2.5f, 6, m_pal.mosqueDome);
    m_out.boxes.push_back({base + glm::vec3(0, 2.5f, 0), {6.f, 2.5f, 6.f}, yaw});
    ++m_out.buildingCount;
  }

  void Stall(const glm::vec3& base, float yaw, engine::Random& rng) {
    MeshData& m = Mesh(Layer::SideObject, "Props", base, "Props");
    m.AddBox(base, {2.2f, 1.0f, 1.2f}, yaw, m_pal.stallCounter);
    m.AddBox(base + glm::vec3(0, 2.1f, 0), {2.8f, 0.12f, 2.0f}, yaw, rng.Pick(m_pal.awnings), 0.f);
    for (float s : {-1.f, 1.f})
      m.AddPrism(base + glm::vec3(std::cos(yaw), 0, -std::sin(yaw)) * (1.2f * s), 0.05f, 2.1f, 3, m_pal.stallPole, false);
  }

  void Motorbikes(const glm::vec3& start, const glm::vec3& along, int count, engine::Random& rng) {
    MeshData& m = Mesh(Layer::SideObject, "Props", start, "Props");
    float yaw = YawOf(RightOf(along));
    for (int i = 0; i < count; ++i) {
      glm::vec3 p = start + along * (static_cast<float>(i) * 0.9f);
      m.AddBox(p + glm::vec3(0, 0.3f, 0), {0.35f, 0.55f, 1.8f}, yaw, rng.Pick(m_pal.motorbikes), 0.f);
      m.AddBox(p + glm::vec3(0, 0.85f, -0.1f), {0.3f, 0.15f, 0.8f}, yaw, m_pal.motorbikeSeat, 0.f);
    }
  }

  void Tree(int model, const glm::vec3& p, float scale, engine::Random& rng) {
    char name[8] = "TreeT1";
    name[5] = static_cast<char>('0' + model);
    MeshData& m = m_chunks.At(Layer::Tree, std::string("Tree") + name[5], p, name);
    Colour leaf = rng.Pick(m_pal.foliage);
    switch (model) {
      case 1: {  // coconut palm: slim trunk, drooping fronds
        float h = 9.f * scale;
        m.AddPrism(p, 0.22f * scale, h, 4, m_pal.palmTrunk, false);
        glm::vec3 top = p + glm::vec3(0, h, 0);
        for (int i = 0; i < 6; ++i) {
          float a = static_cast<float>(i) * kPi / 3.f + rng.Range(0.f, 0.4f);
          glm::vec3 d(std::cos(a), 0, std::sin(a));
          glm::vec3 tip = top + d * 4.f * scale - glm::vec3(0, 1.8f * scale, 0);
          glm::vec3 side = RightOf(d) * 0.8f * scale;
          m.AddTriangle(top, tip, top + d * 1.8f * scale + side, leaf);
          m.AddTriangle(top, top + d * 1.8f * scale - side, tip, leaf);
        }
        break;
      }
      case 2: {  // angsana: wide round crown
        m.AddPrism(p, 0.35f * scale, 3.5f * scale, 4, m_pal.trunk, false);
        m.AddBlob(p + glm::vec3(0, 5.f * scale, 0), glm::vec3(4.2f, 2.6f, 4.2f) * scale, leaf);
        break;
      }
      case 3: {  // pine: stacked cones
        m.AddPrism(p, 0.25f * scale, 3.f * scale, 4, m_pal.trunk, false);
        m.AddCone(p + glm::vec3(0, 2.5f * scale, 0), 2.6f * scale, 6.f * scale, 6, leaf * glm::vec4(0.75f, 0.85f, 0.8f, 1.f));
        m.AddCone(p + glm::vec3(0, 6.f * scale, 0), 1.8f * scale, 5.f * scale, 6, leaf * glm::vec4(0.8f, 0.9f, 0.8f, 1.f));
        break;
      }
      default: {  // banana and shrubs: a low bush
        m.AddBlob(p + glm::vec3(0, 1.2f * scale, 0), glm::vec3(1.8f, 1.4f, 1.8f) * scale, leaf);
        break;
      }
    }
    ++m_out.treeCount;
  }

  void District(const MapDistrict& d) {
    engine::Random rng(static_cast<uint32_t>(d.seed));
    struct Kind {
      float cell, margin;
    };
    Kind k{20.f, 6.f};
    if (d.kind == DistrictKind::Highrise) k = {46.f, 10.f};
    else if (d.kind == DistrictKind::Ruko) k = {12.5f, 4.2f};
    else if (d.kind == DistrictKind::Houses) k = {19.f, 5.f};
    else if (d.kind == DistrictKind::Colonial) k = {40.f, 8.f};
    else if (d.kind == DistrictKind::Village) k = {24.f, 5.f};
    else if (d.kind == DistrictKind::Forest) k = {15.f, 4.f};
    else if (d.kind == DistrictKind::Park) k = {16.f, 3.f};
    else if (d.kind == DistrictKind::Tea) k = {4.f, 3.f};
    else if (d.kind == DistrictKind::Rest) k = {30.f, 8.f};
    for (float z = d.min.y + k.cell * 0.5f; z < d.max.y; z += k.cell) {
      for (float x = d.min.x + k.cell * 0.5f; x < d.max.x; x += k.cell) {
        float jx = x + rng.Range(-0.2f, 0.2f) * k.cell, jz = z + rng.Range(-0.2f, 0.2f) * k.cell;
        float roll = rng.Uniform();
        float roadY = 0.f;
        glm::vec3 roadDir(0, 0, 1);
        float clear = m_field.RoadClearance(jx, jz, &roadY, &roadDir);
        if (d.kind == DistrictKind::Tea) {
          TeaRow(jx, jz, clear, roadDir, d, rng);
          continue;
        }
        if (roll > d.density) continue;
        if (d.kind == DistrictKind::Forest || d.kind == DistrictKind::Park) {
          // Woods are drawn near the roads only, where anyone can see them.
          if (clear < k.margin || clear > 260.f || Excluded(jx, jz, 4.f)) continue;
          int model = m_map.palette == "jakarta" ? (rng.Uniform() < 0.45f ? 1 : 2) : (rng.Uniform() < 0.7f ? 3 : 2);
          if (rng.Uniform() < 0.15f) model = 4;
          Tree(model, {jx, Ground(jx, jz) - 0.2f, jz}, rng.Range(0.8f, 1.3f), rng);
          continue;
        }
        float yaw = YawOf(roadDir);
        // Face the nearest road: the front points from the plot toward it.
        glm::vec3 front = RightOf(roadDir);
        if (d.kind == DistrictKind::Highrise) {
          float w = rng.Range(20.f, 32.f), dd = rng.Range(20.f, 30.f);
          float radius = std::max(w, dd) * 0.5f + 3.f;
          float y = 0.f;
          if (clear < k.margin + radius || Excluded(jx, jz, radius) || !PlotHeight(jx, jz, radius, y)) continue;
          Tower({jx, y, jz}, yaw, w, dd, rng.Range(35.f, 150.f), rng);
        } else if (d.kind == DistrictKind::Ruko) {
          float w = rng.Range(9.f, 11.5f), dd = 11.f;
          float y = 0.f;
          if (clear < k.margin + dd * 0.5f || Excluded(jx, jz, 6.f) || !PlotHeight(jx, jz, 6.f, y)) continue;
          if (clear > 26.f) {  // behind the shop rows: kampung houses
            if (roll < d.density * 0.7f) House({jx, y, jz}, yaw, rng.Range(7.f, 10.f), rng.Range(7.f, 10.f), rng.Range(3.5f, 6.f), rng, false);
            continue;
          }
          glm::vec3 toRoad = front;
          // Which side is the road on? Step toward it and see whether the clearance drops.
          if (m_field.RoadClearance(jx + front.x * 3.f, jz + front.z * 3.f) > clear) toRoad = -front;
          Ruko({jx, y, jz}, yaw, w, dd, rng.Range(7.5f, 12.f), rng, toRoad);
          if (rng.Uniform() < 0.18f) {
            glm::vec3 kerb = glm::vec3(jx, roadY + 0.2f, jz) + toRoad * (clear - 1.8f);
            if (rng.Uniform() < 0.5f)
              Stall(kerb, yaw, rng);
            else
              Motorbikes(kerb - roadDir * 2.f, roadDir, 3 + rng.Below(4), rng);
          }
        } else if (d.kind == DistrictKind::Houses || d.kind == DistrictKind::Village) {
          float w = rng.Range(7.5f, 11.f), dd = rng.Range(7.5f, 11.f);
          float y = 0.f;
          if (clear < k.margin + 6.f || Excluded(jx, jz, 7.f) || !PlotHeight(jx, jz, 6.f, y)) continue;
          if (d.kind == DistrictKind::Village && rng.Uniform() < 0.04f) {
            Mosque({jx, y, jz}, yaw, rng);
          } else {
            House({jx, y, jz}, yaw, w, dd, rng.Range(3.5f, 6.5f), rng, false);
          }
          if (rng.Uniform() < 0.35f) {
            float tx = jx + rng.Range(-8.f, 8.f), tz = jz + rng.Range(-8.f, 8.f);
            if (m_field.RoadClearance(tx, tz) > 3.f) Tree(rng.Uniform() < 0.5f ? 1 : 4, {tx, Ground(tx, tz), tz}, rng.Range(0.8f, 1.2f), rng);
          }
        } else if (d.kind == DistrictKind::Colonial) {
          float w = rng.Range(18.f, 28.f), dd = rng.Range(16.f, 24.f);
          float radius = std::max(w, dd) * 0.5f + 2.f;
          float y = 0.f;
          if (clear < k.margin + radius || Excluded(jx, jz, radius) || !PlotHeight(jx, jz, radius, y)) continue;
          House({jx, y, jz}, yaw, w, dd, rng.Range(8.f, 14.f), rng, true);
        } else if (d.kind == DistrictKind::Rest) {
          float y = 0.f;
          if (clear < 6.f || !PlotHeight(jx, jz, 10.f, y)) continue;
          if (rng.Uniform() < 0.3f)
            Mosque({jx, y, jz}, yaw, rng);
          else
            Ruko({jx, y, jz}, yaw, 18.f, 12.f, 4.5f, rng, front);
        }
      }
    }
  }

  void TeaRow(float x, float z, float clear, const glm::vec3& roadDir, const MapDistrict& d, engine::Random& rng) {
    // Tea bushes in rows following the slope, only near the road where they are seen.
    if (clear < 4.f || clear > 70.f || rng.Uniform() > d.density) return;
    if (std::fmod(std::abs(x), 12.f) > 4.f) return;
    float y = Ground(x, z);
    MeshData& m = Mesh(Layer::Tree, "Tea", {x, y, z}, "TreeT4 Tea");
    m.AddBox({x, y - 0.1f, z}, {1.3f, 1.0f, 4.f}, YawOf(roadDir) + kPi * 0.5f, glm::mix(m_pal.teaDark, m_pal.teaLight, rng.Uniform()), 0.f, true);
  }

  void RoadsideTrees() {
    engine::Random rng(static_cast<uint32_t>(m_map.environment) * 131u + 7u);
    for (const LayoutRoad& road : m_layout.roads) {
      if (!road.trees || road.centre.size() < 2) continue;
      const float hw = road.HalfWidth();
      const bool median = road.median >= 4.f;
      Along(road.centre, 17.f, 8.f, [&](const glm::vec3& p, const glm::vec3& d) {
        glm::vec3 r = RightOf(d);
        for (float side : {-1.f, 1.f}) {
          float off = side * (hw + (road.pavement ? 3.2f : 3.5f));
          glm::vec3 at = p + r * off;
          if (Excluded(at.x, at.z, 3.f) || UnderStructure(at, 4.f) || m_field.RoadClearance(at.x, at.z) < -0.5f) continue;
          int model = m_map.palette == "jakarta" ? (rng.Uniform() < 0.5f ? 1 : 2) : (m_map.palette == "bandung" ? 2 : 3);
          float y = road.pavement ? p.y + 0.2f : Ground(at.x, at.z);
          Tree(model, {at.x, y, at.z}, rng.Range(0.85f, 1.15f), rng);
        }
        if (median && rng.Uniform() < 0.6f && !UnderStructure(p, 4.f)) Tree(m_map.palette == "jakarta" ? 1 : 2, p + glm::vec3(0, 0.2f, 0), 0.9f, rng);
      });
    }
  }

  void Colliders() {
    std::map<std::pair<int, int>, size_t> tiles;
    for (const Chunk& c : m_out.chunks) {
      bool ground = c.layer == Layer::Terrain ||
                    (c.layer == Layer::Road && (c.material == "Asphalt" || c.material == "Pavement" ||
                                                c.material == "Kerb" || c.material == "Concrete"));
      if (!ground) continue;
      auto key = std::make_pair(c.tileX, c.tileZ);
      auto it = tiles.find(key);
      if (it == tiles.end()) {
        it = tiles.emplace(key, m_out.groundColliders.size()).first;
        m_out.groundColliders.emplace_back();
      }
      MeshData& target = m_out.groundColliders[it->second];
      uint32_t base = static_cast<uint32_t>(target.positions.size());
      target.positions.insert(target.positions.end(), c.mesh.positions.begin(), c.mesh.positions.end());
      for (uint32_t i : c.mesh.indices) target.indices.push_back(base + i);
    }
  }

  const MapData& m_map;
  const RoadLayout& m_layout;
  EnvironmentGeometry& m_out;
  ChunkSet m_chunks;
  TerrainField m_field;
  MapPalette m_pal;
  std::vector<Exclusion> m_exclusions;
};

}  // namespace

void GenerateEnvironment(const MapData& map, const RoadLayout& layout, EnvironmentGeometry& out,
                         const ProgressFn& progress) {
  out = EnvironmentGeometry{};
  Generator(map, layout, out).Run(progress);
}

}  // namespace content::maps
