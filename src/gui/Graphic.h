#pragma once
// Base of everything a canvas draws (Image, Text, InputField's caret). The GUI system calls
// Draw during layout with the object's rectangle and placement; raycast targets also take
// fingers.
#include "engine/Component.h"
#include "gui/BatchBuilder.h"
#include "gui/Geometry.h"
#include "render/Texture.h"

namespace gui {

class GuiSystem;

// base × tint per channel, then the alpha scaled by a CanvasGroup's alpha.
render::Color32 MultiplyColor(render::Color32 base, render::Color32 tint, float alpha);

struct DrawContext {
  GuiSystem& gui;
  BatchBuilder& batch;
  Affine2 matrix;          // the object's local space (origin at its pivot) to window pixels
  RectF rect;              // the object's rect in local space
  float alpha = 1.f;       // product of the CanvasGroups above
  float pixelScale = 1.f;  // window pixels per local unit
};

class Graphic : public engine::Behaviour {
 public:
  render::Color32 color{255, 255, 255, 255};
  bool raycastTarget = true;

  virtual void Draw(DrawContext& ctx) = 0;

  // Multiplied with color; set by a Selectable's colour transition.
  void SetTint(render::Color32 tint) { m_tint = tint; }
  render::Color32 Tint() const { return m_tint; }
  render::Color32 FinalColor(render::Color32 base, float alpha) const;

 private:
  render::Color32 m_tint{255, 255, 255, 255};
};

}  // namespace gui
