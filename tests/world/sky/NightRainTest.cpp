// Rain at night with the drive's own sky tables: the night stays dark and starry under the rain.
#include <gtest/gtest.h>

#include "engine/World.h"
#include "engine/render/RenderSettings.h"
#include "world/sky/SkyRig.h"

namespace world {
namespace {

// Builds the drive's sky in a bare world, starts rain at a set hour and checks what it does to the
// ambient light, fog, skybox blend and wet materials. Each test holds the clock with a daySpeed of
// 0, sets the hour, calls StartRainNow and steps frames past skyTransitionTime, since the rain
// look blends in over that span. Results are read from the current RenderSettings and from the
// materials themselves.
constexpr float kDt = 1.f / 60.f;  // s

TEST(NightRain, KeepsTheNightsDarkLightFogAndStarrySky) {
  engine::World world;
  SkyRigOptions options;
  options.daySpeed = 0;
  SkyRig rig = BuildDriveSky(world, options);
  DayNightCycles& sky = *rig.sky;
  sky.SetTimeImmediate(79200.f);  // 22:00
  const engine::RenderSettings& rs = engine::RenderSettings::Current();
  // Copies taken before the rain; rs is a reference and shows the live values, so comparing
  // through it alone would prove nothing.
  const render::Color nightAmbient = rs.ambientLight, nightFog = rs.fogColor;
  ASSERT_FLOAT_EQ(sky.skyboxMat->GetFloat("_Blend"), 1.f);
  sky.StartRainNow();
  // The cast drops any part frame, and ten extra frames carry the blend past its end: a 5 s
  // transition would give about 310 frames.
  for (int i = 0; i < static_cast<int>(sky.skyTransitionTime / kDt) + 10; ++i) world.Frame(kDt);
  ASSERT_TRUE(sky.IsRaining());
  for (int c = 0; c < 3; ++c) {
    // One-sided: rain may darken the night but not lighten it.
    EXPECT_LE(rs.ambientLight[c], nightAmbient[c] + 1e-5f) << c;
    EXPECT_LE(rs.fogColor[c], nightFog[c] + 1e-5f) << c;
  }
  EXPECT_FLOAT_EQ(sky.skyboxMat->GetFloat("_Blend"), 1.f);
}

// The road shines in the rain and mirrors the street lamps' pools; both are dry again after.
TEST(NightRain, TheRoadTurnsGlossyAndMirrorsTheLampsUntilTheRainClears) {
  engine::World world;
  auto road = std::make_shared<render::Material>("Standard", "Road");
  road->SetFloat("_Glossiness", 0.15f);
  auto pool = std::make_shared<render::Material>("Particles/Additive", "Pool");
  pool->SetColor("_TintColor", {0.5f, 0.4f, 0.2f, 1.f});
  SkyRigOptions options;
  options.daySpeed = 0;
  options.wetSurfaces = {road};
  options.wetGlows = {pool, nullptr};  // a missing material is passed over
  SkyRig rig = BuildDriveSky(world, options);
  DayNightCycles& sky = *rig.sky;
  sky.SetTimeImmediate(79200.f);
  world.Frame(kDt);
  sky.StartRainNow();
  for (int i = 0; i < static_cast<int>(sky.skyTransitionTime / kDt) + 10; ++i) world.Frame(kDt);
  ASSERT_TRUE(sky.IsRaining());
  EXPECT_FLOAT_EQ(road->GetFloat("_Glossiness"), sky.wetGlossiness);
  const render::Color wet = pool->GetColor("_TintColor");
  EXPECT_NEAR(wet.r, 0.5f * sky.wetGlowBoost, 1e-5f);
  EXPECT_NEAR(wet.b, 0.2f * sky.wetGlowBoost, 1e-5f);
  // The boost scales colour only, so alpha keeps its starting 1.
  EXPECT_FLOAT_EQ(wet.a, 1.f);
  // Runs until the rain ends by itself, capped at 36000 frames, or 600 s of game time; the assert
  // below catches a timeout.
  for (int i = 0; i < 60 * 600 && sky.IsRaining(); ++i) world.Frame(kDt);
  ASSERT_FALSE(sky.IsRaining());
  // The road dries over the clearing that follows.
  for (int i = 0; i < static_cast<int>(sky.skyTransitionTime / kDt) + 10; ++i) world.Frame(kDt);
  EXPECT_NEAR(road->GetFloat("_Glossiness"), 0.15f, 1e-5f);
  EXPECT_NEAR(pool->GetColor("_TintColor").r, 0.5f, 1e-5f);
}

TEST(NightRain, ByDayTheRainTakesItsOwnGreyLook) {
  engine::World world;
  SkyRigOptions options;
  options.daySpeed = 0;
  SkyRig rig = BuildDriveSky(world, options);
  DayNightCycles& sky = *rig.sky;
  sky.SetTimeImmediate(43200.f);  // noon
  sky.StartRainNow();
  for (int i = 0; i < static_cast<int>(sky.skyTransitionTime / kDt) + 10; ++i) world.Frame(kDt);
  ASSERT_TRUE(sky.IsRaining());
  const engine::RenderSettings& rs = engine::RenderSettings::Current();
  // Compares red, green and blue; alpha is left out.
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(rs.ambientLight[c], SkyAmbients()[kRainColorIndex][c], 1e-4f) << c;
    EXPECT_NEAR(rs.fogColor[c], SkyFogs()[kRainColorIndex][c], 1e-4f) << c;
  }
}

}  // namespace
}  // namespace world
