/*
 * Checks the built-in vehicle tunings and the reading of tuning JSON from text and from disk.
 * ParseTuning and LoadTuningFile return a result with either a tuning or a one-line error, and the
 * tests look at both sides. The parsing tests share one minimal document: it must load as it
 * stands, and the failure cases are made by editing its text.
 */
#include "vehicle/VehicleTuning.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace vehicle {
namespace {

// The failure cases find and replace exact pieces of this text, so a change in its spacing or
// order must be repeated there.
const char* kMinimal = R"({
  "name": "Test",
  "engine": { "torqueCurve": [[1000, 100], [5000, 200]] },
  "gearbox": { "ratios": [3, 2, 1] },
  "axles": [ { "position": 1.2, "steered": true, "driven": true }, { "position": -1.2, "handbrake": true } ]
})";

TEST(VehicleTuning, EveryBuiltInVehicleLoads) {
  const auto names = BuiltInTuningNames();
  for (const char* expected : {"MZ6", "MST", "EVX", "Sedan", "SUV", "Bus"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    const VehicleTuning* t = BuiltInTuning(expected);
    ASSERT_NE(t, nullptr) << expected;
    EXPECT_GE(t->WheelCount(), 4);
    EXPECT_GT(t->TorqueAt(3000.f), 0.f);
  }
  // The bus is the one checked for six wheels, which shows that the count follows the axles and is
  // not fixed at four.
  EXPECT_EQ(BuiltInTuning("Bus")->WheelCount(), 6);
  EXPECT_EQ(BuiltInTuning("NoSuchCar"), nullptr);
}

TEST(VehicleTuning, ThePoliceCarsDifferInPowerAndHandling) {
  const VehicleTuning& a = *BuiltInTuning("MZ6");
  const VehicleTuning& b = *BuiltInTuning("MST");
  const VehicleTuning& c = *BuiltInTuning("EVX");
  EXPECT_EQ(a.drive, Drive::Front);
  EXPECT_EQ(b.drive, Drive::Rear);
  EXPECT_EQ(c.drive, Drive::All);
  EXPECT_NE(a.TorqueAt(4500.f), b.TorqueAt(4500.f));
  EXPECT_NE(b.steering.maxAngle, c.steering.maxAngle);
}

TEST(VehicleTuning, MinimalFileKeepsDefaultsAndInterpolatesTorque) {
  const TuningResult r = ParseTuning(kMinimal, "test.json");
  // Stops the test on failure, since the next line dereferences the tuning.
  ASSERT_TRUE(r.tuning) << r.error;
  const VehicleTuning& t = *r.tuning;
  EXPECT_EQ(t.name, "Test");
  // 3000 lies halfway between the points at 1000 and 5000, so the torque is 100 + 0.5 * (200 -
  // 100) = 150. Outside the curve the nearest end point holds: 100 at 500 rpm and 200 at 9000.
  EXPECT_FLOAT_EQ(t.TorqueAt(3000.f), 150.f);
  EXPECT_FLOAT_EQ(t.TorqueAt(500.f), 100.f);
  EXPECT_FLOAT_EQ(t.TorqueAt(9000.f), 200.f);
  EXPECT_FLOAT_EQ(t.body.mass, BodyTuning{}.mass);
  ASSERT_EQ(t.axles.size(), 2u);
  EXPECT_TRUE(t.axles[0].steered);
  EXPECT_TRUE(t.axles[1].handbrake);
}

TEST(VehicleTuning, BadFilesNameTheFileAndTheField) {
  struct Case {
    const char* name;
    std::string text;
    std::string mentions;
  };
  // Replaces the first match only. If the text to replace is gone, the result is not JSON, so the
  // case fails on its expected message instead of quietly testing the unedited document.
  auto with = [](std::string from, std::string to) {
    std::string s = kMinimal;
    const auto at = s.find(from);
    return at == std::string::npos ? std::string("missing ") + from : s.replace(at, from.size(), to);
  };
  // Each row breaks one thing and names the field path expected in the error. List indexes count
  // from zero: in [3, 4, 1] the 4 is reported as ratios[1]. The wheel curve row sets only
  // asymptoteSlip, so 0.05 is judged against the default extremumSlip.
  const Case cases[] = {
      {"not JSON", "{ nope", "bad.json: not valid JSON"},
      {"misspelt field", with(R"("name": "Test",)", R"("name": "Test", "egine": {},)"),
       "bad.json: egine: unknown field"},
      {"misspelt nested field", with(R"("engine": {)", R"("engine": { "idleRPM": 800,)"),
       "engine.idleRPM: unknown field"},
      {"out of range", with(R"("engine": {)", R"("engine": { "idleRpm": -5,)"), "engine.idleRpm: must be between"},
      {"ratios rising", with("[3, 2, 1]", "[3, 4, 1]"), "gearbox.ratios[1]: ratios must fall"},
      {"torque curve going back", with("[[1000, 100], [5000, 200]]", "[[1000, 100], [900, 200]]"),
       "engine.torqueCurve[1]"},
      {"one axle", with(R"(, { "position": -1.2, "handbrake": true })", ""), "axles: must be a list of 2 to 4 axles"},
      {"nothing driven", with(R"("driven": true)", R"("driven": false)"), "axles: no axle is driven"},
      {"bad drive", with(R"("name": "Test",)", R"("name": "Test", "drive": "sideways",)"), R"(drive: must be "front")"},
      {"no name", with(R"("name": "Test",)", ""), "name: is missing"},
      {"wheel curve",
       with(R"("position": 1.2,)", R"("position": 1.2, "wheel": { "forwardFriction": { "asymptoteSlip": 0.05 } },)"),
       "axles[0].wheel.forwardFriction.asymptoteSlip: must be above extremumSlip"},
  };
  for (const Case& c : cases) {
    const TuningResult r = ParseTuning(c.text, "bad.json");
    EXPECT_FALSE(r.tuning) << c.name;
    // A substring is enough, so the wording after the field path can change freely.
    EXPECT_NE(r.error.find(c.mentions), std::string::npos) << c.name << ": " << r.error;
    EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.name << ": one line";
  }
}

TEST(VehicleTuning, MissingFileSaysSo) {
  const TuningResult r = LoadTuningFile("/nonexistent/car.json");
  EXPECT_FALSE(r.tuning);
  EXPECT_EQ(r.error, "/nonexistent/car.json: cannot be read");
}

TEST(VehicleTuning, FileOnDiskLoads) {
  const std::string path = ::testing::TempDir() + "/vehicle_tuning_test.json";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // Stops before fputs, which must not be given a null stream.
  ASSERT_NE(f, nullptr);
  std::fputs(kMinimal, f);
  std::fclose(f);
  const TuningResult r = LoadTuningFile(path);
  EXPECT_TRUE(r.tuning) << r.error;
  std::remove(path.c_str());
}

}  // namespace
}  // namespace vehicle
