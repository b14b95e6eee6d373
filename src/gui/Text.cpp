/*
 * Lays text out on demand and draws it as quads from the glyph and sprite atlases. Draw asks
 * Layout for the current box, which reuses the stored result while its key is unchanged, then
 * sends that one layout through DrawTextLayout once per pass. An attached InputField draws before
 * and after those passes, so its marks can lie behind or over the glyphs.
 */
#include "gui/Text.h"

#include <cmath>

#include "gui/GuiSystem.h"
#include "gui/InputField.h"

namespace gui {

namespace {
constexpr float kItalicShear = 0.2f;
}

void Text::SetText(std::string text) {
  if (text == m_text) return;
  m_text = std::move(text);
  // The layout key compares this counter instead of the whole string.
  ++m_textRevision;
}

// Holds every setting that Layout passes on; one missing here would leave a stale layout after it
// changed. Colours, outline and shadow stay out because they are applied while drawing.
Text::Key Text::CurrentKey(glm::vec2 box) const {
  return Key{m_textRevision, fontSize, bestFitMin, lineSpacing, box,  horizontal,
             vertical,       wrap,     bestFit,    richText,    bold, italic};
}

const TextLayout& Text::Layout(glm::vec2 boxSize) {
  Key key = CurrentKey(boxSize);
  if (m_layoutKey && *m_layoutKey == key) return m_layout;
  GuiSystem* gui = GuiSystem::Instance();
  static const FontLibrary kNoFonts;
  const FontLibrary& fonts = gui ? gui->Fonts() : kNoFonts;
  TextLayoutSettings s;
  s.fontSize = fontSize;
  s.boxSize = boxSize;
  s.horizontal = horizontal;
  s.vertical = vertical;
  s.wrap = wrap;
  s.lineSpacing = lineSpacing;
  s.bestFit = bestFit;
  s.bestFitMin = bestFitMin;
  s.bold = bold;
  s.italic = italic;
  if (gui) {
    s.spriteAspect = [gui](const std::string& name) {
      const Sprite* sp = gui->FindSprite(name);
      // Width over height, so a 64 by 32 picture gives 2; an unknown one is laid out as a square.
      return sp && sp->pixelSize.y > 0.f ? sp->pixelSize.x / sp->pixelSize.y : 1.f;
    };
  }
  const auto spans = richText ? ParseRichText(m_text) : PlainTextSpans(m_text);
  m_layout = LayoutText(spans, fonts, s);
  m_layoutKey = std::move(key);
  return m_layout;
}

void DrawTextLayout(DrawContext& ctx, const TextLayout& layout, glm::vec2 origin, render::Color32 textColor,
                    render::Color32 tint, std::optional<render::Color32> forceColor) {
  GlyphAtlas& atlas = ctx.gui.Glyphs();
  const FontLibrary& fonts = ctx.gui.Fonts();
  const render::TexturePtr& glyphTexture = ctx.gui.GlyphTexture();
  const float atlasSize = static_cast<float>(atlas.Size());
  for (const LaidChar& ch : layout.chars) {
    if (ch.sprite >= 0) {
      if (forceColor) continue;  // pictures cast no outline or shadow
      const Sprite* sp = ctx.gui.FindSprite(layout.sprites[static_cast<std::size_t>(ch.sprite)]);
      if (!sp) continue;
      // The picture reaches 0.8 of its size above the pen and 0.2 below: 24 and 6 units at size
      // 30.
      const RectF r{origin.x + ch.pen.x, origin.y + ch.pen.y - ch.size * 0.8f, ch.advance, ch.size};
      const render::Color32 c =
          MultiplyColor(ch.color.value_or(render::Color32{255, 255, 255, textColor.a}), tint, ctx.alpha);
      ctx.batch.AddQuad(ctx.matrix, r, sp->uv, c, sp->texture);
      continue;
    }
    if (ch.codePoint == ' ' || ch.codePoint == '\t') continue;
    const float wanted = ch.size * ctx.pixelScale;
    const int px = std::max(1, static_cast<int>(std::lround(wanted)));
    AtlasGlyph g;
    if (!atlas.Get(fonts, ch.fontId, ch.glyph, px, g) || g.width == 0) continue;
    // Glyphs are fetched at whole pixel sizes, and this scales them back to the exact size in
    // local units. Size 15 at a pixel scale of 1.5 wants 22.5, fetches 23, and each glyph pixel
    // then covers 15/23 of a unit.
    const float unit = (wanted / static_cast<float>(px)) / std::max(ctx.pixelScale, 1e-6f);
    const RectF r{origin.x + ch.pen.x + g.xOffset * unit, origin.y + ch.pen.y + g.yOffset * unit, g.width * unit,
                  g.height * unit};
    const UVRect uv{g.x / atlasSize, g.y / atlasSize, (g.x + g.width) / atlasSize, (g.y + g.height) / atlasSize};
    const render::Color32 own = ch.color.value_or(textColor);
    render::Color32 base = own;
    if (forceColor) {
      base = *forceColor;
      // The two alphas multiply, so a half-transparent glyph casts a fainter shadow: 128 and 128
      // give 64.
      base.a = static_cast<std::uint8_t>(base.a * own.a / 255);
    }
    ctx.batch.AddQuad(ctx.matrix, r, uv, MultiplyColor(base, tint, ctx.alpha), glyphTexture, true,
                      ch.italic ? kItalicShear : 0.f);
  }
}

void Text::Draw(DrawContext& ctx) {
  m_lastRect = ctx.rect;
  m_lastMatrix = ctx.matrix;
  Layout(ctx.rect.Size());
  InputField* editor = m_editor.Get();
  if (editor) editor->DrawBehindText(ctx, *this);
  if (!m_text.empty() || editor) {
    const glm::vec2 o = ctx.rect.Min();
    // Order matters, as later quads cover earlier ones: the shadow, then eight shifted copies for
    // the outline, then the text itself.
    if (shadowColor) DrawTextLayout(ctx, m_layout, o + shadowOffset, color, Tint(), *shadowColor);
    if (outlineColor && outlineWidth > 0.f) {
      const float w = outlineWidth;
      const glm::vec2 offsets[8] = {{-w, 0}, {w, 0}, {0, -w}, {0, w}, {-w, -w}, {w, -w}, {-w, w}, {w, w}};
      for (const auto& d : offsets) DrawTextLayout(ctx, m_layout, o + d, color, Tint(), *outlineColor);
    }
    DrawTextLayout(ctx, m_layout, o, color, Tint(), std::nullopt);
  }
  if (editor) editor->DrawOverText(ctx, *this);
}

}  // namespace gui
