/*
 * Holds the text as UTF-8 and moves a caret and an anchor through it as byte offsets, using the
 * utf8 helpers to find where code points start. Text from SetText, Insert and SetComposition goes
 * through Sanitize first; SetText and Insert then clip it to the limit. The composition stays
 * apart from the text: DisplayText splices it in at the caret, and CommitComposition passes it to
 * Insert.
 */
#include "gui/TextEditModel.h"

#include "gui/Utf8.h"

namespace gui {

// Decodes and re-encodes every code point, so malformed bytes are stored as U+FFFD and the result
// is valid UTF-8. A carriage return is dropped, which turns "\r\n" into "\n" in multi-line mode;
// in single-line mode both go, and "a\nb" becomes "ab".
std::string TextEditModel::Sanitize(std::string_view utf8) const {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = utf8::Decode(utf8, i);
    if (cp == '\n' && m_multiLine) {
      out.push_back('\n');
    } else if (cp == '\t') {
      out.push_back(' ');
    } else if (cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) {
      utf8::Append(out, cp);
    }
  }
  return out;
}

void TextEditModel::SetText(std::string_view text) {
  m_text = Sanitize(text);
  // The test keeps a limit of 0 from cutting the text to nothing. OffsetOfCodePoint stops at the
  // end of the string, so resize can only shorten.
  if (m_limit > 0) m_text.resize(utf8::OffsetOfCodePoint(m_text, m_limit));
  m_caret = m_anchor = m_text.size();
  m_composition.clear();
}

void TextEditModel::SetCharacterLimit(std::size_t limit) {
  m_limit = limit;
  if (m_limit > 0 && utf8::CountCodePoints(m_text) > m_limit) {
    m_text.resize(utf8::OffsetOfCodePoint(m_text, m_limit));
    // The cut falls between code points, so the new end is a valid place for both offsets.
    if (m_caret > m_text.size()) m_caret = m_text.size();
    if (m_anchor > m_text.size()) m_anchor = m_text.size();
  }
}

std::string TextEditModel::SelectedText() const {
  return m_text.substr(SelectionBegin(), SelectionEnd() - SelectionBegin());
}

void TextEditModel::EraseSelection() {
  if (!HasSelection()) return;
  const std::size_t b = SelectionBegin();
  m_text.erase(b, SelectionEnd() - b);
  m_caret = m_anchor = b;
}

bool TextEditModel::Insert(std::string_view utf8Text) {
  std::string clean = Sanitize(utf8Text);
  if (clean.empty()) return false;
  // Comes before the count so that replaced characters free their room: at limit 5, "hello" with
  // two characters selected accepts two new ones. Input that sanitizes to nothing has already
  // returned and leaves the selection alone.
  EraseSelection();
  if (m_limit > 0) {
    const std::size_t have = utf8::CountCodePoints(m_text);
    const std::size_t room = have >= m_limit ? 0 : m_limit - have;
    clean.resize(utf8::OffsetOfCodePoint(clean, room));
    if (clean.empty()) return false;
  }
  m_text.insert(m_caret, clean);
  m_caret += clean.size();
  m_anchor = m_caret;
  return true;
}

void TextEditModel::Backspace() {
  if (HasSelection()) {
    EraseSelection();
    return;
  }
  if (m_caret == 0) return;
  const std::size_t prev = utf8::PrevBoundary(m_text, m_caret);
  m_text.erase(prev, m_caret - prev);
  m_caret = m_anchor = prev;
}

void TextEditModel::Delete() {
  if (HasSelection()) {
    EraseSelection();
    return;
  }
  if (m_caret >= m_text.size()) return;
  const std::size_t next = utf8::NextBoundary(m_text, m_caret);
  m_text.erase(m_caret, next - m_caret);
}

void TextEditModel::MoveLeft(bool extend) {
  // Without extend, a selection collapses to its left edge and the caret takes no further step.
  if (HasSelection() && !extend) {
    m_caret = m_anchor = SelectionBegin();
    return;
  }
  m_caret = utf8::PrevBoundary(m_text, m_caret);
  if (!extend) m_anchor = m_caret;
}

void TextEditModel::MoveRight(bool extend) {
  if (HasSelection() && !extend) {
    m_caret = m_anchor = SelectionEnd();
    return;
  }
  m_caret = utf8::NextBoundary(m_text, m_caret);
  if (!extend) m_anchor = m_caret;
}

void TextEditModel::MoveHome(bool extend) {
  m_caret = 0;
  if (!extend) m_anchor = m_caret;
}

void TextEditModel::MoveEnd(bool extend) {
  m_caret = m_text.size();
  if (!extend) m_anchor = m_caret;
}

void TextEditModel::SelectAll() {
  m_anchor = 0;
  m_caret = m_text.size();
}

void TextEditModel::SetCaret(std::size_t byteOffset, bool extend) {
  if (byteOffset > m_text.size()) byteOffset = m_text.size();
  // Snap back to the start of the code point that holds the offset.
  std::size_t i = 0;
  std::size_t snapped = 0;
  while (i < m_text.size() && i <= byteOffset) {
    snapped = i;
    i = utf8::NextBoundary(m_text, i);
  }
  // The loop stops at the start of the last code point, so an offset at the end needs this to stay
  // there.
  if (byteOffset >= m_text.size()) snapped = m_text.size();
  m_caret = snapped;
  if (!extend) m_anchor = m_caret;
}

void TextEditModel::SetComposition(std::string_view utf8Text) { m_composition = Sanitize(utf8Text); }

void TextEditModel::CommitComposition() {
  // Emptied before Insert runs, so DisplayText cannot show the same characters twice.
  std::string pending = std::move(m_composition);
  m_composition.clear();
  Insert(pending);
}

std::string TextEditModel::DisplayText() const {
  if (m_composition.empty()) return m_text;
  std::string out = m_text;
  out.insert(m_caret, m_composition);
  return out;
}

}  // namespace gui
