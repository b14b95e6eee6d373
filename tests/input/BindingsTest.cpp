/*
 * Checks the built-in control table and the JSON parser for binding tables. The defaults are
 * walked to see that the listed controls are bound and that no key serves two buttons. The parser
 * is fed JSON strings; it returns a bool, fills an error text, and changes the caller's table only
 * on success.
 */
#include "input/Bindings.h"

#include <gtest/gtest.h>

#include "input/ControlNames.h"

namespace input {
namespace {

TEST(Bindings, GameTableCoversEveryControl) {
  const Bindings& b = Bindings::Defaults();
  for (auto name : {controls::kSirine, controls::kClaxon, controls::kClaxon1, controls::kClaxon2, controls::kClaxon3,
                    controls::kLight, controls::kReset, controls::kSeinLeft, controls::kSeinRight, controls::kHazard,
                    controls::kWiper, controls::kSpion, controls::kStarter, controls::kCamera,
                    controls::kForwardReverse, controls::kShowHideUI}) {
    auto it = b.buttons.find(name);
    ASSERT_NE(it, b.buttons.end()) << name;
    EXPECT_FALSE(it->second.keys.empty()) << name;
  }
  for (auto name : {controls::kHorizontal, controls::kVertical, controls::kGas, controls::kBrake, controls::kHandBrake,
                    controls::kTouchX, controls::kTiltX}) {
    // An axis needs only an entry here, whereas each button above must also have a key.
    EXPECT_NE(b.axes.find(name), b.axes.end()) << name;
  }
  // The lookup by at needs a std::string key, while find above takes the name as it is.
  EXPECT_EQ(b.axes.at(std::string(controls::kHorizontal)).gamepadAxis, "LeftX");
  // No key drives two equipment buttons at once.
  std::map<std::string, std::string> owner;
  for (const auto& [name, bb] : b.buttons) {
    for (const auto& k : bb.keys) {
      // When the key is already taken, emplace keeps the first entry, so owner[k] names the
      // earlier button in the message. A key listed twice for one button fails as well.
      EXPECT_TRUE(owner.emplace(k, name).second) << k << " bound to " << owner[k] << " and " << name;
    }
  }
}

struct BadCase {
  const char* json;
  const char* message;  // part of the error
};

TEST(Bindings, RejectsBadTablesWithWhereAndWhat) {
  const BadCase cases[] = {
      {"not json", "not valid JSON"},
      {"[]", "top level"},
      {R"({"buttons": {"Sirine": {"keys": "Q"}}})", "buttons.Sirine.keys: must be a list"},
      {R"({"buttons": {"Sirine": {"kyes": ["Q"]}}})", "buttons.Sirine.kyes: unknown field"},
      {R"({"axes": {"Horizontal": {"deadZone": 2}}})", "axes.Horizontal.deadZone: must be between"},
      {R"({"axes": {"Horizontal": {"invert": "yes"}}})", "axes.Horizontal.invert"},
      {R"({"axes": {"Gas": {"positive": [""]}}})", "axes.Gas.positive"},
      {R"({"extra": 1})", "extra: unknown field"},
  };
  for (const auto& c : cases) {
    Bindings b;
    // A marker entry: a parser that cleared or replaced the table before it met the error would
    // lose it.
    b.buttons["Keep"] = {};
    std::string error;
    EXPECT_FALSE(Bindings::Parse(c.json, "my.json", b, error)) << c.json;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // Searching backwards from position 0 can match only at the front, so this checks that the
    // error starts with the source name.
    EXPECT_EQ(error.rfind("my.json", 0), 0u) << error;
    EXPECT_EQ(b.buttons.count("Keep"), 1u);  // untouched on failure
  }
}

TEST(Bindings, ParsesAxisFields) {
  Bindings b;
  std::string error;
  ASSERT_TRUE(Bindings::Parse(
      R"({"axes": {"Steer": {"negative": ["A"], "positive": ["D"], "positiveGamepad": ["RB"],
          "gamepadAxis": "RightX", "invert": true, "deadZone": 0.2, "scale": 2, "sensitivity": 4, "gravity": 5}}})",
      "t", b, error))
      << error;
  const AxisBinding& a = b.axes.at("Steer");
  EXPECT_EQ(a.negativeKeys, std::vector<std::string>{"A"});
  EXPECT_EQ(a.positiveGamepadButtons, std::vector<std::string>{"RB"});
  EXPECT_TRUE(a.invert);
  // The four numbers all differ, so a value read into the wrong field shows up.
  EXPECT_FLOAT_EQ(a.deadZone, 0.2f);
  EXPECT_FLOAT_EQ(a.scale, 2.f);
  EXPECT_FLOAT_EQ(a.sensitivity, 4.f);
  EXPECT_FLOAT_EQ(a.gravity, 5.f);
}

}  // namespace
}  // namespace input
