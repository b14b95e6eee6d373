// The driving HUD's cost per frame: UIManager's gauge update (speed, gear and fuel needles and
// texts all moving) plus the GUI's layout and batch of the whole HUD, every panel built, with
// one panel open, as a drive shows it.
#include <cmath>

#include <benchmark/benchmark.h>

#include "engine/World.h"
#include "gui/GuiSystem.h"
#include "gui/Widgets.h"
#include "platform/Preferences.h"
#include "profile/DataManager.h"
#include "flow/Prefs.h"
#include "ui/DriveHud.h"
#include "ui/UIManager.h"

namespace {

void BM_DriveHudFrame(benchmark::State& state) {
  platform::Preferences prefs;
  flow::Prefs::UseStore(&prefs);
  {
    engine::World world;
    gui::GuiSystem gui;
    gui.LoadDefaultAssets(gui::GuiSystem::BuildTreeUiFolder());
    gui.SetScreenSize({1920.f, 1080.f});
    world.AddSystem(&gui);
    world.CreateObject("Managers").AddComponent<profile::DataManager>();
    ui::VehicleReadout car;
    ui::UIManager::Links().vehicleReadout = [&car] { return std::optional<ui::VehicleReadout>(car); };
    ui::UIManager& hud = ui::BuildDriveHud(gui::CreateCanvas("HUD Canvas"));
    hud.target = world.CreateObject("Police Car");
    world.Frame(1.f / 60.f);
    hud.ShowHideGasPanel();
    int frame = 0;
    for (auto _ : state) {
      const float t = static_cast<float>(frame++) / 60.f;
      car.speed = 30.f + 25.f * std::sin(t);  // m/s
      car.gear = 1 + (frame / 40) % 6;
      car.engineRpm = 2500.f + 3000.f * (0.5f + 0.5f * std::sin(3.f * t));
      profile::DataManager::Instance()->SetFuel(25.f + 20.f * std::sin(0.5f * t));
      hud.UpdateFuelmeter();
      world.Frame(1.f / 60.f);  // UIManager::Update, then the GUI's layout and batch
      benchmark::DoNotOptimize(gui.Batch().vertices.size());
    }
    state.counters["vertices"] = static_cast<double>(gui.Batch().vertices.size());
    world.RemoveSystem(&gui);
    ui::UIManager::Links() = {};
  }
  flow::Prefs::UseStore(nullptr);
}
BENCHMARK(BM_DriveHudFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
