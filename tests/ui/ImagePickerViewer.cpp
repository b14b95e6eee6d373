// An on-screen check of the image picker: opens a window of the given size with the GL device and
// the GUI, makes a folder of generated pictures (photos of many sizes and shapes and one file that
// is not a picture), puts a stand-in garage screen behind, opens the picker over it and writes
// PREFIX_grid.png once the thumbnails are made, then PREFIX_error.png after the player tapped the
// bad file. Exits non-zero when a picture could not be written or came out nearly one colour, when
// thumbnails are missing, or when the bad file's message did not show.
//   image_picker_viewer PREFIX WIDTH HEIGHT      (under xvfb-run -a when there is no display)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/World.h"
#include "engine/render/RenderSystem.h"
#include "gui/GuiSystem.h"
#include "gui/Widgets.h"
#include "platform/FileSystem.h"
#include "platform/ImageFile.h"
#include "platform/window/Window.h"
#include "render/gl/GLDevice.h"
#include "ui/ImagePicker.h"

namespace {

// A generated "photo": a sky-to-ground gradient with a sun, so thumbnails show shape and colour.
platform::RgbaImage Scene(int w, int h, int hue) {
  platform::RgbaImage image;
  image.width = w;
  image.height = h;
  image.pixels.resize(static_cast<std::size_t>(w) * h * 4);
  const float sunX = w * (0.25f + 0.1f * (hue % 5)), sunY = h * 0.35f, sunR = std::min(w, h) * 0.14f;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float t = static_cast<float>(y) / h;
      std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * w + x) * 4];
      const bool ground = t > 0.62f + 0.05f * std::sin(x * 0.02f + hue);
      const int r = ground ? 40 + hue * 20 % 120 : 90 + static_cast<int>(150 * t) + hue * 13 % 60;
      const int g = ground ? 120 + hue * 7 % 80 : 140 + static_cast<int>(60 * t);
      const int b = ground ? 50 : 230 - static_cast<int>(120 * t) - hue * 11 % 90;
      const bool sun = std::hypot(x - sunX, y - sunY) < sunR;
      p[0] = static_cast<std::uint8_t>(sun ? 255 : std::clamp(r, 0, 255));
      p[1] = static_cast<std::uint8_t>(sun ? 220 : std::clamp(g, 0, 255));
      p[2] = static_cast<std::uint8_t>(sun ? 120 : std::clamp(b, 0, 255));
      p[3] = 255;
    }
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string prefix = argc > 1 ? argv[1] : "picker";
  platform::WindowOptions options;
  options.width = argc > 2 ? std::atoi(argv[2]) : 1280;
  options.height = argc > 3 ? std::atoi(argv[3]) : 720;
  options.resizable = false;
  options.vsync = false;
  auto opened = platform::Window::Create(options);
  if (!opened) {
    std::fprintf(stderr, "image_picker_viewer: no window: %s\n", opened.Message().c_str());
    return 1;
  }
  auto window = std::move(opened).Value();
  render::GLDevice device(window->IsGles());

  const std::string folder = prefix + "_pictures";
  std::filesystem::remove_all(folder);
  if (!platform::CreateFolder(folder)) return 1;
  const int sizes[][2] = {{1600, 1200}, {1200, 1600}, {3000, 1000}, {800, 800}, {640, 480},
                          {480, 640},   {1920, 1080}, {300, 200},   {1024, 768}};
  int hue = 0;
  for (const auto& s : sizes) {
    const std::string name = folder + "/Liburan " + std::to_string(hue + 1) + ".png";
    if (!platform::WritePngAtomic(name, Scene(s[0], s[1], hue))) return 1;
    ++hue;
  }
  if (!platform::WriteFileAtomic(folder + "/Zz not a picture.png", "a shopping list")) return 1;

  int failures = 0;
  {
    engine::World world;
    gui::GuiSystem gui;
    gui.LoadDefaultAssets(gui::GuiSystem::BuildTreeUiFolder());
    const platform::PixelSize size = window->DrawableSize();
    gui.SetScreenSize({float(size.width), float(size.height)});
    world.AddSystem(&gui);
    engine::RenderSystem renderer(world, device);
    renderer.SetUIProvider([&gui] { return &gui.Batch(); });
    renderer.SetScreenSize(size.width, size.height);
    world.AddSystem(&renderer);

    // A stand-in garage behind the panel, so its translucency shows.
    engine::GameObject& garage = gui::CreateCanvas("Garage Canvas");
    gui::Image& floor = gui::CreateImage("Floor", garage, {}, {0.5f, 0.5f}, {0.f, 0.f}, {0.f, 0.f});
    floor.GetGameObject().GetComponent<gui::RectTransform>()->Stretch();
    floor.color = {70, 110, 150, 255};
    gui::Image& car = gui::CreateImage("Car", garage, "panel_white", {0.5f, 0.6f}, {0.f, 0.f}, {900.f, 300.f});
    car.type = gui::Image::Type::Sliced;
    car.color = {240, 240, 245, 255};
    gui::CreateText("Garage Title", garage, "GARAGE", 64.f, {0.5f, 0.f}, {0.f, 70.f}, {800.f, 100.f}).horizontal =
        gui::HorizontalAlign::Center;

    std::vector<platform::Event> events;
    auto run = [&](int frames) {
      for (int i = 0; i < frames; ++i) {
        events.clear();
        window->PollEvents(events);
        for (const platform::Event& e : events) gui.HandleEvent(e);
        world.Frame(1.f / 60.f);
        window->SwapBuffers();
      }
    };
    auto shot = [&](const std::string& name) {
      run(3);
      const platform::Image image = window->ReadPixels();
      std::set<std::uint32_t> colours;
      for (std::size_t i = 0; i + 3 < image.rgba.size() && colours.size() < 64; i += 4 * 97)
        colours.insert(image.rgba[i] | image.rgba[i + 1] << 8 | image.rgba[i + 2] << 16);
      const std::string file = prefix + "_" + name + ".png";
      if (const platform::Status written = window->Screenshot(file); !written) {
        std::fprintf(stderr, "image_picker_viewer: %s\n", written.Message().c_str());
        ++failures;
      }
      if (colours.size() < 8) {
        std::fprintf(stderr, "image_picker_viewer: %s is nearly one colour\n", name.c_str());
        ++failures;
      }
      std::printf("image_picker_viewer: %s -> %s\n", name.c_str(), file.c_str());
    };

    int answers = 0;
    ui::OpenImagePicker(world, folder, [&](std::optional<platform::RgbaImage>, std::string) { ++answers; });
    ui::ImagePicker* picker = ui::ImagePicker::Instance();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto made = [&] {
      int n = 0;
      for (const auto& t : picker->ThumbnailTextures()) n += t != nullptr;
      return n;
    };
    while (made() < 9 && std::chrono::steady_clock::now() < deadline) {
      run(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (made() != 9) {
      std::fprintf(stderr, "image_picker_viewer: %d of 9 thumbnails made\n", made());
      ++failures;
    }
    shot("grid");

    std::string reason;
    if (!gui.TapButton("Picked Image 9", &reason)) {
      std::fprintf(stderr, "image_picker_viewer: tap: %s\n", reason.c_str());
      ++failures;
    }
    while (picker->IsLoading() && std::chrono::steady_clock::now() < deadline) run(1);
    if (picker->Message().find("not a PNG or JPEG image") == std::string::npos) {
      std::fprintf(stderr, "image_picker_viewer: the bad file showed \"%s\"\n", picker->Message().c_str());
      ++failures;
    }
    shot("error");
    if (!gui.TapButton(std::string(ui::pickerobj::kCancelButton), &reason) || answers != 1) {
      std::fprintf(stderr, "image_picker_viewer: cancel did not answer once (%d)\n", answers);
      ++failures;
    }
    run(3);
    world.RemoveSystem(&renderer);
    world.RemoveSystem(&gui);
  }
  return failures == 0 ? 0 : 1;
}
