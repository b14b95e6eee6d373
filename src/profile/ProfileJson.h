#pragma once
// The profile as JSON, for `patroli save dump|write` and the state dump:
//   {"version": "1.22", "name": "Guest", "coin": 1000, "point": 0, "rank": 0,
//    "unlocked": [true, false, ...], "skinData": [[true, false, false, false], null, ...], "fuel": 50.0}
// A null string or array is null. A skin record whose own flag array is null is written as null
// too. A fuel that is not a number is null.
#include <string>

#include <nlohmann/json.hpp>

#include "profile/PlayerData.h"

namespace profile {

nlohmann::json PlayerDataToJson(const PlayerData& data);

// The JSON text of a profile for people: members in file order, each flag array on one line.
// It parses back to the same JSON value.
std::string FormatPlayerDataJson(const nlohmann::json& profileJson);

// Keys that are missing leave the member at its zero value, as in a file that lacks it.
// Unknown keys and values of the wrong type or out of range are errors; `error` then names
// the key.
bool PlayerDataFromJson(const nlohmann::json& json, PlayerData& out, std::string& error);

}  // namespace profile
