// The "sky" section of the state dump, which scripts wait on and tools read.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/StateDump.h"
#include "engine/World.h"
#include "world/sky/SkyRig.h"

namespace world {
namespace {

constexpr float kDt = 1.f / 60.f;  // s

nlohmann::json SkyState() { return engine::StateDump::Collect()["sky"]; }

TEST(SkyState, ReportsTheClockThePhaseAndTheRain) {
  {
    engine::World world;
    SkyRigOptions options;
    options.daySpeed = 0;
    SkyRig rig = BuildDriveSky(world, options);
    DayNightCycles& sky = *rig.sky;
    world.Frame(kDt);
    nlohmann::json s = SkyState();
    EXPECT_EQ(s["clock"], "07:00");
    EXPECT_EQ(s["blending"], true);  // a drive begins with the blend into the morning
    EXPECT_EQ(s["raining"], false);
    EXPECT_EQ(s["rainStage"], "dry");

    sky.SetTimeImmediate(66600.f);  // 18:30
    world.Frame(kDt);
    s = SkyState();
    EXPECT_EQ(s["clock"], "18:30");
    EXPECT_FLOAT_EQ(s["time"].get<float>(), 66600.f);
    EXPECT_EQ(s["phase"], "night");
    EXPECT_EQ(s["night"], true);
    EXPECT_EQ(s["blending"], false);

    sky.StartRainNow();
    world.Frame(kDt);
    world.Frame(kDt);
    s = SkyState();
    EXPECT_EQ(s["raining"], true);
    EXPECT_EQ(s["rainStage"], "darkening");
    for (int i = 0; i < static_cast<int>(sky.skyTransitionTime / kDt) + 5; ++i) world.Frame(kDt);
    s = SkyState();
    EXPECT_EQ(s["rainStage"], "raining");
    EXPECT_FLOAT_EQ(s["exposure"].get<float>(), 0.5f);
    EXPECT_EQ(s["rainIn"], 0.f);
  }
  // Gone with the sky.
  EXPECT_FALSE(engine::StateDump::Collect().contains("sky"));
}

}  // namespace
}  // namespace world
