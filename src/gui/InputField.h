#pragma once
// A one-line (or multi-line) text entry: a tap focuses it, typed and IME-committed text goes in
// at the caret, the IME's pending composition shows underlined at the caret, the selection is
// highlighted, and a character limit is kept. Its text is shown literally. The GUI system sends
// it the keyboard and text events while it has focus.
#include <string>

#include "engine/Ref.h"
#include "gui/Selectable.h"
#include "gui/Text.h"
#include "gui/TextEditModel.h"
#include "gui/UIEvent.h"
#include "platform/Events.h"

namespace gui {

class InputField : public Selectable {
 public:
  engine::Ref<Text> textComponent;
  engine::Ref<Text> placeholder;  // shown while the text is empty and the field unfocused
  render::Color32 caretColor{255, 255, 255, 255};
  render::Color32 selectionColor{120, 170, 255, 140};
  float caretWidth = 3.f;  // canvas units
  UIEvent<const std::string&> onValueChanged;
  UIEvent<const std::string&> onEndEdit;

  void Start() override;
  void Update() override;
  void OnDisable() override;

  const std::string& GetText() const { return m_model.Text(); }
  void SetText(std::string_view text);
  void SetCharacterLimit(std::size_t limit) { m_model.SetCharacterLimit(limit); }
  void SetMultiLine(bool multiLine) { m_model.SetMultiLine(multiLine); }
  const TextEditModel& Model() const { return m_model; }

  bool IsFocused() const { return m_focused; }
  void Focus();
  void Unfocus();  // ends the edit (onEndEdit)

  // From the GUI system while focused.
  void HandleText(const platform::TextEvent& e);
  void HandleKey(const platform::KeyEvent& e);

  void OnPointerDown(const PointerEventData& e) override;
  void OnPointerUp(const PointerEventData& e) override;

  // Called by the text component while it draws.
  void DrawBehindText(DrawContext& ctx, Text& text);
  void DrawOverText(DrawContext& ctx, Text& text);

 private:
  void Refresh(bool changed);
  TextEditModel m_model;
  bool m_focused = false;
  bool m_shift = false;
  bool m_ctrl = false;
  double m_blinkStart = 0.0;
};

}  // namespace gui
