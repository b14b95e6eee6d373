/*
 * Feeds short JSON texts through ReadJson and JsonFields and compares the one-line message that
 * comes back, where an empty message means the text was read. Two styles of reader are covered:
 * one walks nested objects and names a bad value by its path, the other reads single fields of an
 * element whose label the caller supplies. Other tests check the values read, the fallbacks for
 * absent fields, whole-number ranges at the edges of the integer types, and failures raised by the
 * JSON library itself.
 */
#include "engine/JsonFields.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace engine {
namespace {

using nlohmann::json;

// Runs `read` on `text` as the file "data.json" and returns the message (empty when it read).
std::string Read(const std::string& text, const std::function<void(const JsonFields&, const json&)>& read) {
  // The file name goes to both, because a text that does not parse never reaches `read` and
  // ReadJson must name the file by itself.
  const JsonFields r("data.json");
  return ReadJson(text, "data.json", [&](const json& doc) { read(r, doc); });
}

// One row of a table test: `read` is run on `text`, and the result must equal `message` in full,
// so a change of wording in JsonFields shows up here.
struct Case {
  const char* name;
  const char* text;
  std::function<void(const JsonFields&, const json&)> read;
  const char* message;  // the whole line; empty when the text reads
};

// A value named by its path: the element is the path, the problem says what is wrong with it.
TEST(JsonFields, ValuesByPathNameTheirPath) {
  // Targets for the readers below, which hold them by reference. They carry over from case to
  // case, but only the messages are compared.
  float f = 0.f;
  bool b = false;
  glm::vec3 v{0.f};
  std::vector<std::string> names;
  // The empty path at the top makes a nested field read "engine.idleRpm" with no leading dot; a
  // problem with the document itself is reported as "top level".
  auto table = [&](const JsonFields& r, const json& doc) {
    r.Object(doc, "",
             {{"engine",
               [&](const json& e, const std::string& at) {
                 // Passing `at` on is what puts "engine." in front of the inner names.
                 r.Object(e, at, {{"idleRpm", r.Num(f, 100.f, 5000.f)}, {"on", r.Flag(b)}});
               }},
              {"size", r.Vec(v, 0.1f, 30.f)},
              {"keys", r.NameList(names)}});
  };
  // No field is compulsory here: the first case leaves out size and keys and still reads. List
  // positions count from zero, so in [1, 50, 2] the 50 is reported as size[1].
  const Case cases[] = {
      {"in range", R"({"engine": {"idleRpm": 800, "on": true}})", table, ""},
      {"unknown top field", R"({"egine": {}})", table, "data.json: egine: unknown field"},
      {"unknown nested field", R"({"engine": {"idleRPM": 800}})", table, "data.json: engine.idleRPM: unknown field"},
      {"below the range", R"({"engine": {"idleRpm": -5}})", table,
       "data.json: engine.idleRpm: must be between 100 and 5000"},
      {"not a number", R"({"engine": {"idleRpm": "low"}})", table, "data.json: engine.idleRpm: must be a number"},
      {"not a flag", R"({"engine": {"on": 1}})", table, "data.json: engine.on: must be true or false"},
      {"not an object", R"({"engine": 3})", table, "data.json: engine: must be an object"},
      {"top level not an object", "[1]", table, "data.json: top level: must be an object"},
      {"short vector", R"({"size": [1, 2]})", table, "data.json: size: must be a list of three numbers"},
      {"vector item out of range", R"({"size": [1, 50, 2]})", table, "data.json: size[1]: must be between 0.1 and 30"},
      // Beyond any float: out of range, not narrowed to infinity first.
      {"beyond a float", R"({"engine": {"idleRpm": 1e300}})", table,
       "data.json: engine.idleRpm: must be between 100 and 5000"},
      {"empty name", R"({"keys": ["Q", ""]})", table, "data.json: keys: must be a list of names"},
      {"names not a list", R"({"keys": "Q"})", table, "data.json: keys: must be a list of names"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.text, c.read), c.message) << c.name;
}

// A field of a named element: the problem names the field and quotes a bad number.
TEST(JsonFields, FieldsOfAnElementNameTheField) {
  // The label is used as it stands in each message, after the file name.
  const std::string el = "roads[1] 'bc'";
  auto number = [&](const JsonFields& r, const json& doc) { r.Number(doc, el, "laneWidth", 3.5f, 2.f, 6.f); };
  // The last argument makes the field compulsory; without it a missing field falls back to 3.5.
  auto required = [&](const JsonFields& r, const json& doc) { r.Number(doc, el, "laneWidth", 3.5f, 2.f, 6.f, true); };
  auto integer = [&](const JsonFields& r, const json& doc) { r.Integer(doc, el, "lanes", 2, 1, 4); };
  auto flag = [&](const JsonFields& r, const json& doc) { r.Bool(doc, el, "lights", true); };
  auto text = [&](const JsonFields& r, const json& doc) { r.String(doc, el, "name", "", true); };
  auto only = [&](const JsonFields& r, const json& doc) { r.OnlyFields(doc, el, {"id", "lanes"}); };
  // 4294967298 is 2^32 + 2 and would wrap to 2, inside 1 to 4; -4294967294 would wrap to 2 as
  // well. 18446744073709551615 is 2^64 - 1, which a signed 64-bit integer would hold as -1, so the
  // message must quote it from the unsigned value. Likewise -1e+300 is quoted as a double, since a
  // float would show infinity.
  const Case cases[] = {
      {"missing optional", "{}", number, ""},
      {"missing required", "{}", required, "data.json: roads[1] 'bc': missing field 'laneWidth'"},
      {"not a number", R"({"laneWidth": "wide"})", number,
       "data.json: roads[1] 'bc': field 'laneWidth' must be a number"},
      {"out of range", R"({"laneWidth": 9})", number,
       "data.json: roads[1] 'bc': field 'laneWidth' is 9 but must be between 2 and 6"},
      {"fraction", R"({"lanes": 1.5})", integer, "data.json: roads[1] 'bc': field 'lanes' must be a whole number"},
      {"integer out of range", R"({"lanes": 7})", integer,
       "data.json: roads[1] 'bc': field 'lanes' is 7 but must be between 1 and 4"},
      // Compared before it is narrowed to an int, so it cannot wrap round into the range.
      {"huge integer", R"({"lanes": 4294967298})", integer,
       "data.json: roads[1] 'bc': field 'lanes' is 4294967298 but must be between 1 and 4"},
      {"huge negative integer", R"({"lanes": -4294967294})", integer,
       "data.json: roads[1] 'bc': field 'lanes' is -4294967294 but must be between 1 and 4"},
      {"integer beyond int64", R"({"lanes": 18446744073709551615})", integer,
       "data.json: roads[1] 'bc': field 'lanes' is 18446744073709551615 but must be between 1 and 4"},
      {"number beyond a float", R"({"laneWidth": -1e300})", number,
       "data.json: roads[1] 'bc': field 'laneWidth' is -1e+300 but must be between 2 and 6"},
      {"not a flag", R"({"lights": "yes"})", flag, "data.json: roads[1] 'bc': field 'lights' must be true or false"},
      {"not text", R"({"name": 5})", text, "data.json: roads[1] 'bc': field 'name' must be text"},
      {"unknown field", R"({"id": "bc", "lane": 1})", only, "data.json: roads[1] 'bc': unknown field 'lane'"},
      {"element not an object", "[]", only, "data.json: roads[1] 'bc': must be an object"},
  };
  for (const Case& c : cases) EXPECT_EQ(Read(c.text, c.read), c.message) << c.name;
}

// The check loaders use for whole numbers in lists, before they narrow them to an int.
TEST(JsonFields, WholeNumberRangeIsCheckedBeforeNarrowing) {
  // The value is kept as JSON text so that the parser picks its number type, as it would for a
  // real file.
  struct Range {
    const char* value;
    int lo, hi;
    bool inside;
  };
  // Both ends of a range count as inside. 2.0 is refused although it is whole, because the parser
  // stores it as a floating-point number. The lowest int is written as -2147483647 - 1 because
  // 2147483648 does not fit an int before the minus is applied.
  const Range cases[] = {
      {"0", 0, 6, true},
      {"6", 0, 6, true},
      {"7", 0, 6, false},
      {"-1", 0, 6, false},
      {"-3", -5, -1, true},
      {"0", -5, -1, false},
      {"4294967297", 0, 6, false},   // 1 once wrapped to an int
      {"-4294967295", 0, 6, false},  // 1 once wrapped
      {"18446744073709551615", 0, 6, false},
      {"2147483647", 0, 2147483647, true},
      {"-2147483648", -2147483647 - 1, 0, true},
      {"2.0", 0, 6, false},
      {"\"2\"", 0, 6, false},
      {"true", 0, 6, false},
  };
  for (const Range& c : cases)
    EXPECT_EQ(JsonFields::IsWholeNumberIn(json::parse(c.value), c.lo, c.hi), c.inside)
        << c.value << " in " << c.lo << ".." << c.hi;
}

// Each value starts different from what is expected, so a read that did nothing would fail.
TEST(JsonFields, ReadsValuesAndKeepsFallbacks) {
  float limit = 0.f, missing = 0.f;
  int lanes = 0;
  bool lights = false;
  std::string name;
  const std::string error =
      Read(R"({"at": 0.95, "lanes": 3, "lights": true, "name": "Thamrin"})", [&](const JsonFields& r, const json& doc) {
        // A limit written in the file is inside the range, though 0.95 is no exact float.
        limit = r.Number(doc, "flyovers[0]", "at", 0.5f, 0.05f, 0.95f);
        // The text has no "length", so the fallback 240 comes back and no error is raised.
        missing = r.Number(doc, "flyovers[0]", "length", 240.f, 60.f, 800.f);
        lanes = r.Integer(doc, "flyovers[0]", "lanes", 2, 1, 4);
        lights = r.Bool(doc, "flyovers[0]", "lights", false);
        name = r.String(doc, "flyovers[0]", "name", "");
      });
  // Stops here on a failed read, since the values below would mean nothing.
  ASSERT_EQ(error, "");
  EXPECT_FLOAT_EQ(limit, 0.95f);
  EXPECT_FLOAT_EQ(missing, 240.f);
  EXPECT_EQ(lanes, 3);
  EXPECT_TRUE(lights);
  EXPECT_EQ(name, "Thamrin");
}

// Visits come in key order, not file order: the library's default object type keeps its keys
// sorted, so Claxon precedes Sirine although it is written second.
TEST(JsonFields, EntriesVisitEveryKeyWithItsPath) {
  std::vector<std::string> seen;
  const std::string error =
      Read(R"({"buttons": {"Sirine": 1, "Claxon": 2}})", [&](const JsonFields& r, const json& doc) {
        // The callback receives the path already joined, "buttons.Claxon", ready for use in a
        // message.
        r.Entries(doc.at("buttons"), "buttons", [&](const std::string& key, const json& v, const std::string& at) {
          seen.push_back(key + "=" + v.dump() + "@" + at);
        });
      });
  ASSERT_EQ(error, "");
  EXPECT_EQ(seen, (std::vector<std::string>{"Claxon=2@buttons.Claxon", "Sirine=1@buttons.Sirine"}));
  EXPECT_EQ(Read(R"({"buttons": []})",
                 [](const JsonFields& r, const json& doc) {
                   // An empty list is still refused: it is not taken for an object without
                   // entries.
                   r.Entries(doc.at("buttons"), "buttons", [](const std::string&, const json&, const std::string&) {});
                 }),
            "data.json: buttons: must be an object");
}

// Whatever goes wrong, the caller gets one line that starts with the file's name.
TEST(JsonFields, EveryFailureIsOneLineNamingTheFile) {
  // Checks nothing, so only the parsing can fail.
  auto nothing = [](const JsonFields&, const json&) {};
  // Goes round JsonFields and asks the library for the wrong type, which throws; ReadJson must
  // turn that into a message too.
  auto wrongType = [](const JsonFields&, const json& doc) { (void)doc.at("name").get<std::string>(); };
  // Cut short, empty, and complete but followed by more text.
  for (const char* text : {"{ \"a\": ", "", "{\"a\": 1} trailing"}) {
    const std::string error = Read(text, nothing);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The rest is the library's own wording and is not fixed here.
    EXPECT_EQ(error.rfind("data.json: not valid JSON", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  const std::string error = Read(R"({"name": 5})", wrongType);
  EXPECT_EQ(error.rfind("data.json: ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  // The same reader gives an empty message on a good text, so the failures above came from the
  // texts.
  EXPECT_EQ(Read(R"({"a": 1})", nothing), "");
}

}  // namespace
}  // namespace engine
