#pragma once
// The current profile and every rule that changes it: coins, points and promotion, fuel,
// purchases and the special grants. DataManager is these rules on a scene object; they are kept
// free of the engine so the command line and the tests use them as they are.
//
// None of the operations saves: a caller that wants a change kept starts SaveLoadManager's save
// routine itself.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "profile/PlayerData.h"
#include "profile/PlayerRank.h"

namespace profile {

class ProfileRules {
 public:
  static constexpr std::int32_t kMaxCoin = 999999;

  ProfileRules();

  // Configuration of the manager's object. Only gameCode and gameVersion are read.
  std::string webDataLink;
  std::string webPromoteLink;
  bool isGameOnline = false;
  std::string gameCode;              // promotion code; empty means no name ever matches
  std::string gameVersion = "1.22";  // newest released version, shown by the update notice
  std::string gameUseAds;
  std::string promoteImage;
  std::string promoteGame;
  std::string promoteUse;
  std::string promoteName;

  void SetDataToCurrentGame(PlayerData data) { m_playerData = std::move(data); }
  const PlayerData& GetDataFromCurrentGame() const { return m_playerData; }

  std::string GetPlayerName() const { return m_playerData.name.value_or(std::string()); }
  void AddName(std::string name) { m_playerData.name = std::move(name); }
  std::string GetPlayerCoin() const { return std::to_string(m_playerData.coin); }
  int GetPlayerCoinAmount() const { return m_playerData.coin; }
  std::string GetPlayerPoint() const { return std::to_string(m_playerData.point); }
  std::string GetPlayerRank() const { return std::string(m_playerRank.Name(m_playerData.rank)); }
  // False for a car index outside the profile's ownership array.
  bool GetUnlockedCar(int carIndex) const;
  // The profile's own array (not a copy).
  std::optional<std::vector<std::optional<SkinData>>>& GetSkinData() { return m_playerData.skinData; }
  // Whether skin `skinIndex` of car `carIndex` is owned; false for indices the profile lacks.
  bool IsSkinUnlocked(int carIndex, int skinIndex) const;

  void AddCoin(std::int64_t amount);
  bool CheckIfHaveCoin(std::int64_t price) const { return m_playerData.coin >= price; }
  void AddPoint(std::int64_t amount);
  float GetSliderRankAmount() const;
  std::string GetBarRankAmount() const;

  void AddFuel(float litres);
  void SetFuel(float litres) { m_playerData.fuel = litres; }
  float GetFuel() const { return m_playerData.fuel; }
  bool CheckIfFuelEmpty() const { return m_playerData.fuel <= 0; }

  bool CanBuyCar(int carIndex);
  bool CanBuyCarSkin(int carIndex, int skinIndex);

  void SpesialsForYoutube();
  void SpesialsGiveAway();
  // True when the player name, with white space trimmed at both ends, is the configured code.
  bool IsGameCode(std::string_view playerName) const;
  bool CheckForNewGameVersion() const;

  // The body of the upgrade routine: records `applicationVersion` in the profile and, for the
  // release that introduced skins and fuel, gives fresh skin records and a full tank. Returns
  // whether the skins and fuel were added.
  bool AddNewVersioningData(std::string_view applicationVersion);

  const PlayerRank& GetRankLadder() const { return m_playerRank; }

 protected:
  PlayerData m_playerData;
  PlayerRank m_playerRank;
};

// Trims white space (ASCII and the Unicode spaces) from both ends of UTF-8 text.
std::string_view TrimWhiteSpace(std::string_view text);

}  // namespace profile
