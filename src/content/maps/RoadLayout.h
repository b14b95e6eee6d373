#pragma once
// The road graph of a map made concrete: smoothed and trimmed road centre lines, junction
// areas, roundabout rings, and the traffic lane network with its junction connectors,
// signals and toll booths. Meshes, colliders and scenery are generated from this.

#include "content/maps/MapData.h"
#include "traffic/LaneNetwork.h"

#include <glm/vec3.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace content::maps {

struct LayoutRoad {
  int source = -1;  // map road index, -1 for a roundabout ring segment
  RoadKind kind = RoadKind::Street;
  std::vector<glm::vec3> centre;  // metres, from the start junction to the end junction
  int lanesForward = 1;
  int lanesBackward = 1;
  float laneWidth = 3.5f;  // metres
  float median = 0.f;      // metres
  float speed = 13.9f;     // m/s
  bool pavement = true;
  bool lights = true;
  bool trees = false;
  float bridge = 0.f;  // metres above ground, 0 = on the ground
  int junctionFrom = -1;
  int junctionTo = -1;
  std::vector<int> forwardLanes;  // lane indices, inner first
  std::vector<int> backwardLanes;

  float HalfWidth() const;  // carriageway half width, metres (median included)
  float Length() const;
};

struct LayoutArm {
  int road = -1;
  bool atStart = false;  // the road starts at this junction
};

struct LayoutJunction {
  int mapNode = -1;
  glm::vec3 centre{0.f};
  float radius = 0.f;  // metres of paved area around the centre
  bool signals = false;
  float interval = 12.f;   // seconds per approach
  int signalIndex = -1;    // index in the network's signal plans
  bool ringPoint = false;  // where a spoke meets a roundabout ring
  std::vector<LayoutArm> arms;
  std::vector<int> approachOfArm;  // signal approach per arm, -1 for arms with no lanes in
};

struct LayoutRoundabout {
  glm::vec3 centre{0.f};
  float islandRadius = 20.f;  // metres
  float ringWidth = 7.f;      // metres
  bool monument = false;
  float apronRadius = 0.f;  // metres from the centre to the outer corners of the arms' road ends
  // How far the roundabout's asphalt reaches: past the ring, and to the arms' ends so no gap
  // opens between the ring and a wide road.
  float PavedRadius() const { return std::max(islandRadius + ringWidth + 14.f, apronRadius + 0.5f); }
};

struct LayoutTollBooth {
  int gate = -1;  // map toll gate index
  int lane = -1;  // network lane
  bool paying = false;
  glm::vec3 position{0.f};  // booth stop point on the lane
  glm::vec3 forward{0.f, 0.f, 1.f};
};

// A footbridge or flyover placed over a road: where it crosses and how wide the road is there.
struct LayoutCrossing {
  std::string id;
  bool flyover = false;
  int source = -1;                 // index in the map's footbridges or flyovers
  int road = -1;                   // layout road crossed
  glm::vec3 centre{0.f};           // on the crossed road's centre line, at its height
  glm::vec3 along{0.f, 0.f, 1.f};  // the crossed road's direction there (horizontal)
  float halfWidth = 0.f;           // metres, the crossed carriageway's half width
  float median = 0.f;              // metres
  float verge = 0.f;               // metres of pavement (or shoulder) beyond the kerb
  float clearance = 5.5f;          // metres, road to underside
  float length = 0.f;              // metres across the road (flyovers: ramp end to ramp end)
  float width = 2.4f;              // metres, the deck's width
  std::string text;                // footbridge banner, flyover name
  float FlatHalfLength() const;    // flyovers: half the level part over the road, metres
};

inline constexpr float kFlyoverDeckDepth = 1.2f;  // metres from the deck's underside to its road
inline constexpr float kFlyoverEndHeight = 1.2f;  // metres of deck above the ground at a ramp's end wall
inline constexpr float kFlyoverMaxGrade = 0.1f;   // rise over run of the ramps

struct RoadLayout {
  std::vector<LayoutRoad> roads;
  std::vector<LayoutCrossing> crossings;
  std::vector<LayoutJunction> junctions;
  std::vector<LayoutRoundabout> roundabouts;
  std::vector<LayoutTollBooth> tollBooths;
  traffic::LaneNetwork network;
};

// Builds the layout of a checked map. Returns false with a one-line message (file and
// element) when the lane network it produces is not sound.
bool BuildRoadLayout(const MapData& map, RoadLayout& layout, std::string* error);

// Catmull-Rom through the points, sampled at most `step` metres apart (ends kept).
std::vector<glm::vec3> SmoothPolyline(const std::vector<glm::vec3>& points, float step);
// Drops the points a polyline does not need: every dropped point lies within `tolerance`
// metres of the segment that replaces it, so straight runs become one segment and curves keep
// as many as their bend needs. Ends are kept.
std::vector<glm::vec3> SimplifyPolyline(const std::vector<glm::vec3>& points, float tolerance);
// Offsets a polyline sideways (positive = to the right of the direction of travel).
std::vector<glm::vec3> OffsetPolyline(const std::vector<glm::vec3>& points, float offset);
// Right-hand side vector of a horizontal direction.
glm::vec3 RightOf(const glm::vec3& forward);

}  // namespace content::maps
