/*
 * Checks how a capture's file name is built from a calendar time and a callback that says whether
 * a name is in use. The callback is either fixed (nothing taken, everything taken) or backed by a
 * set that fills up as names are handed out.
 */
#include "app/ScreenshotName.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// std::tm counts years from 1900 and months from 0, so year 2026, month 12 is stored as 126 and
// 11.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(ScreenshotName, IsTheLocalDateAndTimeWithLeadingZeros) {
  const auto none = [](const std::string&) { return false; };
  EXPECT_EQ(app::ScreenshotFileName(At(2026, 12, 25, 14, 22, 33), none), "patroli-20261225-142233.png");
  EXPECT_EQ(app::ScreenshotFileName(At(2027, 1, 2, 3, 4, 5), none), "patroli-20270102-030405.png");
  // A null callback counts as "nothing is taken".
  EXPECT_EQ(app::ScreenshotFileName(At(2027, 1, 2, 3, 4, 5), nullptr), "patroli-20270102-030405.png");
}

TEST(ScreenshotName, CountsOnWhileTheNameIsTaken) {
  std::set<std::string> folder;
  const auto taken = [&](const std::string& name) { return folder.count(name) > 0; };
  const std::tm now = At(2026, 12, 25, 9, 0, 59);
  // Each name joins the folder only after its check, so the next round finds one more taken and
  // the counter goes from none to 2, then 3.
  for (const char* expected :
       {"patroli-20261225-090059.png", "patroli-20261225-090059-2.png", "patroli-20261225-090059-3.png"}) {
    const std::string name = app::ScreenshotFileName(now, taken);
    EXPECT_EQ(name, expected);
    folder.insert(name);
  }
  // The next second starts again without a counter.
  EXPECT_EQ(app::ScreenshotFileName(At(2026, 12, 25, 9, 1, 0), taken), "patroli-20261225-090100.png");
}

TEST(ScreenshotName, GivesUpCountingWhenEveryNameIsTaken) {
  // This callback never reports a free name, so the call returning at all shows that the search is
  // bounded; the text after the last dash is left open.
  const std::string name = app::ScreenshotFileName(At(2026, 12, 25, 9, 0, 0), [](const std::string&) { return true; });
  EXPECT_EQ(name.rfind("patroli-20261225-090000-", 0), 0u) << name;
}

}  // namespace
