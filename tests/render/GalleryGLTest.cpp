// The 3D gallery drawn by the GL device under Xvfb at 16:9, 4:3 and 21:9; the 16:9 frame is
// compared with a checked-in low-resolution reference by a tolerant metric.
#include <cstdlib>

#include <gtest/gtest.h>

#include "TestScenes.h"
#include "engine/World.h"
#include "engine/render/RenderGallery.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderSystem.h"
#include "platform/FileSystem.h"
#include "platform/window/Window.h"
#include "render/gl/GLDevice.h"

namespace engine {
namespace {

// The name serves both as the file name of a kept picture and as the label in failure messages.
struct Shot {
  int width, height;
  const char* name;
};

// Runs the gallery through a real World and RenderSystem for 90 frames and returns the pixels of
// the last one.
platform::Image RenderGalleryAt(int width, int height) {
  platform::WindowOptions o;
  o.width = width;
  o.height = height;
  o.vsync = false;
  o.resizable = false;
  auto win = platform::Window::Create(o);
  if (!win) {
    ADD_FAILURE() << win.GetError().message;
    return {};
  }
  World world;
  // These settings are shared by the whole process. They are reset here and again at the end, so
  // that neither earlier code nor this gallery affects what runs next.
  RenderSettings::Current() = {};
  // The system owns the device. Being declared after the window, it is destroyed first, while the
  // GL context still exists.
  RenderSystem system(world, std::make_unique<render::GLDevice>(false));
  world.AddSystem(&system);
  auto size = win.Value()->DrawableSize();
  system.SetScreenSize(size.width, size.height);
  RenderGallery g = BuildRenderGallery(world);
  // The minimap picture in the top-right corner, as the HUD shows it.
  render::UIBatch ui;
  // At 1280x720 the side is 201.6 pixels and the left edge lies at 1280 - 201.6 - 16 = 1062.4.
  float s = static_cast<float>(size.height) * 0.28f;
  float x0 = static_cast<float>(size.width) - s - 16.f, y0 = 16.f;
  render::Color32 w{255, 255, 255, 255};
  ui.vertices = {{x0, y0, 0, 0, w}, {x0 + s, y0, 1, 0, w}, {x0 + s, y0 + s, 1, 1, w}, {x0, y0 + s, 0, 1, w}};
  ui.indices = {0, 1, 2, 0, 2, 3};
  ui.commands.push_back({g.minimap, 0, 6, {}, false});
  // The lambda refers to the local batch, so ui has to stay alive for as long as frames are run.
  system.SetUIProvider([&] { return &ui; });
  // A fixed clock: rain reaches the ground and flares settle.
  for (int i = 0; i < 90; ++i) {
    // Ninety steps of 1/60 second make 1.5 seconds of world time, however long the drawing really
    // takes.
    world.Frame(1.f / 60.f);
    // The last frame is not swapped, because its pixels are read from the back buffer afterwards.
    if (i + 1 < 90) win.Value()->SwapBuffers();
  }
  platform::Image img = win.Value()->ReadPixels();
  EXPECT_LT(system.Stats().triangles, 100000u);
  // The world was given a plain pointer, and the system is destroyed before the world, so it is
  // taken out first.
  world.RemoveSystem(&system);
  RenderSettings::Current() = {};
  return img;
}

TEST(GalleryGL, LooksRightAtEveryAspectRatio) {
  const Shot shots[] = {{1280, 720, "gallery_16x9"}, {960, 720, "gallery_4x3"}, {1680, 720, "gallery_21x9"}};
  for (const Shot& shot : shots) {
    platform::Image img = RenderGalleryAt(shot.width, shot.height);
    ASSERT_EQ(img.width, shot.width) << shot.name;
    if (const char* dir = std::getenv("PATROLI_TEST_SHOTS"))
      (void)platform::WritePng(std::string(dir) + "/" + shot.name + ".png", img);
    // Not a blank or broken frame: sky above, ground below, contrast everywhere.
    auto small = render::testing::Downscale(img.rgba, img.width, img.height, 16, 9);
    int minL = 255, maxL = 0;
    for (std::size_t i = 0; i < small.size(); i += 4) {
      int l = (small[i] + small[i + 1] + small[i + 2]) / 3;
      minL = std::min(minL, l);
      maxL = std::max(maxL, l);
    }
    EXPECT_GT(maxL - minL, 50) << shot.name;
    // Only the 16:9 shot has a reference picture; 1280x720 shrinks to 160x90 by exactly 8 in both
    // directions.
    if (shot.width != 1280) continue;
    const std::string refPath = std::string(PATROLI_TEST_SOURCE_DIR) + "/reference/gallery_160x90.png";
    auto mine = render::testing::Downscale(img.rgba, img.width, img.height, 160, 90);
    if (std::getenv("PATROLI_UPDATE_REFERENCE")) {
      ASSERT_TRUE(platform::WritePng(refPath, {160, 90, mine}));
    }
    auto file = platform::ReadFile(refPath);
    ASSERT_TRUE(file) << file.GetError().message;
    render::Texture ref;
    const auto& bytes = file.Value();
    ASSERT_TRUE(ref.DecodePNG({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
    std::vector<std::uint8_t> refRgba(160 * 90 * 4);
    // Textures count rows from the bottom, so picture row 0 is read from row 89.
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 160; ++x) {
        render::Color32 c = ref.GetPixel(x, 89 - y);
        std::uint8_t* p = &refRgba[(static_cast<std::size_t>(y) * 160 + x) * 4];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = 255;
      }
    EXPECT_LT(render::testing::ImageDifference(mine, refRgba, 160, 90, 160, 90), 8.0);
  }
}

}  // namespace
}  // namespace engine
