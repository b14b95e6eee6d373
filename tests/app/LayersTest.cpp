#include "app/Layers.h"

#include <gtest/gtest.h>

#include "engine/World.h"
#include "input/Input.h"

namespace {

TEST(Layers, ScriptControlsReachTheInputKitOnTheNextSnapshot) {
  engine::World world;
  app::ScriptHooks hooks;
  {
    app::Layers layers(world, hooks, 1280, 720);
    ASSERT_TRUE(hooks.button && hooks.axis);
    ASSERT_TRUE(hooks.button("Sirine", true).IsOk());
    ASSERT_TRUE(hooks.axis("Horizontal", -0.5f).IsOk());
    EXPECT_FALSE(input::Input::GetButton("Sirine")) << "nothing changes before the frame's snapshot";

    world.Frame(1.f / 60.f);
    EXPECT_TRUE(input::Input::GetButtonDown("Sirine"));
    EXPECT_TRUE(input::Input::GetButton("Sirine"));
    EXPECT_FLOAT_EQ(input::Input::GetAxis("Horizontal"), -0.5f);

    ASSERT_TRUE(hooks.button("Sirine", false).IsOk());
    world.Frame(1.f / 60.f);
    EXPECT_TRUE(input::Input::GetButtonUp("Sirine"));
    EXPECT_FALSE(input::Input::GetButton("Sirine"));
  }
  EXPECT_FALSE(hooks.button) << "the slots are emptied with the layers";
  EXPECT_FALSE(hooks.axis);
  world.Frame(1.f / 60.f);  // the systems are gone with the layers
}

}  // namespace
