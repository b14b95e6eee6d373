#pragma once
// The ladder of sixteen police ranks and the points each one stands at. Built where needed,
// never stored.
#include <array>
#include <cstdint>
#include <string_view>

namespace profile {

struct PlayerRank {
  static constexpr int kCount = 16;
  static constexpr int kTopRank = kCount - 1;

  std::array<std::string_view, kCount> policeRanks = {"BRIPDA",  "BRIPTU", "BRIGPOL", "BRIPKA", "AIPDA", "AIPTU",
                                                      "IPDA",    "IPTU",   "AKP",     "KOMPOL", "AKBP",  "KOMBES",
                                                      "BRIGJEN", "IRJEN",  "KOMJEN",  "JENDRAL"};
  std::array<std::int32_t, kCount> policePoints = {};  // element i is 200 * i

  PlayerRank() {
    for (int i = 0; i < kCount; ++i) policePoints[static_cast<std::size_t>(i)] = 200 * i;
  }

  // Points to collect in `rank` to be promoted: the next rank's entry, or the top entry at
  // the top rank. A rank outside the ladder counts as its nearest end.
  std::int32_t Threshold(std::int32_t rank) const {
    if (rank < kTopRank) return policePoints[static_cast<std::size_t>(rank < 0 ? 1 : rank + 1)];
    return policePoints[kTopRank];
  }
  std::string_view Name(std::int32_t rank) const {
    return policeRanks[static_cast<std::size_t>(rank < 0 ? 0 : rank > kTopRank ? kTopRank : rank)];
  }
};

}  // namespace profile
