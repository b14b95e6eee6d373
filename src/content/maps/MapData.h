#pragma once
// In-memory form of one environment's map file (assets/maps/environtment<N>.json): the road
// graph, the furniture placed on it and the districts that say what to build where.
// Filled by MapLoader, read by the generator (lanes, meshes, colliders, scenery).

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <string>
#include <vector>

namespace content::maps {

// What a road is; the map file names it ("kind": "toll" ...), the loader turns the name into
// this once, and the layout, lanes and scenery switch on it.
enum class RoadKind {
  Avenue,
  Street,
  Lane,
  Toll,      // toll road: concrete median barrier, guardrails, gantries, no pavement
  Highway,   // motorway without toll, built like one
  Ramp,      // slip road onto a toll road or highway
  Mountain,  // winding pass: dashed yellow centre line, no pavement
  Ring,      // roundabout ring segment, made by the layout (a map file may name it too)
};

// What a district is built up with ("kind": "ruko" ...), parsed once by the loader.
enum class DistrictKind {
  Highrise,  // office towers on podiums
  Ruko,      // shop-house rows along the road, kampung houses behind
  Houses,
  Colonial,  // large houses with a second roof tier
  Village,   // houses and now and then a mosque
  Tea,       // tea bushes in rows
  Forest,
  Park,
  Rest,   // rest-area shops and a mosque
  Plaza,  // open ground, nothing built
};

// A named point of the road graph; roads start and end at nodes.
struct MapNode {
  std::string id;
  glm::vec3 position{0.f};  // metres; y is the road height
  bool turnaround = false;  // a map end where traffic turns back
};

struct MapRoad {
  std::string id;
  std::string name;  // street name shown on signs, may be empty
  RoadKind kind = RoadKind::Street;
  int from = -1;                 // node index
  int to = -1;                   // node index
  std::vector<glm::vec3> shape;  // intermediate points (y interpolated when not given)
  int lanesForward = 1;          // lanes from `from` to `to`
  int lanesBackward = 1;         // lanes from `to` to `from`
  float laneWidth = 3.5f;        // metres
  float median = 0.f;            // metres between the two directions
  float speedLimit = 50.f;       // km/h, as on the signs
  bool pavement = true;          // kerb and footway on both sides
  bool streetLights = true;
  bool trees = false;  // a row of trees along the pavement
  float bridge = 0.f;  // > 0: metres above the ground where the road is a viaduct
};

struct MapJunction {
  int node = -1;
  bool signals = false;    // traffic lights, one approach open at a time
  float interval = 12.f;   // seconds each approach stays green
  float roundabout = 0.f;  // ring radius in metres, 0 for a plain junction
  bool monument = false;   // a monument in the middle of the roundabout
};

struct MapTollGate {
  std::string id;
  int road = -1;
  float at = 0.5f;               // fraction along the road
  std::vector<int> payingLanes;  // lanes (forward direction, 0 = inner) that pay
  bool backward = false;         // the gate serves the backward direction
};

struct MapGasStation {
  std::string id;
  glm::vec3 position{0.f};
  float heading = 0.f;  // degrees, the direction the forecourt faces
};

struct MapStartPoint {
  int route = 0;  // 0 JKT - BDG / JAKARTA, 1 BDG - JKT / BANDUNG
  glm::vec3 position{0.f};
  float heading = 0.f;  // degrees around y, 0 = +z
};

struct MapMarkerChain {
  int route = 0;
  int track = 0;                   // 0 HIGHWAY, 1 MOUNTAIN
  std::vector<glm::vec3> markers;  // start, checkpoints ..., end
};

struct MapRoadTrigger {
  glm::vec3 position{0.f};
  glm::vec3 size{30.f, 8.f, 4.f};  // metres
  float heading = 0.f;             // degrees
  int loadIndex = 0;
  int unloadIndex = 0;
};

struct MapDistrict {
  std::string id;
  DistrictKind kind = DistrictKind::Plaza;
  glm::vec2 min{0.f};
  glm::vec2 max{0.f};
  float density = 1.f;  // 0..1 share of free plots that get built on
  int seed = 1;
};

struct MapHill {
  glm::vec2 centre{0.f};
  float radius = 500.f;  // metres
  float height = 100.f;  // metres
};

struct MapTerrain {
  glm::vec2 min{-1000.f};
  glm::vec2 max{1000.f};
  float height = 0.f;  // metres, the base level
  std::vector<MapHill> hills;
  std::string ground = "grass";  // grass, tea, dry
};

struct MapBillboard {
  glm::vec3 position{0.f};
  float heading = 0.f;
  std::string text;
};

// A pedestrian bridge (jembatan penyeberangan orang) across a road, stairs on both pavements.
struct MapFootbridge {
  std::string id;
  int road = -1;             // the road it crosses
  float at = 0.5f;           // fraction along the road
  float clearance = 5.5f;    // metres from the road to the underside of the deck
  std::string text = "JPO";  // the banner on both faces
};

// An elevated road deck on piers crossing over a road. It is scenery: its ramps end at walls in
// the blocks either side, so it carries no lanes.
struct MapFlyover {
  std::string id;          // also the name on its faces
  int road = -1;           // the road it crosses
  float at = 0.5f;         // fraction along the road
  float length = 240.f;    // metres, ramp end to ramp end
  int lanes = 2;           // lanes on the deck (sets its width)
  float clearance = 5.5f;  // metres from the road to the underside of the deck
};

// The two ends of the toll road between the cities, which runs west to east through every
// map's shared coordinates: the gantries' direction signs count the kilometres to them.
struct MapTollRoadEnds {
  float jakartaX = 0.f;  // metres: x of the Jakarta end, where traffic heading -x is going
  float bandungX = 0.f;  // metres: x of the Bandung end, where traffic heading +x is going
};

// A hand-laid route for the random AI cars: points along the lanes (the left-hand ones, as
// traffic keeps left) in driving order. The road layout checks each node lies on a lane running
// its way and each leg stays on the road.
struct MapAIRoute {
  std::string name;
  bool closed = false;           // the last node leads back to the first
  bool smooth = true;            // curved through the nodes, else straight legs
  std::vector<glm::vec3> nodes;  // metres; [x, z] points take the terrain's base height
};

struct MapData {
  std::string file;  // where it was read from, for messages
  int environment = 0;
  std::string name;     // JAKARTA, INTERCITY, BANDUNG
  std::string palette;  // jakarta, intercity, bandung
  float fogDensity = 0.0025f;
  MapTollRoadEnds tollRoadEnds;  // read only from maps with toll roads or highways
  MapTerrain terrain;
  std::vector<MapNode> nodes;
  std::vector<MapRoad> roads;
  std::vector<MapJunction> junctions;
  std::vector<MapTollGate> tollGates;
  std::vector<MapGasStation> gasStations;
  std::vector<MapStartPoint> startPoints;
  std::vector<MapMarkerChain> markerChains;
  std::vector<MapRoadTrigger> roadTriggers;
  std::vector<MapDistrict> districts;
  std::vector<MapBillboard> billboards;
  std::vector<MapFootbridge> footbridges;
  std::vector<MapFlyover> flyovers;
  std::vector<MapAIRoute> aiRoutes;

  int FindNode(const std::string& id) const;
  int FindRoad(const std::string& id) const;
  const MapJunction* JunctionAt(int node) const;
};

}  // namespace content::maps
