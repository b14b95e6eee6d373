#include "escort/EscortData.h"

#include <gtest/gtest.h>

namespace escort {
namespace {

struct RewardRow {
  int type;
  int level;
  int coins;
  int points;
};

TEST(EscortData, RewardsFollowTheLevelFormula) {
  const RewardRow rows[] = {
      {0, 0, 260, 60},  {0, 7, 421, 221}, {1, 3, 410, 90},
      {2, 7, 639, 183}, {0, -1, 253, 53},  // a convoy with only the escorted car left
      {0, 2, 286, 86},                     // level 3 with one car lost, by the formula
      {0, -2, 250, 50},                    // nobody left: the base alone (the mission fails before paying it)
  };
  for (const RewardRow& r : rows) {
    EXPECT_EQ(EscortData::GetEscortCoinLevelBased(r.type, r.level), r.coins) << r.type << "/" << r.level;
    EXPECT_EQ(EscortData::GetEscortPointLevelBased(r.type, r.level), r.points) << r.type << "/" << r.level;
  }
}

TEST(EscortData, TypeOutsideTheTableReadsAsThePresident) {
  for (int bad : {-1, 3, 99}) {
    EXPECT_EQ(EscortData::GetEscortName(bad), "President");
    EXPECT_EQ(EscortData::GetEscortCoin(bad), 250);
    EXPECT_EQ(EscortData::GetEscortCoinLevelBased(bad, 0), 260);
  }
  EXPECT_EQ(EscortData::GetEscortName(2), "Tour Bus");
  EXPECT_EQ(EscortData::GetEscortPoint(1), 40);
}

TEST(EscortData, ChoicesStepOnAndWrapPerType) {
  EscortData data;
  EXPECT_EQ(data.GetEscortRoute(1), 1);
  EXPECT_EQ(data.GetEscortRoute(1), 0);
  EXPECT_EQ(data.escortRouteIndex[0], 0);  // other types keep their own choice
  EXPECT_EQ(data.GetEscortTrack(2), 1);
  EXPECT_EQ(data.GetEscortTrack(2), 0);
  EXPECT_EQ(data.GetFreeTrack(), 1);
  EXPECT_EQ(data.GetFreeTrack(), 0);
  data.escortTrackIndex[0] = 7;  // a stray value steps back into the table
  EXPECT_EQ(data.GetEscortTrack(0), 0);
}

}  // namespace
}  // namespace escort
