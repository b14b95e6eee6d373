/*
 * Turns a map's JSON text into a checked MapData or an error message. LoadMapFile reads the file
 * and passes its text to ParseMap, which has engine::ReadJson run ParseRoot on the parsed root.
 * ParseRoot works in order of dependence: terrain gives the default height, nodes come before the
 * roads that join them, and roads before what stands on or refers to them. Ids become vector
 * indices, which stay valid because the lists are only appended to. Problems go to Fail, and the
 * code after such a call relies on it not returning.
 */
#include "content/maps/MapLoader.h"

#include "engine/AssetDirectory.h"
#include "engine/JsonFields.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

namespace content::maps {

// Linear search for an exact match, giving an index into nodes or -1. During parsing it sees just
// the nodes added so far, which is how ParseRoot notices a repeated id.
int MapData::FindNode(const std::string& id) const {
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].id == id) return static_cast<int>(i);
  return -1;
}

// Works like FindNode, on roads; callers must test for -1 before using the result as an index.
int MapData::FindRoad(const std::string& id) const {
  for (size_t i = 0; i < roads.size(); ++i)
    if (roads[i].id == id) return static_cast<int>(i);
  return -1;
}

// The pointer leads into the junctions vector, so adding a junction may invalidate it. ParseRoot
// uses it merely to ask whether a node is already taken.
const MapJunction* MapData::JunctionAt(int node) const {
  for (const MapJunction& j : junctions)
    if (j.node == node) return &j;
  return nullptr;
}

namespace {

using nlohmann::json;

// The engine's field reader with the map's own shapes of points and lists.
class Reader : public engine::JsonFields {
 public:
  using JsonFields::JsonFields;

  // [x, z] on the ground (y = `defaultY`) or [x, y, z].
  glm::vec3 Point(const json& v, const std::string& element, const char* key, float defaultY) const {
    // The length decides the form: [5, 9] with a defaultY of 2 becomes (5, 2, 9), while [5, 1, 9]
    // keeps its own height.
    if (!v.is_array() || (v.size() != 2 && v.size() != 3))
      Fail(element, fmt::format("field '{}' must be [x, z] or [x, y, z]", key));
    // Checked before get<float>() so that a wrong entry is reported with its element and key
    // rather than as a library type error.
    for (const json& c : v)
      if (!c.is_number()) Fail(element, fmt::format("field '{}' must hold numbers", key));
    if (v.size() == 2) return {v[0].get<float>(), defaultY, v[1].get<float>()};
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  }

  glm::vec2 Point2(const json& obj, const std::string& element, const char* key) const {
    // The z coordinate ends up in the vec2's y, so comparisons on .y further down are about z.
    const json& v = Required(obj, element, key);
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
      Fail(element, fmt::format("field '{}' must be [x, z]", key));
    return {v[0].get<float>(), v[1].get<float>()};
  }

  // A missing list reads as an empty one, so callers can loop without a test. The empty array is
  // static because a reference is returned; otherwise the reference points into root, which must
  // outlive it.
  const json& Array(const json& root, const char* key) const {
    static const json kEmpty = json::array();
    auto it = root.find(key);
    if (it == root.end()) return kEmpty;
    if (!it->is_array()) Fail(key, "must be a list");
    return *it;
  }
};

// Gives "roads[3]" without an id and "roads[3] 'x'" with one.
std::string Element(const char* list, size_t i, const std::string& id = {}) {
  return id.empty() ? fmt::format("{}[{}]", list, i) : fmt::format("{}[{}] '{}'", list, i, id);
}

// The element's name for messages, taken from its id (or node) when it has a usable one.
std::string Element(const char* list, size_t i, const json& obj, const char* key = "id") {
  // Runs before the element has been checked, so obj may be a number or a list and its id may be
  // of the wrong type; in those cases the index alone names it.
  if (obj.is_object()) {
    auto it = obj.find(key);
    if (it != obj.end() && it->is_string()) return Element(list, i, it->get<std::string>());
  }
  return Element(list, i);
}

// The kinds' names in the map files.
constexpr std::pair<const char*, RoadKind> kRoadKinds[] = {
    {"avenue", RoadKind::Avenue}, {"street", RoadKind::Street},   {"lane", RoadKind::Lane},
    {"toll", RoadKind::Toll},     {"highway", RoadKind::Highway}, {"mountain", RoadKind::Mountain},
    {"ring", RoadKind::Ring},     {"ramp", RoadKind::Ramp}};
constexpr std::pair<const char*, DistrictKind> kDistrictKinds[] = {
    {"highrise", DistrictKind::Highrise}, {"ruko", DistrictKind::Ruko},       {"houses", DistrictKind::Houses},
    {"colonial", DistrictKind::Colonial}, {"village", DistrictKind::Village}, {"tea", DistrictKind::Tea},
    {"forest", DistrictKind::Forest},     {"park", DistrictKind::Park},       {"rest", DistrictKind::Rest},
    {"plaza", DistrictKind::Plaza}};

// Returns a pointer into the static table, or null for an unknown name, so the caller can report
// the name itself. The match is case-sensitive.
template <class Kind, size_t N>
const Kind* FindKind(const std::pair<const char*, Kind> (&kinds)[N], const std::string& name) {
  for (const auto& k : kinds)
    if (name == k.first) return &k.second;
  return nullptr;
}

// Fills map as it goes, so a failure leaves it half filled and ParseMap drops it. The OnlyFields
// lists name the keys an object may have: a new key belongs there as well as in the code that
// reads it.
void ParseRoot(const json& root, const Reader& r, MapData& map) {
  r.OnlyFields(root, "map",
               {"environment", "name", "palette", "fog", "terrain", "nodes", "roads", "junctions", "tollGates",
                "gasStations", "startPoints", "escortMarkers", "roadTriggers", "districts", "billboards", "footbridges",
                "flyovers", "tollRoadEnds", "aiRoutes"});
  map.environment = r.Integer(root, "map", "environment", 0, 1, 99, true);
  map.name = r.String(root, "map", "name", "");
  map.palette = r.String(root, "map", "palette", "jakarta");
  map.fogDensity = r.Number(root, "map", "fog", 0.0025f, 0.f, 0.1f);

  if (auto it = root.find("terrain"); it != root.end()) {
    const json& t = *it;
    r.OnlyFields(t, "terrain", {"min", "max", "height", "hills", "ground"});
    map.terrain.min = r.Point2(t, "terrain", "min");
    map.terrain.max = r.Point2(t, "terrain", "max");
    // Equal bounds fail too, so the terrain has a width and a depth above zero.
    if (map.terrain.max.x <= map.terrain.min.x || map.terrain.max.y <= map.terrain.min.y)
      r.Fail("terrain", "'max' must lie beyond 'min' on both axes");
    map.terrain.height = r.Number(t, "terrain", "height", 0.f, -500.f, 3000.f);
    map.terrain.ground = r.String(t, "terrain", "ground", "grass");
    if (auto h = t.find("hills"); h != t.end()) {
      if (!h->is_array()) r.Fail("terrain", "field 'hills' must be a list");
      for (size_t i = 0; i < h->size(); ++i) {
        std::string el = Element("terrain.hills", i);
        const json& hj = (*h)[i];
        r.OnlyFields(hj, el, {"centre", "radius", "height"});
        MapHill hill;
        hill.centre = r.Point2(hj, el, "centre");
        hill.radius = r.Number(hj, el, "radius", 500.f, 10.f, 20000.f);
        hill.height = r.Number(hj, el, "height", 100.f, -1000.f, 3000.f);
        map.terrain.hills.push_back(hill);
      }
    }
  }

  const json& nodes = r.Array(root, "nodes");
  // Also catches a file without the field, because Array returns an empty list for it.
  if (nodes.empty()) r.Fail("nodes", "the map has no road nodes");
  for (size_t i = 0; i < nodes.size(); ++i) {
    const json& n = nodes[i];
    std::string el = Element("nodes", i, n);
    r.OnlyFields(n, el, {"id", "pos", "turnaround"});
    MapNode node;
    node.id = r.String(n, el, "id", "", true);
    // The first label came from unchecked JSON; it is rebuilt now that the id has been read, so
    // later messages carry the checked one.
    el = Element("nodes", i, node.id);
    // Ids must be unique because FindNode returns the first match, and roads could not refer to a
    // second node of the same name.
    if (map.FindNode(node.id) >= 0) r.Fail(el, "a node with this id already exists");
    node.position = r.Point(r.Required(n, el, "pos"), el, "pos", map.terrain.height);
    node.turnaround = r.Bool(n, el, "turnaround", false);
    map.nodes.push_back(node);
  }

  const json& roads = r.Array(root, "roads");
  if (roads.empty()) r.Fail("roads", "the map has no roads");
  for (size_t i = 0; i < roads.size(); ++i) {
    const json& j = roads[i];
    std::string el = Element("roads", i, j);
    r.OnlyFields(j, el,
                 {"id", "name", "kind", "from", "to", "points", "lanes", "laneWidth", "median", "speed", "pavement",
                  "lights", "trees", "bridge"});
    MapRoad road;
    road.id = r.String(j, el, "id", "", true);
    el = Element("roads", i, road.id);
    if (map.FindRoad(road.id) >= 0) r.Fail(el, "a road with this id already exists");
    road.name = r.String(j, el, "name", "");
    const std::string kind = r.String(j, el, "kind", "street");
    const RoadKind* roadKind = FindKind(kRoadKinds, kind);
    if (!roadKind) r.Fail(el, fmt::format("unknown road kind '{}'", kind));
    road.kind = *roadKind;
    std::string from = r.String(j, el, "from", "", true);
    std::string to = r.String(j, el, "to", "", true);
    road.from = map.FindNode(from);
    road.to = map.FindNode(to);
    // Both indices are tested before they are cast to size_t below, where -1 would turn into a
    // huge index.
    if (road.from < 0) r.Fail(el, fmt::format("'from' names node '{}', which does not exist", from));
    if (road.to < 0) r.Fail(el, fmt::format("'to' names node '{}', which does not exist", to));
    if (road.from == road.to) r.Fail(el, "a road must join two different nodes");
    const float y0 = map.nodes[static_cast<size_t>(road.from)].position.y;
    const float y1 = map.nodes[static_cast<size_t>(road.to)].position.y;
    if (auto p = j.find("points"); p != j.end()) {
      if (!p->is_array()) r.Fail(el, "field 'points' must be a list of [x, z] or [x, y, z]");
      // NAN marks a height that was left out, since 0 is a real height and JSON has no way to
      // write NAN. With end nodes at 10 and 40 and two such points, the loop below gives 20 and
      // 30. The steps follow the point's place in the list, not the distance along the road.
      for (size_t k = 0; k < p->size(); ++k) road.shape.push_back(r.Point((*p)[k], el, "points", NAN));
      // Heights not given follow the straight grade between the end nodes.
      for (size_t k = 0; k < road.shape.size(); ++k)
        if (std::isnan(road.shape[k].y))
          road.shape[k].y = y0 + (y1 - y0) * static_cast<float>(k + 1) / static_cast<float>(road.shape.size() + 1);
    }
    if (auto l = j.find("lanes"); l != j.end()) {
      if (!l->is_array() || l->size() != 2 || !(*l)[0].is_number_integer() || !(*l)[1].is_number_integer())
        r.Fail(el, "field 'lanes' must be [forward, backward] whole numbers");
      // The range is tested on the JSON value before get<int>(), so a number too large for an int
      // is refused rather than converted.
      if (!Reader::IsWholeNumberIn((*l)[0], 0, 6) || !Reader::IsWholeNumberIn((*l)[1], 0, 6))
        r.Fail(el, "field 'lanes' counts must be between 0 and 6");
      road.lanesForward = (*l)[0].get<int>();
      road.lanesBackward = (*l)[1].get<int>();
      // One direction may have no lanes, so [2, 0] is a one-way road, but [0, 0] is refused.
      // Without the field the road keeps MapRoad's one lane each way.
      if (road.lanesForward + road.lanesBackward == 0) r.Fail(el, "a road needs at least one lane");
    }
    road.laneWidth = r.Number(j, el, "laneWidth", 3.5f, 2.f, 6.f);
    road.median = r.Number(j, el, "median", 0.f, 0.f, 40.f);
    road.speedLimit = r.Number(j, el, "speed", 50.f, 5.f, 130.f);
    // The default depends on the kind, which must therefore be read first. Toll roads, highways
    // and mountain roads default to none, the other kinds to a pavement, and the file can override
    // either.
    road.pavement =
        r.Bool(j, el, "pavement",
               road.kind != RoadKind::Toll && road.kind != RoadKind::Highway && road.kind != RoadKind::Mountain);
    road.streetLights = r.Bool(j, el, "lights", true);
    road.trees = r.Bool(j, el, "trees", false);
    road.bridge = r.Number(j, el, "bridge", 0.f, 0.f, 200.f);
    map.roads.push_back(road);
  }

  // Needs the full road list, so it comes after the loop. It only decides whether tollRoadEnds may
  // be left out: when the block is present it is read and checked whatever roads the map has.
  const bool hasGantries = std::any_of(map.roads.begin(), map.roads.end(), [](const MapRoad& road) {
    return road.kind == RoadKind::Toll || road.kind == RoadKind::Highway;
  });
  if (auto it = root.find("tollRoadEnds"); it != root.end()) {
    const json& t = *it;
    r.OnlyFields(t, "tollRoadEnds", {"jakartaX", "bandungX"});
    map.tollRoadEnds.jakartaX = r.Number(t, "tollRoadEnds", "jakartaX", 0.f, -1e5f, 1e5f, true);
    map.tollRoadEnds.bandungX = r.Number(t, "tollRoadEnds", "bandungX", 0.f, -1e5f, 1e5f, true);
    // Positions between the cities are measured along x, so the Bandung end needs the strictly
    // larger value.
    if (map.tollRoadEnds.bandungX <= map.tollRoadEnds.jakartaX)
      r.Fail("tollRoadEnds", "'bandungX' must lie east of 'jakartaX'");
  } else if (hasGantries) {
    r.Fail("map", "missing field 'tollRoadEnds' (toll roads and highways carry distance signs)");
  }

  const json& junctions = r.Array(root, "junctions");
  for (size_t i = 0; i < junctions.size(); ++i) {
    const json& j = junctions[i];
    // Junctions have no id of their own; the node they sit on names them in messages.
    std::string el = Element("junctions", i, j, "node");
    r.OnlyFields(j, el, {"node", "signals", "interval", "roundabout", "monument"});
    std::string id = r.String(j, el, "node", "", true);
    el = Element("junctions", i, id);
    MapJunction junction;
    junction.node = map.FindNode(id);
    if (junction.node < 0) r.Fail(el, fmt::format("names node '{}', which does not exist", id));
    // JunctionAt returns a single junction per node, so a second one could not be found through
    // it.
    if (map.JunctionAt(junction.node)) r.Fail(el, "this node already has a junction");
    int roadsHere = 0;
    // Each comparison adds 0 or 1. A road cannot start and end at the same node, as checked above,
    // so it counts once at most and the sum is the number of roads meeting here.
    for (const MapRoad& road : map.roads) roadsHere += (road.from == junction.node) + (road.to == junction.node);
    if (roadsHere == 0) r.Fail(el, "junction without roads: no road starts or ends at its node");
    junction.signals = r.Bool(j, el, "signals", false);
    junction.interval = r.Number(j, el, "interval", 12.f, 2.f, 120.f);
    junction.roundabout = r.Number(j, el, "roundabout", 0.f, 0.f, 200.f);
    junction.monument = r.Bool(j, el, "monument", false);
    if (junction.signals && roadsHere < 2) r.Fail(el, "traffic lights need at least two roads");
    if (junction.roundabout > 0.f && roadsHere < 2) r.Fail(el, "a roundabout needs at least two roads");
    // A radius of 0 means a plain junction, so signals clash only with a radius above 0.
    if (junction.roundabout > 0.f && junction.signals) r.Fail(el, "a roundabout cannot also have traffic lights");
    map.junctions.push_back(junction);
  }

  const json& gates = r.Array(root, "tollGates");
  for (size_t i = 0; i < gates.size(); ++i) {
    const json& j = gates[i];
    std::string el = Element("tollGates", i, j);
    r.OnlyFields(j, el, {"id", "road", "at", "payingLanes", "backward"});
    MapTollGate gate;
    gate.id = r.String(j, el, "id", "", true);
    el = Element("tollGates", i, gate.id);
    std::string road = r.String(j, el, "road", "", true);
    gate.road = map.FindRoad(road);
    if (gate.road < 0) r.Fail(el, fmt::format("names road '{}', which does not exist", road));
    // The limits keep the gate off the two ends of the road, where its nodes are.
    gate.at = r.Number(j, el, "at", 0.5f, 0.01f, 0.99f);
    gate.backward = r.Bool(j, el, "backward", false);
    const MapRoad& rd = map.roads[static_cast<size_t>(gate.road)];
    // Lane numbers count within the gate's own direction. On a road with lanes [3, 1], a forward
    // gate may list lanes 0 to 2 and a backward gate only lane 0.
    int lanes = gate.backward ? rd.lanesBackward : rd.lanesForward;
    // Has to come before the lane list is checked, because with no lanes the permitted range would
    // run from 0 to -1.
    if (lanes == 0) r.Fail(el, "the road has no lanes in the gate's direction");
    const json& paying = r.Required(j, el, "payingLanes");
    if (!paying.is_array() || paying.empty()) r.Fail(el, "field 'payingLanes' must be a list of lane numbers");
    for (const json& p : paying) {
      if (!p.is_number_integer()) r.Fail(el, "field 'payingLanes' must hold whole numbers");
      // The message uses dump() to show the number as written in the file, even one that does not
      // fit an int.
      if (!Reader::IsWholeNumberIn(p, 0, lanes - 1))
        r.Fail(el,
               fmt::format("paying lane {} does not exist (road '{}' has {} lanes that way)", p.dump(), rd.id, lanes));
      gate.payingLanes.push_back(p.get<int>());
    }
    map.tollGates.push_back(gate);
  }

  const json& gas = r.Array(root, "gasStations");
  for (size_t i = 0; i < gas.size(); ++i) {
    const json& j = gas[i];
    std::string el = Element("gasStations", i, j);
    r.OnlyFields(j, el, {"id", "pos", "heading"});
    MapGasStation g;
    g.id = r.String(j, el, "id", "", true);
    el = Element("gasStations", i, g.id);
    g.position = r.Point(r.Required(j, el, "pos"), el, "pos", map.terrain.height);
    g.heading = r.Number(j, el, "heading", 0.f, -360.f, 360.f);
    map.gasStations.push_back(g);
  }

  const json& starts = r.Array(root, "startPoints");
  for (size_t i = 0; i < starts.size(); ++i) {
    const json& j = starts[i];
    // Start points, like marker chains, road triggers and billboards, have no id, so messages give
    // their index alone.
    std::string el = Element("startPoints", i);
    r.OnlyFields(j, el, {"route", "pos", "heading"});
    MapStartPoint s;
    s.route = r.Integer(j, el, "route", 0, 0, 1, true);
    s.position = r.Point(r.Required(j, el, "pos"), el, "pos", map.terrain.height);
    s.heading = r.Number(j, el, "heading", 0.f, -360.f, 360.f);
    map.startPoints.push_back(s);
  }

  const json& markers = r.Array(root, "escortMarkers");
  for (size_t i = 0; i < markers.size(); ++i) {
    const json& j = markers[i];
    std::string el = Element("escortMarkers", i);
    r.OnlyFields(j, el, {"route", "track", "chain"});
    MapMarkerChain chain;
    chain.route = r.Integer(j, el, "route", 0, 0, 1, true);
    chain.track = r.Integer(j, el, "track", 0, 0, 1, true);
    const json& c = r.Required(j, el, "chain");
    if (!c.is_array() || c.size() < 2) r.Fail(el, "field 'chain' needs at least a start and an end marker");
    // The order of the file is kept, as the first marker is the start and the last one the end.
    for (const json& p : c) chain.markers.push_back(r.Point(p, el, "chain", map.terrain.height));
    map.markerChains.push_back(chain);
  }

  const json& triggers = r.Array(root, "roadTriggers");
  for (size_t i = 0; i < triggers.size(); ++i) {
    const json& j = triggers[i];
    std::string el = Element("roadTriggers", i);
    r.OnlyFields(j, el, {"pos", "size", "heading", "load", "unload"});
    MapRoadTrigger t;
    t.position = r.Point(r.Required(j, el, "pos"), el, "pos", map.terrain.height);
    // Without the field MapRoadTrigger's own size stays. The two-number form sets width and depth
    // and takes 8 m as height, so [20, 5] becomes (20, 8, 5).
    if (auto s = j.find("size"); s != j.end()) t.size = r.Point(*s, el, "size", 8.f);
    if (t.size.x <= 0.f || t.size.y <= 0.f || t.size.z <= 0.f) r.Fail(el, "field 'size' must be positive");
    t.heading = r.Number(j, el, "heading", 0.f, -360.f, 360.f);
    t.loadIndex = r.Integer(j, el, "load", 0, 1, 99, true);
    t.unloadIndex = r.Integer(j, el, "unload", 0, 0, 99);
    // Relies on map.environment having been read at the top of ParseRoot.
    if (t.loadIndex == map.environment) r.Fail(el, "a road trigger cannot load its own environment");
    map.roadTriggers.push_back(t);
  }

  const json& districts = r.Array(root, "districts");
  for (size_t i = 0; i < districts.size(); ++i) {
    const json& j = districts[i];
    std::string el = Element("districts", i, j);
    r.OnlyFields(j, el, {"id", "kind", "min", "max", "density", "seed"});
    MapDistrict d;
    d.id = r.String(j, el, "id", "");
    // The id is optional here and not checked for repeats; an empty one makes Element fall back to
    // the index.
    el = Element("districts", i, d.id);
    const std::string kind = r.String(j, el, "kind", "", true);
    const DistrictKind* districtKind = FindKind(kDistrictKinds, kind);
    if (!districtKind) r.Fail(el, fmt::format("unknown district kind '{}'", kind));
    d.kind = *districtKind;
    d.min = r.Point2(j, el, "min");
    d.max = r.Point2(j, el, "max");
    if (d.max.x <= d.min.x || d.max.y <= d.min.y) r.Fail(el, "'max' must lie beyond 'min' on both axes");
    d.density = r.Number(j, el, "density", 1.f, 0.f, 1.f);
    // The default is the place in the list plus one, so districts without a seed differ from one
    // another. Inserting a district earlier in the file therefore changes the seed of those after
    // it that give none.
    d.seed = r.Integer(j, el, "seed", static_cast<int>(i) + 1, 0, 1 << 30);
    map.districts.push_back(d);
  }

  const json& boards = r.Array(root, "billboards");
  for (size_t i = 0; i < boards.size(); ++i) {
    const json& j = boards[i];
    std::string el = Element("billboards", i);
    r.OnlyFields(j, el, {"pos", "heading", "text"});
    MapBillboard b;
    b.position = r.Point(r.Required(j, el, "pos"), el, "pos", map.terrain.height);
    b.heading = r.Number(j, el, "heading", 0.f, -360.f, 360.f);
    b.text = r.String(j, el, "text", "");
    map.billboards.push_back(b);
  }

  // Structures over a road: they stand on its pavements (or beside it), never over a viaduct.
  auto crossedRoad = [&](const json& j, const std::string& el) {
    // Returns an index that has been checked, so the callers below use it on map.roads without
    // testing for -1. A bridge height above 0 is what marks a road as a viaduct.
    std::string id = r.String(j, el, "road", "", true);
    int road = map.FindRoad(id);
    if (road < 0) r.Fail(el, fmt::format("names road '{}', which does not exist", id));
    if (map.roads[static_cast<size_t>(road)].bridge > 0.f)
      r.Fail(el, fmt::format("road '{}' is a viaduct; nothing can cross over it", id));
    return road;
  };
  const json& footbridges = r.Array(root, "footbridges");
  for (size_t i = 0; i < footbridges.size(); ++i) {
    const json& j = footbridges[i];
    std::string el = Element("footbridges", i, j);
    r.OnlyFields(j, el, {"id", "road", "at", "clearance", "text"});
    MapFootbridge b;
    b.id = r.String(j, el, "id", "", true);
    el = Element("footbridges", i, b.id);
    b.road = crossedRoad(j, el);
    // Looks at the value settled when the road was read, defaults included: a toll road is refused
    // unless the file gives it "pavement": true.
    if (!map.roads[static_cast<size_t>(b.road)].pavement)
      r.Fail(el, fmt::format("road '{}' has no pavements for the stairs", map.roads[static_cast<size_t>(b.road)].id));
    // Keeps the bridge at least 5 percent of the road's length away from both ends.
    b.at = r.Number(j, el, "at", 0.5f, 0.05f, 0.95f);
    b.clearance = r.Number(j, el, "clearance", 5.5f, 4.5f, 9.f);
    b.text = r.String(j, el, "text", "JPO");
    map.footbridges.push_back(b);
  }
  const json& flyovers = r.Array(root, "flyovers");
  for (size_t i = 0; i < flyovers.size(); ++i) {
    const json& j = flyovers[i];
    std::string el = Element("flyovers", i, j);
    r.OnlyFields(j, el, {"id", "road", "at", "length", "lanes", "clearance"});
    MapFlyover f;
    f.id = r.String(j, el, "id", "", true);
    el = Element("flyovers", i, f.id);
    // Unlike a footbridge, a flyover needs no pavement, so it may cross a toll road.
    f.road = crossedRoad(j, el);
    f.at = r.Number(j, el, "at", 0.5f, 0.05f, 0.95f);
    f.length = r.Number(j, el, "length", 240.f, 60.f, 800.f);
    f.lanes = r.Integer(j, el, "lanes", 2, 1, 4);
    f.clearance = r.Number(j, el, "clearance", 5.5f, 4.5f, 12.f);
    map.flyovers.push_back(f);
  }

  const json& aiRoutes = r.Array(root, "aiRoutes");
  for (size_t i = 0; i < aiRoutes.size(); ++i) {
    const json& j = aiRoutes[i];
    std::string el = Element("aiRoutes", i, j, "name");
    r.OnlyFields(j, el, {"name", "closed", "smooth", "nodes"});
    MapAIRoute route;
    route.name = r.String(j, el, "name", "", true);
    el = Element("aiRoutes", i, route.name);
    // Compares with the routes stored so far; the current one is added at the end of the loop, so
    // it cannot match itself.
    for (const MapAIRoute& other : map.aiRoutes)
      if (other.name == route.name) r.Fail(el, "a route with this name already exists");
    route.closed = r.Bool(j, el, "closed", false);
    route.smooth = r.Bool(j, el, "smooth", true);
    const json& n = r.Required(j, el, "nodes");
    if (!n.is_array() || n.size() < 2) r.Fail(el, "field 'nodes' needs at least two points");
    // The order of the points is the driving order, so it must be kept as given.
    for (const json& p : n) route.nodes.push_back(r.Point(p, el, "nodes", map.terrain.height));
    map.aiRoutes.push_back(route);
  }

  // A node where lanes arrive but none leave traps the traffic.
  for (size_t n = 0; n < map.nodes.size(); ++n) {
    const int node = static_cast<int>(n);
    // Counts lanes as seen from the node. A road with lanes [2, 1] that ends here adds 2 to in and
    // 1 to out; one that starts here adds 1 to in and 2 to out.
    int in = 0, out = 0, roadsHere = 0;
    // The first road found with lanes arriving, kept for the messages below. It is set whenever in
    // is above 0, which is why they may dereference it after testing in.
    const MapRoad* arriving = nullptr;
    bool arrivingForward = true;
    for (const MapRoad& road : map.roads) {
      if (road.to == node) {
        ++roadsHere;
        in += road.lanesForward;
        out += road.lanesBackward;
        if (road.lanesForward > 0 && !arriving) {
          arriving = &road;
          arrivingForward = true;
        }
      }
      if (road.from == node) {
        ++roadsHere;
        in += road.lanesBackward;
        out += road.lanesForward;
        if (road.lanesBackward > 0 && !arriving) {
          arriving = &road;
          arrivingForward = false;
        }
      }
    }
    std::string el = fmt::format("nodes '{}'", map.nodes[n].id);
    // Comes before the turnaround test, so even a node marked as a map end must have a road.
    if (roadsHere == 0) r.Fail(el, "no road starts or ends here");
    // At a marked map end traffic turns back, so the three lane checks below do not apply.
    if (map.nodes[n].turnaround) continue;
    if (in > 0 && out == 0)
      r.Fail(fmt::format("roads '{}'", arriving->id),
             fmt::format("its {} lanes lead nowhere: no lane leaves node '{}'",
                         arrivingForward ? "forward" : "backward", map.nodes[n].id));
    // A single road with lanes [1, 1] passes the check above, since a lane does leave, but that
    // lane is the same road going back. Traffic would have to turn round here, which the file must
    // state.
    if (roadsHere == 1 && in > 0)
      r.Fail(fmt::format("roads '{}'", arriving->id),
             fmt::format("its {} lanes lead nowhere: node '{}' is a dead end (mark it \"turnaround\": true)",
                         arrivingForward ? "forward" : "backward", map.nodes[n].id));
    // The opposite case: a one-way road starting at an unmarked node with nothing leading into it.
    // These checks look at one node at a time and do not prove that the whole map is connected.
    if (out > 0 && in == 0) r.Fail(el, "lanes leave this node but none arrive, so they can never be reached");
  }
}

}  // namespace

// Opens no file: the file argument is a label for messages and for map.file. The result holds
// either an error or a filled map, so callers should look at error first.
MapLoadResult ParseMap(std::string_view text, std::string_view file) {
  MapLoadResult result;
  std::string name(file);
  MapData map;
  map.file = name;
  result.error = engine::ReadJson(text, name, [&](const json& root) { ParseRoot(root, Reader(name), map); });
  // The map is handed over only after a clean parse, so a half-filled one does not reach the
  // caller.
  if (result.error.empty()) result.map = std::move(map);
  return result;
}

MapLoadResult LoadMapFile(const std::string& path) {
  // Binary mode passes the bytes on unchanged, without line-end translation on Windows.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    MapLoadResult result;
    result.error = fmt::format("{}: cannot open the map file", path);
    return result;
  }
  std::ostringstream text;
  text << in.rdbuf();
  // Later messages use the bare file name, so "maps/a.json" gives "a.json". Without a slash
  // find_last_of returns npos, and adding 1 wraps to 0, which keeps the whole path.
  std::string shortName = path.substr(path.find_last_of('/') + 1);
  return ParseMap(text.str(), shortName);
}

// The engine:: prefix is needed, as an unqualified call would find this function and recurse.
std::string AssetDirectory() { return engine::AssetDirectory(); }

// The spelling "environtment" is part of the asset names, so changing it here alone would stop the
// maps from being found. The number is not padded: 3 gives environtment3.json.
std::string MapFilePath(int environment) {
  return fmt::format("{}/maps/environtment{}.json", AssetDirectory(), environment);
}

}  // namespace content::maps
