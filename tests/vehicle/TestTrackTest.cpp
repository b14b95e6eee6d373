// The test track built headless: the car drives off on "Gas" and the state dump reports it.
#include <gtest/gtest.h>

#include "engine/StateDump.h"
#include "engine/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "input/Input.h"
#include "vehicle/track/TestTrack.h"

namespace vehicle {
namespace {

// Loads the scene and steps it at 60 Hz. Input is static and outlives each Track, hence the Reset
// before anything else.
struct Track {
  engine::World world;
  engine::PhysicsSystem physics{world};

  Track() {
    input::Input::Reset();
    RegisterTestTrackScene(world);
    world.LoadSceneAsync(kTestTrackScene);
    // The load is asynchronous, so a few frames pass before a test looks for the scene's objects.
    for (int i = 0; i < 10; ++i) Frame();
  }
  void Frame() {
    // Comes before the world's frame, so that the world reads this frame's input.
    input::Input::BeginFrame(1.f / 60.f);
    world.Frame(1.f / 60.f);
  }
  nlohmann::json Player() const { return engine::StateDump::Collect()["player"]; }
};

TEST(TestTrack, LoadsWithThePlayerCarAtRest) {
  Track t;
  ASSERT_NE(t.world.GetSceneByName(kTestTrackScene), nullptr);
  ASSERT_TRUE(t.world.Find("Player"));
  ASSERT_TRUE(t.world.Find("Main Camera"));
  const nlohmann::json p = t.Player();
  // Guards the lookups below: p is const, and operator[] with a missing key is undefined on a
  // const json.
  ASSERT_TRUE(p.is_object()) << engine::StateDump::Collect().dump();
  EXPECT_NEAR(p["speedKmh"].get<float>(), 0.f, 0.5f);
  EXPECT_FALSE(p.contains("speed")) << "the speed's name carries its unit";
  EXPECT_EQ(p["gear"].get<int>(), 1);
  EXPECT_EQ(p["position"].size(), 3u);
}

TEST(TestTrack, HoldingGasForFiveSecondsPassesFortyKmh) {
  Track t;
  input::Input::SetAxisFromScript("Gas", 1.f);
  // 300 frames of 1/60 s make the 5 s.
  for (int i = 0; i < 5 * 60; ++i) t.Frame();
  input::Input::SetAxisFromScript("Gas", 0.f);
  const nlohmann::json p = t.Player();
  EXPECT_GT(p["speedKmh"].get<float>(), 40.f) << p.dump();
  EXPECT_GT(p["gear"].get<int>(), 1);
  EXPECT_GT(p["rpm"].get<float>(), 1000.f);
  EXPECT_GT(p["position"][2].get<float>(), -80.f + 20.f) << "it drove north along the straight";
}

TEST(TestTrack, ReadoutIsPlainText) {
  EXPECT_EQ(TrackReadout(87.4f, 3, 4210.4f), "Speed 87 km/h   Gear 3   RPM 4210");
  EXPECT_EQ(TrackReadout(-12.f, -1, 900.f), "Speed -12 km/h   Gear R   RPM 900");
  // A small negative speed must round to "0", not "-0".
  EXPECT_EQ(TrackReadout(-0.2f, 1, 800.f), "Speed 0 km/h   Gear 1   RPM 800");
}

}  // namespace
}  // namespace vehicle
