#pragma once
// The editing state behind InputField: UTF-8 text, a caret and a selection at code point
// boundaries, a character limit counted in code points, and the IME's pending composition
// (shown at the caret, not part of the text until committed). Pure logic, tested on its own.
#include <cstddef>
#include <string>
#include <string_view>

namespace gui {

class TextEditModel {
 public:
  const std::string& Text() const { return m_text; }
  // Replaces the text (clipped to the limit, control characters dropped) and puts the caret at
  // the end.
  void SetText(std::string_view text);

  // 0 = no limit; counts code points. Lowering it clips the text.
  void SetCharacterLimit(std::size_t limit);
  std::size_t CharacterLimit() const { return m_limit; }
  void SetMultiLine(bool multiLine) { m_multiLine = multiLine; }

  std::size_t Caret() const { return m_caret; }    // byte offset
  std::size_t Anchor() const { return m_anchor; }  // selection's other end, byte offset
  bool HasSelection() const { return m_caret != m_anchor; }
  std::size_t SelectionBegin() const { return m_caret < m_anchor ? m_caret : m_anchor; }
  std::size_t SelectionEnd() const { return m_caret < m_anchor ? m_anchor : m_caret; }
  std::string SelectedText() const;

  // Typed or committed text: replaces the selection, keeps what fits under the limit. Returns
  // false when nothing could be inserted.
  bool Insert(std::string_view utf8);
  void Backspace();
  void Delete();
  void MoveLeft(bool extend);
  void MoveRight(bool extend);
  void MoveHome(bool extend);
  void MoveEnd(bool extend);
  void SelectAll();
  // Places the caret at a byte offset (snapped to a code point boundary).
  void SetCaret(std::size_t byteOffset, bool extend);

  // IME composition: the pending text replaces the selection on commit.
  void SetComposition(std::string_view utf8);
  void CommitComposition();
  const std::string& Composition() const { return m_composition; }
  // Text with the composition shown at the caret (what the field draws).
  std::string DisplayText() const;

 private:
  void EraseSelection();
  std::string Sanitize(std::string_view utf8) const;

  std::string m_text;
  std::string m_composition;
  std::size_t m_caret = 0;
  std::size_t m_anchor = 0;
  std::size_t m_limit = 0;
  bool m_multiLine = false;
};

}  // namespace gui
