/*
 * Covers the script language without running it: ParseScript turns text into a list of steps or
 * into a one-line error, LoadScript does the same from a file, and Compare decides the conditions
 * of until and expect. Valid scripts are checked field by field, and bad ones by a part of the
 * message. Steps share one struct, so which fields carry meaning depends on the step's kind;
 * seconds, for example, is a duration, a timeout or a time of day.
 */
#include "app/Script.h"

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/TempFolder.h"

using app::CompareOp;
using app::ScriptStep;
using Kind = ScriptStep::Kind;
using nlohmann::json;

namespace {

TEST(Script, ParsesEveryStep) {
  const char* text =
      "# a whole-line comment\n"
      "\n"
      "wait 1.5\n"
      "frames 10   # trailing comment\n"
      "down Gas\n"
      "up Gas\n"
      "press Sirine\n"
      "hold Brake 0.25\n"
      "axis Horizontal -0.5\n"
      "tap \"Play Button\"\n"
      "pref \"Key With Spaces\" -3\n"
      "screenshot shot.png\n"
      "dump state.json\n"
      "until /activeScene == \"Main Menu\" 10\n"
      "expect /frame >= 120\n"
      "quit\n";
  auto script = app::ParseScript(text, "s.txt");
  ASSERT_TRUE(script.IsOk()) << script.Message();
  const auto& s = script.Value().steps;
  // Sixteen lines give fourteen steps: the comment and the blank line produce none.
  ASSERT_EQ(s.size(), 14u);
  EXPECT_EQ(s[0].kind, Kind::Wait);
  EXPECT_DOUBLE_EQ(s[0].seconds, 1.5);
  // Skipped lines still count, so a reported line number matches what an editor shows.
  EXPECT_EQ(s[0].line, 3);
  EXPECT_EQ(s[1].kind, Kind::Frames);
  // The text from # to the end of the line is dropped, and the spaces before it do no harm.
  EXPECT_EQ(s[1].frames, 10);
  EXPECT_EQ(s[2].kind, Kind::Down);
  EXPECT_EQ(s[2].name, "Gas");
  EXPECT_EQ(s[3].kind, Kind::Up);
  EXPECT_EQ(s[4].kind, Kind::Press);
  EXPECT_EQ(s[4].name, "Sirine");
  EXPECT_EQ(s[5].kind, Kind::Hold);
  EXPECT_DOUBLE_EQ(s[5].seconds, 0.25);
  EXPECT_EQ(s[6].kind, Kind::Axis);
  EXPECT_FLOAT_EQ(s[6].axisValue, -0.5f);
  EXPECT_EQ(s[7].kind, Kind::Tap);
  EXPECT_EQ(s[7].name, "Play Button");
  EXPECT_EQ(s[8].kind, Kind::Pref);
  EXPECT_EQ(s[8].name, "Key With Spaces");
  EXPECT_EQ(s[8].prefValue, -3);
  EXPECT_EQ(s[9].kind, Kind::Screenshot);
  EXPECT_EQ(s[10].kind, Kind::Dump);
  EXPECT_EQ(s[10].name, "state.json");
  EXPECT_EQ(s[11].kind, Kind::Until);
  EXPECT_EQ(s[11].name, "/activeScene");
  EXPECT_EQ(s[11].value, json("Main Menu"));
  // For until, the last word is the timeout and goes into seconds, apart from the value to compare
  // with.
  EXPECT_DOUBLE_EQ(s[11].seconds, 10.0);
  EXPECT_EQ(s[12].kind, Kind::Expect);
  EXPECT_EQ(s[12].op, CompareOp::GreaterEqual);
  EXPECT_EQ(s[12].value, json(120));
  EXPECT_EQ(s[13].kind, Kind::Quit);
}

TEST(Script, ValuesAreJsonOrBareWords) {
  struct Case {
    const char* token;
    json expected;
  };
  // A word that reads as JSON keeps its JSON type, so 42 is a number and null is null. Placeholder
  // isn't JSON and becomes a string. Quotes force a string, even around 42, and \" inside them
  // stands for a plain quote.
  const Case cases[] = {
      {"42", json(42)},
      {"-1.25", json(-1.25)},
      {"true", json(true)},
      {"false", json(false)},
      {"null", json(nullptr)},
      {"\"Escort Mode\"", json("Escort Mode")},
      {"Placeholder", json("Placeholder")},
      {"\"42\"", json("42")},
      {"\"a\\\"b\"", json("a\"b")},
  };
  for (const Case& c : cases) {
    auto script = app::ParseScript(std::string("expect /x == ") + c.token, "v.txt");
    ASSERT_TRUE(script.IsOk()) << c.token << ": " << script.Message();
    EXPECT_EQ(script.Value().steps[0].value, c.expected) << c.token;
  }
}

// Every case must be refused with a message that holds the expected part. Cases that start with
// "script t.txt:" pin down the line number too; the shorter ones look only at the reason.
TEST(Script, BadLinesFailWithFileLineAndReason) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"jump 3", "script t.txt:1: unknown step 'jump'"},
      {"wait\n", "script t.txt:1: wait: expected 'wait SECONDS'"},
      {"wait -1", "script t.txt:1: wait: '-1' is not a number of seconds"},
      {"wait soon", "'soon' is not a number of seconds"},
      {"# ok\nwait 1 2", "script t.txt:2: wait: expected 'wait SECONDS'"},
      {"frames 1.5", "frames: '1.5' is not a whole number of frames"},
      {"frames -2", "is not a whole number of frames"},
      {"down", "down: expected 'down NAME'"},
      {"press a b", "press: expected 'press NAME'"},
      {"hold Gas", "hold: expected 'hold NAME SECONDS'"},
      {"axis Horizontal left", "axis: 'left' is not a number"},
      {"pref Quality high", "pref: 'high' is not a 32-bit whole number"},
      {"pref Quality 3000000000", "is not a 32-bit whole number"},
      {"expect frame == 1", "expect: 'frame' is not a JSON pointer"},
      {"expect /frame ~= 1", "expect: '~=' is not one of"},
      {"expect /frame ==", "expect: expected 'expect JSONPOINTER OP VALUE'"},
      {"until /frame == 1", "until: expected 'until JSONPOINTER OP VALUE TIMEOUT_SECONDS'"},
      {"until /frame == 1 forever", "until: 'forever' is not a number of seconds"},
      {"tap \"unterminated", "script t.txt:1: unterminated quoted text"},
      {"tap \"a\"b", "text after a closing quote"},
      {"quit now", "quit: expected 'quit'"},
      {"teleport 1 2", "teleport: expected 'teleport X Y Z [HEADING_DEGREES]'"},
      {"teleport 1 2 3 90 5", "teleport: expected 'teleport X Y Z [HEADING_DEGREES]'"},
      {"teleport 1 up 3", "teleport: 'up' is not a number"},
      {"teleport 1 2 3 \"90\"", "teleport: '90' is not a number"},
      {"sky", "sky: expected 'sky HH:MM [rain]'"},
      {"sky 22:00 snow", "sky: expected 'sky HH:MM [rain]'"},
      {"sky 22:00 rain now", "sky: expected 'sky HH:MM [rain]'"},
      {"sky 24:00", "sky: '24:00' is not a time of day from 00:00 to 23:59"},
      {"sky 18:60", "sky: '18:60' is not a time of day"},
      {"sky 7:00", "sky: '7:00' is not a time of day"},
      {"sky 1830", "sky: '1830' is not a time of day"},
      {"autopilot", "autopilot: expected 'autopilot on [pay] | autopilot off'"},
      {"autopilot maybe", "autopilot: expected 'autopilot on [pay] | autopilot off'"},
      {"autopilot off pay", "autopilot: expected 'autopilot on [pay] | autopilot off'"},
      {"autopilot on pay now", "autopilot: expected 'autopilot on [pay] | autopilot off'"},
      {"autopilot on cash", "autopilot: expected 'autopilot on [pay] | autopilot off'"},
      {"autopilot \"on\"", "autopilot: expected 'autopilot on [pay] | autopilot off'"},
      {"\"wait\" 1", "unknown step 'wait'"},
      {"wait 1\r\nfly\r\n", "script t.txt:2: unknown step 'fly'"},
  };
  for (const Case& c : cases) {
    auto script = app::ParseScript(c.text, "t.txt");
    // Stops at the first script that is wrongly accepted, since there would be no error message to
    // look at.
    ASSERT_FALSE(script.IsOk()) << c.text;
    EXPECT_NE(script.Message().find(c.expected), std::string::npos) << c.text << " -> " << script.Message();
    // The message must fit on one line, whatever line ends the script had.
    EXPECT_EQ(script.Message().find('\n'), std::string::npos) << script.Message();
  }
}

TEST(Script, TeleportTakesAPositionAndAnOptionalHeading) {
  // 1e1 shows that exponent notation is accepted as a coordinate: it reads as 10.
  auto script = app::ParseScript("teleport 1450 0.5 -553.6 90\nteleport -2 1e1 3\n", "t.txt");
  ASSERT_TRUE(script.IsOk()) << script.Message();
  const auto& s = script.Value().steps;
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].kind, Kind::Teleport);
  EXPECT_FLOAT_EQ(s[0].position[0], 1450.f);
  EXPECT_FLOAT_EQ(s[0].position[1], 0.5f);
  EXPECT_FLOAT_EQ(s[0].position[2], -553.6f);
  EXPECT_TRUE(s[0].hasHeading);
  EXPECT_FLOAT_EQ(s[0].heading, 90.f);
  EXPECT_FLOAT_EQ(s[1].position[0], -2.f);
  EXPECT_FLOAT_EQ(s[1].position[1], 10.f);
  // hasHeading is what tells "no heading given" from a heading of 0, so code that uses the step
  // must look at it first.
  EXPECT_FALSE(s[1].hasHeading);
  EXPECT_EQ(app::StepKeyword(Kind::Teleport), "teleport");
}

TEST(Script, SkyTakesATimeOfDayAndOptionalRain) {
  auto script = app::ParseScript("sky 18:30\nsky 00:00 rain\nsky 23:59\n", "t.txt");
  ASSERT_TRUE(script.IsOk()) << script.Message();
  const auto& s = script.Value().steps;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].kind, Kind::Sky);
  // The time of day is kept as seconds since midnight: 18 * 3600 + 30 * 60 = 66600.
  EXPECT_DOUBLE_EQ(s[0].seconds, 66600.0);
  EXPECT_FALSE(s[0].rain);
  EXPECT_DOUBLE_EQ(s[1].seconds, 0.0);
  EXPECT_TRUE(s[1].rain);
  // The latest time the format allows: 23 * 3600 + 59 * 60 = 86340, one minute short of a full
  // day.
  EXPECT_DOUBLE_EQ(s[2].seconds, 86340.0);
  EXPECT_EQ(app::StepKeyword(Kind::Sky), "sky");
}

// Three forms are valid. pay goes only with on, and it stays false when it isn't written.
TEST(Script, AutopilotSwitchesOnWithOptionalPayOrOff) {
  auto script = app::ParseScript("autopilot on\nautopilot on pay\nautopilot off\n", "t.txt");
  ASSERT_TRUE(script.IsOk()) << script.Message();
  const auto& s = script.Value().steps;
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].kind, Kind::Autopilot);
  EXPECT_TRUE(s[0].on);
  EXPECT_FALSE(s[0].pay);
  EXPECT_TRUE(s[1].on);
  EXPECT_TRUE(s[1].pay);
  EXPECT_FALSE(s[2].on);
  EXPECT_FALSE(s[2].pay);
  EXPECT_EQ(app::StepKeyword(Kind::Autopilot), "autopilot");
}

TEST(Script, WholeFileIsCheckedBeforeAnythingRuns) {
  auto script = app::ParseScript("wait 1\nexpect /frame == 1\nbogus\n", "late.txt");
  ASSERT_FALSE(script.IsOk());
  EXPECT_NE(script.Message().find("late.txt:3"), std::string::npos) << script.Message();
}

TEST(Script, LoadReportsMissingFile) {
  testing_support::TempFolder dir;
  auto missing = app::LoadScript(dir / "none.txt");
  ASSERT_FALSE(missing.IsOk());
  EXPECT_NE(missing.Message().find("none.txt"), std::string::npos);
  // The file must exist before the second load means anything, so a failed write ends the test
  // here.
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "ok.txt", "frames 2\nquit\n").IsOk());
  auto loaded = app::LoadScript(dir / "ok.txt");
  ASSERT_TRUE(loaded.IsOk()) << loaded.Message();
  EXPECT_EQ(loaded.Value().steps.size(), 2u);
}

TEST(Script, CompareTable) {
  // One value of each shape that the table needs: whole number, fraction, string, array and
  // object.
  const json state = json::parse(R"({"frame": 120, "time": 2.0, "name": "Main Menu",
                                     "scenes": ["Initialize Menu", "Main Menu"], "prefs": {"BGM": 1}})");
  struct Case {
    const char* pointer;
    CompareOp op;
    json value;
    bool expected;
  };
  // Numbers compare by value, so 120 equals 120.0, but never equals the string "120". Strings are
  // ordered among themselves; a string against a number is no order at all, so Less is false.
  // Contains means a case-sensitive part of a string, an element of an array or a key of an
  // object, and is false for a number.
  const Case cases[] = {
      {"/frame", CompareOp::Equal, 120, true},
      {"/frame", CompareOp::Equal, 120.0, true},
      {"/frame", CompareOp::Equal, "120", false},
      {"/frame", CompareOp::NotEqual, 121, true},
      {"/frame", CompareOp::Less, 121, true},
      {"/frame", CompareOp::Less, 120, false},
      {"/frame", CompareOp::LessEqual, 120, true},
      {"/frame", CompareOp::Greater, 119.5, true},
      {"/frame", CompareOp::GreaterEqual, 121, false},
      {"/time", CompareOp::GreaterEqual, 2, true},
      {"/name", CompareOp::Less, "Z", true},
      {"/name", CompareOp::Less, 5, false},
      {"/name", CompareOp::Contains, "Menu", true},
      {"/name", CompareOp::Contains, "menu", false},
      {"/scenes", CompareOp::Contains, "Main Menu", true},
      {"/scenes", CompareOp::Contains, "Escort Mode", false},
      {"/scenes/0", CompareOp::Equal, "Initialize Menu", true},
      {"/prefs", CompareOp::Contains, "BGM", true},
      {"/prefs", CompareOp::Contains, "SFX", false},
      {"/prefs/BGM", CompareOp::Equal, 1, true},
      {"/frame", CompareOp::Contains, 1, false},
  };
  for (const Case& c : cases) {
    // at() throws if the pointer leads nowhere, so each row must name something in the state. A
    // missing value is tested below with a null pointer.
    const json* actual = &state.at(json::json_pointer(c.pointer));
    EXPECT_EQ(app::Compare(actual, c.op, c.value), c.expected)
        << c.pointer << " " << app::CompareOpText(c.op) << " " << c.value.dump();
  }
  // Optional last argument: when the comparison fails, Compare writes the reason here. The table
  // above leaves it out.
  std::string why;
  EXPECT_FALSE(app::Compare(nullptr, CompareOp::NotEqual, 1, &why)) << "a missing value never passes";
  EXPECT_EQ(why, "nothing at that pointer");
}

}  // namespace
