#pragma once
// Brings a loaded profile to the nearest valid one, so that no later index or clamp can go
// wrong: missing or short ownership arrays are filled up, numbers are put back in range.
// Longer arrays keep their extra entries.
#include <string>
#include <vector>

#include "profile/PlayerData.h"

namespace profile {

// Repairs in place; returns one short note per change ("coin -5 -> 0"), empty when the profile
// was already valid.
std::vector<std::string> RepairPlayerData(PlayerData& data);

}  // namespace profile
