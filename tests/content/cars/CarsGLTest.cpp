// The three police cars drawn by the GL device under Xvfb from the front, the side and the back,
// with each paint skin. Frames are written to $PATROLI_TEST_SHOTS when it is set (to look at them).
#include <cstdlib>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "content/cars/PoliceCars.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "platform/window/Window.h"
#include "drive/SkinManager.h"
#include "render/Primitives.h"
#include "render/gl/GLDevice.h"

namespace {

struct View {
  const char* name;
  glm::vec3 eye;
  glm::vec3 at;
};

// What the car adds to the empty scene: the share of the frame it covers, and among those pixels
// the share of light neutral paint and of the dark-blue stripe.
struct Coverage {
  double car = 0, light = 0, blue = 0;
};

Coverage Measure(const platform::Image& img, const platform::Image& empty) {
  Coverage c;
  int changed = 0;
  for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
    int r = img.rgba[i], g = img.rgba[i + 1], b = img.rgba[i + 2];
    int d = std::abs(r - empty.rgba[i]) + std::abs(g - empty.rgba[i + 1]) + std::abs(b - empty.rgba[i + 2]);
    if (d < 30) continue;
    ++changed;
    if (r > 95 && g > 95 && b > 95 && std::abs(r - b) < 40) c.light += 1;
    if (b > 50 && b > r + 30 && b > g + 15) c.blue += 1;
  }
  c.car = static_cast<double>(changed) / static_cast<double>(img.rgba.size() / 4);
  if (changed > 0) {
    c.light /= changed;
    c.blue /= changed;
  }
  return c;
}

TEST(PoliceCarsGL, EveryCarLooksLikeAPatrolCar) {
  platform::WindowOptions o;
  o.width = 960;
  o.height = 540;
  o.vsync = false;
  o.resizable = false;
  auto win = platform::Window::Create(o);
  ASSERT_TRUE(win) << win.GetError().message;
  const char* shots = std::getenv("PATROLI_TEST_SHOTS");
  const View views[] = {{"front", {4.2f, 2.0f, 5.6f}, {0.f, 0.8f, 0.f}},
                        {"side", {-7.5f, 1.6f, 0.3f}, {0.f, 0.8f, 0.f}},
                        {"rear", {-3.8f, 2.6f, -6.f}, {0.f, 0.9f, 0.f}}};
  for (int car = 0; car < content::cars::kPoliceCarCount; ++car)
    for (int skin = 0; skin < content::cars::kSkinCount; ++skin) {
      engine::World world;
      engine::RenderSettings::Current() = {};
      auto& rs = engine::RenderSettings::Current();
      rs.ambientLight = {0.42f, 0.44f, 0.5f, 1.f};
      engine::RenderSystem system(world, std::make_unique<render::GLDevice>(false));
      world.AddSystem(&system);
      auto size = win.Value()->DrawableSize();
      system.SetScreenSize(size.width, size.height);

      content::cars::CarBuildOptions options;
      options.withSounds = false;
      options.skin = skin;
      engine::GameObject& model = content::cars::BuildPoliceCar(world, car, nullptr, options);
      engine::GameObject& ground = world.CreateObject("Ground");
      ground.AddComponent<engine::MeshFilter>().SetSharedMesh(render::primitives::Plane(60.f, 60.f));
      auto asphalt = std::make_shared<render::Material>("Standard");
      asphalt->SetColor("_Color", {0.36f, 0.37f, 0.39f, 1.f});
      ground.AddComponent<engine::MeshRenderer>().SetSharedMaterials({asphalt});
      engine::GameObject& sun = world.CreateObject("Sun");
      sun.GetTransform().LookAt(glm::vec3(-0.5f, -0.8f, -0.35f));
      auto& light = sun.AddComponent<engine::Light>();
      light.type = render::LightType::Directional;
      light.intensity = 1.05f;
      light.color = {1.f, 0.96f, 0.9f, 1.f};
      light.shadows = engine::LightShadows::Hard;
      engine::GameObject& cam = world.CreateObject("Main Camera");
      auto& camera = cam.AddComponent<engine::Camera>();
      camera.clearFlags = render::CameraClear::SolidColor;
      camera.backgroundColor = {0.68f, 0.8f, 0.93f, 1.f};
      camera.fieldOfView = 40.f;

      for (const View& v : views) {
        if (skin > 0 && std::string(v.name) != "front") continue;  // other skins: one view is enough
        cam.GetTransform().SetPosition(v.eye);
        cam.GetTransform().LookAt(v.at);
        for (int i = 0; i < 3; ++i) {
          world.Frame(1.f / 60.f);
          if (i < 2) win.Value()->SwapBuffers();
        }
        platform::Image img = win.Value()->ReadPixels();
        win.Value()->SwapBuffers();
        model.SetActive(false);
        world.Frame(1.f / 60.f);
        platform::Image empty = win.Value()->ReadPixels();
        win.Value()->SwapBuffers();
        model.SetActive(true);
        ASSERT_EQ(img.width, size.width);
        const std::string name = std::string(content::cars::kPoliceCars[static_cast<size_t>(car)].name) + "_skin" +
                                 std::to_string(skin) + "_" + v.name;
        if (shots) (void)platform::WritePng(std::string(shots) + "/" + name + ".png", img);
        Coverage c = Measure(img, empty);
        EXPECT_GT(c.car, 0.05) << name << ": the car should fill a good part of the view";
        if (skin != 2) {
          EXPECT_GT(c.light, 0.07) << name << ": the white paint should show (the shadow on the ground counts as car too)";
        }
        EXPECT_GT(c.blue, 0.008) << name << ": dark blue stripe or light bar missing";
      }
      if (skin == 0) {
        // The driver's seat: the dashboard and the steering wheel fill the lower part of the view.
        engine::Transform* eye = model.GetTransform().Find("DriverView");
        ASSERT_NE(eye, nullptr);
        cam.GetTransform().SetPosition(eye->Position());
        cam.GetTransform().LookAt(eye->Position() + glm::vec3(0.f, -0.12f, 1.f));
        for (int i = 0; i < 3; ++i) {
          world.Frame(1.f / 60.f);
          if (i < 2) win.Value()->SwapBuffers();
        }
        platform::Image img = win.Value()->ReadPixels();
        win.Value()->SwapBuffers();
        const std::string name = std::string(content::cars::kPoliceCars[static_cast<size_t>(car)].name) + "_driver";
        if (shots) (void)platform::WritePng(std::string(shots) + "/" + name + ".png", img);
        int dark = 0, n = 0;
        for (int y = img.height * 2 / 3; y < img.height; ++y)  // rows top first: the bottom third
          for (int x = 0; x < img.width; ++x, ++n) {
            const std::uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            dark += (p[0] + p[1] + p[2]) / 3 < 60;
          }
        EXPECT_GT(dark, n / 4) << name << ": the dashboard should fill the bottom of the driver's view";
      }
        world.RemoveSystem(&system);
      engine::RenderSettings::Current() = {};
    }
}

}  // namespace
