/*
 * Runs the save command inside the test process and judges it by its exit code and the text it
 * leaves in two string streams. A test makes a temporary folder, passes arguments (and JSON as
 * standard input for write) through Save, and often runs dump afterwards, so that the file on disk
 * is checked through the same command that a user would run. Dumps are mostly compared as parsed
 * JSON, which ignores spacing and key order; where the text itself matters, a separate check
 * searches the raw output. Code 0 means success, 1 a bad file or bad input, and 2 wrong arguments.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/TempFolder.h"
#include "profile/ProfileJson.h"
#include "profile/SaveCommand.h"
#include "profile/SaveFile.h"

namespace {

using testing_support::TempFolder;

// What one run left behind: its exit code and the text of both streams, copied out so that they
// outlive the streams.
struct CommandRun {
  int code;
  std::string out, err;
};

// The arguments start at the verb, as in {"new", file}, without a program name. The command runs
// in its own statement before the streams are read, so their text is complete when copied.
CommandRun Save(std::vector<std::string> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int code = profile::RunSaveCommand(args, in, out, err);
  return {code, out.str(), err.str()};
}

// A fresh profile has 20 unlock flags and 20 skin rows of four, with the first flag set in each. A
// change to the defaults in PlayerData::New must be repeated here.
constexpr const char* kDefaultJson = R"({
  "coin": 1000,
  "fuel": 50.0,
  "name": "Guest",
  "point": 0,
  "rank": 0,
  "skinData": [
    [true, false, false, false], [true, false, false, false], [true, false, false, false],
    [true, false, false, false], [true, false, false, false], [true, false, false, false],
    [true, false, false, false], [true, false, false, false], [true, false, false, false],
    [true, false, false, false], [true, false, false, false], [true, false, false, false],
    [true, false, false, false], [true, false, false, false], [true, false, false, false],
    [true, false, false, false], [true, false, false, false], [true, false, false, false],
    [true, false, false, false], [true, false, false, false]
  ],
  "unlocked": [true, false, false, false, false, false, false, false, false, false,
               false, false, false, false, false, false, false, false, false, false],
  "version": "1.22"
})";

TEST(SaveCommand, NewThenDumpShowsTheDefaultProfile) {
  TempFolder dir;
  const std::string file = dir / "a.zdx";
  const CommandRun made = Save({"new", file});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_TRUE(made.err.empty());
  const CommandRun dumped = Save({"dump", file});
  ASSERT_EQ(dumped.code, 0) << dumped.err;
  EXPECT_EQ(nlohmann::json::parse(dumped.out), nlohmann::json::parse(kDefaultJson));
  // The JSON comparison ignores trailing whitespace, so the final newline needs its own check.
  EXPECT_EQ(dumped.out.back(), '\n');
}

TEST(SaveCommand, WriteReadsJsonAndDumpGivesItBack) {
  TempFolder dir;
  const std::string file = dir / "b.zdx";
  const std::string input = R"({"version": "1.22", "name": "Sersan \u00d1oel \u8b66\u5bdf", "coin": 5, "point": 30,
    "rank": 1, "unlocked": [true, true, false], "skinData": [[true, true, false, false], null, null], "fuel": 0.1})";
  const CommandRun wrote = Save({"write", file}, input);
  ASSERT_EQ(wrote.code, 0) << wrote.err;
  const CommandRun dumped = Save({"dump", file});
  ASSERT_EQ(dumped.code, 0) << dumped.err;
  EXPECT_EQ(nlohmann::json::parse(dumped.out), nlohmann::json::parse(input));
  // The closing newline in the pattern proves that nothing follows 0.1. Widened to a double, the
  // same float would print as 0.10000000149011612.
  EXPECT_NE(dumped.out.find("\"fuel\": 0.1\n"), std::string::npos) << dumped.out;  // the float, not its double
  EXPECT_LT(dumped.out.find("\"version\""), dumped.out.find("\"name\""));          // members in file order

  // Missing keys are the zero values of a file that lacks them.
  ASSERT_EQ(Save({"write", file}, R"({"coin": 7})").code, 0);
  // The file still held a name and skins from the write above. Null here shows that write replaces
  // the whole profile and does not merge into it.
  const auto read = nlohmann::json::parse(Save({"dump", file}).out);
  EXPECT_EQ(read["coin"], 7);
  EXPECT_TRUE(read["name"].is_null());
  EXPECT_TRUE(read["skinData"].is_null());
  EXPECT_EQ(read["fuel"], 0.0);
}

TEST(SaveCommand, BadFilesGiveOneLineWithOffsetAndExitOne) {
  TempFolder dir;
  const std::string file = dir / "bad.zdx";
  {
    std::ofstream out(file, std::ios::binary);
    // The length is passed because the first byte is zero, and a string built from the bare
    // literal would end there. The five bytes are a record type and one 32-bit id, so the next
    // field, the header id, starts at offset 5 with nothing left to read.
    out << std::string("\x00\x01\x00\x00\x00", 5);
  }
  const CommandRun r = Save({"dump", file});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.out.empty());
  EXPECT_EQ(r.err, "patroli save: " + file + ": offset 5: truncated: header id needs 4 bytes, 0 left\n");

  const CommandRun missing = Save({"dump", dir / "none.zdx"});
  EXPECT_EQ(missing.code, 1);
  // The text is the system's own message for a file that does not exist.
  EXPECT_NE(missing.err.find("No such file"), std::string::npos) << missing.err;
}

// The cases share one path, and the file must still be absent after each of them, so input has to
// be checked in full before the output is created.
TEST(SaveCommand, BadInputIsRefusedAndWritesNothing) {
  TempFolder dir;
  const std::string file = dir / "c.zdx";
  struct Case {
    const char* input;
    const char* message;
  };
  // Values are picked just outside a rule: 3000000000 is whole but above 2147483647, and 1e300 is
  // a valid double but far above the float maximum of about 3.4e38. Element numbers in messages
  // count from zero, so the 5 in skinData is reported as element 1.
  const Case cases[] = {
      {"{not json", "not JSON at byte"},
      {"[1, 2]", "must be a JSON object"},
      {R"({"coin": "many"})", "'coin' must be a whole number"},
      {R"({"coin": 3000000000})", "'coin' must be a whole number that fits 32 bits"},
      {R"({"unlocked": [true, 1]})", "'unlocked' must hold only true or false"},
      {R"({"skinData": [[true], 5]})", "'skinData[1]' must be an array of booleans or null"},
      {R"({"fuel": "full"})", "'fuel' must be a number"},
      {R"({"fuel": 1e300})", "'fuel' is out of the range of a float"},
      {R"({"coins": 5})", "unknown key 'coins'"},
  };
  for (const Case& c : cases) {
    const CommandRun r = Save({"write", file}, c.input);
    EXPECT_EQ(r.code, 1) << c.input;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.input << " -> " << r.err;
    // One newline in total means that the error stays on a single line, even when the JSON
    // parser's message is part of it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(std::ifstream(file).good()) << c.input;
  }
}

// In order: no verb, a verb without its file, an unknown verb, an empty path and one argument too
// many.
TEST(SaveCommand, UsageErrorsExitTwo) {
  for (const auto& args :
       std::vector<std::vector<std::string>>{{}, {"dump"}, {"load", "x"}, {"new", ""}, {"new", "a", "b"}}) {
    const CommandRun r = Save(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("usage: patroli save"), std::string::npos) << r.err;
  }
}

TEST(SaveCommand, DumpPrintsBrokenNamesWithoutFailing) {
  TempFolder dir;
  const std::string file = dir / "d.zdx";
  // The file is built with the serializer directly, because the name must hold bytes that are not
  // valid UTF-8.
  profile::PlayerData p = profile::PlayerData::New();
  p.name = std::string("bad \xFF\xFE utf8");
  const auto bytes = profile::SerializePlayerData(p);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // dump opens the file.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  const CommandRun r = Save({"dump", file});
  ASSERT_EQ(r.code, 0) << r.err;
  // Each of the two invalid bytes becomes one U+FFFD, which is EF BF BD in UTF-8, and the text
  // around them is kept.
  EXPECT_EQ(nlohmann::json::parse(r.out)["name"], "bad \xEF\xBF\xBD\xEF\xBF\xBD utf8");
}

}  // namespace
