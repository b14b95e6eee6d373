// The escort mission's scene start through the real drive scene: which convoy vehicles stand at
// the start for each escort type and level, in a column behind the player's car, each following
// the car in front; stored choices out of range; and Free Mode, which places nothing.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "DriveWorld.h"
#include "content/drive/DriveScene.h"
#include "engine/StateDump.h"
#include "escort/CarAIControl.h"
#include "escort/EscortManager.h"
#include "flow/PrefKeys.h"
#include "flow/Prefs.h"
#include "platform/Preferences.h"

namespace drive_test {
namespace {

using engine::GameObject;
using escort::EscortManager;
namespace keys = flow::prefkeys;

struct Choice {
  int type;
  int level;
};

class EscortScene : public ::testing::Test {
 protected:
  // The menu, the stored choices, then an escort drive; true once the convoy is placed.
  EscortManager* Drive(int gameMode, const std::function<void()>& choose) {
    EXPECT_TRUE(game.StartToMenu());
    flow::Prefs::Set(keys::kGameMode, gameMode);
    choose();
    EXPECT_TRUE(game.LoadDrive());
    EXPECT_TRUE(game.RunUntil([] { return EscortManager::instance && EscortManager::instance->IsPlaced(); }, 60));
    return EscortManager::instance;
  }

  // The placed column: `expected` vehicles of the chosen group, in slot order, the lead behind the
  // player's car and each one behind the one it follows, within its spacing band's reach.
  static void ExpectColumn(const EscortManager& escort, const std::vector<int>& slots) {
    GameObject* group = escort.ChosenGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->ActiveInHierarchy());
    for (int t = 0; t < EscortManager::kTypeCount; ++t) {
      if (t == escort.type) continue;
      EXPECT_FALSE(escort.escortVehicleTypes[static_cast<size_t>(t)]->ActiveInHierarchy());
    }
    const auto& convoy = escort.Convoy();
    ASSERT_EQ(convoy.size(), slots.size());
    GameObject* player = drive::GameManager::Instance()->carPlayerTrans.Get();
    ASSERT_NE(player, nullptr);
    const glm::vec3 forward = player->GetTransform().Forward();
    GameObject* ahead = player;
    for (size_t i = 0; i < slots.size(); ++i) {
      GameObject& expected = group->GetTransform().GetChild(slots[i])->GetGameObject();
      SCOPED_TRACE(expected.Name());
      EXPECT_EQ(convoy[i].Get(), &expected);
      EXPECT_TRUE(expected.ActiveInHierarchy());
      const auto* driver = expected.GetComponent<escort::CarAIControl>();
      ASSERT_NE(driver, nullptr);
      EXPECT_TRUE(driver->isAIdriving);
      EXPECT_EQ(driver->Target(), ahead);
      // Behind the car it follows on the player's heading, with a gap, and not out of its reach.
      const glm::vec3 back = ahead->GetTransform().Position() - expected.GetTransform().Position();
      EXPECT_GT(glm::dot(back, forward), 5.f);
      EXPECT_LT(glm::length(back), driver->MaxDistance());
      EXPECT_LT(std::fabs(glm::dot(back, player->GetTransform().Right())), 0.5f) << "in one lane";
      ahead = &expected;
    }
    for (int slot = 0; slot < EscortManager::kSlotCount; ++slot) {
      const bool present = std::find(slots.begin(), slots.end(), slot) != slots.end();
      EXPECT_EQ(group->GetTransform().GetChild(slot)->GetGameObject().ActiveSelf(), present) << "slot " << slot;
    }
  }

  DriveWorld game;
};

class EscortLevels : public EscortScene, public ::testing::WithParamInterface<Choice> {};

TEST_P(EscortLevels, TheLeadTheEscortsUpToTheLevelAndTheEscortedCarStandInAColumn) {
  const Choice c = GetParam();
  EscortManager* escort = Drive(1, [c] {
    flow::Prefs::Set(keys::kEscortCarType, c.type);
    flow::Prefs::Set(keys::kEscortCarLevel, c.type, c.level);
  });
  ASSERT_NE(escort, nullptr);
  EXPECT_EQ(escort->type, c.type);
  EXPECT_EQ(escort->level, c.level);
  std::vector<int> slots{0};
  for (int k = 1; k <= c.level; ++k) slots.push_back(k);
  slots.push_back(EscortManager::kDignitarySlot);
  ExpectColumn(*escort, slots);

  const nlohmann::json dump = engine::StateDump::Collect()[EscortManager::kStateSection];
  EXPECT_EQ(dump["count"], slots.size());
  ASSERT_EQ(dump["vehicles"].size(), slots.size());
  EXPECT_EQ(dump["vehicles"][0]["follows"], drive::GameManager::Instance()->carPlayerTrans->Name());
  EXPECT_EQ(dump["vehicles"].back()["name"], "Dignitary");
  EXPECT_EQ(dump["vehicles"].back()["follows"], dump["vehicles"][slots.size() - 2]["name"]);
  for (const auto& v : dump["vehicles"]) {
    EXPECT_FALSE(v["lost"].get<bool>());
    EXPECT_EQ(v["hits"], 0);
    EXPECT_GT(v["distance"].get<float>(), 5.f);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, EscortLevels,
                         ::testing::Values(Choice{0, 0}, Choice{0, 1}, Choice{0, 2}, Choice{0, 3}, Choice{0, 4},
                                           Choice{0, 5}, Choice{0, 6}, Choice{0, 7}, Choice{1, 0}, Choice{1, 7},
                                           Choice{2, 0}, Choice{2, 4}, Choice{2, 7}));

struct BadStore {
  const char* what;
  int type, route, track, level;  // written as they are, whatever their options
  int wantType, wantLevel;
};

class EscortBadStore : public EscortScene, public ::testing::WithParamInterface<BadStore> {};

TEST_P(EscortBadStore, ChoicesOutsideTheirOptionsFallBackInsteadOfIndexingPastTheTables) {
  const BadStore b = GetParam();
  EscortManager* escort = Drive(1, [b] {
    platform::Preferences& store = flow::Prefs::Store();
    store.SetInt(keys::kEscortCarType.name, b.type);
    const std::string n = std::to_string(b.wantType);
    store.SetInt(std::string(keys::kEscortCarRoute.name) + n, b.route);
    store.SetInt(std::string(keys::kEscortCarTrack.name) + n, b.track);
    store.SetInt(std::string(keys::kEscortCarLevel.name) + n, b.level);
  });
  ASSERT_NE(escort, nullptr);
  EXPECT_EQ(escort->type, b.wantType);
  EXPECT_EQ(escort->route, 0);
  EXPECT_EQ(escort->track, 0);
  EXPECT_EQ(escort->level, b.wantLevel);
  std::vector<int> slots{0};
  for (int k = 1; k <= b.wantLevel; ++k) slots.push_back(k);
  slots.push_back(EscortManager::kDignitarySlot);
  ExpectColumn(*escort, slots);
}

// The type is a choice without order (unknown: the default); the level an ordered scale (the
// nearest end); route and track choices (the default).
INSTANTIATE_TEST_SUITE_P(Stores, EscortBadStore,
                         ::testing::Values(BadStore{"type past the end", 3, 0, 0, 5, 0, 5},
                                           BadStore{"negative type", -1, 0, 0, 1, 0, 1},
                                           BadStore{"level above 7", 1, 0, 0, 12, 1, 7},
                                           BadStore{"negative level", 2, 0, 0, -4, 2, 0},
                                           BadStore{"route and track past the end", 0, 7, -2, 3, 0, 3}),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST_F(EscortScene, FreeModePlacesNothingOfTheConvoy) {
  EscortManager* escort = Drive(0, [] {
    flow::Prefs::Set(keys::kEscortCarType, 2);
    flow::Prefs::Set(keys::kEscortCarLevel, 2, 7);
  });
  ASSERT_NE(escort, nullptr);
  EXPECT_EQ(escort->mode, 0);
  EXPECT_TRUE(escort->Convoy().empty());
  ASSERT_NE(escort->escortVehicleTrans.Get(), nullptr);
  EXPECT_FALSE(escort->escortVehicleTrans->ActiveInHierarchy());
  for (const auto& group : escort->escortVehicleTypes) {
    ASSERT_NE(group.Get(), nullptr);
    EXPECT_FALSE(group->ActiveInHierarchy());
  }
  // It stays so: nothing is placed later either.
  for (int i = 0; i < 30; ++i) game.Frame();
  EXPECT_FALSE(escort->escortVehicleTrans->ActiveInHierarchy());
  const nlohmann::json dump = engine::StateDump::Collect()[EscortManager::kStateSection];
  EXPECT_EQ(dump["count"], 0);
  EXPECT_TRUE(dump["vehicles"].empty());
}

}  // namespace
}  // namespace drive_test
