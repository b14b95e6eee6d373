#pragma once
// A text in a rectangle: UTF-8, alignment, wrapping, best fit, line spacing, outline and
// shadow. Markup is interpreted only when richText is set; player-entered text is shown as
// typed. The layout is kept until the text, its settings or the rectangle change.
#include <optional>
#include <string>

#include "engine/Ref.h"
#include "gui/Graphic.h"
#include "gui/TextLayout.h"

namespace gui {

class InputField;

// Draws a laid-out text's glyphs and inline pictures with the top-left of its box at origin
// (local units). forceColor draws every glyph in one colour (outline and shadow passes; pictures
// are skipped then), keeping each glyph's own alpha.
void DrawTextLayout(DrawContext& ctx, const TextLayout& layout, glm::vec2 origin, render::Color32 textColor,
                    render::Color32 tint, std::optional<render::Color32> forceColor);

class Text : public Graphic {
 public:
  float fontSize = 32.f;  // canvas units
  HorizontalAlign horizontal = HorizontalAlign::Left;
  VerticalAlign vertical = VerticalAlign::Top;
  bool wrap = true;
  bool bestFit = false;
  float bestFitMin = 10.f;  // canvas units; fontSize is the maximum
  float lineSpacing = 1.f;
  bool richText = false;
  bool bold = false;
  bool italic = false;
  std::optional<render::Color32> outlineColor;  // drawn around every glyph
  float outlineWidth = 2.f;                     // canvas units
  std::optional<render::Color32> shadowColor;   // drawn under the glyphs
  glm::vec2 shadowOffset{2.f, 2.f};             // canvas units, y down

  Text() { raycastTarget = false; }

  const std::string& GetText() const { return m_text; }
  void SetText(std::string text);

  void Draw(DrawContext& ctx) override;

  // The layout of the last draw (or a fresh one for the current rect), for caret placement.
  const TextLayout& Layout(glm::vec2 boxSize);
  const TextLayout& LastLayout() const { return m_layout; }
  const RectF& LastRect() const { return m_lastRect; }
  const Affine2& LastMatrix() const { return m_lastMatrix; }

 private:
  friend class InputField;
  struct Key {
    std::uint64_t textRevision;
    float fontSize, bestFitMin, lineSpacing;
    glm::vec2 box;
    HorizontalAlign h;
    VerticalAlign v;
    bool wrap, bestFit, richText, bold, italic;
    bool operator==(const Key&) const = default;
  };
  Key CurrentKey(glm::vec2 box) const;

  std::string m_text;
  std::uint64_t m_textRevision = 0;
  TextLayout m_layout;
  std::optional<Key> m_layoutKey;
  RectF m_lastRect;
  Affine2 m_lastMatrix;
  engine::Ref<InputField> m_editor;  // an input field that draws its caret over this text
};

}  // namespace gui
