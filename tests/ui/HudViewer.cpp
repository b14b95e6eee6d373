// An on-screen check of the driving HUD: opens a window of the given size with the GL device,
// the GUI, the input kit and physics, loads the test track with its police car, puts the drive
// HUD over it (the in-car dashboard on the driver's side), drives off with "W", then writes a
// screenshot of each of the five camera views (PREFIX_view0.png .. _view4.png, stepping with the
// HUD's camera button) and of each panel (PREFIX_toll.png, _gas, _warning, _win, _reset, _menu,
// _clock). Exits non-zero when a picture could not be written or came out nearly one colour,
// when the HUD's camera read-out did not follow the views, or when the speed gauge stood still.
//   hud_viewer PREFIX WIDTH HEIGHT      (under xvfb-run -a when there is no display)
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "HudFakes.h"
#include "engine/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/RenderSystem.h"
#include "flow/Prefs.h"
#include "gui/GuiSystem.h"
#include "gui/Widgets.h"
#include "input/Input.h"
#include "input/InputSystem.h"
#include "platform/Preferences.h"
#include "platform/window/Window.h"
#include "profile/DataManager.h"
#include "render/gl/GLDevice.h"
#include "ui/DriveHud.h"
#include "ui/InCarDashboard.h"
#include "ui/UIManager.h"
#include "vehicle/PlayerTag.h"
#include "vehicle/VehicleController.h"
#include "vehicle/track/TestTrack.h"

int main(int argc, char** argv) {
  const std::string prefix = argc > 1 ? argv[1] : "hud";
  platform::WindowOptions options;
  options.width = argc > 2 ? std::atoi(argv[2]) : 1280;
  options.height = argc > 3 ? std::atoi(argv[3]) : 720;
  options.resizable = false;
  options.vsync = false;
  auto opened = platform::Window::Create(options);
  if (!opened) {
    std::fprintf(stderr, "hud_viewer: no window: %s\n", opened.Message().c_str());
    return 1;
  }
  auto window = std::move(opened).Value();
  platform::Preferences prefs;
  flow::Prefs::UseStore(&prefs);
  render::GLDevice device(window->IsGles());
  int failures = 0;
  {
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

    engine::GameObject& managers = world.CreateObject("Managers");
    auto& data = managers.AddComponent<profile::DataManager>();
    world.DontDestroyOnLoad(managers);
    data.AddCoin(12500);
    data.AddPoint(3000);
    data.SetFuel(20.f);

    vehicle::TestTrackOptions track;
    track.onScreenControls = false;
    vehicle::RegisterTestTrackScene(world, track);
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
    run(5);
    engine::GameObject* car = world.FindWithTag(vehicle::kPlayerTag);
    if (!car) {
      std::fprintf(stderr, "hud_viewer: the test track has no car\n");
      return 1;
    }
    if (engine::GameObject* trackHud = world.Find("Track HUD")) trackHud->SetActive(false);

    // The dashboard plane in front of the driver, facing back at the seat.
    auto* controller = car->GetComponent<vehicle::VehicleController>();
    engine::GameObject& anchor = world.CreateObject("Dashboard Anchor", &car->GetTransform());
    glm::vec3 seat{-0.35f, 1.1f, 0.2f};
    if (controller && controller->DriverView()) seat = controller->DriverView()->LocalPosition();
    anchor.GetTransform().SetLocalPosition(seat + glm::vec3(0.f, -0.16f, 0.55f));
    anchor.GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(12.f), glm::vec3(1.f, 0.f, 0.f)));
    engine::GameObject& dashboard = ui::CreateInCarDashboard(anchor, {0.62f, 0.176f});
    car->AddComponent<ui_test::CockpitProbe>().dashboard = &dashboard.GetTransform();

    ui::UIManager& hud = ui::BuildDriveHud(gui::CreateCanvas("HUD Canvas"));
    hud.target = *car;
    run(30);

    key("W", true);
    run(4 * 60);
    key("W", false);
    key("D", true);
    run(20);
    key("D", false);
    const nlohmann::json state = gui::HudStateJson();
    std::printf("hud_viewer: gauges after 4 s of W: %s\n", state["gauges"].dump().c_str());
    if (state["gauges"]["speed"]["text"] == "0") {
      std::fprintf(stderr, "hud_viewer: the speed gauge stood at 0\n");
      ++failures;
    }

    auto shot = [&](const std::string& name) {
      run(3);
      const platform::Image image = window->ReadPixels();
      std::set<std::uint32_t> colours;
      for (std::size_t i = 0; i + 3 < image.rgba.size() && colours.size() < 64; i += 4 * 97)
        colours.insert(image.rgba[i] | image.rgba[i + 1] << 8 | image.rgba[i + 2] << 16);
      const std::string file = prefix + "_" + name + ".png";
      const platform::Status written = window->Screenshot(file);
      if (!written) {
        std::fprintf(stderr, "hud_viewer: %s\n", written.Message().c_str());
        ++failures;
      }
      if (colours.size() < 8) {
        std::fprintf(stderr, "hud_viewer: %s is nearly one colour\n", name.c_str());
        ++failures;
      }
      std::printf("hud_viewer: %s -> %s\n", name.c_str(), file.c_str());
    };
    auto tap = [&](const std::string& name) {
      std::string reason;
      if (!gui.TapButton(name, &reason)) {
        std::fprintf(stderr, "hud_viewer: tap %s: %s\n", name.c_str(), reason.c_str());
        ++failures;
      }
      run(2);
    };

    for (int view = 0; view < 5; ++view) {
      run(40);
      const std::string expected = std::to_string(view + 1) + "/5";
      if (gui::HudStateJson()["camera"] != expected) {
        std::fprintf(stderr, "hud_viewer: view %d shows %s\n", view, gui::HudStateJson()["camera"].dump().c_str());
        ++failures;
      }
      shot("view" + std::to_string(view));
      tap("CameraButton");
    }
    run(30);

    const std::vector<std::pair<std::string, std::function<void()>>> panels = {
        {"toll", [&] { hud.ShowHideTolPanel(true, nullptr); }},
        {"gas", [&] { hud.ShowHideGasPanel(); }},
        {"warning", [&] { hud.ShowHideWarningPanel(true); }},
        {"win",
         [&] {
           hud.SetEscortWinUI(0, 2);
           run(200);
         }},
        {"reset", [&] { hud.ShowHideResetPanel(); }},
        {"menu", [&] { hud.ShowHideMainMenu(); }},
        {"clock", [&] { hud.ShowHideClockMode(); }},
    };
    for (const auto& [name, open] : panels) {
      open();
      shot(name);
      // Close it again the way the panel itself would.
      if (name == "toll") hud.ShowHideTolPanel(false, nullptr);
      if (name == "gas") hud.ShowHideGasPanel();
      if (name == "warning") hud.ShowHideWarningPanel(false);
      if (name == "win") hud.ShowHideWinPanel();
      if (name == "reset") hud.ShowHideResetPanel();
      if (name == "menu") hud.ShowHideMainMenu();
      if (name == "clock") hud.ShowHideClockMode();
      run(2);
    }
    world.RemoveSystem(&renderer);
    world.RemoveSystem(&inputSystem);
    world.RemoveSystem(&gui);
  }
  flow::Prefs::UseStore(nullptr);
  return failures == 0 ? 0 : 1;
}
