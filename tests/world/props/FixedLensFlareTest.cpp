// A lamp's glare by the viewer's distance and angle: written only at rounded distances whose
// brightness lies between 0.8 and 2, kept elsewhere, 0 outside the angle window, untouched for a
// viewer on the lamp.
#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/GameObject.h"
#include "engine/World.h"
#include "engine/render/LensFlare.h"
#include "world/props/FixedLensFlare.h"

namespace world {
namespace {

struct Lamp {
  engine::World world;
  engine::GameObject* viewer = &world.CreateObject("Main Camera");
  engine::GameObject* lamp = &world.CreateObject("Lamp");
  engine::LensFlare* flare = &lamp->AddComponent<engine::LensFlare>();
  FixedLensFlare* fixed = nullptr;

  Lamp() {
    viewer->SetTag(kMainCameraTag);
    flare->brightness = 0.5f;
    fixed = &lamp->AddComponent<FixedLensFlare>();
  }
  // The viewer `distance` m from the lamp, at `degrees` off the lamp's axis behind it (the lamp
  // faces +z; angle 0 puts the viewer on -z, looking along the lamp's forward).
  float ViewFrom(float distance, float degrees) {
    const float a = glm::radians(degrees);
    viewer->GetTransform().SetPosition({-std::sin(a) * distance, 0.f, -std::cos(a) * distance});
    world.Frame(1.f / 60.f);
    return flare->brightness;
  }
};

TEST(FixedLensFlare, WritesTheGlareOnlyInItsBandOfDistances) {
  Lamp l;
  const struct {
    float distance;  // m
    float expected;  // the glare after the frame
  } table[] = {
      {4.f, 1.f},         // 4 / 4
      {8.f, 1.f},         // 0.5: not written, the last value stays
      {3.f, 4.f / 3.f},   // written
      {2.f, 4.f / 3.f},   // 2: not below 2, kept
      {1.2f, 4.f / 3.f},  // rounded to 1: 4, kept
      {5.f, 4.f / 5.f},   // 0.8 in single precision is just above 0.8: written
      {4.5f, 4.f / 4.f},  // rounded half to even: 4
      {5.5f, 1.f},        // rounded half to even: 6, 0.67, kept
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.distance);
    EXPECT_NEAR(l.ViewFrom(row.distance, 0.f), row.expected, 1e-5f);
  }
  EXPECT_FLOAT_EQ(l.fixed->distance, 6.f);
}

TEST(FixedLensFlare, HidesTheGlareOutsideItsAngleWindow) {
  // Positive angles are to the lamp's right (+x); the window is open, -170..9 exclusive.
  const struct {
    float degrees;
    float relative;  // the rounded signed angle
    bool shown;
  } table[] = {{0.f, 0.f, true},        {8.4f, 8.f, true},       {9.f, 9.f, false},
               {30.f, 30.f, false},     {-10.f, -10.f, true},    {-120.f, -120.f, true},
               {-169.4f, -169.f, true}, {-170.f, -170.f, false}, {179.f, 179.f, false}};
  Lamp l;
  for (const auto& row : table) {
    SCOPED_TRACE(row.degrees);
    l.flare->brightness = 0.5f;
    const float b = l.ViewFrom(4.f, row.degrees);
    EXPECT_FLOAT_EQ(l.fixed->RelativeAngle, row.relative);
    EXPECT_FLOAT_EQ(b, row.shown ? 1.f : 0.f);
  }
}

TEST(FixedLensFlare, AViewerOnTheLampChangesNothing) {
  Lamp l;
  EXPECT_FLOAT_EQ(l.ViewFrom(4.f, 0.f), 1.f);
  l.fixed->BrightnessMultiplier = 0.f;  // whatever it would write, it must not
  EXPECT_FLOAT_EQ(l.ViewFrom(0.3f, 0.f), 1.f);
  EXPECT_FLOAT_EQ(l.fixed->distance, 0.f);
  EXPECT_TRUE(std::isfinite(l.fixed->brightness));
  EXPECT_TRUE(std::isfinite(l.fixed->RelativeAngle));
}

}  // namespace
}  // namespace world
