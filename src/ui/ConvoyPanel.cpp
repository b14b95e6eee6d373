/*
 * Builds one hidden plate of vehicle discs for each entry already in hud.changeEscortColorTrans
 * and stores the plate's object in that entry, so the list must have its size before the call.
 * Each disc is both the picture and the holder of the watcher, which is handed that same picture.
 */
#include "ui/ConvoyPanel.h"

#include <string>

#include "escort/ChangeEscortColor.h"
#include "escort/EscortManager.h"
#include "gui/Widgets.h"

namespace ui {
namespace {

const render::Color32 kPlate{16, 24, 34, 200};
const render::Color32 kIconIdle{0, 255, 0, 255};  // green until the first check

}  // namespace

void BuildConvoyPanels(UIManager& hud, engine::GameObject& canvasRoot) {
  constexpr int kIcons = escort::EscortManager::kSlotCount;
  // With nine slots the plate is 9 * 60 = 540 units wide.
  const float width = kConvoyIconSlot * static_cast<float>(kIcons);
  for (std::size_t type = 0; type < hud.changeEscortColorTrans.size(); ++type) {
    gui::Image& plate = gui::CreateImage(std::string(hudobj::kConvoyPanelPrefix) + std::to_string(type), canvasRoot,
                                         "panel_white", {0.f, 0.f}, {24.f, 330.f}, {width, 64.f});
    plate.type = gui::Image::Type::Sliced;
    plate.color = kPlate;
    plate.raycastTarget = false;
    engine::GameObject& panel = plate.GetGameObject();
    for (int k = 0; k < kIcons; ++k) {
      const float size = k == escort::EscortManager::kDignitarySlot ? 50.f : 40.f;
      gui::Image& icon = gui::CreateImage(std::string(hudobj::kConvoyIconPrefix) + std::to_string(k), panel,
                                          "panel_white", {0.f, 0.5f}, {0.f, 0.f}, {size, size});
      if (auto* rect = icon.GetGameObject().GetComponent<gui::RectTransform>()) {
        // The centred pivot puts discs of both sizes on one line with even spacing: disc 0 is
        // centred at 60 * 0.5 = 30 and disc 8 at 510, whatever their size.
        rect->pivot = {0.5f, 0.5f};
        rect->SetAnchoredPosition({kConvoyIconSlot * (static_cast<float>(k) + 0.5f), 0.f});
      }
      // The disc empties by quarters as its vehicle falls behind (the state reads without colour).
      icon.type = gui::Image::Type::Filled;
      icon.fillMethod = gui::FillMethod::Radial360;
      icon.color = kIconIdle;
      icon.raycastTarget = false;
      auto& watch = icon.GetGameObject().AddComponent<escort::ChangeEscortColor>();
      watch.escortImage = icon;
    }
    panel.SetActive(false);
    hud.changeEscortColorTrans[type] = panel;
  }
}

}  // namespace ui
