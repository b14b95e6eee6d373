// The driving HUD's cost per frame: UIManager's gauge update (speed, gear and fuel needles and
// texts all moving) plus the GUI's layout and batch of the whole HUD, every panel built, with
// one panel open, as a drive shows it.
#include <cmath>

#include <benchmark/benchmark.h>

#include "engine/World.h"
#include "flow/Prefs.h"
#include "gui/GuiSystem.h"
#include "gui/Widgets.h"
#include "platform/Preferences.h"
#include "profile/DataManager.h"
#include "ui/DriveHud.h"
#include "ui/UIManager.h"

namespace {

// On the car: the gauges read the benchmark's moving figures.
class ReadoutFeed : public engine::Component, public ui::IVehicleReadout {
 public:
  const ui::VehicleReadout* source = nullptr;
  std::optional<ui::VehicleReadout> ReadVehicle() const override { return *source; }
};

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
    ui::UIManager& hud = ui::BuildDriveHud(gui::CreateCanvas("HUD Canvas"));
    engine::GameObject& carObject = world.CreateObject("Police Car");
    carObject.AddComponent<ReadoutFeed>().source = &car;
    hud.target = carObject;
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
  }
  flow::Prefs::UseStore(nullptr);
}
BENCHMARK(BM_DriveHudFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
