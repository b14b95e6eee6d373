#pragma once
// The player profile, as kept by DataManager and stored in the save file (member order is the
// order in the file). Members read from a file that lacks them stay at their zero value (null,
// 0, false), hence the optionals; PlayerData::New() is the profile of a first start.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "profile/SkinData.h"

namespace profile {

struct PlayerData {
  static constexpr int kCarSlots = 20;
  static constexpr float kMaxFuel = 50.f;  // litres

  std::optional<std::string> version;
  std::optional<std::string> name;
  std::int32_t coin = 0;
  std::int32_t point = 0;                                        // points within the current rank
  std::int32_t rank = 0;                                         // index into PlayerRank
  std::optional<std::vector<bool>> unlocked;                     // car ownership by car index
  std::optional<std::vector<std::optional<SkinData>>> skinData;  // one record per car slot
  float fuel = 0;                                                // litres

  static PlayerData New();
  static std::vector<std::optional<SkinData>> NewSkinData();

  friend bool operator==(const PlayerData&, const PlayerData&) = default;
};

}  // namespace profile
