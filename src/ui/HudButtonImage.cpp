/*
 * Draws the button in two passes of the base Image's Draw, lending it the plate's sprite, colour
 * and type for the first and restoring the icon's for the second.
 */
#include "ui/HudButtonImage.h"

#include <algorithm>
#include <utility>

namespace ui {

void HudButtonImage::Draw(gui::DrawContext& ctx) {
  // The plate, then the icon inset within it, through the Image's own drawing.
  std::string icon = std::exchange(sprite, plateSprite);
  const render::Color32 iconColor = std::exchange(color, plateColor);
  const Type iconType = std::exchange(type, plateSliced ? Type::Sliced : Type::Simple);
  gui::Image::Draw(ctx);
  sprite = std::move(icon);
  color = iconColor;
  type = iconType;
  const gui::RectF full = ctx.rect;
  // A 100 x 80 button at 0.22 insets by 17.6, leaving the icon 64.8 x 44.8.
  const float inset = std::min(full.width, full.height) * iconInset;
  gui::DrawContext inner = ctx;
  inner.rect = {full.x + inset, full.y + inset, std::max(0.f, full.width - 2.f * inset),
                std::max(0.f, full.height - 2.f * inset)};
  const bool keepAspect = std::exchange(preserveAspect, true);
  gui::Image::Draw(inner);
  preserveAspect = keepAspect;
}

}  // namespace ui
