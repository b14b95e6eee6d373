// Runs under Xvfb with render_gl_tests: how lamps light a surface by day and by night, and the
// sky's disc against the night sky, read back from real GL frames.
#include <algorithm>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/window/Window.h"
#include "render/Primitives.h"
#include "render/gl/GLDevice.h"

namespace render {
namespace {

constexpr int kSize = 64;

struct Rgb {
  int r = 0, g = 0, b = 0;
};

class LampLight : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::WindowOptions o;
    o.width = o.height = kSize;
    o.hidden = false;
    o.vsync = false;
    o.resizable = false;
    auto r = platform::Window::Create(o);
    ASSERT_TRUE(r) << r.GetError().message;
    m_window = std::move(r.Value());
    m_device = std::make_unique<GLDevice>(false);
  }

  struct Scene {
    Color ambient{0.f, 0.f, 0.f, 1.f};
    float sun = 0.f;  // overhead sun's intensity, 0 for none
    Color albedo{0.5f, 0.5f, 0.5f, 1.f};
    Color lamp{0.f, 0.f, 0.f, 0.f};  // point light 1 m above the ground, rgb x intensity
  };

  // The centre of a ground plane seen from above, lit as the scene says.
  Rgb Ground(const Scene& s) {
    RenderFrame frame;
    frame.width = frame.height = kSize;
    CameraView cam;
    cam.view = glm::lookAt(glm::vec3(0.f, 6.f, 0.01f), glm::vec3(0.f), glm::vec3(0.f, 1.f, 0.f));
    cam.clear = CameraClear::SolidColor;
    cam.background = colors::kBlack;
    cam.nearClip = 0.3f;
    cam.farClip = 50.f;
    cam.renderFlares = false;
    frame.cameras.push_back(cam);
    auto ground = primitives::Plane(20.f, 20.f);
    std::vector<MaterialPtr> mats{std::make_shared<Material>("Mobile/Diffuse")};
    mats[0]->SetColor("_Color", s.albedo);
    DrawItem it;
    it.mesh = ground.get();
    it.materials = mats;
    frame.items.push_back(it);
    frame.environment.ambientLight = s.ambient;
    frame.quality.shadows = false;
    if (s.sun > 0.f) {
      LightItem sun;
      sun.type = LightType::Directional;
      sun.direction = {0.f, -1.f, 0.f};
      sun.intensity = s.sun;
      frame.lights.push_back(sun);
    }
    if (s.lamp.r + s.lamp.g + s.lamp.b > 0.f) {
      LightItem lamp;
      lamp.type = LightType::Point;
      lamp.position = {0.f, 1.f, 0.f};
      lamp.color = {s.lamp.r, s.lamp.g, s.lamp.b, 1.f};
      lamp.intensity = 1.f;
      lamp.range = 12.f;
      frame.lights.push_back(lamp);
    }
    m_device->Render(frame);
    platform::Image img = m_window->ReadPixels();
    const std::uint8_t* p = &img.rgba[(static_cast<size_t>(kSize / 2) * kSize + kSize / 2) * 4];
    return {p[0], p[1], p[2]};
  }

  std::unique_ptr<platform::Window> m_window;
  std::unique_ptr<GLDevice> m_device;
};

const Color kNight{0.06f, 0.07f, 0.1f, 1.f};
const Color kDay{0.5f, 0.52f, 0.56f, 1.f};
const Color kNoLamp{0.f, 0.f, 0.f, 0.f};

// A red strobe on a sunlit grey road: a modest warm glow, not a pink road.
TEST_F(LampLight, ByDayAStrobeOnALitRoadIsAModestGlow) {
  const Rgb dry = Ground({kDay, 1.2f, {0.35f, 0.35f, 0.35f, 1.f}, kNoLamp});
  const Rgb lit = Ground({kDay, 1.2f, {0.35f, 0.35f, 0.35f, 1.f}, {3.f, 0.3f, 0.2f, 1.f}});
  EXPECT_GT(lit.r, dry.r + 2) << "the strobe still shows by day";
  EXPECT_LT(lit.r, dry.r + 40) << "but only as a glow";
  EXPECT_LT(lit.r - lit.g, 40);
}

// The same strobe at night floods the dark road in its colour.
TEST_F(LampLight, AtNightTheSameStrobeFloodsTheRoad) {
  const Rgb dark = Ground({kNight, 0.f, {0.35f, 0.35f, 0.35f, 1.f}, kNoLamp});
  const Rgb lit = Ground({kNight, 0.f, {0.35f, 0.35f, 0.35f, 1.f}, {3.f, 0.3f, 0.2f, 1.f}});
  EXPECT_GT(lit.r, dark.r + 120);
  EXPECT_GT(lit.r - lit.g, 100);
}

// No lamp burns a surface to a flat full colour, by day (grass in a head lamp) or by night.
TEST_F(LampLight, NoLampTakesASurfaceToFullColour) {
  const Color grass{0.22f, 0.45f, 0.12f, 1.f};
  struct Case {
    const char* name;
    Scene scene;
  } cases[] = {
      {"grass by day", {kDay, 1.2f, grass, {6.f, 5.6f, 4.8f, 1.f}}},
      {"grass at dawn", {{0.46f, 0.41f, 0.38f, 1.f}, 0.3f, grass, {6.f, 5.6f, 4.8f, 1.f}}},
      {"white wall at night", {kNight, 0.f, {1.f, 1.f, 1.f, 1.f}, {20.f, 20.f, 20.f, 1.f}}},
  };
  for (const Case& c : cases) {
    const Rgb px = Ground(c.scene);
    EXPECT_LT(std::max({px.r, px.g, px.b}), 250) << c.name;
  }
  // At night the beam lights the grass green, not lime: red stays well below green.
  const Rgb night = Ground({kNight, 0.f, grass, {6.f, 5.6f, 4.8f, 1.f}});
  EXPECT_GT(night.g, 120) << "the beam lights the grass";
  EXPECT_GT(static_cast<float>(night.g) / static_cast<float>(std::max<int>(night.r, 1)), 1.5f) << "lime";
  // By day the beam lifts the grass by less than a quarter and keeps the green the sun gives it
  // (a saturated green channel would leave red catching up: lime).
  const Rgb sunlit = Ground({kDay, 1.2f, grass, kNoLamp});
  const Rgb beam = Ground(cases[0].scene);
  EXPECT_GT(beam.g, sunlit.g);
  EXPECT_LT(beam.g - sunlit.g, sunlit.g / 4);
  EXPECT_NEAR(static_cast<float>(beam.g) / static_cast<float>(beam.r),
              static_cast<float>(sunlit.g) / static_cast<float>(sunlit.r), 0.25f);
}

// With no lamp the light of a surface is what it was: sky light alone is not eased.
TEST_F(LampLight, WithoutLampsTheSkyLightIsUntouched) {
  const Rgb px = Ground({{0.2f, 0.2f, 0.2f, 1.f}, 0.5f, {0.8f, 0.8f, 0.8f, 1.f}, kNoLamp});
  // 0.8 x (0.2 + 0.5) = 0.56 of 255.
  EXPECT_NEAR(px.r, 143, 3);
}

// The sky's disc follows the first directional light. Under the night sky that may be the moon,
// whose own disc the night panorama already carries, so the disc is not drawn there.
TEST_F(LampLight, TheSkyDrawsNoDiscUnderTheNightSky) {
  auto centre = [&](float blend) {
    RenderFrame frame;
    frame.width = frame.height = kSize;
    CameraView cam;
    cam.view = glm::lookAt(glm::vec3(0.f), glm::vec3(0.f, 1.f, 0.f), glm::vec3(0.f, 0.f, -1.f));
    cam.clear = CameraClear::Skybox;
    cam.fieldOfView = 30.f;
    cam.renderFlares = false;
    frame.cameras.push_back(cam);
    Material sky("Skybox/Blend");
    sky.SetColor("_TopColor", {0.1f, 0.1f, 0.1f, 1.f});
    sky.SetColor("_TopColor2", {0.1f, 0.1f, 0.1f, 1.f});
    sky.SetColor("_Tint", colors::kWhite);
    sky.SetColor("_SunColor", colors::kWhite);
    sky.SetFloat("_Exposure", 1.f);
    sky.SetFloat("_Blend", blend);
    frame.environment.skybox = &sky;
    LightItem moon;
    moon.type = LightType::Directional;
    moon.direction = {0.f, -1.f, 0.f};  // from straight overhead, where the camera looks
    moon.intensity = 0.8f;
    frame.lights.push_back(moon);
    m_device->Render(frame);
    platform::Image img = m_window->ReadPixels();
    return static_cast<int>(img.rgba[(static_cast<size_t>(kSize / 2) * kSize + kSize / 2) * 4]);
  };
  EXPECT_GT(centre(0.f), 200) << "by day the disc is drawn";
  EXPECT_LT(centre(1.f), 60) << "under the night sky it is not";
}

}  // namespace
}  // namespace render
