/*
 * Checks the state dump in two halves: app::CollectState gathers the world's core fields, the
 * preferences and the registered sections into one JSON object, and app::WriteStateDump puts such
 * an object in a file. The first test plants known values in all three sources; the second writes
 * a key with a broken byte and reads the file back.
 */
#include "app/GameStateDump.h"

#include <gtest/gtest.h>

#include "engine/StateDump.h"
#include "engine/World.h"
#include "platform/FileSystem.h"
#include "platform/Preferences.h"
#include "platform/TempFolder.h"

namespace {

TEST(StateDump, HasCoreFieldsPrefsAndRegisteredSections) {
  engine::World world;
  world.RegisterSceneBuilder("First", [&world] { world.CreateObject("A"); });
  world.LoadSceneAsync("First");
  for (int i = 0; i < 3; ++i) world.Frame(1.f / 60.f);

  platform::Preferences prefs;
  prefs.SetInt("Quality", 2);
  prefs.SetInt("Key With Spaces", -1);
  engine::StateDump::Register("hud", [] { return nlohmann::json{{"speed", "0 km/h"}}; });
  // Returns a string, so the number check on "frame" below fails if a section can replace a core
  // field.
  engine::StateDump::Register("frame", [] { return nlohmann::json("not the frame"); });
  nlohmann::json state = app::CollectState(world, prefs);
  // Registration is static, so sections left behind would show up in later tests of the same
  // process.
  engine::StateDump::Unregister("hud");
  engine::StateDump::Unregister("frame");

  EXPECT_EQ(state["frame"], 3) << "core fields win over a section of the same name";
  EXPECT_NEAR(state["unscaledTime"].get<double>(), 3 / 60.0, 1e-6);
  EXPECT_EQ(state["timeScale"], 1.0);
  EXPECT_EQ(state["activeScene"], "First");
  EXPECT_EQ(state["scenes"], nlohmann::json::array({"First"}));
  EXPECT_EQ(state["objects"], 1);
  EXPECT_EQ(state["prefs"], (nlohmann::json{{"Quality", 2}, {"Key With Spaces", -1}}));
  EXPECT_EQ(state["hud"]["speed"], "0 km/h");
}

TEST(StateDump, WritesReadableJsonEvenWithOddBytes) {
  testing_support::TempFolder dir;
  // The byte 0xff never occurs in valid UTF-8, and nlohmann's default dump() throws on it.
  nlohmann::json state{{"prefs", {{"bad \xff key", 1}}}};
  ASSERT_TRUE(app::WriteStateDump(dir / "s.json", state).IsOk());
  auto back = nlohmann::json::parse(platform::ReadFile(dir / "s.json").Value(), nullptr, false);
  ASSERT_FALSE(back.is_discarded());
  EXPECT_EQ(back["prefs"].size(), 1u);
  EXPECT_FALSE(app::WriteStateDump(dir / "missing/s.json", state).IsOk());
}

}  // namespace
