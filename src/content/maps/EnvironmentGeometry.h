#pragma once
// Everything the generator makes from one map, still as plain CPU data: meshes split into
// tiles and layers (so culling works and the day/night swap finds buildings and lights),
// collision geometry, trigger volumes and the placed furniture the scene builder turns into
// game objects. Generation runs on any thread; the scene builder uploads on the main thread.

#include "content/maps/MapData.h"
#include "content/maps/MeshData.h"
#include "content/maps/RoadLayout.h"

#include <functional>
#include <string>
#include <vector>

namespace content::maps {

// Which root a mesh goes under (the environment manager's buildingTrans, roadTrans ...).
enum class Layer {
  Road,        // carriageways, markings, kerbs, pavements, junctions, bridges
  Building,    // walls: the day/night building materials are swapped on these
  Roof,        // roofs, awnings, not swapped
  Billboard,   // boards: swapped between the day and night billboard materials
  SideObject,  // poles, signs, stalls, parked motorbikes, toll plazas, gas stations
  CityLight,   // lamp glows, shown at night only
  Tree,        // trees, one object per tile and model ("TreeT1" .. "TreeT4")
  Terrain,
};

struct Chunk {
  Layer layer = Layer::Road;
  std::string material;  // "Asphalt", "Marking", "Building", "Foliage" ...
  std::string name;      // object name, e.g. "Buildings 3 4", "TreeT2 3 4"
  int tileX = 0;
  int tileZ = 0;
  MeshData mesh;
  // Buildings and roofs: a cheaper mesh drawn from `farFrom` metres on (towers without podium
  // and crown, roofs without awnings and parapets). Without one the mesh is drawn all the way.
  bool hasFar = false;
  MeshData farMesh;
  float farFrom = 0.f;  // metres
  // Where the object stands (the mesh is relative to it); zero for meshes in world space.
  // Barrier arms use it: their pivot is the object's origin, their forward the lane's.
  glm::vec3 origin{0.f};
  float yaw = 0.f;  // radians around y
};

struct ColliderBox {
  glm::vec3 centre{0.f};
  glm::vec3 halfExtents{1.f};
  float yaw = 0.f;  // radians around y
};

struct TriggerVolume {
  std::string name;
  std::string tag;   // "PayingTol", "Untagged" ...
  std::string kind;  // "RoadTrigger", "TollGate", "PayingLane", "GasStation"
  glm::vec3 centre{0.f};
  glm::vec3 halfExtents{1.f};
  float yaw = 0.f;    // radians
  int loadIndex = 0;  // road triggers
  int unloadIndex = 0;
  int gate = -1;  // toll gates: map toll gate index
};

// A signal head at a junction approach, so the game can show red and green.
struct SignalHead {
  int signalJunction = -1;
  int approach = -1;
  glm::vec3 position{0.f};
  float yaw = 0.f;
};

// A board with words on it (billboards, green toll-road signs, the petrol station's pylon):
// the scene builder renders the text into the board's own texture.
struct SignBoard {
  glm::vec3 centre{0.f};  // middle of the face
  float yaw = 0.f;        // radians; the face looks along +z turned by yaw
  float width = 4.f;      // metres
  float height = 1.f;     // metres
  std::string text;
  glm::vec4 background{0.1f, 0.4f, 0.2f, 1.f};
  glm::vec4 textColour{1.f};
};

struct EnvironmentGeometry {
  std::vector<Chunk> chunks;
  std::vector<SignBoard> signs;
  std::vector<MeshData> groundColliders;  // terrain, roads and bridges, one per tile
  std::vector<ColliderBox> boxes;         // buildings, barriers, booths
  std::vector<TriggerVolume> triggers;
  std::vector<SignalHead> signalHeads;
  size_t buildingCount = 0;
  size_t treeCount = 0;
  size_t TriangleCount() const;
};

// Height of the ground (metres) at x, z, with the roads cut in.
class TerrainField {
 public:
  TerrainField(const MapData& map, const RoadLayout& layout);
  float Height(float x, float z) const;   // final ground, flattened under roads
  float Natural(float x, float z) const;  // hills only
  // Distance (metres, horizontal) from the nearest carriageway edge; negative on the road.
  float RoadClearance(float x, float z, float* roadHeight = nullptr, glm::vec3* roadDir = nullptr) const;

 private:
  struct Segment {
    glm::vec3 a, b;
    float halfWidth;
    bool bridge;
  };
  const MapTerrain& m_terrain;
  std::vector<Segment> m_segments;
  std::vector<std::vector<int>> m_cells;
  std::vector<glm::vec4> m_discs;  // junction areas: x, z, radius, height
  glm::vec2 m_origin{0.f};
  float m_cell = 60.f;
  int m_nx = 1, m_nz = 1;
};

using ProgressFn = std::function<void(float)>;

// Generates the whole environment. `progress` (optional) is told 0..1 as the work goes.
void GenerateEnvironment(const MapData& map, const RoadLayout& layout, EnvironmentGeometry& out,
                         const ProgressFn& progress = {});

inline constexpr float kTileSize = 250.f;         // metres
inline constexpr float kBuildingFarFrom = 350.f;  // metres: buildings farther than this use their far mesh

}  // namespace content::maps
