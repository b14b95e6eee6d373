/*
 * Checks how vehicle types are read from JSON: from text, from a file on disk and as the game's
 * shared list. A read gives a VehicleTypesResult with types or one error line, so tests of good
 * input check the error before they index into the types. The small kTwoTypes text serves as good
 * input, and Replace spoils one spot of it for most kinds of mistake. The last test needs a
 * process of its own because the shared list keeps what it has read.
 */
#include "traffic/VehicleType.h"

#include "engine/Diagnostics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace traffic {
namespace {

// The first type leaves out body and the second width and frequency, among others, which lets a
// test see the defaults. Replace matches this text to the letter, so a change of spacing here
// breaks the cases built from it.
const char* kTwoTypes = R"({
  "comment": "a car and a bike",
  "types": [
    { "name": "Car", "length": 4, "width": 1.7, "height": 1.5, "maxSpeed": 15, "acceleration": 2, "deceleration": 3.5,
      "frequency": 3, "colour": [0.5, 0.25, 1] },
    { "name": "Bike", "length": 1.9, "maxSpeed": 16, "body": "bike", "wheelRadius": 0.3 }
  ]
})";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // EXPECT, not ASSERT, because ASSERT returns without a value and cannot stand in a function that
  // returns a string; the if below then leaves the text unchanged.
  EXPECT_NE(at, std::string::npos) << "fixture text not found: " << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(VehicleTypes, GameFileHasEveryKindInTypeOrder) {
  const VehicleTypesResult r = LoadVehicleTypesFile(VehicleTypesFilePath());
  ASSERT_EQ(r.error, "");
  const std::vector<std::string> expected = {"CityCar", "MPV", "Taxi", "Angkot", "Pickup", "Truck", "Bus", "Motorbike"};
  // Simulated cars refer to their type by its position in the list, so order and count matter; the
  // size must match before indices up to 7 are used below.
  ASSERT_EQ(r.types.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const VehicleType& t = r.types[i];
    EXPECT_EQ(t.name, expected[i]);
    EXPECT_GT(t.frequency, 0.f) << t.name;
    EXPECT_GT(t.deceleration, t.acceleration) << t.name << " brakes harder than it pulls away";
  }
  // The models follow the data: the bike is the narrow one, the lorry and the bus have the big wheels.
  EXPECT_EQ(r.types[7].body, VehicleBody::Bike);
  EXPECT_LT(r.types[7].width, 1.f);
  EXPECT_EQ(r.types[5].body, VehicleBody::Lorry);
  EXPECT_FLOAT_EQ(r.types[5].wheelRadius, 0.5f);
  EXPECT_FLOAT_EQ(r.types[6].wheelRadius, 0.5f);
  EXPECT_TRUE(r.types[2].roofSign);
  EXPECT_TRUE(r.types[3].sideStripe);
  // And the game's list is that file.
  const std::vector<VehicleType>& game = DefaultVehicleTypes();
  ASSERT_EQ(game.size(), r.types.size());
  for (size_t i = 0; i < game.size(); ++i) {
    EXPECT_EQ(game[i].name, r.types[i].name);
    EXPECT_FLOAT_EQ(game[i].maxSpeed, r.types[i].maxSpeed);
    EXPECT_FLOAT_EQ(game[i].length, r.types[i].length);
  }
}

TEST(VehicleTypes, ReadsEveryFieldAndKeepsDefaults) {
  const VehicleTypesResult r = ParseVehicleTypes(kTwoTypes, "two.json");
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.types.size(), 2u);
  const VehicleType& car = r.types[0];
  EXPECT_EQ(car.name, "Car");
  EXPECT_FLOAT_EQ(car.length, 4.f);
  EXPECT_FLOAT_EQ(car.width, 1.7f);
  EXPECT_FLOAT_EQ(car.height, 1.5f);
  EXPECT_FLOAT_EQ(car.maxSpeed, 15.f);
  EXPECT_FLOAT_EQ(car.acceleration, 2.f);
  EXPECT_FLOAT_EQ(car.deceleration, 3.5f);
  EXPECT_FLOAT_EQ(car.frequency, 3.f);
  // Compared exactly, since 0.5, 0.25 and 1 have exact float values.
  EXPECT_EQ(car.bodyColour, glm::vec3(0.5f, 0.25f, 1.f));
  EXPECT_EQ(car.body, VehicleBody::Car);
  const VehicleType& bike = r.types[1];
  // A default-made type supplies the expected values, so the test follows when a default changes.
  const VehicleType defaults;
  EXPECT_EQ(bike.body, VehicleBody::Bike);
  EXPECT_FLOAT_EQ(bike.wheelRadius, 0.3f);
  EXPECT_FLOAT_EQ(bike.width, defaults.width);
  EXPECT_FLOAT_EQ(bike.frequency, defaults.frequency);
  EXPECT_FALSE(bike.roofSign);
}

TEST(VehicleTypes, BadFilesGiveOneLineWithFileElementAndProblem) {
  struct Case {
    std::string text;
    std::string message;  // the whole line, or its start where the parser's own words follow
  };
  const std::string g = kTwoTypes;
  // Each message gives the file, then the path to the element, then the problem. The last input
  // breaks two rules, an unknown field and no types, and settles that the unknown field is the one
  // told.
  const Case cases[] = {
      {"{ \"types\": [", "bad.json: not valid JSON"},
      {Replace(g, "\"maxSpeed\": 16", "\"maxSpeed\": 160"), "bad.json: types[1].maxSpeed: must be between 1 and 60"},
      {Replace(g, "\"maxSpeed\": 15", "\"maxSpeed\": \"fast\""), "bad.json: types[0].maxSpeed: must be a number"},
      {Replace(g, "\"frequency\": 3", "\"frequency\": -1"), "bad.json: types[0].frequency: must be between 0 and 100"},
      {Replace(g, "\"maxSpeed\": 16", "\"topSpeed\": 16"), "bad.json: types[1].topSpeed: unknown field"},
      {Replace(g, "[0.5, 0.25, 1]", "[0.5, 0.25]"), "bad.json: types[0].colour: must be a list of three numbers"},
      {Replace(g, "[0.5, 0.25, 1]", "[0.5, 2, 1]"), "bad.json: types[0].colour[1]: must be between 0 and 1"},
      {Replace(g, "\"body\": \"bike\"", "\"body\": \"tank\""),
       R"(bad.json: types[1].body: must be "car", "van", "pickup", "lorry" or "bike")"},
      {Replace(g, "\"name\": \"Bike\", ", ""), "bad.json: types[1].name: is missing"},
      {Replace(g, "\"name\": \"Bike\"", "\"name\": \"\""), "bad.json: types[1].name: must be a non-empty string"},
      {Replace(g, "\"name\": \"Bike\"", "\"name\": \"Car\""), "bad.json: types[1].name: 'Car' is already a type"},
      {R"({"types": []})", "bad.json: types: must be a list of at least one vehicle type"},
      {R"({"comment": "none"})", "bad.json: types: is missing"},
      {R"({"type": []})", "bad.json: type: unknown field"},
  };
  for (const Case& c : cases) {
    const VehicleTypesResult r = ParseVehicleTypes(c.text, "bad.json");
    // One bad element empties the whole list, so a caller gets no half-read set of types.
    EXPECT_TRUE(r.types.empty()) << c.message;
    // rfind with start 0 can match only at the beginning, which makes this a starts-with test.
    // That is enough for broken JSON, where the parser's own wording follows; the other cases must
    // match to the end.
    EXPECT_EQ(r.error.rfind(c.message, 0), 0u) << "expected: " << c.message << "\n     got: " << r.error;
    if (c.message.find("not valid JSON") == std::string::npos) {
      EXPECT_EQ(r.error, c.message);
    }
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << r.error;
  }
}

TEST(VehicleTypes, FileOnDiskLoadsAndAMissingOneSaysWhich) {
  const std::string path = ::testing::TempDir() + "/vehicle_types_test.json";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(kTwoTypes, f);
  std::fclose(f);
  const VehicleTypesResult good = LoadVehicleTypesFile(path);
  // Removed before the checks, so a failing one leaves no file behind.
  std::remove(path.c_str());
  EXPECT_EQ(good.error, "");
  EXPECT_EQ(good.types.size(), 2u);
  // Messages name the file by the path it was read from.
  f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(Replace(kTwoTypes, "\"length\": 4,", "\"length\": 400,").c_str(), f);
  std::fclose(f);
  const VehicleTypesResult bad = LoadVehicleTypesFile(path);
  std::remove(path.c_str());
  EXPECT_EQ(bad.error, path + ": types[0].length: must be between 0.5 and 30");

  const VehicleTypesResult missing = LoadVehicleTypesFile("/nonexistent/vehicle_types.json");
  EXPECT_TRUE(missing.types.empty());
  EXPECT_EQ(missing.error, "/nonexistent/vehicle_types.json: cannot be read");
}

// The file is found in the asset folder, which PATROLI_ASSETS can move; a folder without it gives
// no types and one reported line, and the game's list is read again once the file is there. Run
// in a fresh process, where the game's list has not been read yet.
TEST(VehicleTypesDeathTest, GameListFollowsTheAssetFolder) {
  // The threadsafe style starts the test program anew for the child, while a plain fork would
  // inherit a list that earlier tests had already read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child's variables are lost when it exits, so it prints its findings to stderr, where the
  // pattern is matched. The sink is taken away before the second read, so the one line counted
  // comes from the failed first read, and the 8 shows that the failure was not kept.
  EXPECT_EXIT(
      {
        std::vector<std::string> lines;
        engine::SetDiagnosticSink([&](std::string_view l) { lines.emplace_back(l); });
        setenv("PATROLI_ASSETS", "/nonexistent", 1);
        const std::string path = VehicleTypesFilePath();
        const size_t without = DefaultVehicleTypes().size();
        unsetenv("PATROLI_ASSETS");
        engine::SetDiagnosticSink({});
        const size_t with = DefaultVehicleTypes().size();
        std::fprintf(stderr, "%s: %zu, then %zu; %zu line: %s\n", path.c_str(), without, with, lines.size(),
                     lines.empty() ? "" : lines[0].c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0),
      "/nonexistent/traffic/vehicle_types\\.json: 0, then 8; 1 line: "
      "/nonexistent/traffic/vehicle_types\\.json: cannot be read");
}

}  // namespace
}  // namespace traffic
