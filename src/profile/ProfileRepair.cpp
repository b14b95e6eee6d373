/*
 * Walks a PlayerData from ownership arrays to numbers and corrects each value in place, collecting
 * a note for each correction. Arrays come first and fuel last; the only order that matters is rank
 * before point, because the point limit depends on the rank.
 */
#include "profile/ProfileRepair.h"

#include <cmath>

#include <fmt/core.h>

#include "profile/PlayerRank.h"
#include "profile/ProfileRules.h"

namespace profile {

namespace {

// `size` must be at least 1, because a missing array gets its entry 0 set. A present but short
// array keeps its flags and gains only false ones, so {true, true} with size 4 becomes {true,
// true, false, false}.
void RepairFlags(std::optional<std::vector<bool>>& flags, std::size_t size, std::string_view what,
                 std::vector<std::string>& notes) {
  if (!flags) {
    flags.emplace(size, false);
    (*flags)[0] = true;
    notes.push_back(fmt::format("{} missing, first entry owned", what));
  } else if (flags->size() < size) {
    // Noted before the resize, since the message reports the old length.
    notes.push_back(fmt::format("{} had {} entries, filled up to {}", what, flags->size(), size));
    flags->resize(size, false);
  }
}

void ClampInt(std::int32_t& value, std::int32_t lo, std::int32_t hi, std::string_view what,
              std::vector<std::string>& notes) {
  const std::int32_t fixed = value < lo ? lo : value > hi ? hi : value;
  if (fixed != value) notes.push_back(fmt::format("{} {} -> {}", what, value, fixed));
  value = fixed;
}

}  // namespace

std::vector<std::string> RepairPlayerData(PlayerData& p) {
  std::vector<std::string> notes;
  RepairFlags(p.unlocked, PlayerData::kCarSlots, "unlocked", notes);

  if (!p.skinData) {
    p.skinData = PlayerData::NewSkinData();
    notes.push_back("skinData missing, fresh skin records");
  } else {
    auto& skins = *p.skinData;
    if (skins.size() < PlayerData::kCarSlots) {
      notes.push_back(fmt::format("skinData had {} entries, filled up to {}", skins.size(), PlayerData::kCarSlots));
      skins.resize(PlayerData::kCarSlots, SkinData::New());
    }
    // Runs over the actual length, so extra entries beyond kCarSlots are repaired too.
    for (std::size_t i = 0; i < skins.size(); ++i) {
      if (!skins[i]) {
        skins[i] = SkinData::New();
        notes.push_back(fmt::format("skinData[{}] missing, fresh skin record", i));
      } else {
        RepairFlags(skins[i]->unlocked, SkinData::kSkinCount, fmt::format("skinData[{}].unlocked", i), notes);
      }
    }
  }

  const PlayerRank ranks;
  ClampInt(p.coin, 0, ProfileRules::kMaxCoin, "coin", notes);
  ClampInt(p.rank, 0, PlayerRank::kTopRank, "rank", notes);
  // Uses the rank as clamped one line earlier; a rank still out of range would ask for the
  // threshold of a rank that does not exist.
  ClampInt(p.point, 0, ranks.Threshold(p.rank), "point", notes);

  // NaN needs its own test: both comparisons in the range check below are false for it, so it
  // would pass through unchanged.
  if (std::isnan(p.fuel)) {
    notes.push_back("fuel is not a number -> 0");
    p.fuel = 0;
  } else if (p.fuel < 0 || p.fuel > PlayerData::kMaxFuel) {
    const float fixed = p.fuel < 0 ? 0.f : PlayerData::kMaxFuel;
    notes.push_back(fmt::format("fuel {} -> {}", p.fuel, fixed));
    p.fuel = fixed;
  }
  return notes;
}

}  // namespace profile
