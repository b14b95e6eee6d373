#pragma once
// Skin ownership of one car slot, stored inside PlayerData. Skin 0 is the car's standard paint.
#include <optional>
#include <vector>

namespace profile {

struct SkinData {
  static constexpr int kSkinCount = 4;

  // Null only in a profile read from a file that held none; a fresh record owns skin 0.
  std::optional<std::vector<bool>> unlocked;

  static SkinData New() { return SkinData{std::vector<bool>{true, false, false, false}}; }
  friend bool operator==(const SkinData&, const SkinData&) = default;
};

}  // namespace profile
