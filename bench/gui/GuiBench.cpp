// Layout and batch building of a driving HUD of 200 widgets: round plates with icons, filled
// gauges, 9-sliced panels, buttons and texts, with the speed and rpm read-outs changing every
// frame as they do while driving.
#include <benchmark/benchmark.h>

#include <fmt/core.h>

#include "engine/World.h"
#include "gui/GuiSystem.h"
#include "gui/Widgets.h"

namespace {

// The constructor creates the whole widget tree, runs one world frame and builds one batch, so a
// benchmark that owns a HudScene starts its timed loop with set-up already done. Members are
// destroyed in reverse order, so gui goes before world. The pointers in liveTexts do not own their
// texts and are of use only while the scene exists.
struct HudScene {
  engine::World world;
  gui::GuiSystem gui;
  std::vector<gui::Text*> liveTexts;
  // Counted by hand next to each group of Create calls, so a change to a group must change its
  // increment too. The canvas itself is not counted. The fixed groups add 36 + 15 + 3 + 2 + 1 =
  // 57, and the loop at the end fills the rest.
  int widgets = 0;

  HudScene() {
    gui.LoadDefaultAssets(gui::GuiSystem::BuildTreeUiFolder());
    gui.SetScreenSize({1920.f, 1080.f});
    engine::GameObject& canvas = gui::CreateCanvas("HUD");
    const char* icons[] = {"siren",  "horn",   "headlamp", "signal_left", "signal_right", "hazard",
                           "wipers", "mirror", "camera",   "gear_d",      "starter",      "menu"};
    // Equipment row along the top: plate + icon + caption (12 x 3 = 36, plus 12 buttons).
    for (int i = 0; i < 12; ++i) {
      gui::Button& b = gui::CreateButton(fmt::format("Btn{}", i), canvas, "plate_round", {0.f, 0.f},
                                         {60.f + i * 140.f, 30.f}, {120.f, 120.f});
      gui::CreateImage("Icon", b.GetGameObject(), icons[i], {0.5f, 0.5f}, {0.f, 0.f}, {72.f, 72.f}).raycastTarget =
          false;
      gui::CreateText("Caption", b.GetGameObject(), icons[i], 18.f, {0.5f, 1.f}, {0.f, 24.f}, {140.f, 24.f});
      widgets += 3;
    }
    // Dashboard: three gauges, each a panel, a filled dial, a needle and two texts.
    for (int g = 0; g < 3; ++g) {
      // The x offsets are -320, 0 and 320, so panels 300 wide leave gaps of 20.
      gui::Image& panel = gui::CreateImage(fmt::format("Gauge{}", g), canvas, "panel", {0.5f, 1.f},
                                           {(g - 1) * 320.f, -20.f}, {300.f, 300.f});
      panel.type = gui::Image::Type::Sliced;
      gui::Image& dial =
          gui::CreateImage("Dial", panel.GetGameObject(), "plate_round", {0.5f, 0.5f}, {0.f, 0.f}, {260.f, 260.f});
      dial.type = gui::Image::Type::Filled;
      dial.fillAmount = 0.7f;
      gui::Image& needle =
          gui::CreateImage("Needle", panel.GetGameObject(), "", {0.5f, 0.5f}, {0.f, 0.f}, {8.f, 120.f});
      needle.GetGameObject().GetTransform().SetLocalEulerAngles({0.f, 0.f, -40.f * g});
      // Pushed in gauge order, which BM_HudLayoutAndBatch relies on: index 0 is the "Lt" gauge, 1
      // is rpm and 2 is km/h.
      liveTexts.push_back(
          &gui::CreateText("Value", panel.GetGameObject(), "0", 64.f, {0.5f, 0.5f}, {0.f, 60.f}, {260.f, 80.f}));
      liveTexts.back()->horizontal = gui::HorizontalAlign::Center;
      gui::CreateText("Unit", panel.GetGameObject(),
                      g == 2   ? "km/h"
                      : g == 1 ? "rpm"
                               : "Lt",
                      24.f, {0.5f, 0.5f}, {0.f, 110.f}, {200.f, 30.f});
      widgets += 5;
    }
    // Pedals and steering.
    gui::CreateButton("GasPedal", canvas, "gas_pedal", {1.f, 1.f}, {-40.f, -40.f}, {160.f, 260.f});
    gui::CreateButton("BrakePedal", canvas, "brake_pedal", {1.f, 1.f}, {-240.f, -40.f}, {200.f, 180.f});
    gui::CreateImage("SteerWheel", canvas, "steering_wheel", {0.f, 1.f}, {60.f, -60.f}, {360.f, 360.f});
    widgets += 3;
    // Stats, panels and a mission list with rich text and pictures.
    gui::Text& coins = gui::CreateText("CoinText", canvas, "<sprite name=coin> 12500", 36.f, {1.f, 0.f}, {-40.f, 200.f},
                                       {400.f, 50.f});
    coins.richText = true;
    coins.outlineColor = render::Color32{0, 0, 0, 255};
    gui::CreateText("RankText", canvas, "Brigadir Polisi Dua", 30.f, {1.f, 0.f}, {-40.f, 260.f}, {400.f, 50.f});
    widgets += 2;
    gui::Image& list = gui::CreateImage("Checkpoints", canvas, "panel", {0.f, 0.5f}, {40.f, 0.f}, {420.f, 500.f});
    list.type = gui::Image::Type::Sliced;
    ++widgets;
    // Pads the HUD to exactly 200, two widgets per pass. The count enters at 57, so i takes only
    // odd values and i % 20 gives ten different rows: 57 lands at y = 10 + 17 * 24 = 418, 61 at
    // 34. Later rows overlap earlier ones but stay inside the 500-high list.
    while (widgets < 200) {
      const int i = widgets;
      gui::Image& row = gui::CreateImage(fmt::format("Row{}", i), list.GetGameObject(), "white", {0.f, 0.f},
                                         {10.f, 10.f + (i % 20) * 24.f}, {400.f, 22.f});
      row.color = {255, 255, 255, 30};
      // The odd start makes the last pass stop here: row 199 brings the count to 200 and gets no
      // label.
      if (++widgets >= 200) break;
      gui::Text& t =
          gui::CreateText("Label", row.GetGameObject(), fmt::format("Checkpoint {} <color=yellow>OK</color>", i), 18.f,
                          {0.f, 0.f}, {0.f, 0.f}, {400.f, 22.f});
      t.richText = true;
      ++widgets;
    }
    world.Frame(0.016f);
    gui.BuildFrame();
  }
};

void BM_HudLayoutAndBatch(benchmark::State& state) {
  HudScene hud;
  int frame = 0;
  std::size_t vertices = 0;
  for (auto _ : state) {
    ++frame;
    // Each remainder differs from that of the frame before, so all three strings change on every
    // pass and no read-out can reuse its last text. The number of digits varies too, with rpm
    // running from 800 to 6799.
    hud.liveTexts[0]->SetText(fmt::format("{}", frame % 50));
    hud.liveTexts[1]->SetText(fmt::format("{}", 800 + frame % 6000));
    hud.liveTexts[2]->SetText(fmt::format("{}", frame % 320));
    // Only the GUI build is timed along with the text updates; world.Frame is not called in the
    // loop.
    hud.gui.BuildFrame();
    vertices = hud.gui.Batch().vertices.size();
    benchmark::DoNotOptimize(hud.gui.Batch().vertices.data());
  }
  state.counters["widgets"] = hud.widgets;
  state.counters["vertices"] = static_cast<double>(vertices);
  state.counters["commands"] = static_cast<double>(hud.gui.Batch().commands.size());
}
BENCHMARK(BM_HudLayoutAndBatch)->Unit(benchmark::kMicrosecond);

}  // namespace
