#pragma once
// EscortData: the fixed tables of the escort types, routes and tracks, the reward formulas, and
// the garage screen's cycling through routes, tracks and free-drive cities. Made wherever it is
// needed; nothing of it is saved (the garage stores its choices in the preferences).
#include <array>
#include <string_view>

namespace escort {

class EscortData {
 public:
  static constexpr int kTypeCount = 3;   // "President", "Governor", "Tour Bus"
  static constexpr int kRouteCount = 2;  // "JKT - BDG", "BDG - JKT"
  static constexpr int kTrackCount = 2;  // "HIGHWAY", "MOUNTAIN"
  static constexpr int kFreeRouteCount = 2;
  static constexpr int kMinLevel = 0;
  static constexpr int kMaxLevel = 7;

  static constexpr std::array<std::string_view, kTypeCount> names{"President", "Governor", "Tour Bus"};
  static constexpr std::array<std::string_view, kRouteCount> routes{"JKT - BDG", "BDG - JKT"};
  static constexpr std::array<std::string_view, kFreeRouteCount> freeRoutes{"JAKARTA", "BANDUNG"};
  static constexpr std::array<std::string_view, kTrackCount> tracks{"HIGHWAY", "MOUNTAIN"};
  static constexpr std::array<int, kTypeCount> coins{250, 350, 450};
  static constexpr std::array<int, kTypeCount> points{50, 40, 30};

  // The garage's current choices, one route and track per escort type.
  std::array<int, kTypeCount> escortRouteIndex{};
  std::array<int, kTypeCount> escortTrackIndex{};
  int freeRouteIndex = 0;

  // An escort type index outside the table reads as type 0.
  static int ClampType(int type);
  static std::string_view GetEscortName(int type);
  static int GetEscortCoin(int type);
  static int GetEscortPoint(int type);
  // The reward for arriving with `level` escort cars still in the convoy:
  //   coins  (a + 2l)(l + 2) + coins[type],  a = 5, 6, 7
  //   points (b + 2l)(l + 2) + points[type], b = 5, 4, 3
  static int GetEscortCoinLevelBased(int type, int level);
  static int GetEscortPointLevelBased(int type, int level);

  // Each steps that type's choice on by one, wrapping, and returns the new index.
  int GetEscortRoute(int type);
  int GetEscortTrack(int type);
  int GetFreeTrack();
};

}  // namespace escort
