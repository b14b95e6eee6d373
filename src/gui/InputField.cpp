/*
 * Connects a text edit model to a shown Text, an optional placeholder and the GUI system's focus.
 * Key and text events change the model; Refresh then copies the result to the Text, restarts the
 * blink and reports a real change. The Text is linked back to this field, and the draw hooks place
 * selection, caret and composition underline from its last layout. Focus and Unfocus update
 * m_focused and the GUI system together.
 */
#include "gui/InputField.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "gui/GuiSystem.h"

namespace gui {

void InputField::Start() {
  if (Text* t = textComponent.Get()) t->m_editor = engine::Ref<InputField>(this);
  Refresh(false);
}

void InputField::OnDisable() {
  Selectable::OnDisable();
  if (m_focused) Unfocus();
}

void InputField::Update() {
  // Covers a text component assigned after Start, or one whose editor reference has become empty.
  if (Text* t = textComponent.Get(); t && !t->m_editor) t->m_editor = engine::Ref<InputField>(this);
}

void InputField::SetText(std::string_view text) {
  // The copy is needed because the model edits in place; listeners hear of a change only if the
  // text really differs.
  const std::string before = m_model.Text();
  m_model.SetText(text);
  Refresh(before != m_model.Text());
}

void InputField::Refresh(bool changed) {
  if (Text* t = textComponent.Get()) {
    // Typed tags must show literally, and the model's byte offsets are used directly on this
    // layout.
    t->richText = false;
    t->SetText(m_model.DisplayText());
  }
  if (Text* p = placeholder.Get()) {
    p->GetGameObject().SetActive(m_model.Text().empty() && m_model.Composition().empty() && !m_focused);
  }
  m_blinkStart = engine::Time::UnscaledTime();
  if (changed) onValueChanged.Invoke(m_model.Text());
}

void InputField::Focus() {
  if (m_focused || !CanTakeInput()) return;
  m_focused = true;
  if (GuiSystem* gui = GuiSystem::Instance()) gui->SetFocus(this);
  Refresh(false);
}

void InputField::Unfocus() {
  if (!m_focused) return;
  // Cleared before any listener runs, so if one disables the field, OnDisable finds it unfocused
  // and onEndEdit is not raised twice.
  m_focused = false;
  m_shift = m_ctrl = false;
  if (!m_model.Composition().empty()) m_model.CommitComposition();
  if (GuiSystem* gui = GuiSystem::Instance()) gui->ClearFocus(this);
  // Tells after Refresh whether the field still exists, before its members are used for onEndEdit.
  engine::Ref<InputField> self(this);
  Refresh(false);
  if (self) onEndEdit.Invoke(m_model.Text());
}

void InputField::HandleText(const platform::TextEvent& e) {
  if (!m_focused) return;
  const std::string before = m_model.Text();
  if (e.composition) {
    m_model.SetComposition(e.text);
  } else {
    // Committed text takes the place of the pending composition, so that is emptied before the
    // insert.
    m_model.SetComposition("");
    m_model.Insert(e.text);
  }
  Refresh(before != m_model.Text());
}

void InputField::HandleKey(const platform::KeyEvent& e) {
  const std::string& k = e.key;
  // Modifiers are handled ahead of the test for e.down, because their release has to clear the
  // flag.
  if (k == "Left Shift" || k == "Right Shift" || k == "Shift") {
    m_shift = e.down;
    return;
  }
  if (k == "Left Ctrl" || k == "Right Ctrl" || k == "Ctrl") {
    m_ctrl = e.down;
    return;
  }
  if (!m_focused || !e.down) return;
  const std::string before = m_model.Text();
  if (k == "Backspace") {
    m_model.Backspace();
  } else if (k == "Delete") {
    m_model.Delete();
  } else if (k == "Left") {
    m_model.MoveLeft(m_shift);
  } else if (k == "Right") {
    m_model.MoveRight(m_shift);
  } else if (k == "Home") {
    m_model.MoveHome(m_shift);
  } else if (k == "End") {
    m_model.MoveEnd(m_shift);
  } else if (k == "A" && m_ctrl) {
    m_model.SelectAll();
  } else if (k == "Return" || k == "Keypad Enter") {
    Unfocus();
    return;
  } else if (k == "Escape") {
    Unfocus();
    return;
  } else {
    // Other keys skip Refresh, so they do not restart the blink.
    return;
  }
  Refresh(before != m_model.Text());
}

void InputField::OnPointerDown(const PointerEventData&) {
  if (CanTakeInput()) BeginPress();
}

void InputField::OnPointerUp(const PointerEventData& e) {
  if (!IsPressed()) return;
  EndPress();
  // Lifting outside the field or losing the press ends it without taking focus.
  if (!e.releasedInside || e.cancelled || !CanTakeInput()) return;
  Focus();
  // Put the caret where the finger lifted.
  if (Text* t = textComponent.Get(); t && m_model.Composition().empty()) {
    Affine2 inv;
    if (t->LastMatrix().Invert(inv)) {
      // The window point goes back through the matrix the text was drawn with, then is made
      // relative to the rectangle's corner, where the layout's coordinates begin.
      const glm::vec2 local = inv.Apply(e.position) - t->LastRect().Min();
      m_model.SetCaret(ByteOffsetAt(t->LastLayout(), local), false);
      m_blinkStart = engine::Time::UnscaledTime();
    }
  }
}

void InputField::DrawBehindText(DrawContext& ctx, Text& text) {
  if (!m_focused || !m_model.HasSelection()) return;
  const TextLayout& layout = text.LastLayout();
  const render::TexturePtr& white = ctx.gui.Sprites().White().texture;
  const UVRect uv = ctx.gui.Sprites().White().uv;
  const render::Color32 c = text.FinalColor(selectionColor, ctx.alpha);
  for (const LaidLine& line : layout.lines) {
    // Cuts the selection to this line: bytes 3 to 12 on a line holding 0 to 8 give 3 to 8. A line
    // the selection misses ends with b >= e and is skipped.
    const std::size_t b = std::max(line.byteBegin, m_model.SelectionBegin());
    const std::size_t e = std::min(line.byteEnd, m_model.SelectionEnd());
    if (b >= e) continue;
    const float x0 = CaretPosition(layout, b).x;
    const float x1 = CaretPosition(layout, e).x;
    const RectF r{ctx.rect.x + x0, ctx.rect.y + line.top, x1 - x0, line.height};
    ctx.batch.AddQuad(ctx.matrix, r, uv, c, white);
  }
}

void InputField::DrawOverText(DrawContext& ctx, Text& text) {
  if (!m_focused) return;
  const TextLayout& layout = text.LastLayout();
  const render::TexturePtr& white = ctx.gui.Sprites().White().texture;
  const UVRect uv = ctx.gui.Sprites().White().uv;
  // Empty text may have no lines, so the font size stands in and the caret still has a height.
  const float lineHeight = layout.lines.empty() ? text.fontSize : layout.lines.front().height;
  const std::string& comp = m_model.Composition();
  if (!comp.empty()) {
    // Underline the pending composition, which sits right after the caret in the shown text.
    const glm::vec2 a = CaretPosition(layout, m_model.Caret());
    const glm::vec2 b = CaretPosition(layout, m_model.Caret() + comp.size());
    const RectF r{ctx.rect.x + a.x, ctx.rect.y + a.y + lineHeight - 2.f, std::max(b.x - a.x, 1.f), 2.f};
    ctx.batch.AddQuad(ctx.matrix, r, uv, text.FinalColor(caretColor, ctx.alpha), white);
    return;
  }
  // Blink: on for half a second, off for half a second, restarted by every edit.
  const double t = engine::Time::UnscaledTime() - m_blinkStart;
  // At 0.3 s the caret shows, at 0.7 s it is hidden, and 1.2 s wraps to 0.2 and shows it again.
  if (std::fmod(std::max(t, 0.0), 1.0) >= 0.5) return;
  const glm::vec2 p = CaretPosition(layout, m_model.Caret());
  const RectF r{ctx.rect.x + p.x, ctx.rect.y + p.y, caretWidth, lineHeight};
  ctx.batch.AddQuad(ctx.matrix, r, uv, text.FinalColor(caretColor, ctx.alpha), white);
}

}  // namespace gui
