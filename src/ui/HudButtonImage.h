#pragma once
// A round HUD button's picture: a translucent plate with the control's icon on it, drawn from one
// Image so that the icon's colour and picture (what UIManager::ActiveUIButton changes) and the
// button's scale and visibility all belong to the one object. `sprite` and `color` are the
// icon's; the plate keeps its own.
#include <string>

#include "gui/Image.h"

namespace ui {

class HudButtonImage : public gui::Image {
 public:
  std::string plateSprite = "plate_round";
  render::Color32 plateColor{255, 255, 255, 255};
  bool plateSliced = false;
  float iconInset = 0.22f;  // of the smaller side, on every edge

  void Draw(gui::DrawContext& ctx) override;
};

}  // namespace ui
