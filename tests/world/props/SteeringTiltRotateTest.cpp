// The tilting decoration: turns about z with the phone's sideways tilt, keeps its turn when the
// tilt ends, turns back only the other way, and always shows a unit-length orientation though
// its accumulated one is not.
#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "input/ControlNames.h"
#include "input/Input.h"
#include "world/props/SteeringTiltRotate.h"

namespace world {
namespace {

constexpr float kFrame = 1.f / 60.f;  // s

class SteeringTiltRotateTest : public testing::Test {
 protected:
  void SetUp() override { input::Input::Reset(); }
  void TearDown() override { input::Input::Reset(); }
  void Tilt(float g) { input::Input::SetAxisFromScript(input::controls::kTiltX, g); }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i) {
      input::Input::BeginFrame(kFrame);
      world.Frame(kFrame);
    }
  }
  float Roll() const {  // degrees about the local z axis
    const glm::vec3 right = ornament->GetTransform().LocalRotation() * glm::vec3(1.f, 0.f, 0.f);
    return glm::degrees(std::atan2(right.y, right.x));
  }
  engine::World world;
  engine::GameObject* ornament = &world.CreateObject("Ornament");
  SteeringTiltRotate* tilt = &ornament->AddComponent<SteeringTiltRotate>();
};

TEST_F(SteeringTiltRotateTest, TurnsWithTheTiltAndKeepsTheTurn) {
  Run(0.1f);
  EXPECT_FLOAT_EQ(Roll(), 0.f);  // no tilt, no turn
  Tilt(0.5f);
  Run(1.f);
  const float turned = Roll();
  EXPECT_GT(turned, 20.f);  // z grew by 0.5: about 53 degrees
  EXPECT_NEAR(tilt->localRotation.z, 0.5f, 0.02f);
  EXPECT_NEAR(tilt->curSpeed, kFrame, 1e-6f);
  Tilt(0.f);
  Run(1.f);
  EXPECT_FLOAT_EQ(Roll(), turned);  // nothing brings it back
  Tilt(-0.5f);
  Run(1.f);
  EXPECT_NEAR(Roll(), 0.f, 2.f);  // tilted the other way, it comes back
}

TEST_F(SteeringTiltRotateTest, ShowsANormalisedOrientationOfAnUnnormalisedAccumulation) {
  Tilt(1.f);
  tilt->speed = 3.f;
  Run(2.f);
  // z has grown to about 6: far from unit length, yet the object's orientation is a rotation.
  EXPECT_GT(glm::length(tilt->localRotation), 5.f);
  const glm::quat shown = ornament->GetTransform().LocalRotation();
  EXPECT_NEAR(glm::length(shown), 1.f, 1e-5f);
  const glm::quat expected = glm::normalize(tilt->localRotation);
  EXPECT_NEAR(std::abs(glm::dot(shown, expected)), 1.f, 1e-5f);
  // And its scale stays 1: the object is turned, not stretched.
  EXPECT_NEAR(glm::length(ornament->GetTransform().TransformDirection({1.f, 0.f, 0.f})), 1.f, 1e-5f);
}

}  // namespace
}  // namespace world
