/*
 * Drives the rules for one player's points, coins, fuel, purchases, names and version, and reads
 * the results back through the same object. Several tests start from PlayerData::New, edit a few
 * fields, pass the profile to SetDataToCurrentGame, make a call and compare. The tables place
 * cases on both sides of a limit, so a changed price, threshold or comparison shows up as a named
 * row. The ladder and car tables are also checked on their own.
 */
#include <gtest/gtest.h>

#include <limits>

#include "profile/CarData.h"
#include "profile/PlayerRank.h"
#include "profile/ProfileRules.h"

namespace {

using profile::CarData;
using profile::PlayerData;
using profile::PlayerRank;
using profile::ProfileRules;

TEST(ProfileRules, NewProfileReadsAsTheFirstStart) {
  ProfileRules dm;
  EXPECT_EQ(dm.GetPlayerName(), "Guest");
  EXPECT_EQ(dm.GetPlayerCoin(), "1000");
  EXPECT_EQ(dm.GetPlayerCoinAmount(), 1000);
  EXPECT_EQ(dm.GetPlayerPoint(), "0");
  EXPECT_EQ(dm.GetPlayerRank(), "BRIPDA");
  EXPECT_EQ(dm.GetBarRankAmount(), "0/200");
  EXPECT_EQ(dm.GetSliderRankAmount(), 0.f);
  EXPECT_TRUE(dm.GetUnlockedCar(0));
  for (int car = 1; car < PlayerData::kCarSlots; ++car) EXPECT_FALSE(dm.GetUnlockedCar(car)) << car;
  ASSERT_TRUE(dm.GetSkinData().has_value());
  ASSERT_EQ(dm.GetSkinData()->size(), 20u);
  for (int car = 0; car < PlayerData::kCarSlots; ++car) {
    // The first skin is open for all cars, including those the player does not own yet.
    EXPECT_TRUE(dm.IsSkinUnlocked(car, 0)) << car;
    for (int skin = 1; skin < 4; ++skin) EXPECT_FALSE(dm.IsSkinUnlocked(car, skin)) << car << "/" << skin;
  }
  EXPECT_EQ(dm.GetFuel(), 50.f);
  EXPECT_EQ(dm.GetDataFromCurrentGame().version, "1.22");
}

TEST(ProfileRules, LadderAndCarTables) {
  const PlayerRank ranks;
  const char* names[] = {"BRIPDA", "BRIPTU", "BRIGPOL", "BRIPKA", "AIPDA",   "AIPTU", "IPDA",   "IPTU",
                         "AKP",    "KOMPOL", "AKBP",    "KOMBES", "BRIGJEN", "IRJEN", "KOMJEN", "JENDRAL"};
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(ranks.policeRanks[static_cast<std::size_t>(i)], names[i]);
    EXPECT_EQ(ranks.policePoints[static_cast<std::size_t>(i)], 200 * i);
    // A rank's threshold is the points entry of the next rank, so rank 14 needs 3000. Rank 15 has
    // no next one and stays at 3000.
    EXPECT_EQ(ranks.Threshold(i), i < 15 ? 200 * (i + 1) : 3000) << i;
  }
  const CarData cars;
  struct Case {
    int car;
    int coin, rank;
    bool can;
  };
  // The rows pin car 1 at 1000 coins and rank 2, and car 2 at 5000 coins and rank 4, each with one
  // condition just missed. Cars 3 and -1 are refused even with full coins and top rank.
  const Case carCases[] = {{0, 0, 0, true},    {1, 999, 2, false},     {1, 1000, 1, false},
                           {1, 1000, 2, true}, {2, 5000, 3, false},    {2, 4999, 15, false},
                           {2, 5000, 4, true}, {3, 999999, 15, false}, {-1, 999999, 15, false}};
  for (const Case& c : carCases) EXPECT_EQ(cars.CanBuyCar(c.car, c.coin, c.rank), c.can) << c.car << " " << c.coin;
  // Skins 0 and 4 pass without coins, 1 and 3 show the price of 2000, and 5 is refused at any
  // balance.
  EXPECT_TRUE(cars.CanBuyCarSkin(0, 0));
  EXPECT_FALSE(cars.CanBuyCarSkin(1, 1999));
  EXPECT_TRUE(cars.CanBuyCarSkin(3, 2000));
  EXPECT_TRUE(cars.CanBuyCarSkin(4, 0));
  EXPECT_FALSE(cars.CanBuyCarSkin(5, 999999));
}

TEST(ProfileRules, AddPointPromotesAtMostOneRank) {
  struct Case {
    int rank, point;
    std::int64_t amount;
    int wantRank, wantPoint;
    const char* bar;
  };
  // First row: 180 + 50 = 230 passes 200, so rank 1 starts with 30 of 400. In the second row 800
  // would be left over, but it is cut to 200. The last two rows use huge amounts, which must
  // neither overflow nor skip a rank.
  const Case cases[] = {
      {0, 180, 50, 1, 30, "30/400"},
      {0, 0, 1000, 1, 200, "200/400"},  // carry never exceeds the threshold just passed
      {0, 120, -500, 0, 0, "0/200"},
      {0, 199, 1, 1, 0, "0/400"},
      {0, 199, 0, 0, 199, "199/200"},
      {14, 2999, 1, 15, 0, "0/3000"},
      {15, 2990, 50, 15, 3000, "3000/3000"},
      {15, 100, -200, 15, 0, "0/3000"},
      {15, 3000, 1, 15, 3000, "3000/3000"},
      {3, 10, std::numeric_limits<std::int32_t>::max(), 4, 800, "800/1000"},
      {3, 10, std::numeric_limits<std::int64_t>::min() / 2, 3, 0, "0/800"},
  };
  for (const Case& c : cases) {
    PlayerData p = PlayerData::New();
    p.rank = c.rank;
    p.point = c.point;
    ProfileRules dm;
    dm.SetDataToCurrentGame(p);
    dm.AddPoint(c.amount);
    EXPECT_EQ(dm.GetDataFromCurrentGame().rank, c.wantRank) << c.rank << "/" << c.point << " + " << c.amount;
    EXPECT_EQ(dm.GetDataFromCurrentGame().point, c.wantPoint) << c.rank << "/" << c.point << " + " << c.amount;
    EXPECT_EQ(dm.GetBarRankAmount(), c.bar) << c.rank << "/" << c.point << " + " << c.amount;
  }
  // A second promotion needs a second award.
  ProfileRules dm;
  // Gives rank 1 with 200 points. The next 200 reach that rank's threshold of 400 exactly, which
  // is enough for rank 2.
  dm.AddPoint(1000);
  dm.AddPoint(200);
  EXPECT_EQ(dm.GetDataFromCurrentGame().rank, 2);
  EXPECT_EQ(dm.GetPlayerRank(), "BRIGPOL");
}

TEST(ProfileRules, SliderIsPointsOverThreshold) {
  ProfileRules dm;
  PlayerData p = PlayerData::New();
  p.rank = 15;
  p.point = 3000;
  dm.SetDataToCurrentGame(p);
  EXPECT_EQ(dm.GetSliderRankAmount(), 1.f);
  p.rank = 1;
  p.point = 100;
  dm.SetDataToCurrentGame(p);
  // 100 points over rank 1's threshold of 400.
  EXPECT_FLOAT_EQ(dm.GetSliderRankAmount(), 0.25f);
}

TEST(ProfileRules, CoinsStayWithinRange) {
  struct Case {
    int coin;
    std::int64_t amount;
    int want;
  };
  // Results are held between 0 and 999999. The rows with 32-bit limits would wrap if the sum were
  // taken in 32 bits before clamping: 999999 + 2147483647 does not fit.
  const Case cases[] = {{5, -10, 0},
                        {5, 999999, 999999},
                        {0, 1, 1},
                        {999999, std::numeric_limits<std::int32_t>::max(), 999999},
                        {10, std::numeric_limits<std::int32_t>::min(), 0}};
  for (const Case& c : cases) {
    ProfileRules dm;
    PlayerData p = PlayerData::New();
    p.coin = c.coin;
    dm.SetDataToCurrentGame(p);
    dm.AddCoin(c.amount);
    EXPECT_EQ(dm.GetPlayerCoinAmount(), c.want) << c.coin << " + " << c.amount;
  }
  ProfileRules dm;
  PlayerData p = PlayerData::New();
  p.coin = 10;
  dm.SetDataToCurrentGame(p);
  // Having exactly the asked amount is enough.
  EXPECT_TRUE(dm.CheckIfHaveCoin(10));
  EXPECT_FALSE(dm.CheckIfHaveCoin(11));
}

TEST(ProfileRules, FuelStaysWithinTheTank) {
  struct Case {
    float fuel, amount, want;
    bool empty;
  };
  // AddFuel clamps to 0 and 50, and a tank at exactly 0 counts as empty.
  const Case cases[] = {
      {0.5f, -1.f, 0.f, true}, {10.f, 100.f, 50.f, false}, {10.f, -0.25f, 9.75f, false}, {0.f, 0.f, 0.f, true}};
  for (const Case& c : cases) {
    ProfileRules dm;
    dm.SetFuel(c.fuel);
    dm.AddFuel(c.amount);
    EXPECT_EQ(dm.GetFuel(), c.want) << c.fuel << " + " << c.amount;
    EXPECT_EQ(dm.CheckIfFuelEmpty(), c.empty) << c.fuel << " + " << c.amount;
  }
  ProfileRules dm;
  dm.SetFuel(70.f);  // set directly, no bounds
  EXPECT_EQ(dm.GetFuel(), 70.f);
  dm.SetFuel(20.f);
  // Ordinary comparisons with NaN are false, so clamping alone might let it through and spoil the
  // fuel for good. The amount has to be ignored and the 20 kept.
  dm.AddFuel(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(dm.GetFuel(), 20.f);
}

TEST(ProfileRules, BuyingCars) {
  struct Case {
    const char* label;
    int car, coin, rank;
    bool bought;
    int coinAfter;
  };
  // Car 0 costs nothing, so its refusal can only come from its being owned already.
  const Case cases[] = {
      {"too few coins", 1, 999, 2, false, 999}, {"rank too low", 1, 1000, 1, false, 1000},
      {"allowed", 1, 1000, 2, true, 0},         {"dear car", 2, 6000, 4, true, 1000},
      {"owned car 0", 0, 5000, 5, false, 5000}, {"no such car", 7, 999999, 15, false, 999999},
  };
  for (const Case& c : cases) {
    ProfileRules dm;
    PlayerData p = PlayerData::New();
    p.coin = c.coin;
    p.rank = c.rank;
    dm.SetDataToCurrentGame(p);
    // CanBuyCar is not a plain query: on success it takes the coins and unlocks the car. Call it
    // once per purchase.
    EXPECT_EQ(dm.CanBuyCar(c.car), c.bought) << c.label;
    EXPECT_EQ(dm.GetPlayerCoinAmount(), c.coinAfter) << c.label;
    // Car 0 is unlocked from the start, so its flag would not match the refused purchase.
    if (c.car > 0) {
      EXPECT_EQ(dm.GetUnlockedCar(c.car), c.bought) << c.label;
    }
    if (c.bought) {
      EXPECT_FALSE(dm.CanBuyCar(c.car)) << c.label << ": bought twice";
    }
  }
}

TEST(ProfileRules, BuyingSkins) {
  ProfileRules dm;
  PlayerData p = PlayerData::New();
  // Enough for two skins at 2000, with 500 left to make the third attempt fail.
  p.coin = 4500;
  dm.SetDataToCurrentGame(p);
  // 4500 coins would cover the price, so the refusal comes from the missing car, and nothing may
  // be charged.
  EXPECT_FALSE(dm.CanBuyCarSkin(2, 1));  // car 2 not owned
  EXPECT_EQ(dm.GetPlayerCoinAmount(), 4500);
  EXPECT_TRUE(dm.CanBuyCarSkin(0, 1));
  EXPECT_TRUE(dm.IsSkinUnlocked(0, 1));
  EXPECT_EQ(dm.GetPlayerCoinAmount(), 2500);
  EXPECT_TRUE(dm.CanBuyCarSkin(0, 3));
  EXPECT_EQ(dm.GetPlayerCoinAmount(), 500);
  EXPECT_FALSE(dm.CanBuyCarSkin(0, 2));  // 500 coins left
  EXPECT_FALSE(dm.IsSkinUnlocked(0, 2));
  EXPECT_FALSE(dm.CanBuyCarSkin(0, 4));  // the custom livery has no flag to set
  EXPECT_FALSE(dm.CanBuyCarSkin(0, -1));
  // GetSkinData is the profile's own array.
  (*(*dm.GetSkinData())[5]->unlocked)[2] = true;
  EXPECT_TRUE(dm.IsSkinUnlocked(5, 2));
}

TEST(ProfileRules, SpecialGrants) {
  ProfileRules dm;
  dm.SpesialsForYoutube();
  EXPECT_EQ(dm.GetPlayerRank(), "JENDRAL");
  EXPECT_EQ(dm.GetPlayerCoinAmount(), 999999);
  EXPECT_EQ(dm.GetBarRankAmount(), "3000/3000");
  // The grants set values and do not add to them: after the first grant this one lowers the rank,
  // cuts 999999 coins to 30000 and clears the points.
  dm.SpesialsGiveAway();
  EXPECT_EQ(dm.GetPlayerRank(), "AIPTU");
  EXPECT_EQ(dm.GetPlayerCoinAmount(), 30000);
  EXPECT_EQ(dm.GetPlayerPoint(), "0");
}

TEST(ProfileRules, GameCodeMatchesTrimmedNameOnlyWhenConfigured) {
  ProfileRules dm;
  // Until a code is configured no name may match, the empty one included.
  for (const char* name : {"", " ", "Guest", "CODE"}) EXPECT_FALSE(dm.IsGameCode(name)) << "no code: " << name;
  dm.gameCode = "Kode123";
  struct Case {
    const char* name;
    bool match;
  };
  // Trimming covers more than ASCII blanks: the third name is wrapped in a UTF-8 no-break space
  // and an ideographic space. Spaces inside the name and letter case still count.
  const Case cases[] = {{"Kode123", true},  {"  Kode123\t\n", true}, {"\xC2\xA0Kode123\xE3\x80\x80", true},
                        {"kode123", false}, {"Kode 123", false},     {"Kode1234", false},
                        {"", false}};
  for (const Case& c : cases) EXPECT_EQ(dm.IsGameCode(c.name), c.match) << '"' << c.name << '"';
}

TEST(ProfileRules, VersionChecksAndUpgrade) {
  ProfileRules dm;
  // True means that the profile's version equals gameVersion, so moving gameVersion to 1.23 turns
  // it false.
  EXPECT_TRUE(dm.CheckForNewGameVersion());
  dm.gameVersion = "1.23";
  EXPECT_FALSE(dm.CheckForNewGameVersion());

  // Default-constructed, not made by New, so the skin records and full tank checked below must
  // come from the upgrade. The coins have to survive it.
  PlayerData old;
  old.version = "1.21";
  old.name = "Budi";
  old.coin = 77;
  dm.SetDataToCurrentGame(old);
  EXPECT_TRUE(dm.AddNewVersioningData("1.22"));
  const PlayerData& p = dm.GetDataFromCurrentGame();
  EXPECT_EQ(p.version, "1.22");
  EXPECT_EQ(p.skinData, PlayerData::NewSkinData());
  EXPECT_EQ(p.fuel, 50.f);
  EXPECT_EQ(p.coin, 77);

  // Another release only records its version.
  PlayerData other = PlayerData::New();
  // Differs from the defaults, as does the skin flag below, so an upgrade that wrongly reset this
  // profile would be noticed.
  other.fuel = 3.f;
  (*(*other.skinData)[0]->unlocked)[2] = true;
  dm.SetDataToCurrentGame(other);
  EXPECT_FALSE(dm.AddNewVersioningData("1.30"));
  EXPECT_EQ(dm.GetDataFromCurrentGame().version, "1.30");
  EXPECT_EQ(dm.GetFuel(), 3.f);
  EXPECT_TRUE(dm.IsSkinUnlocked(0, 2));
}

// IsGameCode trims only for its comparison; the stored name keeps its spaces.
TEST(ProfileRules, NameIsStoredUntrimmed) {
  ProfileRules dm;
  dm.AddName("  Andi ");
  EXPECT_EQ(dm.GetPlayerName(), "  Andi ");
}

}  // namespace
