#pragma once
// Private to the map generator and shared by its files, one per thing it builds:
//   EnvironmentGeometry.cpp            the run in order, exclusion zones, ground colliders
//   EnvironmentGeometry_terrain.cpp    the height field and the ground mesh
//   EnvironmentGeometry_roads.cpp      carriageways, markings, kerbs, bridges, guardrails, gantries, lamps
//   EnvironmentGeometry_junctions.cpp  junction discs, signal junctions, roundabouts and the monument
//   EnvironmentGeometry_tolls.cpp      toll plazas: canopies, booths, barrier arms, gate triggers
//   EnvironmentGeometry_furniture.cpp  petrol stations, billboards, footbridges and flyovers, road triggers
//   EnvironmentGeometry_buildings.cpp  districts: towers, shop houses, houses, mosques, stalls
//   EnvironmentGeometry_trees.cpp      trees, tea rows, roadside rows
// Nothing outside these files includes it; the API is EnvironmentGeometry.h.

#include "content/maps/EnvironmentGeometry.h"
#include "content/maps/MapPalette.h"
#include "engine/Random.h"

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace content::maps::detail {

inline constexpr float kPi = 3.14159265358979f;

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

inline glm::vec3 Flat(glm::vec3 v) {
  v.y = 0.f;
  float l = glm::length(v);
  return l > 1e-6f ? v / l : glm::vec3(0, 0, 1);
}

inline float YawOf(const glm::vec3& dir) { return std::atan2(dir.x, dir.z); }

// Quad from four corners, turned to face up whatever order they came in.
inline void AddUpQuad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, const Colour& col) {
  glm::vec3 n = glm::cross(b - a, d - a);
  if (n.y < 0.f) {
    std::swap(b, d);
  }
  m.AddQuad(a, b, c, d, col);
}

// Triangle from three corners, turned to face up whatever order they came in.
inline void AddUpTriangle(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, const Colour& col) {
  if (glm::cross(b - a, c - a).y < 0.f) std::swap(b, c);
  m.AddTriangle(a, b, c, col);
}

// A strip between two offset polylines of the same length, lifted by `lift`.
inline void Strip(MeshData& m, const std::vector<glm::vec3>& left, const std::vector<glm::vec3>& right, float lift,
                  const Colour& col) {
  for (size_t i = 0; i + 1 < left.size(); ++i) {
    glm::vec3 up(0, lift, 0);
    AddUpQuad(m, left[i] + up, right[i] + up, right[i + 1] + up, left[i + 1] + up, col);
  }
}

// Upright face along a polyline from height y0 to y1 (kerb faces, parapets, barriers).
inline void Wall(MeshData& m, const std::vector<glm::vec3>& line, float y0, float y1, const Colour& col,
                 bool facingRight) {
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
inline void Dashes(MeshData& m, const std::vector<glm::vec3>& line, float width, float dash, float gap, float lift,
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

// A disc kept free of buildings and trees (petrol stations, toll booths, start points ...).
struct Exclusion {
  glm::vec2 centre;
  float radius;
};

// Builds one map's geometry into an EnvironmentGeometry; GenerateEnvironment runs one.
class Generator {
 public:
  Generator(const MapData& map, const RoadLayout& layout, EnvironmentGeometry& out)
      : m_map(map),
        m_layout(layout),
        m_out(out),
        m_chunks(out.chunks),
        m_field(map, layout),
        m_pal(PaletteFor(map.palette)) {}
  void Run(const ProgressFn& progress);

 private:
  MeshData& Mesh(Layer layer, const char* material, const glm::vec3& at, const char* prefix = nullptr) {
    return m_chunks.At(layer, material, at, prefix);
  }
  float Ground(float x, float z) const { return m_field.Height(x, z); }
  // Whether something standing at p (lamp posts, trees) would run into a footbridge or flyover.
  bool UnderStructure(const glm::vec3& p, float margin) const;
  bool Excluded(float x, float z, float radius) const;

  // EnvironmentGeometry_terrain.cpp
  void Terrain();

  // EnvironmentGeometry_roads.cpp
  void Road(const LayoutRoad& road);
  // Green overhead direction signs over each carriageway, as on the toll roads.
  void Gantries(const LayoutRoad& road, float left, float right);
  void Bridge(const LayoutRoad& road, float left, float right);
  void Guardrails(const LayoutRoad& road, float left, float right);
  void StreetLights(const LayoutRoad& road, float left, float right);

  // EnvironmentGeometry_junctions.cpp
  void Junctions();
  void SignalJunction(const LayoutJunction& j);
  void Roundabout(const LayoutRoundabout& r);

  // EnvironmentGeometry_tolls.cpp
  void TollPlazas();

  // EnvironmentGeometry_furniture.cpp
  void GasStations();
  void Billboards();
  // Footbridges and flyovers: batched into the tile's concrete and metal meshes like the rest.
  void Structures();
  void Triggers();

  // EnvironmentGeometry_buildings.cpp
  bool PlotHeight(float x, float z, float radius, float& y);
  // Walls drawn near and far alike.
  void Walls(const glm::vec3& base, const glm::vec3& size, float yaw, const Colour& colour);
  MeshData& FarRoofs(const glm::vec3& base) { return m_chunks.FarAt(Layer::Roof, "Roof", base, "Roofs"); }
  void House(const glm::vec3& base, float yaw, float w, float d, float h, engine::Random& rng, bool tiered);
  void Tower(const glm::vec3& base, float yaw, float w, float d, float h, engine::Random& rng);
  void Ruko(const glm::vec3& base, float yaw, float w, float d, float h, engine::Random& rng, const glm::vec3& front);
  void Mosque(const glm::vec3& base, float yaw, engine::Random& rng);
  void Stall(const glm::vec3& base, float yaw, engine::Random& rng);
  void Motorbikes(const glm::vec3& start, const glm::vec3& along, int count, engine::Random& rng);
  void District(const MapDistrict& d);

  // EnvironmentGeometry_trees.cpp
  void Tree(int model, const glm::vec3& p, float scale, engine::Random& rng);
  void TeaRow(float x, float z, float clear, const glm::vec3& roadDir, const MapDistrict& d, engine::Random& rng);
  void RoadsideTrees();

  // EnvironmentGeometry.cpp
  void Colliders();

  const MapData& m_map;
  const RoadLayout& m_layout;
  EnvironmentGeometry& m_out;
  ChunkSet m_chunks;
  TerrainField m_field;
  MapPalette m_pal;
  std::vector<Exclusion> m_exclusions;
};

}  // namespace content::maps::detail
