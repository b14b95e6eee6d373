#pragma once
// The three cars with their prices and required ranks, and the skin prices (the same for every
// car). Built where needed, never stored.
#include <array>
#include <cstdint>
#include <string_view>

namespace profile {

struct CarData {
  static constexpr int kCarCount = 3;
  static constexpr int kSkinCount = 5;  // 0..3 bought in the garage, 4 the free custom livery

  std::array<std::string_view, kCarCount> carNames = {"MZ6", "MST", "EVX"};
  std::array<std::int32_t, kCarCount> carCoins = {0, 1000, 5000};
  std::array<std::int32_t, kCarCount> carRanks = {0, 2, 4};
  std::array<std::int32_t, kSkinCount> carSkinCoins = {0, 2000, 2000, 2000, 0};

  // False for an index that names no car or skin.
  bool CanBuyCar(int carIndex, std::int32_t coin, std::int32_t rank) const {
    if (carIndex < 0 || carIndex >= kCarCount) return false;
    const auto i = static_cast<std::size_t>(carIndex);
    return carCoins[i] <= coin && carRanks[i] <= rank;
  }
  bool CanBuyCarSkin(int skinIndex, std::int32_t coin) const {
    if (skinIndex < 0 || skinIndex >= kSkinCount) return false;
    return carSkinCoins[static_cast<std::size_t>(skinIndex)] <= coin;
  }
};

}  // namespace profile
