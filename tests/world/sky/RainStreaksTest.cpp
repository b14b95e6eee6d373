// Rain streaks round the camera: drops fall all around and ahead of the camera, but none passes
// near the lens, where a streak would be drawn as a bar across the picture; and a streak only
// ever lightens what is behind it.
#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include "engine/World.h"
#include "engine/render/Camera.h"
#include "world/sky/SkyRig.h"

namespace world {
namespace {

constexpr float kDt = 1.f / 60.f;  // s

// Distance from a point to the segment a..b.
float SegmentDistance(glm::vec3 p, glm::vec3 a, glm::vec3 b) {
  const glm::vec3 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  const float t = len2 > 1e-8f ? std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f) : 0.f;
  return glm::length(a + ab * t - p);
}

struct CameraPath {
  const char* name;
  glm::vec3 velocity;  // m/s
  float turnRate;      // degrees per second, about the vertical
};

class RainStreaksPath : public ::testing::TestWithParam<CameraPath> {};

TEST_P(RainStreaksPath, NoStreakPassesNearTheLensYetItRainsAllAround) {
  const CameraPath path = GetParam();
  engine::World world;
  engine::GameObject& camObj = world.CreateObject("Camera");
  camObj.SetTag("MainCamera");
  camObj.AddComponent<engine::Camera>();
  camObj.GetTransform().SetPosition({0.f, 2.5f, 0.f});
  SkyRigOptions options;
  options.daySpeed = 0;
  SkyRig rig = BuildDriveSky(world, options);
  ASSERT_TRUE(rig.rain);
  engine::ParticleSystem& rain = *rig.rain;
  rain.Seed(7u);
  rain.GetGameObject().SetActive(true);

  float heading = 0.f;  // degrees
  float nearest = std::numeric_limits<float>::max();
  int frames = 0, ahead = 0, counted = 0, minCount = std::numeric_limits<int>::max();
  for (int i = 0; i < 900; ++i) {
    heading += path.turnRate * kDt;
    const glm::vec3 forward(std::sin(glm::radians(heading)), -0.15f, std::cos(glm::radians(heading)));
    engine::Transform& cam = camObj.GetTransform();
    const glm::vec3 move = glm::length(path.velocity) > 0.f
                               ? glm::normalize(glm::vec3(forward.x, 0.f, forward.z)) * glm::length(path.velocity)
                               : glm::vec3(0.f);
    cam.SetPosition(cam.Position() + move * kDt);
    cam.SetForward(glm::normalize(forward));
    world.Frame(kDt);
    if (i < 120) continue;  // the rain fills its box first
    ++frames;
    const glm::vec3 eye = cam.Position();
    const std::vector<render::Particle>& drops = rain.Particles();
    minCount = std::min(minCount, static_cast<int>(drops.size()));
    for (const render::Particle& p : drops) {
      // The streak as it is drawn: from the drop back along its velocity.
      const float speed = glm::length(p.velocity);
      const float len = p.size * rain.lengthScale + speed * rain.velocityScale;
      const glm::vec3 tail = speed > 1e-4f ? p.position - p.velocity / speed * len : p.position;
      nearest = std::min(nearest, SegmentDistance(eye, p.position, tail));
      const glm::vec3 to = p.position - eye;
      if (std::fabs(to.y) < 6.f && glm::length(glm::vec2(to.x, to.z)) < 20.f) {
        ++counted;
        if (glm::dot(glm::normalize(glm::vec2(to.x, to.z)), glm::normalize(glm::vec2(forward.x, forward.z))) > 0.3f)
          ++ahead;
      }
    }
  }
  ASSERT_GT(frames, 0);
  EXPECT_GE(nearest, 1.8f) << path.name << ": a drop came this near the lens (m)";
  // Still a downpour: hundreds of drops at every moment, most of those round the eye ahead of it.
  EXPECT_GT(minCount, 400) << path.name;
  ASSERT_GT(counted, 0);
  EXPECT_GT(static_cast<float>(ahead) / static_cast<float>(counted), 0.5f) << path.name;
}

INSTANTIATE_TEST_SUITE_P(Paths, RainStreaksPath,
                         ::testing::Values(CameraPath{"standing", {0.f, 0.f, 0.f}, 0.f},
                                           CameraPath{"city speed", {0.f, 0.f, 14.f}, 0.f},
                                           CameraPath{"toll road speed", {0.f, 0.f, 33.f}, 0.f},
                                           CameraPath{"turning", {0.f, 0.f, 12.f}, 40.f}),
                         [](const ::testing::TestParamInfo<CameraPath>& info) {
                           std::string n = info.param.name;
                           std::replace(n.begin(), n.end(), ' ', '_');
                           return n;
                         });

TEST(RainStreaks, StreaksArePaleAndAdditiveSoTheyNeverDarkenThePicture) {
  engine::World world;
  SkyRig rig = BuildDriveSky(world, {});
  ASSERT_TRUE(rig.rain);
  const engine::ParticleSystem& rain = *rig.rain;
  ASSERT_TRUE(rain.material);
  EXPECT_EQ(rain.material->Shader().blend, render::BlendMode::Additive);
  for (const render::Color& c : {rain.startColor, rain.endColor}) {
    EXPECT_GT(std::min({c.r, c.g, c.b}), 0.55f);  // pale
    EXPECT_GE(c.b, c.r);                          // blue-grey
    EXPECT_LE(c.a, 0.7f);                         // and faint
  }
}

}  // namespace
}  // namespace world
