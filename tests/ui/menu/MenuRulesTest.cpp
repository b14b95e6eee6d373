// The garage's tuning bars from the cars' tuning data, and the rules of the player name.
#include <gtest/gtest.h>

#include <string>

#include "ui/garage/CarStats.h"
#include "ui/menu/GarageUIManager.h"
#include "ui/menu/PlayerName.h"
#include "vehicle/VehicleTuning.h"

namespace {

// Returns a reference to the shared built-in data, so a test that wants to alter a value must copy
// it into a variable first.
const vehicle::VehicleTuning& Tuning(const char* name) {
  const vehicle::VehicleTuning* t = vehicle::BuiltInTuning(name);
  EXPECT_NE(t, nullptr) << name;
  return *t;
}

TEST(CarStats, EveryPoliceCarFillsEachBarPartly) {
  for (const char* name : {"MZ6", "MST", "EVX"}) {
    const ui::CarStats s = ui::CarStatsOf(Tuning(name));
    // Both limits are strict: a bar at exactly 1 would leave no room to show a better car.
    for (float bar : {s.speed, s.handling, s.acceleration, s.brakes}) {
      EXPECT_GT(bar, 0.3f) << name;
      EXPECT_LT(bar, 1.f) << name;
    }
  }
}

TEST(CarStats, FollowTheTuning) {
  // The sporty sedan is the quickest and most agile; the heavy SUV has the least brake per kilogram.
  const ui::CarStats mz6 = ui::CarStatsOf(Tuning("MZ6"));
  const ui::CarStats mst = ui::CarStatsOf(Tuning("MST"));
  const ui::CarStats evx = ui::CarStatsOf(Tuning("EVX"));
  EXPECT_GT(mst.speed, mz6.speed);
  EXPECT_GT(mst.acceleration, mz6.acceleration);
  EXPECT_GT(mst.acceleration, evx.acceleration);
  EXPECT_GT(mst.handling, evx.handling);
  EXPECT_LT(evx.brakes, mz6.brakes);

  // This is a copy, so doubling the mass leaves the built-in MZ6 as it was for the other tests.
  vehicle::VehicleTuning heavier = Tuning("MZ6");
  heavier.body.mass *= 2.f;
  const ui::CarStats h = ui::CarStatsOf(heavier);
  EXPECT_LT(h.acceleration, mz6.acceleration);
  EXPECT_LT(h.brakes, mz6.brakes);
  EXPECT_FLOAT_EQ(h.speed, mz6.speed) << "mass does not change the top speed";
}

TEST(CarStats, TopSpeedIsTheLowerOfDragAndGearing) {
  // Also a copy, because the top gear is changed below.
  vehicle::VehicleTuning t = Tuning("MZ6");
  const float free = ui::TopSpeedKmh(t);
  EXPECT_GT(free, 150.f);
  EXPECT_LT(free, 300.f);
  // The last ratio is the top gear. Tripling it makes the wheels turn three times slower at the
  // same engine speed.
  t.gearbox.ratios.back() *= 3.f;  // a short top gear: the red line comes first
  const float geared = ui::TopSpeedKmh(t);
  EXPECT_LT(geared, free);
  // Engine rpm becomes radians per second, is divided by the total gear ratio and multiplied by
  // the wheel radius for metres per second, then by 3.6 for km/h. For example 6000 rpm, a total
  // ratio of 6 and a 0.3 m wheel give 628.3 / 6 * 0.3 = 31.4 m/s, or 113 km/h.
  const float redLine = t.engine.maxRpm * 2.f * 3.14159265f / 60.f * t.axles.front().wheel.radius /
                        (t.gearbox.ratios.back() * t.gearbox.finalDrive) * 3.6f;
  EXPECT_NEAR(geared, redLine, 0.01f);
}

struct NameCase {
  std::string typed;
  std::string clean;
};

// The limit counts characters, not bytes: 19 letters plus one three-byte character make 20 and
// stay whole at 22 bytes. Line and control characters are dropped, while a byte that is not valid
// UTF-8 becomes the replacement character. Some literals are split in two so that a following
// letter is not read as part of the hex escape.
TEST(PlayerName, KeepsTwentyCharactersWithoutControls) {
  const NameCase cases[] = {
      {"Budi", "Budi"},
      {"", ""},
      {"a\rb\nc\td\x1b"
       "e",
       "abcde"},
      {"\xc2\x85next\xe2\x80\xa9para", "nextpara"},
      {"12345678901234567890X", "12345678901234567890"},
      {"\xe5\xb7\xa1\xe8\xad\xa6", "\xe5\xb7\xa1\xe8\xad\xa6"},  // CJK stays, two characters
      {std::string(19, 'x') + "\xe5\xb7\xa1\xe8\xad\xa6", std::string(19, 'x') + "\xe5\xb7\xa1"},
      {"<color=red>Me</color>", "<color=red>Me</color"},  // 21 characters: cut, never parsed
      {"bad\xff"
       "byte",
       "bad\xef\xbf\xbd"
       "byte"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(ui::CleanPlayerName(c.typed), c.clean) << c.typed;
}

// Parts compare as numbers, not as decimals or text: 1.3 is older than 1.22 because 3 < 22, while
// 1.30 is newer. A missing part counts as zero, so 1.22.0 equals 1.22 but 1.22.1 is later. Empty
// or non-numeric text is not newer.
TEST(UpdateNotice, OnlyALaterReleaseIsNew) {
  struct Case {
    const char* offered;
    const char* running;
    bool newer;
  };
  const Case cases[] = {{"1.22", "1.22", false},   {"1.23", "1.22", true},  {"1.3", "1.22", false},
                        {"1.30", "1.22", true},    {"2.0", "1.22", true},   {"1.22.1", "1.22", true},
                        {"1.22.0", "1.22", false}, {"1.21", "1.22", false}, {"", "1.22", false},
                        {"abc", "1.22", false},    {"1..5", "1.2", false}};
  for (const Case& c : cases)
    EXPECT_EQ(ui::GarageUIManager::IsNewerVersion(c.offered, c.running), c.newer) << c.offered << " vs " << c.running;
}

}  // namespace
