// A developer tool and an on-screen check of the test track: opens a window with the GL device,
// the GUI, the input kit, physics and the track scene; drives the car with key presses ("W" for
// 5 s, then a little "D"), steps through the five camera views with "C" and writes a screenshot
// of each (PREFIX_view0.png .. _view4.png). Exits non-zero if the car did not pass 40 km/h, a
// screenshot could not be written, or a view came out as one flat colour.
//   track_viewer [PREFIX]          (under xvfb-run -a when there is no display)
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/StateDump.h"
#include "engine/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/RenderSystem.h"
#include "gui/GuiSystem.h"
#include "input/Input.h"
#include "input/InputSystem.h"
#include "platform/window/Window.h"
#include "render/gl/GLDevice.h"
#include "vehicle/track/TestTrack.h"

int main(int argc, char** argv) {
  const std::string prefix = argc > 1 ? argv[1] : "track";
  auto opened = platform::Window::Create({});
  if (!opened) {
    std::fprintf(stderr, "track_viewer: no window: %s\n", opened.Message().c_str());
    return 1;
  }
  auto window = std::move(opened).Value();
  render::GLDevice device(window->IsGles());
  engine::World world;
  engine::PhysicsSystem physics(world);
  gui::GuiSystem gui;
  gui.LoadDefaultAssets(gui::GuiSystem::BuildTreeUiFolder());
  const platform::PixelSize size = window->DrawableSize();
  gui.SetScreenSize({float(size.width), float(size.height)});
  world.AddSystem(&gui);
  input::InputSystem inputSystem;
  world.AddSystem(&inputSystem);
  engine::RenderSystem renderer(world, device);
  renderer.SetUIProvider([&gui] { return &gui.Batch(); });
  renderer.SetScreenSize(size.width, size.height);
  world.AddSystem(&renderer);
  input::Input::Reset();
  vehicle::RegisterTestTrackScene(world);
  world.LoadSceneAsync(vehicle::kTestTrackScene);

  std::vector<platform::Event> events;
  auto deliver = [&](const platform::Event& e) {
    gui.HandleEvent(e);
    input::Input::HandleEvent(e);
  };
  auto key = [&](const char* name, bool down) {
    platform::KeyEvent e;
    e.key = name;
    e.down = down;
    deliver(e);
  };
  auto run = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      events.clear();
      window->PollEvents(events);
      for (const platform::Event& e : events) deliver(e);
      world.Frame(1.f / 60.f);
      window->SwapBuffers();
    }
  };

  run(30);
  key("W", true);
  run(5 * 60);
  const nlohmann::json after = engine::StateDump::Collect()["player"];
  key("W", false);
  std::printf("track_viewer: after 5 s of W: %s\n", after.dump().c_str());
  const float speed = after.value("speedKmh", 0.f);
  int failures = 0;
  if (!(speed > 40.f)) {
    std::fprintf(stderr, "track_viewer: the car reached only %.1f km/h\n", speed);
    ++failures;
  }
  key("D", true);
  run(40);
  key("D", false);

  for (int view = 0; view < 5; ++view) {
    run(50);
    const platform::Image image = window->ReadPixels();
    std::set<std::uint32_t> colours;
    for (std::size_t i = 0; i + 3 < image.rgba.size() && colours.size() < 64; i += 4 * 97)
      colours.insert(image.rgba[i] | image.rgba[i + 1] << 8 | image.rgba[i + 2] << 16);
    const std::string file = prefix + "_view" + std::to_string(view) + ".png";
    const platform::Status shot = window->Screenshot(file);
    if (!shot) {
      std::fprintf(stderr, "track_viewer: %s\n", shot.Message().c_str());
      ++failures;
    }
    if (colours.size() < 8) {
      std::fprintf(stderr, "track_viewer: view %d is nearly one colour (%zu colours)\n", view, colours.size());
      ++failures;
    }
    std::printf("track_viewer: view %d -> %s\n", view, file.c_str());
    key("C", true);
    run(1);
    key("C", false);
    run(1);
  }
  return failures == 0 ? 0 : 1;
}
