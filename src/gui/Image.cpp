/*
 * Turns one picture into quads in the frame's batch. Draw settles the tint, picks a texture and
 * its UV rectangle, shrinks the rectangle if the aspect must be kept, then makes the batch call
 * for the image type. A texture set directly takes precedence over the sprite name, and the
 * atlas's white sprite serves both flat colour and unknown names.
 */
#include "gui/Image.h"

#include <algorithm>

#include "gui/GuiSystem.h"

namespace gui {

render::Color32 MultiplyColor(render::Color32 base, render::Color32 tint, float alpha) {
  // Adding 127 rounds to nearest: 255 * 128 + 127 = 32767, and 32767 / 255 = 128, so a white tint
  // changes nothing.
  auto mul = [](std::uint8_t a, std::uint8_t b) { return static_cast<std::uint8_t>((a * b + 127) / 255); };
  render::Color32 c{mul(base.r, tint.r), mul(base.g, tint.g), mul(base.b, tint.b), mul(base.a, tint.a)};
  c.a = static_cast<std::uint8_t>(std::clamp(c.a * alpha + 0.5f, 0.f, 255.f));
  return c;
}

render::Color32 Graphic::FinalColor(render::Color32 base, float alpha) const {
  return MultiplyColor(base, m_tint, alpha);
}

void Image::SetTexture(render::TexturePtr texture, UVRect uv) {
  m_texture = std::move(texture);
  m_textureUV = uv;
}

void Image::Draw(DrawContext& ctx) {
  const render::Color32 c = FinalColor(color, ctx.alpha);
  if (c.a == 0) return;
  render::TexturePtr texture;
  UVRect uv;
  const Sprite* sp = nullptr;
  if (m_texture) {
    texture = m_texture;
    uv = m_textureUV;
  } else {
    const SpriteAtlas& atlas = ctx.gui.Sprites();
    sp = sprite.empty() ? &atlas.White() : ctx.gui.FindSprite(sprite);
    if (!sp) sp = &atlas.White();
    texture = sp->texture;
    uv = sp->uv;
  }
  RectF r = ctx.rect;
  if (preserveAspect && type != Type::Sliced) {
    float aspect = 1.f;
    if (sp && sp->pixelSize.y > 0.f) {
      aspect = sp->pixelSize.x / sp->pixelSize.y;
    } else if (m_texture && m_texture->Height() > 0) {
      aspect = static_cast<float>(m_texture->Width()) / static_cast<float>(m_texture->Height());
    }
    if (r.height > 0.f && aspect > 0.f) {
      // A square picture in a 200 by 100 rectangle: 2 > 1, so the width becomes 100 and x moves by
      // 50 to stay centred.
      if (r.width / r.height > aspect) {
        const float w = r.height * aspect;
        r.x += (r.width - w) * 0.5f;
        r.width = w;
      } else {
        const float h = r.width / aspect;
        r.y += (r.height - h) * 0.5f;
        r.height = h;
      }
    }
  }
  switch (type) {
    case Type::Simple: ctx.batch.AddQuad(ctx.matrix, r, uv, c, texture); break;
    case Type::Sliced:
      // A directly set texture leaves sp null, so it is drawn as a plain quad here.
      if (sp && sp->HasBorder()) {
        ctx.batch.AddSliced(ctx.matrix, r, uv, sp->BorderUV(), sp->border * sliceScale, fillCenter, c, texture);
      } else {
        ctx.batch.AddQuad(ctx.matrix, r, uv, c, texture);
      }
      break;
    case Type::Filled:
      ctx.batch.AddFilled(ctx.matrix, r, uv, fillMethod, fillOrigin, fillAmount, fillClockwise, c, texture);
      break;
  }
}

}  // namespace gui
