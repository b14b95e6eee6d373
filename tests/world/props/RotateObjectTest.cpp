// The spinning decoration: its spin (and bob) run from when it is enabled; disabling cancels
// them, so enabling and disabling again and again keeps exactly one of each and the same pace.
#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/GameObject.h"
#include "engine/Tween.h"
#include "engine/World.h"
#include "world/props/RotateObject.h"

namespace world {
namespace {

constexpr float kFrame = 1.f / 60.f;  // s

float YawDegrees(const engine::GameObject& go) {
  const glm::vec3 f = go.GetTransform().Rotation() * glm::vec3(0.f, 0.f, 1.f);
  return glm::degrees(std::atan2(f.x, f.z));  // clockwise seen from above, -180..180
}

void RunFor(engine::World& world, float seconds) {
  for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) world.Frame(kFrame);
}

TEST(RotateObject, SpinsAboutTheUpOrDownAxisAtItsPace) {
  for (const bool isRight : {true, false}) {
    SCOPED_TRACE(isRight);
    engine::World world;
    engine::GameObject& go = world.CreateObject("Ornament");
    go.SetActive(false);
    auto& spin = go.AddComponent<RotateObject>();
    spin.isRight = isRight;
    spin.rotateDegree = 90.f;
    spin.rotateTime = 1.f;
    go.SetActive(true);
    RunFor(world, 0.5f);
    // Half a cycle: 45 degrees one way or the other.
    EXPECT_NEAR(std::abs(YawDegrees(go)), 45.f, 2.f);
    EXPECT_EQ(YawDegrees(go) > 0.f, isRight);
  }
}

TEST(RotateObject, EnablingAndDisablingTwiceDoesNotStackTweens) {
  engine::World world;
  engine::GameObject& go = world.CreateObject("Ornament");
  go.SetActive(false);
  auto& spin = go.AddComponent<RotateObject>();
  spin.isRight = true;
  spin.rotateDegree = 90.f;
  spin.rotateTime = 1.f;
  spin.isUpDown = true;
  spin.yValue = 1.f;
  spin.yTime = 1.f;
  go.SetActive(true);
  const size_t running = engine::Tween::Service().Count();
  EXPECT_GE(running, 2u);
  for (int i = 0; i < 2; ++i) {
    spin.SetEnabled(false);
    EXPECT_FALSE(engine::Tween::IsActive(spin.SpinTween()));
    EXPECT_EQ(engine::Tween::Service().Count(), running - 2);
    spin.SetEnabled(true);
    EXPECT_EQ(engine::Tween::Service().Count(), running);
  }
  go.SetActive(false);
  go.SetActive(true);
  RunFor(world, 0.f);
  EXPECT_EQ(engine::Tween::Service().Count(), running);
  // One spin only: a quarter cycle turns 22.5 degrees, not a multiple of it.
  const float before = YawDegrees(go);
  RunFor(world, 0.25f);
  EXPECT_NEAR(YawDegrees(go) - before, 22.5f, 1.5f);
}

TEST(RotateObject, BobsItsLocalHeightUpAndBack) {
  engine::World world;
  engine::GameObject& go = world.CreateObject("Ornament");
  go.SetActive(false);
  auto& spin = go.AddComponent<RotateObject>();
  spin.isUpDown = true;
  spin.yValue = 0.5f;
  spin.yTime = 1.f;
  go.SetActive(true);
  RunFor(world, 1.f);
  EXPECT_NEAR(go.GetTransform().LocalPosition().y, 0.5f, 0.03f);
  RunFor(world, 1.f);
  EXPECT_NEAR(go.GetTransform().LocalPosition().y, 0.f, 0.03f);
}

}  // namespace
}  // namespace world
