/*
 * Applies the rules directly to m_playerData, the one profile that the lookups and the changes
 * share. Ownership lookups check the index against the arrays the profile really has, earnings are
 * added in 64 bits and clamped back to 32, and a purchase passes its checks before coins are taken
 * through AddCoin. The white-space trimming at the end serves the promotion code test.
 */
#include "profile/ProfileRules.h"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "platform/App.h"
#include "profile/CarData.h"

namespace profile {

ProfileRules::ProfileRules() : m_playerData(PlayerData::New()) {}

bool ProfileRules::GetUnlockedCar(int carIndex) const {
  const auto& unlocked = m_playerData.unlocked;
  // The negative test has to precede the cast, which would turn -1 into a huge unsigned index.
  if (!unlocked || carIndex < 0 || static_cast<std::size_t>(carIndex) >= unlocked->size()) return false;
  return (*unlocked)[static_cast<std::size_t>(carIndex)];
}

bool ProfileRules::IsSkinUnlocked(int carIndex, int skinIndex) const {
  const auto& skins = m_playerData.skinData;
  if (!skins || carIndex < 0 || static_cast<std::size_t>(carIndex) >= skins->size()) return false;
  const auto& skin = (*skins)[static_cast<std::size_t>(carIndex)];
  if (!skin || !skin->unlocked || skinIndex < 0 || static_cast<std::size_t>(skinIndex) >= skin->unlocked->size())
    return false;
  return (*skin->unlocked)[static_cast<std::size_t>(skinIndex)];
}

// Also takes negative amounts, which is how purchases pay. The sum is clamped to 0..kMaxCoin:
// 999000 coins plus 5000 gives 999999, and 100 minus 300 gives 0.
void ProfileRules::AddCoin(std::int64_t amount) {
  const std::int64_t total = std::int64_t{m_playerData.coin} + amount;
  m_playerData.coin = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 0, kMaxCoin));
}

// One call promotes by at most one rank and carries the surplus over. With a threshold of 100, 90
// points plus 30 make 120, so the rank rises by one and 20 points remain. At the top rank there is
// no promotion and the points stop at that rank's threshold.
void ProfileRules::AddPoint(std::int64_t amount) {
  PlayerData& p = m_playerData;
  const std::int64_t total = std::int64_t{p.point} + amount;
  if (p.rank < PlayerRank::kTopRank) {
    const std::int64_t next = m_playerRank.Threshold(p.rank);
    if (total < next) {
      p.point = static_cast<std::int32_t>(std::clamp<std::int64_t>(total, 0, next));
    } else {
      p.rank = p.rank < 0 ? 0 : p.rank + 1;
      // `next` is still the threshold of the rank just left, so the surplus is limited by that
      // one.
      p.point = static_cast<std::int32_t>(std::clamp<std::int64_t>(total - next, 0, next));
    }
  } else {
    const std::int64_t cap = m_playerRank.Threshold(PlayerRank::kTopRank);
    p.point = static_cast<std::int32_t>(total < cap ? std::clamp<std::int64_t>(total, 0, cap) : cap);
  }
}

float ProfileRules::GetSliderRankAmount() const {
  return static_cast<float>(m_playerData.point) / static_cast<float>(m_playerRank.Threshold(m_playerData.rank));
}

std::string ProfileRules::GetBarRankAmount() const {
  return fmt::format("{}/{}", m_playerData.point, m_playerRank.Threshold(m_playerData.rank));
}

void ProfileRules::AddFuel(float litres) {
  const float total = m_playerData.fuel + litres;
  // std::clamp would hand a NaN back, since its comparisons with NaN are false. An infinite amount
  // passes this test and is clamped to an end of the range.
  if (std::isnan(total)) return;  // a broken amount must not poison the tank
  m_playerData.fuel = std::clamp(total, 0.f, PlayerData::kMaxFuel);
}

// Carries out the purchase, not just the test: on true the coins are gone and the car is owned.
// Each refusal returns before the first change, so a false result leaves the profile as it was.
bool ProfileRules::CanBuyCar(int carIndex) {
  if (GetUnlockedCar(carIndex)) return false;
  const CarData cars;
  if (!cars.CanBuyCar(carIndex, m_playerData.coin, m_playerData.rank)) return false;
  auto& unlocked = m_playerData.unlocked;
  // GetUnlockedCar also answers false for an index outside the array, so the bounds still have to
  // be checked before the write.
  if (!unlocked || static_cast<std::size_t>(carIndex) >= unlocked->size()) return false;
  AddCoin(-std::int64_t{cars.carCoins[static_cast<std::size_t>(carIndex)]});
  (*unlocked)[static_cast<std::size_t>(carIndex)] = true;
  return true;
}

// Buys the skin on success, like CanBuyCar, and needs the car itself to be owned first.
bool ProfileRules::CanBuyCarSkin(int carIndex, int skinIndex) {
  if (!GetUnlockedCar(carIndex)) return false;
  const CarData cars;
  if (!cars.CanBuyCarSkin(skinIndex, m_playerData.coin)) return false;
  auto& skins = m_playerData.skinData;
  if (!skins || static_cast<std::size_t>(carIndex) >= skins->size()) return false;
  auto& skin = (*skins)[static_cast<std::size_t>(carIndex)];
  if (!skin || !skin->unlocked || static_cast<std::size_t>(skinIndex) >= skin->unlocked->size()) return false;
  AddCoin(-std::int64_t{cars.carSkinCoins[static_cast<std::size_t>(skinIndex)]});
  (*skin->unlocked)[static_cast<std::size_t>(skinIndex)] = true;
  return true;
}

void ProfileRules::SpesialsForYoutube() {
  m_playerData.coin = kMaxCoin;
  m_playerData.point = 3000;
  m_playerData.rank = PlayerRank::kTopRank;
}

void ProfileRules::SpesialsGiveAway() {
  m_playerData.coin = 30000;
  m_playerData.point = 0;
  m_playerData.rank = 5;
}

bool ProfileRules::IsGameCode(std::string_view playerName) const {
  // Only the player name is trimmed; the code is compared exactly as configured, including case.
  return !gameCode.empty() && TrimWhiteSpace(playerName) == gameCode;
}

bool ProfileRules::CheckForNewGameVersion() const { return gameVersion == platform::App::Version(); }

bool ProfileRules::AddNewVersioningData(std::string_view applicationVersion) {
  // The version is recorded even when the result is false. For 1.22 the skin records are replaced,
  // not merged, so skins owned before are lost.
  m_playerData.version = std::string(applicationVersion);
  if (applicationVersion != "1.22") return false;
  m_playerData.skinData = PlayerData::NewSkinData();
  m_playerData.fuel = PlayerData::kMaxFuel;
  return true;
}

namespace {

// Length in bytes of the white-space character that starts (or, when `atEnd`, ends) the text,
// or 0 when there is none.
std::size_t WhiteSpaceAt(std::string_view s, bool atEnd) {
  static constexpr std::string_view kSpaces[] = {"\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
                                                 "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200A",
                                                 "\u2028", "\u2029", "\u202F", "\u205F", "\u3000"};
  if (s.empty()) return 0;
  const char c = atEnd ? s.back() : s.front();
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  for (const auto sp : kSpaces) {
    // The size test comes first because substr throws when its start lies past the end. Comparing
    // whole UTF-8 sequences keeps other characters intact: a text ending in "à" (C3 A0) does not
    // match U+00A0 (C2 A0).
    if (s.size() >= sp.size() && (atEnd ? s.substr(s.size() - sp.size()) : s.substr(0, sp.size())) == sp)
      return sp.size();
  }
  return 0;
}

}  // namespace

// Each pass removes one white-space character, and an empty view ends both loops. The result
// points into the caller's text and is valid only as long as that text is.
std::string_view TrimWhiteSpace(std::string_view text) {
  while (const std::size_t n = WhiteSpaceAt(text, false)) text.remove_prefix(n);
  while (const std::size_t n = WhiteSpaceAt(text, true)) text.remove_suffix(n);
  return text;
}

}  // namespace profile
