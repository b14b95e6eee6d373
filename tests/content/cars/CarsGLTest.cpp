// The three police cars drawn by the GL device under Xvfb from the front, the side and the back,
// with each paint skin, and the convoy vehicles and the AI cars from the chase camera's height.
// Frames are written to $PATROLI_TEST_SHOTS when it is set (to look at them).
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "content/cars/AICars.h"
#include "content/cars/ConvoyCars.h"
#include "content/cars/PoliceCars.h"
#include "drive/SkinManager.h"
#include "engine/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "platform/window/Window.h"
#include "render/Primitives.h"
#include "render/gl/GLDevice.h"

namespace {

// A camera placement in world space. The cars stand at the origin with the nose towards +Z, so the
// front view has a positive eye.z and the rear view a negative one. The name also goes into the
// screenshot's file name and the failure messages.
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

// Compares the two frames pixel by pixel with the offsets of img, so both must have the same size.
// Whatever differs counts as car, its shadow on the ground included. At the end light and blue
// become shares of the changed pixels, while car is a share of the whole frame.
Coverage Measure(const platform::Image& img, const platform::Image& empty) {
  Coverage c;
  int changed = 0;
  for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
    int r = img.rgba[i], g = img.rgba[i + 1], b = img.rgba[i + 2];
    // The channel differences are summed: a shift of 10 in each channel gives 30 and counts as
    // changed, 9 in each gives 27 and is ignored.
    int d = std::abs(r - empty.rgba[i]) + std::abs(g - empty.rgba[i + 1]) + std::abs(b - empty.rgba[i + 2]);
    if (d < 30) continue;
    ++changed;
    // Light and blue do not exclude each other: (100, 100, 135) passes both tests, since the gap
    // of 35 is under 40 here and 135 is above both 100 + 30 and 100 + 15 below.
    if (r > 95 && g > 95 && b > 95 && std::abs(r - b) < 40) c.light += 1;
    if (b > 50 && b > r + 30 && b > g + 15) c.blue += 1;
  }
  c.car = static_cast<double>(changed) / static_cast<double>(img.rgba.size() / 4);
  // With no changed pixel the shares stay 0 instead of becoming 0/0, so the caller's thresholds
  // fail on a plain number.
  if (changed > 0) {
    c.light /= changed;
    c.blue /= changed;
  }
  return c;
}

// A few frames so shadows and lamps settle, then the last one read back.
platform::Image Render(engine::World& world, platform::Window& win) {
  // The first two frames are swapped away. The third is read before its swap, because OpenGL
  // leaves the back buffer undefined after one.
  for (int i = 0; i < 3; ++i) {
    world.Frame(1.f / 60.f);
    if (i < 2) win.SwapBuffers();
  }
  platform::Image img = win.ReadPixels();
  win.SwapBuffers();
  return img;
}

// A sunny test lot: asphalt, a warm sun with shadows, a sky-blue clear colour and a camera.
struct Stage {
  // Declaration order matters: system and cam are initialised from world, so world comes first,
  // and it is destroyed last, after the system that refers to it.
  engine::World world;
  engine::RenderSystem system{world, std::make_unique<render::GLDevice>(false)};
  engine::GameObject& cam = world.CreateObject("Main Camera");

  explicit Stage(platform::Window& win) {
    // These settings are global, so they go back to their defaults before the stage sets its
    // ambient light. Values left behind by another test would otherwise shift the measured
    // colours.
    engine::RenderSettings::Current() = {};
    engine::RenderSettings::Current().ambientLight = {0.42f, 0.44f, 0.5f, 1.f};
    world.AddSystem(&system);
    auto size = win.DrawableSize();
    // The drawable size can differ from the requested window size, on a scaled display for
    // example, so the requested 960 by 540 is not used here.
    system.SetScreenSize(size.width, size.height);
    engine::GameObject& ground = world.CreateObject("Ground");
    ground.AddComponent<engine::MeshFilter>().SetSharedMesh(render::primitives::Plane(120.f, 120.f));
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
    auto& camera = cam.AddComponent<engine::Camera>();
    camera.clearFlags = render::CameraClear::SolidColor;
    camera.backgroundColor = {0.68f, 0.8f, 0.93f, 1.f};
    camera.fieldOfView = 40.f;
  }
  // The world was given a plain pointer to the system member, so it is unregistered while both
  // still exist. Resetting the settings keeps this lot's ambient light out of later tests.
  ~Stage() {
    world.RemoveSystem(&system);
    engine::RenderSettings::Current() = {};
  }
  // The world holds the address of this object's system and cam refers into this object's world,
  // so a copy would point at the wrong stage.
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;
};

// One window serves the whole test, while each car and skin pair gets its own Stage, so no model
// carries over to the next. For each view the scene is rendered with the car and once more without
// it, and Measure works on the difference. Skin 0 is also checked from the driver's seat.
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
      Stage stage(*win.Value());
      engine::World& world = stage.world;
      auto size = win.Value()->DrawableSize();

      content::cars::CarBuildOptions options;
      options.withSounds = false;
      options.skin = skin;
      engine::GameObject& model = content::cars::BuildPoliceCar(world, car, nullptr, options);
      engine::GameObject& cam = stage.cam;

      for (const View& v : views) {
        if (skin > 0 && std::string(v.name) != "front") continue;  // other skins: one view is enough
        cam.GetTransform().SetPosition(v.eye);
        cam.GetTransform().LookAt(v.at);
        platform::Image img = Render(world, *win.Value());
        model.SetActive(false);
        // The camera has not moved since img was taken, so the difference between the two frames
        // comes from the car. This read, too, has to precede the swap.
        world.Frame(1.f / 60.f);
        platform::Image empty = win.Value()->ReadPixels();
        win.Value()->SwapBuffers();
        // Left inactive, the car would be missing from the next view, which would then compare two
        // empty frames.
        model.SetActive(true);
        ASSERT_EQ(img.width, size.width);
        const std::string name = std::string(content::cars::kPoliceCars[static_cast<size_t>(car)].name) + "_skin" +
                                 std::to_string(skin) + "_" + v.name;
        // The result is discarded on purpose: a screenshot that cannot be written does not fail
        // the test.
        if (shots) (void)platform::WritePng(std::string(shots) + "/" + name + ".png", img);
        Coverage c = Measure(img, empty);
        EXPECT_GT(c.car, 0.05) << name << ": the car should fill a good part of the view";
        // Skin 2 is exempt from the light paint check but still has to show the dark blue below.
        if (skin != 2) {
          EXPECT_GT(c.light, 0.07) << name
                                   << ": the white paint should show (the shadow on the ground counts as car too)";
        }
        // The share is taken of the changed pixels: if the car changes 10% of a 960 by 540 frame,
        // that is 51,840 pixels, and at least 415 of them have to be dark blue.
        EXPECT_GT(c.blue, 0.008) << name << ": dark blue stripe or light bar missing";
      }
      if (skin == 0) {
        // The driver's seat: the dashboard and the steering wheel fill the lower part of the view.
        engine::Transform* eye = model.GetTransform().Find("DriverView");
        // The pointer is dereferenced right below, so a model without this child ends the test
        // here.
        ASSERT_NE(eye, nullptr);
        cam.GetTransform().SetPosition(eye->Position());
        // A point one unit ahead and 0.12 lower tilts the view down by about 7 degrees.
        cam.GetTransform().LookAt(eye->Position() + glm::vec3(0.f, -0.12f, 1.f));
        platform::Image img = Render(world, *win.Value());
        const std::string name = std::string(content::cars::kPoliceCars[static_cast<size_t>(car)].name) + "_driver";
        if (shots) (void)platform::WritePng(std::string(shots) + "/" + name + ".png", img);
        int dark = 0, n = 0;
        // With 540 rows this covers rows 360 to 539. At a width of 960, n ends at 172,800, so more
        // than 43,200 pixels have to be dark.
        for (int y = img.height * 2 / 3; y < img.height; ++y)  // rows top first: the bottom third
          for (int x = 0; x < img.width; ++x, ++n) {
            const std::uint8_t* p = &img.rgba[(static_cast<size_t>(y) * img.width + x) * 4];
            // Integer division: a channel sum of 179 gives 59 and counts as dark, 180 gives 60 and
            // does not. This is absolute brightness, so no empty frame is needed for comparison.
            dark += (p[0] + p[1] + p[2]) / 3 < 60;
          }
        EXPECT_GT(dark, n / 4) << name << ": the dashboard should fill the bottom of the driver's view";
      }
    }
}

// The share of the frame's pixels that changed from the empty lot and, among them, the share
// matching `pick`.
template <class Pick>
std::pair<double, double> Share(const platform::Image& img, const platform::Image& empty, Pick pick) {
  // Uses the same threshold for a changed pixel as Measure but leaves the colour test to the
  // caller. The bool from pick is added as 0 or 1, and pick sees changed pixels only, so
  // background of a matching colour is not counted.
  int changed = 0, picked = 0;
  for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
    const int r = img.rgba[i], g = img.rgba[i + 1], b = img.rgba[i + 2];
    if (std::abs(r - empty.rgba[i]) + std::abs(g - empty.rgba[i + 1]) + std::abs(b - empty.rgba[i + 2]) < 30) continue;
    ++changed;
    picked += pick(r, g, b);
  }
  return {static_cast<double>(changed) / static_cast<double>(img.rgba.size() / 4),
          changed ? static_cast<double>(picked) / changed : 0.};
}

// Follows the same with-and-without comparison as the patrol car test, but through Share, so that
// each vehicle brings its own colour test. The column and the row of AI cars are then measured as
// groups, each on a fresh Stage.
TEST(ConvoyCarsGL, EachVehicleReadsAsWhatItIs) {
  platform::WindowOptions o;
  o.width = 960;
  o.height = 540;
  o.vsync = false;
  o.resizable = false;
  auto win = platform::Window::Create(o);
  ASSERT_TRUE(win) << win.GetError().message;
  const char* shots = std::getenv("PATROLI_TEST_SHOTS");
  using content::cars::ConvoyVehicle;
  struct Case {
    const char* name;
    ConvoyVehicle kind;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    bool (*pick)(int, int, int);  // the colour that tells it apart
    double share;                 // at least this share of its pixels
  };
  // The two dark vehicles are told apart by the limit on the channel sum: (20, 22, 28) sums to 70
  // and passes for both, while (35, 38, 42) sums to 115 and passes for the SUV alone. The escorts
  // use the same dark blue test and threshold as the patrol cars.
  const Case cases[] = {
      {"StateSedan", ConvoyVehicle::StateSedan, [](int r, int g, int b) { return r + g + b < 90; }, 0.3},
      {"OfficialSuv", ConvoyVehicle::OfficialSuv, [](int r, int g, int b) { return r + g + b < 120; }, 0.3},
      {"TourBus", ConvoyVehicle::TourBus,
       [](int r, int g, int b) { return r > 80 && r > 2 * b + 40 && g > 30 && g < r - 30; }, 0.02},
      {"EscortSedan", ConvoyVehicle::EscortSedan,
       [](int r, int g, int b) { return b > 50 && b > r + 30 && b > g + 15; }, 0.008},
      {"EscortSuv", ConvoyVehicle::EscortSuv, [](int r, int g, int b) { return b > 50 && b > r + 30 && b > g + 15; },
       0.008},
      {"LeadCar", ConvoyVehicle::LeadCar, [](int r, int g, int b) { return b > 50 && b > r + 30 && b > g + 15; },
       0.008},
  };
  for (const Case& c : cases) {
    Stage stage(*win.Value());
    engine::GameObject& model = content::cars::BuildConvoyVehicle(stage.world, c.kind, nullptr, c.name);
    const bool bus = c.kind == ConvoyVehicle::TourBus;
    // The factor scales the point looked at as well: for the bus the chase eye is at (-5.25, 6.3,
    // -18.9) and looks at a height of 1.89.
    const float k = bus ? 2.1f : 1.f;  // stand further back from the bus
    const struct {
      const char* view;
      glm::vec3 eye, at;
    } views[] = {{"chase", glm::vec3(-2.5f, 3.f, -9.f) * k, {0.f, 0.9f * k, 0.f}},
                 {"front", glm::vec3(4.f, 2.f, 6.f) * k, {0.f, 0.8f * k, 0.f}}};
    for (const auto& v : views) {
      stage.cam.GetTransform().SetPosition(v.eye);
      stage.cam.GetTransform().LookAt(v.at);
      platform::Image img = Render(stage.world, *win.Value());
      model.SetActive(false);
      platform::Image empty = Render(stage.world, *win.Value());
      model.SetActive(true);
      const std::string name = std::string("Convoy_") + c.name + "_" + v.view;
      if (shots) (void)platform::WritePng(std::string(shots) + "/" + name + ".png", img);
      auto [cover, share] = Share(img, empty, c.pick);
      EXPECT_GT(cover, 0.04) << name << ": the vehicle should fill a good part of the view";
      EXPECT_GT(share, c.share) << name << ": its telling colour is missing";
    }
    if (c.kind == ConvoyVehicle::StateSedan) {
      // The flags, close up from the front: red on the front wings.
      stage.cam.GetTransform().SetPosition({1.6f, 1.7f, 5.2f});
      stage.cam.GetTransform().LookAt({0.f, 1.1f, 2.f});
      platform::Image img = Render(stage.world, *win.Value());
      model.SetActive(false);
      platform::Image empty = Render(stage.world, *win.Value());
      model.SetActive(true);
      if (shots) (void)platform::WritePng(std::string(shots) + "/Convoy_StateSedan_flags.png", img);
      // The share is of all the changed pixels in this close view, the car's front included, so a
      // small value is enough for the flags.
      auto [cover, red] = Share(img, empty, [](int r, int g, int b) { return r > 150 && g < 60 && b < 60; });
      EXPECT_GT(cover, 0.05);
      EXPECT_GT(red, 0.003) << "the red halves of the flags";
    }
  }

  // The President's whole column from the side and above, and the AI cars side by side.
  {
    Stage stage(*win.Value());
    engine::GameObject& convoy = content::cars::BuildConvoy(stage.world, 0, nullptr);
    stage.cam.GetTransform().SetPosition({-26.f, 16.f, 8.f});
    // The column trails behind the lead car along -Z, so the camera aims at z = -26 instead of the
    // origin to take in its length.
    stage.cam.GetTransform().LookAt({0.f, 0.f, -26.f});
    platform::Image img = Render(stage.world, *win.Value());
    convoy.SetActive(false);
    platform::Image empty = Render(stage.world, *win.Value());
    if (shots) (void)platform::WritePng(std::string(shots) + "/Convoy_President_column.png", img);
    // The pick accepts any colour, since only the covered share of the frame is used.
    EXPECT_GT(Share(img, empty, [](int, int, int) { return true; }).first, 0.025);
  }
  {
    Stage stage(*win.Value());
    std::vector<engine::GameObject*> models;
    for (int i = 0; i < content::cars::kAICarKindCount; ++i) {
      engine::GameObject& car =
          content::cars::BuildAICar(stage.world, static_cast<content::cars::AICarKind>(i),
                                    content::cars::kAICarColours[static_cast<size_t>(i) + 3], nullptr);
      // Puts the cars side by side at x = -3, 0 and 3 for i = 0, 1 and 2.
      car.GetTransform().SetPosition({(static_cast<float>(i) - 1.f) * 3.f, 0.f, 0.f});
      models.push_back(&car);
    }
    // The pair type is spelled out because nested braces alone give the compiler nothing to deduce
    // it from.
    for (const auto& [view, eye] : {std::pair<const char*, glm::vec3>{"front", {6.f, 4.f, 11.f}},
                                    std::pair<const char*, glm::vec3>{"chase", {-5.f, 4.5f, -11.f}}}) {
      stage.cam.GetTransform().SetPosition(eye);
      stage.cam.GetTransform().LookAt({0.f, 0.7f, 0.f});
      platform::Image img = Render(stage.world, *win.Value());
      // The cars are hidden together, so the red and light blue shares below are of the whole
      // row's pixels, not of one car's.
      for (engine::GameObject* m : models) m->SetActive(false);
      platform::Image empty = Render(stage.world, *win.Value());
      for (engine::GameObject* m : models) m->SetActive(true);
      if (shots) (void)platform::WritePng(std::string(shots) + "/AICars_" + view + ".png", img);
      // Red hatchback, dark blue MPV and light blue pickup each show their paint.
      auto [cover, red] = Share(img, empty, [](int r, int g, int b) { return r > 120 && g < 50 && b < 50; });
      EXPECT_GT(cover, 0.08) << view;
      EXPECT_GT(red, 0.03) << view;
      EXPECT_GT(Share(img, empty, [](int r, int g, int b) { return b > 140 && g > 110 && r < 150; }).second, 0.03)
          << view;
    }
  }
}

}  // namespace
