// Runs under Xvfb (ctest starts it through xvfb-run): real GL 3.3 core and GLES 3.0 contexts on
// Mesa's software renderer.
#include "render/gl/GLDevice.h"

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "TestScenes.h"
#include "platform/FileSystem.h"
#include "platform/window/Window.h"
#include "render/Primitives.h"

namespace render {
namespace {

using testing::BuildShowcase;
using testing::ImageDifference;
using testing::SceneStorage;

// Four times the 160x90 of the reference picture in both directions, so each of its pixels stands
// for a whole block of 4x4.
constexpr int kWidth = 640, kHeight = 360;

// Records a test failure and returns null when the window cannot be created, so callers check the
// result before they make a GLDevice. The device is not handed a window; it works on the context
// this call sets up.
std::unique_ptr<platform::Window> OpenWindow(bool gles, int w = kWidth, int h = kHeight) {
  platform::WindowOptions o;
  o.width = w;
  o.height = h;
  o.gles = gles;
  o.hidden = false;
  o.vsync = false;
  o.resizable = false;
  auto r = platform::Window::Create(o);
  if (!r) {
    ADD_FAILURE() << r.GetError().message;
    return nullptr;
  }
  return std::move(r.Value());
}

// Draws the showcase once at the window's real drawable size. The frame and its storage live only
// for this call, so callers that need to draw the same resources again build their own.
platform::Image RenderShowcase(platform::Window& win, GLDevice& dev, bool shadows = true, float scale = 1.f) {
  RenderFrame frame;
  SceneStorage storage;
  auto size = win.DrawableSize();
  BuildShowcase(frame, storage, size.width, size.height, shadows);
  frame.quality.renderScale = scale;
  dev.Render(frame);
  // Read before any buffer swap, because the contents of the back buffer are undefined after one.
  return win.ReadPixels();
}

std::string SourceDir() { return PATROLI_TEST_SOURCE_DIR; }

// With PATROLI_TEST_SHOTS=folder the tests keep their pictures there for a person to look at.
void Keep(const platform::Image& img, const char* name) {
  // Without the variable nothing is written. The result of the write is dropped on purpose, so a
  // folder that cannot be written does not fail a rendering test.
  if (const char* dir = std::getenv("PATROLI_TEST_SHOTS"))
    (void)platform::WritePng(std::string(dir) + "/" + name + ".png", img);
}

TEST(GLDevice, EveryBuiltInShaderBuildsInBothDialects) {
  for (bool gles : {false, true}) {
    auto win = OpenWindow(gles);
    ASSERT_TRUE(win);
    // The device gets the same flag as the window, so that its shader dialect matches the context.
    GLDevice dev(gles);
    // One item per shader, all in view.
    RenderFrame frame;
    SceneStorage s;
    BuildShowcase(frame, s, kWidth, kHeight);
    auto cube = primitives::Cube();
    std::vector<std::vector<MaterialPtr>> lists;
    // Keeps the outer vector from reallocating while up to 64 shaders are added, so lists already
    // given to items stay where they are.
    lists.reserve(64);
    // The names come from the library itself, so a newly registered shader is covered without a
    // change here.
    for (const auto& name : ShaderLibrary::Instance().Names()) {
      lists.push_back({std::make_shared<Material>(name)});
      DrawItem it;
      it.mesh = cube.get();
      it.materials = lists.back();
      frame.items.push_back(it);
    }
    dev.Render(frame);
    win->SwapBuffers();
    EXPECT_EQ(dev.FailedPrograms(), 0) << (gles ? "GLES 3.0" : "GL 3.3 core");
  }
}

TEST(GLDevice, ShowcaseMatchesTheReferencePicture) {
  auto win = OpenWindow(false);
  ASSERT_TRUE(win);
  GLDevice dev(false);
  auto img = RenderShowcase(*win, dev);
  ASSERT_EQ(img.width, kWidth);
  // A broken frame is flat; this one has sky, ground, lit objects and lamps.
  auto small = testing::Downscale(img.rgba, img.width, img.height, 32, 18);
  int minL = 255, maxL = 0;
  // Steps over RGBA pixels and takes the plain mean of the three colour channels as brightness.
  // One uniform colour would give a spread of 0.
  for (std::size_t i = 0; i < small.size(); i += 4) {
    int l = (small[i] + small[i + 1] + small[i + 2]) / 3;
    minL = std::min(minL, l);
    maxL = std::max(maxL, l);
  }
  EXPECT_GT(maxL - minL, 60);

  const std::string refPath = SourceDir() + "/reference/showcase_160x90.png";
  auto ref160 = testing::Downscale(img.rgba, img.width, img.height, 160, 90);
  // With this variable set, the picture just drawn becomes the new reference. The test then goes
  // on to read that file back, so such a run compares the picture with itself.
  if (std::getenv("PATROLI_UPDATE_REFERENCE")) {
    platform::Image out{160, 90, ref160};
    ASSERT_TRUE(platform::WritePng(refPath, out));
  }
  auto file = platform::ReadFile(refPath);
  ASSERT_TRUE(file) << file.GetError().message;
  Texture ref;
  std::string error;
  const auto& bytes = file.Value();
  ASSERT_TRUE(ref.DecodePNG({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, &error)) << error;
  ASSERT_EQ(ref.Width(), 160);
  ASSERT_EQ(ref.Height(), 90);
  std::vector<std::uint8_t> refRgba(160 * 90 * 4);
  // Brings the reference into the row order of the frame that was read back: row 0 comes from
  // texture row 89, and row 89 from texture row 0.
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 160; ++x) {
      Color32 c = ref.GetPixel(x, 89 - y);  // textures are bottom row first
      std::uint8_t* p = &refRgba[(static_cast<std::size_t>(y) * 160 + x) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = c.a;
    }
  double diff = ImageDifference(ref160, refRgba, 160, 90, 160, 90);
  EXPECT_LT(diff, 6.0) << "mean difference per channel from the reference picture";
  // A picture of something else fails the same metric.
  std::vector<std::uint8_t> grey(refRgba.size(), 128);
  EXPECT_GT(ImageDifference(grey, refRgba, 160, 90, 160, 90), 6.0);
}

TEST(GLDevice, GlesAndCoreProfileDrawTheSamePicture) {
  platform::Image a, b;
  {
    // Each context has a block of its own, so the first window is closed before the second opens.
    // The device is declared after its window and is therefore destroyed while that window still
    // exists.
    auto win = OpenWindow(false);
    ASSERT_TRUE(win);
    GLDevice dev(false);
    a = RenderShowcase(*win, dev);
  }
  {
    auto win = OpenWindow(true);
    ASSERT_TRUE(win);
    GLDevice dev(true);
    b = RenderShowcase(*win, dev);
  }
  // Much tighter than the 6.0 allowed against the stored reference, because only the context and
  // dialect differ between these two pictures.
  EXPECT_LT(ImageDifference(a.rgba, b.rgba, kWidth, kHeight, 160, 90), 1.0);
}

TEST(GLDevice, ALostContextIsRebuiltFromTheCpuCopies) {
  auto win = OpenWindow(false);
  ASSERT_TRUE(win);
  GLDevice dev(false);
  // Kept for the whole test, so all three renders use the same meshes and textures. Otherwise the
  // zero upload counts at the end would prove nothing.
  RenderFrame frame;
  SceneStorage s;
  BuildShowcase(frame, s, kWidth, kHeight);
  dev.Render(frame);
  auto before = win->ReadPixels();
  EXPECT_GT(dev.Stats().meshUploads, 0u);
  ASSERT_TRUE(win->RecreateContext());
  // The new context knows none of the objects made in the old one. The device has to be told
  // before the next Render, or it would go on using handles that no longer mean anything.
  dev.OnContextLost();
  dev.Render(frame);
  auto after = win->ReadPixels();
  EXPECT_GT(dev.Stats().meshUploads, 0u);  // everything uploaded again
  EXPECT_LT(ImageDifference(before.rgba, after.rgba, kWidth, kHeight, 160, 90), 0.5);
  // Unchanged resources are not uploaded twice.
  dev.Render(frame);
  // The counters cover the latest Render only, so the uploads of the two earlier ones do not show
  // up here.
  EXPECT_EQ(dev.Stats().meshUploads, 0u);
  EXPECT_EQ(dev.Stats().textureUploads, 0u);
}

TEST(GLDevice, ShadowsDarkenTheGroundBehindTheBoxes) {
  auto win = OpenWindow(false);
  ASSERT_TRUE(win);
  GLDevice devOn(false), devOff(false);  // fresh devices: same flare fade state
  auto on = RenderShowcase(*win, devOn, true);
  auto off = RenderShowcase(*win, devOff, false);
  Keep(on, "shadows_on");
  Keep(off, "shadows_off");
  double sumOn = 0, sumOff = 0;
  // One index serves both pictures, which have equal size because they come from the same window.
  // Alpha is left out of the sums.
  for (std::size_t i = 0; i < on.rgba.size(); i += 4) {
    sumOn += on.rgba[i] + on.rgba[i + 1] + on.rgba[i + 2];
    sumOff += off.rgba[i] + off.rgba[i + 1] + off.rgba[i + 2];
  }
  // The shadowed picture has to be at least 0.4 percent darker in total. The difference below is
  // taken area by area, so it also sees changes that a total could hide.
  EXPECT_LT(sumOn, sumOff * 0.996);
  EXPECT_GT(ImageDifference(on.rgba, off.rgba, kWidth, kHeight, 160, 90), 0.5);
}

TEST(GLDevice, RenderScaleDrawsTheViewSmallerAndStretchesIt) {
  auto win = OpenWindow(false);
  ASSERT_TRUE(win);
  GLDevice dev(false);
  auto full = RenderShowcase(*win, dev, true, 1.f);
  // The view is drawn at 320x180, but the picture read back still has the window's 640x360 pixels,
  // so both can go through the same comparison.
  auto half = RenderShowcase(*win, dev, true, 0.5f);
  // Softer, but the same picture.
  EXPECT_LT(ImageDifference(full.rgba, half.rgba, kWidth, kHeight, 80, 45), 8.0);
}

TEST(GLDevice, RenderTargetCameraFeedsTheGui) {
  auto win = OpenWindow(false);
  ASSERT_TRUE(win);
  GLDevice dev(false);
  RenderFrame frame;
  frame.width = kWidth;
  frame.height = kHeight;
  auto target = Texture::CreateRenderTarget(64, 64);
  CameraView screen;
  screen.clear = CameraClear::SolidColor;
  screen.background = {0, 0, 1, 1};
  CameraView rt;
  rt.target = target;
  rt.clear = CameraClear::SolidColor;
  rt.background = {1, 0, 0, 1};
  // The target camera comes second in the list, yet its picture must be ready before the UI quad
  // that shows it is drawn.
  frame.cameras = {screen, rt};
  UIBatch ui;
  Color32 w{255, 255, 255, 255};
  // The quad covers pixels 0 to 100 from the top-left corner, so the probe at (50, 50) falls
  // inside it and the one at (300, 300) outside. White vertices leave the target's red unchanged.
  ui.vertices = {{0, 0, 0, 0, w}, {100, 0, 1, 0, w}, {100, 100, 1, 1, w}, {0, 100, 0, 1, w}};
  ui.indices = {0, 1, 2, 0, 2, 3};
  ui.commands.push_back({target, 0, 6, {}, false});
  frame.ui = &ui;
  dev.Render(frame);
  auto img = win->ReadPixels();
  auto px = [&](int x, int y) { return &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4]; };
  EXPECT_GT(px(50, 50)[0], 240);  // top-left corner: the red target
  EXPECT_LT(px(50, 50)[2], 20);
  EXPECT_GT(px(300, 300)[2], 240);  // elsewhere the blue screen camera
}

TEST(GLDevice, ScreenshotIsTheFrameTopRowFirst) {
  auto win = OpenWindow(false);
  ASSERT_TRUE(win);
  GLDevice dev(false);
  RenderFrame frame;
  frame.width = kWidth;
  frame.height = kHeight;
  CameraView screen;
  screen.clear = CameraClear::SolidColor;
  screen.background = {0, 0, 0, 1};
  frame.cameras = {screen};
  UIBatch ui;
  Color32 g{0, 255, 0, 255};
  // 360 / 4 = 90 rows. Counted from the bottom, as textures do, the band covers rows 270 to 359,
  // so row 355 is green and row 5 keeps the black background.
  const float w = kWidth, h = kHeight / 4.f;  // a green band along the top
  ui.vertices = {{0, 0, 0, 0, g}, {w, 0, 1, 0, g}, {w, h, 1, 1, g}, {0, h, 0, 1, g}};
  ui.indices = {0, 1, 2, 0, 2, 3};
  ui.commands.push_back({nullptr, 0, 6, {}, false});
  frame.ui = &ui;
  dev.Render(frame);
  const std::string path = ::testing::TempDir() + "/patroli_shot/frame.png";
  // The request is carried out with the next swap, so the status is checked only after
  // SwapBuffers.
  win->RequestScreenshot(path);
  win->SwapBuffers();
  ASSERT_TRUE(win->LastScreenshotStatus()) << win->LastScreenshotStatus().Message();
  auto bytes = platform::ReadFile(path);
  ASSERT_TRUE(bytes);
  Texture shot;
  ASSERT_TRUE(shot.DecodePNG({reinterpret_cast<const std::uint8_t*>(bytes.Value().data()), bytes.Value().size()}));
  EXPECT_EQ(shot.Width(), kWidth);
  EXPECT_EQ(shot.Height(), kHeight);
  EXPECT_EQ(shot.GetPixel(10, kHeight - 5).g, 255);  // top row (textures count rows from the bottom)
  EXPECT_EQ(shot.GetPixel(10, 5).g, 0);
  // A path that cannot be written gives one clear error.
  auto bad = win->Screenshot("/proc/definitely/not/here.png");
  EXPECT_FALSE(bad);
  EXPECT_NE(bad.Message().find("/proc/definitely/not/here.png"), std::string::npos);
}

TEST(Window, ReportsItsSizesAndTheDisplays) {
  auto win = OpenWindow(false, 800, 450);
  ASSERT_TRUE(win);
  EXPECT_EQ(win->DrawableSize(), (platform::PixelSize{800, 450}));
  EXPECT_EQ(win->WindowSize(), (platform::PixelSize{800, 450}));
  EXPECT_EQ(win->DisplaySize(), (platform::PixelSize{1920, 1080}));  // the Xvfb screen
  std::vector<platform::Event> events;
  win->PollEvents(events);  // whatever the server sends at start is translated, never fatal
  // A search limited to position 0 finds the question mark only at the very start, so a result of
  // 0 would mean the description begins with it.
  EXPECT_NE(win->ContextDescription().rfind("?", 0), 0u);  // the context answers GL_VERSION
  platform::WindowOptions bad;
  bad.width = 0;
  auto r = platform::Window::Create(bad);
  ASSERT_FALSE(r);
  EXPECT_NE(r.GetError().message.find("bad size"), std::string::npos);
}

}  // namespace
}  // namespace render

namespace render {
namespace {

// The mid-frame flush helps a software rasteriser and would cost a tiling GPU a tile store.
TEST(GLDevice, FlushesMidFrameOnlyOnSoftwareRasterisers) {
  struct Case {
    const char* renderer;
    bool software;
  };
  // The Intel entry shows that the word Mesa alone does not mean software. An empty or null name
  // counts as hardware, so the flush stays off when the renderer is unknown.
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Google SwiftShader", true},
      {"Mali-G78", false},
      {"Adreno (TM) 650", false},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"", false},
      {nullptr, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsSoftwareRenderer(c.renderer), c.software) << (c.renderer ? c.renderer : "(null)");
}

}  // namespace
}  // namespace render
