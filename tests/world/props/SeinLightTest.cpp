// The convoy's blinkers: off when they start, 2 s lit and 2 s dark while the AI drives, frozen in
// the last frame's state when it stops, and the strobes always opposite with strobe 0 following.
#include <gtest/gtest.h>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "escort/CarAIControl.h"
#include "world/props/SeinLight.h"

namespace world {
namespace {

constexpr float kFrame = 1.f / 60.f;  // s

struct Blinkers {
  engine::World world;
  escort::CarAIControl* driver = nullptr;
  engine::GameObject* left = nullptr;
  engine::GameObject* right = nullptr;
  engine::GameObject* strobe0 = nullptr;
  engine::GameObject* strobe1 = nullptr;
  SeinLight* light = nullptr;

  explicit Blinkers(bool useStrobo) {
    engine::GameObject& car = world.CreateObject("Convoy Car");
    driver = &car.AddComponent<escort::CarAIControl>();
    driver->isAIdriving = false;
    engine::GameObject& holder = world.CreateObject("SignalLights", &car.GetTransform());
    left = &world.CreateObject("SeinL", &holder.GetTransform());
    right = &world.CreateObject("SeinR", &holder.GetTransform());
    strobe0 = &world.CreateObject("StrobeLOn", &car.GetTransform());
    strobe1 = &world.CreateObject("StrobeROn", &car.GetTransform());
    light = &holder.AddComponent<SeinLight>();
    light->useStrobo = useStrobo;
    light->stroboObjs = {strobe0, strobe1};
  }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) world.Frame(kFrame);
  }
  bool Lit() const { return left->ActiveSelf() && right->ActiveSelf(); }
  bool Dark() const { return !left->ActiveSelf() && !right->ActiveSelf(); }
};

TEST(SeinLight, StartsDarkAndBlinksOnlyWhileTheAIDrives) {
  Blinkers b(false);
  b.Run(0.1f);
  EXPECT_TRUE(b.Dark());
  b.Run(3.f);  // not driving: nothing moves
  EXPECT_TRUE(b.Dark());
  EXPECT_FLOAT_EQ(b.light->CurrentSeinTime(), 0.f);
  b.driver->isAIdriving = true;
  // Seen at these seconds after the driver starts: lit, lit, dark, dark, lit again.
  const struct {
    float at;
    bool lit;
  } table[] = {{0.5f, true}, {1.9f, true}, {2.2f, false}, {3.9f, false}, {4.3f, true}};
  float now = 0.f;
  for (const auto& row : table) {
    b.Run(row.at - now);
    now = row.at;
    SCOPED_TRACE(row.at);
    EXPECT_EQ(b.Lit(), row.lit);
    EXPECT_EQ(b.Dark(), !row.lit);
  }
}

TEST(SeinLight, KeepsTheLastStateWhenTheDriverStops) {
  for (const float stopAt : {1.f, 3.f}) {
    SCOPED_TRACE(stopAt);
    Blinkers b(false);
    b.driver->isAIdriving = true;
    b.Run(stopAt);
    const bool wasLit = b.Lit();
    b.driver->isAIdriving = false;
    b.Run(5.f);
    EXPECT_EQ(b.Lit(), wasLit);
    EXPECT_EQ(b.Dark(), !wasLit);
  }
}

TEST(SeinLight, StrobesAreAlwaysOppositeAndStrobeZeroFollowsTheLamps) {
  Blinkers b(true);
  b.driver->isAIdriving = true;
  for (int i = 0; i < 60 * 9; ++i) {
    b.world.Frame(kFrame);
    ASSERT_NE(b.strobe0->ActiveSelf(), b.strobe1->ActiveSelf()) << i;
    ASSERT_EQ(b.strobe0->ActiveSelf(), b.left->ActiveSelf()) << i;
  }
}

}  // namespace
}  // namespace world
