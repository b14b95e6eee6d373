#include "app/Layers.h"

#include <gtest/gtest.h>

#include "app/GameStateDump.h"
#include "engine/World.h"
#include "gui/Button.h"
#include "gui/Widgets.h"
#include "platform/Preferences.h"

namespace {

TEST(LayersGui, TapStepClicksButtonsByObjectNameAndHudTextsAreDumped) {
  engine::World world;
  app::ScriptHooks hooks;
  app::Layers layers(world, hooks, 1280, 720);
  ASSERT_TRUE(hooks.tap);

  engine::GameObject& canvas = gui::CreateCanvas("HUD");
  gui::Button& play = gui::CreateButton("Play Button", canvas, "", {0.5f, 0.5f}, {0.f, 0.f}, {200.f, 80.f});
  int clicks = 0;
  play.onClick.AddListener([&] { ++clicks; });
  gui::CreateText("Speed", canvas, "0 km/h", 24.f, {0.5f, 1.f}, {0.f, -40.f}, {300.f, 40.f});
  world.Frame(1.f / 60.f);

  EXPECT_TRUE(hooks.tap("Play Button").IsOk());
  EXPECT_EQ(clicks, 1);
  auto missing = hooks.tap("Nothing");
  ASSERT_FALSE(missing.IsOk());
  EXPECT_NE(missing.Message().find("Nothing"), std::string::npos) << missing.Message();

  platform::Preferences prefs;
  nlohmann::json state = app::CollectState(world, prefs);
  EXPECT_EQ(state["hud"]["Speed"], "0 km/h") << state.dump();
}

}  // namespace
