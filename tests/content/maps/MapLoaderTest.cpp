/*
 * Feeds small JSON maps through the two stages that turn a map file into roads, and pins down both
 * the values read and the wording of the errors. ParseMap takes the text and a file name used to
 * head its messages; BuildRoadLayout takes the parsed map and builds the lanes, signals and
 * crossings. Faults within the text itself are expected from the first stage, while faults of
 * geometry or of reachability pass it and are expected from the second. Most cases are the one
 * good fixture with a piece of its text swapped, so an edit to the fixture's spelling or spacing
 * can break many of them.
 */
#include "content/maps/MapLoader.h"
#include "content/maps/RoadLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <utility>

namespace content::maps {
namespace {

// A small sound map: a triangle of two-way streets with a cul-de-sac to turn in (without a
// way to turn, each direction round the triangle would be a closed loop of its own); the
// cases below break one thing each.
const char* kGood = R"({
  "environment": 1,
  "nodes": [{"id": "a", "pos": [0, 0]}, {"id": "b", "pos": [300, 0]}, {"id": "c", "pos": [150, 250]},
            {"id": "d", "pos": [150, 450], "turnaround": true}],
  "roads": [
    {"id": "ab", "from": "a", "to": "b", "lanes": [1, 1]},
    {"id": "bc", "from": "b", "to": "c", "lanes": [2, 2]},
    {"id": "cd", "from": "c", "to": "d"},
    {"id": "ca", "from": "c", "to": "a", "lanes": [1, 1]}
  ],
  "junctions": [{"node": "b", "signals": true}],
  "tollGates": [{"id": "gate", "road": "bc", "at": 0.5, "payingLanes": [0, 1]}]
})";

// Takes the text by value, so the caller's fixture stays whole and calls can be nested to make
// several edits. Only the first match changes: "lanes": [1, 1]} occurs in both 'ab' and 'ca', and
// the edit lands in 'ab', which is why that case expects roads[0].
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  // Without this check a fixture edit that no longer matches would leave the map sound, and the
  // case would fail later with a puzzling message. It is an EXPECT because a function that returns
  // a value cannot use ASSERT.
  EXPECT_NE(at, std::string::npos) << "fixture text not found: " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Covers the whole path for a sound map: fields that are given, fields left to their defaults, and
// what the layout makes of junctions and toll gates.
TEST(MapLoader, ReadsASoundMap) {
  MapLoadResult r = ParseMap(kGood, "good.json");
  // Has to be an ASSERT: the lines below dereference r.map, which a failed parse would not have
  // filled.
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.map->nodes.size(), 4u);
  EXPECT_EQ(r.map->roads[1].lanesForward, 2);
  // The fixture sets no laneWidth anywhere, so 3.5 is the default.
  EXPECT_FLOAT_EQ(r.map->roads[0].laneWidth, 3.5f);
  EXPECT_TRUE(r.map->junctions[0].signals);
  RoadLayout layout;
  std::string error;
  ASSERT_TRUE(BuildRoadLayout(*r.map, layout, &error)) << error;
  // Three roads meet at 'c' too, but only 'b' has a junctions entry asking for signals, so the
  // count must stay at one.
  EXPECT_EQ(layout.network.SignalJunctionCount(), 1);
  int paying = 0;
  // A negative tollStopAt marks a lane with no toll stop. Road 'bc' has two lanes each way and the
  // gate lists paying lanes 0 and 1, so the sum is 2; a result of 4 would mean the opposite
  // direction was made to pay as well.
  for (const traffic::Lane& lane : layout.network.Lanes()) paying += lane.tollStopAt >= 0.f;
  EXPECT_EQ(paying, 2);
}

// The kinds are read once, by name, into the enums the layout and the generator switch on.
TEST(MapLoader, ReadsRoadAndDistrictKindsAndTheTollRoadEnds) {
  // Every name the parser should accept, paired with its enum value. A new road kind needs a row
  // here, since nothing makes the table follow the enum.
  const std::pair<const char*, RoadKind> roads[] = {{"avenue", RoadKind::Avenue},     {"street", RoadKind::Street},
                                                    {"lane", RoadKind::Lane},         {"toll", RoadKind::Toll},
                                                    {"highway", RoadKind::Highway},   {"ramp", RoadKind::Ramp},
                                                    {"mountain", RoadKind::Mountain}, {"ring", RoadKind::Ring}};
  // The same pairing for districts. A name outside the accepted set is an error, as the 'castle'
  // case further down shows, and does not fall back to a default.
  const std::pair<const char*, DistrictKind> districts[] = {
      {"highrise", DistrictKind::Highrise}, {"ruko", DistrictKind::Ruko},       {"houses", DistrictKind::Houses},
      {"colonial", DistrictKind::Colonial}, {"village", DistrictKind::Village}, {"tea", DistrictKind::Tea},
      {"forest", DistrictKind::Forest},     {"park", DistrictKind::Park},       {"rest", DistrictKind::Rest},
      {"plaza", DistrictKind::Plaza}};
  // Toll roads and highways are refused without tollRoadEnds, so the block goes into the map for
  // every kind and one text serves the whole loop. The trailing comma matters, because this string
  // replaces "environment": 1, together with its comma.
  const std::string ends = "\"environment\": 1, \"tollRoadEnds\": {\"jakartaX\": 1000, \"bandungX\": 8500},";
  for (const auto& [name, kind] : roads) {
    // The inner call adds the toll road ends, the outer one gives 'cd' its kind. 'cd' is third in
    // the list, hence roads[2] below, while 'ab' at roads[0] still names no kind and shows the
    // default in the same parse.
    const std::string text = Replace(Replace(kGood, "\"environment\": 1,", ends), "{\"id\": \"cd\",",
                                     std::string("{\"id\": \"cd\", \"kind\": \"") + name + "\",");
    MapLoadResult r = ParseMap(text, "kinds.json");
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.map->roads[2].kind, kind) << name;
    EXPECT_EQ(r.map->roads[0].kind, RoadKind::Street) << "the default";
    EXPECT_FLOAT_EQ(r.map->tollRoadEnds.jakartaX, 1000.f);
    EXPECT_FLOAT_EQ(r.map->tollRoadEnds.bandungX, 8500.f);
  }
  for (const auto& [name, kind] : districts) {
    // The fixture has no districts, so the list is added whole, with a single one-metre square
    // that ends up at districts[0].
    const std::string text = Replace(kGood, "\"environment\": 1,",
                                     std::string("\"environment\": 1, \"districts\": [{\"kind\": \"") + name +
                                         "\", \"min\": [0, 0], \"max\": [1, 1]}],");
    MapLoadResult r = ParseMap(text, "kinds.json");
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.map->districts[0].kind, kind) << name;
  }
}

// Each case breaks the fixture in one way and must be stopped by ParseMap alone; the layout is
// never built here.
TEST(MapLoader, BrokenFilesGiveOneClearLine) {
  // The text is an owning string because Replace builds it when the table is set up.
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string g = kGood;
  // Messages lead with the file, then the list name with its index, then the id in quotes where
  // the entry has one: roads[1] 'bc', but plain flyovers[0] when the id is what is missing. Each
  // message need only be the start of the real one, so a few stop short, such as the bandungX
  // range, and leave the limits unchecked.
  const Case cases[] = {
      {"{ \"environment\": 1, ", "bad.json: not valid JSON"},
      {Replace(g, "\"lanes\": [1, 1]}", "\"lane\": [1, 1]}"), "bad.json: roads[0] 'ab': unknown field 'lane'"},
      {Replace(g, "\"environment\": 1,", "\"environment\": 1, \"colour\": 3,"),
       "bad.json: map: unknown field 'colour'"},
      {Replace(g, "\"environment\": 1,", ""), "bad.json: map: missing field 'environment'"},
      {Replace(g, "\"to\": \"b\"", "\"to\": \"x\""),
       "bad.json: roads[0] 'ab': 'to' names node 'x', which does not exist"},
      {Replace(g, "\"to\": \"b\"", "\"to\": \"a\""), "bad.json: roads[0] 'ab': a road must join two different nodes"},
      {Replace(g, "\"lanes\": [2, 2]", "\"lanes\": [0, 0]"), "bad.json: roads[1] 'bc': a road needs at least one lane"},
      {Replace(g, "\"lanes\": [2, 2]", "\"lanes\": [2, 2], \"laneWidth\": \"wide\""),
       "bad.json: roads[1] 'bc': field 'laneWidth' must be a number"},
      {Replace(g, "\"lanes\": [2, 2]", "\"lanes\": [2, 2], \"laneWidth\": 9"),
       "bad.json: roads[1] 'bc': field 'laneWidth' is 9 but must be between 2 and 6"},
      {Replace(g, "{\"id\": \"b\", \"pos\": [300, 0]}", "{\"id\": \"a\", \"pos\": [300, 0]}"),
       "bad.json: nodes[1] 'a': a node with this id already exists"},
      {Replace(g, "\"pos\": [300, 0]", "\"pos\": [300]"),
       "bad.json: nodes[1] 'b': field 'pos' must be [x, z] or [x, y, z]"},
      {Replace(g, "{\"node\": \"b\", \"signals\": true}", "{\"node\": \"q\"}"),
       "bad.json: junctions[0] 'q': names node 'q', which does not exist"},
      // A junction on a node that no road touches.
      {Replace(Replace(g, "{\"id\": \"c\", \"pos\": [150, 250]}",
                       "{\"id\": \"c\", \"pos\": [150, 250]}, {\"id\": \"lonely\", \"pos\": [900, 900]}"),
               "{\"node\": \"b\", \"signals\": true}", "{\"node\": \"lonely\"}"),
       "bad.json: junctions[0] 'lonely': junction without roads: no road starts or ends at its node"},
      // A one-way road into a node nothing leaves.
      {Replace(Replace(g, "{\"id\": \"c\", \"pos\": [150, 250]}",
                       "{\"id\": \"c\", \"pos\": [150, 250]}, {\"id\": \"end\", \"pos\": [600, 0]}"),
               "{\"id\": \"ca\",",
               "{\"id\": \"spur\", \"from\": \"b\", \"to\": \"end\", \"lanes\": [1, 0]},\n {\"id\": \"ca\","),
       "bad.json: roads 'spur': its forward lanes lead nowhere: no lane leaves node 'end'"},
      // A two-way dead end that is not marked as a place to turn.
      {Replace(Replace(g, "{\"id\": \"c\", \"pos\": [150, 250]}",
                       "{\"id\": \"c\", \"pos\": [150, 250]}, {\"id\": \"end\", \"pos\": [600, 0]}"),
               "{\"id\": \"ca\",", "{\"id\": \"spur\", \"from\": \"b\", \"to\": \"end\"},\n {\"id\": \"ca\","),
       "bad.json: roads 'spur': its forward lanes lead nowhere: node 'end' is a dead end (mark it \"turnaround\": "
       "true)"},
      {Replace(g, "\"payingLanes\": [0, 1]", "\"payingLanes\": [0, 4]"),
       "bad.json: tollGates[0] 'gate': paying lane 4 does not exist (road 'bc' has 2 lanes that way)"},
      // Whole numbers that an int would wrap round into the range (to 2, 1 and 1).
      {Replace(g, "\"lanes\": [2, 2]", "\"lanes\": [4294967298, 2]"),
       "bad.json: roads[1] 'bc': field 'lanes' counts must be between 0 and 6"},
      {Replace(g, "\"lanes\": [2, 2]", "\"lanes\": [2, -4294967295]"),
       "bad.json: roads[1] 'bc': field 'lanes' counts must be between 0 and 6"},
      {Replace(g, "\"payingLanes\": [0, 1]", "\"payingLanes\": [0, 4294967297]"),
       "bad.json: tollGates[0] 'gate': paying lane 4294967297 does not exist (road 'bc' has 2 lanes that way)"},
      {Replace(g, "\"road\": \"bc\"", "\"road\": \"zz\""),
       "bad.json: tollGates[0] 'gate': names road 'zz', which does not exist"},
      {Replace(g, "\"environment\": 1,", "\"environment\": 1, \"roadTriggers\": [{\"pos\": [0, 0], \"load\": 1}],"),
       "bad.json: roadTriggers[0]: a road trigger cannot load its own environment"},
      {Replace(g, "\"environment\": 1,",
               "\"environment\": 1, \"districts\": [{\"kind\": \"castle\", \"min\": [0, 0], \"max\": [1, 1]}],"),
       "bad.json: districts[0]: unknown district kind 'castle'"},
      {Replace(g, "\"lanes\": [2, 2]", "\"lanes\": [2, 2], \"kind\": \"motorway\""),
       "bad.json: roads[1] 'bc': unknown road kind 'motorway'"},
      // Toll roads and highways carry distance signs, which need the two ends of the toll road.
      {Replace(g, "{\"id\": \"cd\",", "{\"id\": \"cd\", \"kind\": \"highway\","),
       "bad.json: map: missing field 'tollRoadEnds'"},
      {Replace(g, "\"environment\": 1,", "\"environment\": 1, \"tollRoadEnds\": {\"jakartaX\": 1000},"),
       "bad.json: tollRoadEnds: missing field 'bandungX'"},
      {Replace(g, "\"environment\": 1,",
               "\"environment\": 1, \"tollRoadEnds\": {\"jakartaX\": 1000, \"bandungX\": 250000},"),
       "bad.json: tollRoadEnds: field 'bandungX' is 250000 but must be between"},
      {Replace(g, "\"environment\": 1,",
               "\"environment\": 1, \"tollRoadEnds\": {\"jakartaX\": 8500, \"bandungX\": 1000},"),
       "bad.json: tollRoadEnds: 'bandungX' must lie east of 'jakartaX'"},
      {Replace(g, "\"environment\": 1,",
               "\"environment\": 1, \"tollRoadEnds\": {\"jakartaX\": 0, \"bandungX\": 10, \"bogorX\": 5},"),
       "bad.json: tollRoadEnds: unknown field 'bogorX'"},
      {Replace(g, "\"environment\": 1,",
               "\"environment\": 1, \"footbridges\": [{\"id\": \"f\", \"road\": \"ab\", \"height\": 3}],"),
       "bad.json: footbridges[0] 'f': unknown field 'height'"},
      {Replace(g, "\"environment\": 1,", "\"environment\": 1, \"footbridges\": [{\"id\": \"f\", \"road\": \"zz\"}],"),
       "bad.json: footbridges[0] 'f': names road 'zz', which does not exist"},
      {Replace(g, "\"environment\": 1,",
               "\"environment\": 1, \"footbridges\": [{\"id\": \"f\", \"road\": \"ab\", \"clearance\": 2}],"),
       "bad.json: footbridges[0] 'f': field 'clearance' is 2 but must be between 4.5 and 9"},
      {Replace(Replace(g, "\"environment\": 1,",
                       "\"environment\": 1, \"footbridges\": [{\"id\": \"f\", \"road\": \"ab\"}],"),
               "\"to\": \"b\", \"lanes\": [1, 1]", "\"to\": \"b\", \"lanes\": [1, 1], \"pavement\": false"),
       "bad.json: footbridges[0] 'f': road 'ab' has no pavements for the stairs"},
      {Replace(Replace(g, "\"environment\": 1,",
                       "\"environment\": 1, \"flyovers\": [{\"id\": \"fly\", \"road\": \"ab\"}],"),
               "\"to\": \"b\", \"lanes\": [1, 1]", "\"to\": \"b\", \"lanes\": [1, 1], \"bridge\": 8"),
       "bad.json: flyovers[0] 'fly': road 'ab' is a viaduct; nothing can cross over it"},
      {Replace(g, "\"environment\": 1,", "\"environment\": 1, \"flyovers\": [{\"road\": \"ab\"}],"),
       "bad.json: flyovers[0]: missing field 'id'"},
      {Replace(g, "\"environment\": 1,",
               "\"environment\": 1, \"flyovers\": [{\"id\": \"fly\", \"road\": \"ab\", \"lanes\": \"two\"}],"),
       "bad.json: flyovers[0] 'fly': field 'lanes' must be a whole number"},
      {Replace(g, "\"environment\": 1,",
               "\"environment\": 1, \"flyovers\": [{\"id\": \"fly\", \"road\": \"ab\", \"at\": 1.5}],"),
       "bad.json: flyovers[0] 'fly': field 'at' is 1.5 but must be between 0.05 and 0.95"},
  };
  for (const Case& c : cases) {
    MapLoadResult r = ParseMap(c.text, "bad.json");
    EXPECT_FALSE(r) << c.message;
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test; a message found further along gives npos and fails.
    EXPECT_EQ(r.error.rfind(c.message, 0), 0u) << "expected: " << c.message << "\n     got: " << r.error;
    // The prefix test ignores whatever follows it, so the promise of a single line needs its own
    // check over the whole error.
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
  }
}

// Footbridges and flyovers that read well but do not fit where they are put: the layout says
// which one and why.
TEST(MapLoader, StructuresThatDoNotFitNameTheStructure) {
  // Holds only the JSON member to add, without a trailing comma; the loop splices it in after
  // "environment": 1 and supplies the commas.
  struct Case {
    const char* structures;
    const char* message;
  };
  // The last case puts the footbridge at 0.05 of 'cd', a road 200 m long, so it stands about 10 m
  // from 'c' and inside that junction.
  const Case cases[] = {
      {"\"flyovers\": [{\"id\": \"fly\", \"road\": \"ab\", \"length\": 60}]",
       "bad.json: flyovers[0] 'fly': field 'length' is 60 but the ramps over road 'ab' need at least"},
      // Long enough to reach over the other two sides of the triangle.
      {"\"flyovers\": [{\"id\": \"fly\", \"road\": \"ab\", \"length\": 460}]",
       "bad.json: flyovers[0] 'fly': its deck or ramps come down on road 'bc'"},
      {"\"footbridges\": [{\"id\": \"f\", \"road\": \"cd\", \"at\": 0.05}]",
       "bad.json: footbridges[0] 'f': stands in the junction at node 'c'"},
  };
  for (const Case& c : cases) {
    std::string text = Replace(kGood, "\"environment\": 1,", std::string("\"environment\": 1, ") + c.structures + ",");
    MapLoadResult r = ParseMap(text, "bad.json");
    // The parse must succeed here, which proves that the refusal below comes from the layout.
    // BuildRoadLayout gets no file name of its own, so the "bad.json" in its message has to travel
    // inside the parsed map.
    ASSERT_TRUE(r) << r.error;
    RoadLayout layout;
    std::string error;
    EXPECT_FALSE(BuildRoadLayout(*r.map, layout, &error)) << c.message;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << "expected: " << c.message << "\n     got: " << error;
  }
  // And one that fits: placed on its road, across it, at the road's height.
  std::string text =
      Replace(kGood, "\"environment\": 1,",
              "\"environment\": 1, \"footbridges\": [{\"id\": \"f\", \"road\": \"ab\", \"text\": \"JPO\"}],"
              " \"flyovers\": [{\"id\": \"fly\", \"road\": \"ab\", \"at\": 0.3, \"length\": 160}],");
  // Half of the 160 m flyover reaches 80 m to each side of 'ab'. At 0.3 of the road's 300 m its
  // end lies near (90, 80), about 36 m from the nearest other side of the triangle, so it clears
  // the roads that the 460 m one came down on.
  MapLoadResult r = ParseMap(text, "good.json");
  ASSERT_TRUE(r) << r.error;
  RoadLayout layout;
  std::string error;
  ASSERT_TRUE(BuildRoadLayout(*r.map, layout, &error)) << error;
  // The footbridge is expected first and the flyover second, and the checks below rely on that
  // order.
  ASSERT_EQ(layout.crossings.size(), 2u);
  EXPECT_FALSE(layout.crossings[0].flyover);
  EXPECT_EQ(layout.crossings[0].text, "JPO");
  EXPECT_NEAR(layout.crossings[0].centre.z, 0.f, 0.01f);
  // 'ab' runs along the x axis at z = 0, so the crossing's road direction is +x or -x; the
  // absolute value accepts either.
  EXPECT_NEAR(std::abs(layout.crossings[0].along.x), 1.f, 1e-3f);
  EXPECT_TRUE(layout.crossings[1].flyover);
  EXPECT_NEAR(layout.crossings[1].length, 160.f, 1e-3f);
  EXPECT_EQ(layout.crossings[1].text, "fly");  // its name goes on its faces
}

// The triangle sits near the origin and the strip f-d-e some 1400 m east of it, with no road
// between them. Both ends of the strip are marked as turnarounds, otherwise the dead-end check
// would reject the map first and this fault would not be reached.
TEST(MapLoader, LaneNetworkProblemsNameTheFileAndLane) {
  // Two separate loops: each node is fine on its own but one loop cannot reach the other.
  const char* text = R"({
    "environment": 2,
    "nodes": [{"id": "a", "pos": [0, 0]}, {"id": "b", "pos": [300, 0]}, {"id": "c", "pos": [150, 250]},
              {"id": "d", "pos": [2000, 0]}, {"id": "e", "pos": [2300, 0], "turnaround": true},
              {"id": "f", "pos": [1700, 0], "turnaround": true}],
    "roads": [
      {"id": "ab", "from": "a", "to": "b"}, {"id": "bc", "from": "b", "to": "c"}, {"id": "ca", "from": "c", "to": "a"},
      {"id": "de", "from": "d", "to": "e"}, {"id": "fd", "from": "f", "to": "d"}
    ]
  })";
  MapLoadResult r = ParseMap(text, "islands.json");
  ASSERT_TRUE(r) << r.error;
  RoadLayout layout;
  std::string error;
  EXPECT_FALSE(BuildRoadLayout(*r.map, layout, &error));
  // Only the opening and the key phrase are checked, so the test does not depend on which of the
  // cut-off lanes gets reported.
  EXPECT_EQ(error.rfind("islands.json: lane '", 0), 0u) << error;
  EXPECT_NE(error.find("cannot be reached"), std::string::npos) << error;
}

// Goes through LoadMapFile, which opens the file itself, so the full path heads the message. The
// error is compared whole here, not just by its start.
TEST(MapLoader, MissingFileSaysWhichFile) {
  MapLoadResult r = LoadMapFile("/nonexistent/environtment9.json");
  EXPECT_FALSE(r);
  EXPECT_EQ(r.error, "/nonexistent/environtment9.json: cannot open the map file");
}

}  // namespace
}  // namespace content::maps
