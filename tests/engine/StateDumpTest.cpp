/*
 * Exercises a registry of named JSON sections whose callbacks run only when the dump is collected,
 * so a section shows the values of that moment. A callback that throws becomes an error entry
 * under its own name and the other sections still arrive. The registry is static and outlives a
 * single test, so both tests remove what they added and check that the dump ends up empty.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "engine/StateDump.h"

using engine::StateDump;

TEST(StateDump, CollectsRegisteredSectionsAndReportsFailures) {
  int coins = 5;
  StateDump::Register("profile", [&] { return nlohmann::json{{"coins", coins}}; });
  StateDump::Register("broken", []() -> nlohmann::json { throw std::runtime_error("no car"); });
  coins = 7;  // read at collection time
  nlohmann::json state = StateDump::Collect();
  EXPECT_EQ(state["profile"]["coins"], 7);
  EXPECT_EQ(state["broken"]["error"], "no car");

  StateDump::Register("profile", [] { return nlohmann::json("replaced"); });
  StateDump::Unregister("broken");
  state = StateDump::Collect();
  EXPECT_EQ(state["profile"], "replaced");
  EXPECT_FALSE(state.contains("broken"));
  StateDump::Unregister("profile");
  // Removing an unknown name must do nothing, so an owner can unregister without first asking
  // whether it registered.
  StateDump::Unregister("never-registered");
  EXPECT_TRUE(StateDump::Collect().empty());
  // empty() is also true for a JSON null, so the type is checked separately.
  EXPECT_TRUE(StateDump::Collect().is_object());
}

TEST(StateDump, ExtensionsAddTheirKeysToAnotherOwnersSection) {
  StateDump::Extend("player", "equipment", [] { return nlohmann::json{{"engineOn", true}, {"speed", -1}}; });
  // Alone, the extension makes the section.
  EXPECT_EQ(StateDump::Collect()["player"], (nlohmann::json{{"engineOn", true}, {"speed", -1}}));

  StateDump::Register("player", [] { return nlohmann::json{{"speed", 12.5}, {"gear", 2}}; });
  StateDump::Extend("player", "broken", []() -> nlohmann::json { throw std::runtime_error("no lamps"); });
  nlohmann::json player = StateDump::Collect()["player"];
  EXPECT_EQ(player["gear"], 2);
  EXPECT_EQ(player["engineOn"], true);
  EXPECT_EQ(player["speed"], -1);  // the extension's key wins
  EXPECT_EQ(player["broken"]["error"], "no lamps");

  // A null callback removes the extension with that key. Once "equipment" is gone the owner's
  // speed of 12.5 shows again instead of -1.
  StateDump::Extend("player", "broken", nullptr);
  StateDump::Extend("player", "equipment", nullptr);
  EXPECT_EQ(StateDump::Collect()["player"], (nlohmann::json{{"speed", 12.5}, {"gear", 2}}));
  StateDump::Unregister("player");
  EXPECT_TRUE(StateDump::Collect().empty());
}
