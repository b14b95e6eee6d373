/*
 * Builds the profile of a first start: 1000 coins, a full tank, rank 0, the first of 20 car slots
 * owned and a new skin record in each slot.
 */
#include "profile/PlayerData.h"

#include "platform/App.h"

namespace profile {

std::vector<std::optional<SkinData>> PlayerData::NewSkinData() {
  return std::vector<std::optional<SkinData>>(kCarSlots, SkinData::New());
}

PlayerData PlayerData::New() {
  PlayerData p;
  p.version = std::string(platform::App::Version());
  p.name = "Guest";
  p.coin = 1000;
  p.point = 0;
  p.rank = 0;
  p.unlocked = std::vector<bool>(kCarSlots, false);
  (*p.unlocked)[0] = true;
  p.skinData = NewSkinData();
  p.fuel = kMaxFuel;
  return p;
}

}  // namespace profile
