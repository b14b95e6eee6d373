/*
 * Computes escort rewards and cycles the garage's choices. Type indices go through ClampType
 * before they reach a table.
 */
#include "escort/EscortData.h"

namespace escort {
namespace {

constexpr std::array<int, EscortData::kTypeCount> kCoinBase{5, 6, 7};
constexpr std::array<int, EscortData::kTypeCount> kPointBase{5, 4, 3};

int StepOn(int& index, int count) {
  // With two entries 0 steps to 1 and 1 back to 0. A negative index can leave a negative
  // remainder, which becomes 0.
  index = (index + 1) % count;
  if (index < 0) index = 0;
  return index;
}

}  // namespace

int EscortData::ClampType(int type) { return type >= 0 && type < kTypeCount ? type : 0; }

std::string_view EscortData::GetEscortName(int type) { return names[ClampType(type)]; }
int EscortData::GetEscortCoin(int type) { return coins[ClampType(type)]; }
int EscortData::GetEscortPoint(int type) { return points[ClampType(type)]; }

int EscortData::GetEscortCoinLevelBased(int type, int level) {
  const int t = ClampType(type);
  // For type 1 and level 3 this is (6 + 6) * 5 + 350 = 410 coins.
  return (kCoinBase[t] + 2 * level) * (level + 2) + coins[t];
}

int EscortData::GetEscortPointLevelBased(int type, int level) {
  const int t = ClampType(type);
  return (kPointBase[t] + 2 * level) * (level + 2) + points[t];
}

int EscortData::GetEscortRoute(int type) { return StepOn(escortRouteIndex[ClampType(type)], kRouteCount); }
int EscortData::GetEscortTrack(int type) { return StepOn(escortTrackIndex[ClampType(type)], kTrackCount); }
int EscortData::GetFreeTrack() { return StepOn(freeRouteIndex, kFreeRouteCount); }

}  // namespace escort
