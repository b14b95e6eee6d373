#pragma once
// The save file's content: PlayerData as one MS-NRBF message, written record for record as the
// .NET formatter writes it for the game's [Serializable] classes, and read back from any
// message such a formatter may produce for them (members matched by name, references resolved
// wherever they stand, nothing after the end record looked at).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "profile/PlayerData.h"

namespace profile {

// Display name of the game's main code library, as earlier releases wrote it.
inline constexpr std::string_view kLibraryName =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
// A profile is a few hundred bytes; anything much larger is not one.
inline constexpr std::size_t kMaxSaveFileBytes = std::size_t{1} << 20;

void SerializePlayerData(const PlayerData& data, std::vector<std::uint8_t>& out);  // appends
std::vector<std::uint8_t> SerializePlayerData(const PlayerData& data);

struct SaveFileError {
  std::size_t offset = 0;
  std::string reason;
  std::string ToString() const;  // "offset N: reason"
};

struct DecodeResult {
  std::optional<PlayerData> data;
  SaveFileError error;
  bool Ok() const { return data.has_value(); }
};

DecodeResult DeserializePlayerData(std::span<const std::uint8_t> bytes);

}  // namespace profile
