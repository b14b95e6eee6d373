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
  StateDump::Unregister("never-registered");
  EXPECT_TRUE(StateDump::Collect().empty());
  EXPECT_TRUE(StateDump::Collect().is_object());
}
