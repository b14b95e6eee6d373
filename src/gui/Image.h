#pragma once
// A picture in a rectangle: a flat colour, a sprite from the GUI's sprite atlas (simple, 9-slice
// or filled horizontally, vertically or radially), or any texture (a camera's render target,
// the player's photo).
#include <string>

#include "gui/Graphic.h"
#include "render/Texture.h"

namespace gui {

class Image : public Graphic {
 public:
  enum class Type { Simple, Sliced, Filled };

  std::string sprite;  // atlas sprite name; empty = flat colour
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;      // see fill:: in BatchBuilder.h
  float fillAmount = 1.f;  // 0..1
  bool fillClockwise = true;
  bool fillCenter = true;  // Sliced
  float sliceScale = 1.f;  // canvas units per sprite border pixel
  bool preserveAspect = false;

  // A texture instead of a sprite (uv in texture coordinates, v = 0 at the top row).
  void SetTexture(render::TexturePtr texture, UVRect uv = {});
  const render::TexturePtr& Texture() const { return m_texture; }

  void Draw(DrawContext& ctx) override;

 private:
  render::TexturePtr m_texture;
  UVRect m_textureUV;
};

}  // namespace gui
