/*
 * Hands damaged profiles to RepairPlayerData and compares the outcome with a profile built by
 * hand. The function mends its argument in place and returns notes; an empty result means it found
 * nothing to mend. A table of small edits covers single faults, and separate tests cover valid
 * data, arrays longer than usual and a profile without any arrays.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "profile/ProfileRepair.h"

namespace {

using profile::PlayerData;
using profile::RepairPlayerData;
using profile::SkinData;

TEST(ProfileRepair, LeavesAValidProfileAlone) {
  PlayerData p = PlayerData::New();
  // These values sit on the limits themselves, so the limits must count as valid.
  p.coin = 999999;
  p.rank = 15;
  p.point = 3000;
  p.fuel = 0.f;
  const PlayerData before = p;
  EXPECT_TRUE(RepairPlayerData(p).empty());
  EXPECT_EQ(p, before);
}

TEST(ProfileRepair, BringsBrokenProfilesToTheNearestValidOne) {
  struct Case {
    const char* label;
    // Damages a new profile; expected then edits a second new profile into the wanted result, so
    // untouched fields are compared too.
    std::function<void(PlayerData&)> breakIt;
    std::function<void(PlayerData&)> expected;  // applied to a fresh default profile
  };
  const Case cases[] = {
      {"negative coins", [](PlayerData& p) { p.coin = -5; }, [](PlayerData& p) { p.coin = 0; }},
      {"too many coins", [](PlayerData& p) { p.coin = 1000000; }, [](PlayerData& p) { p.coin = 999999; }},
      {"rank above the ladder", [](PlayerData& p) { p.rank = 40; }, [](PlayerData& p) { p.rank = 15; }},
      {"negative rank", [](PlayerData& p) { p.rank = -3; }, [](PlayerData& p) { p.rank = 0; }},
      {"points past the threshold",
       [](PlayerData& p) {
         p.rank = 2;
         p.point = 5000;
       },
       [](PlayerData& p) {
         // The rank is trusted and the points are cut to its threshold, 200 * (2 + 1) = 600.
         p.rank = 2;
         p.point = 600;
       }},
      {"negative points", [](PlayerData& p) { p.point = -1; }, [](PlayerData& p) { p.point = 0; }},
      {"fuel not a number", [](PlayerData& p) { p.fuel = std::numeric_limits<float>::quiet_NaN(); },
       [](PlayerData& p) { p.fuel = 0; }},
      {"fuel overfull", [](PlayerData& p) { p.fuel = std::numeric_limits<float>::infinity(); },
       [](PlayerData& p) { p.fuel = 50; }},
      {"fuel negative", [](PlayerData& p) { p.fuel = -2; }, [](PlayerData& p) { p.fuel = 0; }},
      {"no car flags", [](PlayerData& p) { p.unlocked.reset(); }, [](PlayerData&) {}},
      {"short car flags",
       [](PlayerData& p) {
         // The three flags given must survive while the rest are filled in as locked. Car 0 is
         // already open in a new profile, so only 1 and 2 are set below.
         p.unlocked = std::vector<bool>{true, true, true};
       },
       [](PlayerData& p) { (*p.unlocked)[1] = (*p.unlocked)[2] = true; }},
      {"no skin records", [](PlayerData& p) { p.skinData.reset(); }, [](PlayerData&) {}},
      {"short skin records",
       [](PlayerData& p) {
         // Leaves two of the 20 records. The flag set in the second one shows that padding keeps
         // the records that exist.
         p.skinData->resize(2);
         (*(*p.skinData)[1]->unlocked)[3] = true;
       },
       [](PlayerData& p) { (*(*p.skinData)[1]->unlocked)[3] = true; }},
      {"null skin record", [](PlayerData& p) { (*p.skinData)[7].reset(); }, [](PlayerData&) {}},
      {"skin record without flags", [](PlayerData& p) { (*p.skinData)[3]->unlocked.reset(); }, [](PlayerData&) {}},
      {"short skin flags",
       [](PlayerData& p) {
         (*p.skinData)[3]->unlocked = std::vector<bool>{false, true};
       },
       [](PlayerData& p) {
         (*p.skinData)[3]->unlocked = std::vector<bool>{false, true, false, false};
       }},
  };
  for (const Case& c : cases) {
    PlayerData p = PlayerData::New();
    c.breakIt(p);
    PlayerData want = PlayerData::New();
    c.expected(want);
    EXPECT_FALSE(RepairPlayerData(p).empty()) << c.label;
    EXPECT_EQ(p, want) << c.label;
    // A second pass must find nothing, so the first result is itself valid by the function's own
    // rules.
    EXPECT_TRUE(RepairPlayerData(p).empty()) << c.label << ": repair is not stable";
  }
}

TEST(ProfileRepair, KeepsExtraEntriesOfLongerArrays) {
  PlayerData p = PlayerData::New();
  // Entries 20 to 23 lie beyond the 20 car slots. They must be neither cut off nor reported.
  p.unlocked->resize(24, true);
  p.skinData->push_back(SkinData{std::vector<bool>{false, false, false, false, true}});
  (*p.skinData)[0]->unlocked->push_back(true);
  const PlayerData before = p;
  EXPECT_TRUE(RepairPlayerData(p).empty());
  EXPECT_EQ(p, before);
}

TEST(ProfileRepair, AProfileOfAnEarlierReleaseBecomesUsable) {
  PlayerData p;  // the zero values of a file that holds nothing
  const auto notes = RepairPlayerData(p);
  EXPECT_GE(notes.size(), 2u);
  // Stops the test before the empty optionals would be dereferenced below.
  ASSERT_TRUE(p.unlocked && p.skinData);
  EXPECT_EQ(p.unlocked->size(), 20u);
  EXPECT_TRUE((*p.unlocked)[0]);
  EXPECT_EQ(*p.skinData, PlayerData::NewSkinData());
}

}  // namespace
