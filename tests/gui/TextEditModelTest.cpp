/*
 * Checks the editing model of a text field: caret moves, selection, length limit and pending IME
 * text. Each test runs a chain of calls in which every step relies on the caret and selection left
 * by the one before. Caret offsets count bytes but must rest on code point boundaries, while the
 * limit counts code points. The bool given to a move says whether it extends the selection.
 */
#include "gui/TextEditModel.h"

#include <gtest/gtest.h>

namespace gui {
namespace {

TEST(TextEditModel, InsertsAndDeletesAtTheCaret) {
  TextEditModel m;
  m.Insert("Budi");
  EXPECT_EQ(m.Text(), "Budi");
  EXPECT_EQ(m.Caret(), 4u);
  m.MoveLeft(false);
  m.MoveLeft(false);
  m.Insert("X");
  EXPECT_EQ(m.Text(), "BuXdi");
  m.Backspace();
  EXPECT_EQ(m.Text(), "Budi");
  // The caret is back at 2 after the backspace, so this removes the d that follows it.
  m.Delete();
  EXPECT_EQ(m.Text(), "Bui");
  m.MoveHome(false);
  m.Backspace();  // nothing before the caret
  EXPECT_EQ(m.Text(), "Bui");
  m.MoveEnd(false);
  m.Delete();  // nothing after it
  EXPECT_EQ(m.Text(), "Bui");
}

TEST(TextEditModel, MultiByteCharactersAreEditedWhole) {
  TextEditModel m;
  m.Insert("a\xC3\xA9\xE4\xB8\xAD");  // a é 中
  m.Backspace();
  EXPECT_EQ(m.Text(), "a\xC3\xA9");
  m.MoveLeft(false);
  EXPECT_EQ(m.Caret(), 1u);
  m.Delete();
  EXPECT_EQ(m.Text(), "a");
  m.SetText("\xF0\x9F\x9A\x93x");
  m.MoveHome(false);
  m.MoveRight(false);
  EXPECT_EQ(m.Caret(), 4u);
  m.SetCaret(2, false);  // inside the emoji: snaps to its start
  EXPECT_EQ(m.Caret(), 0u);
}

TEST(TextEditModel, SelectionIsReplacedByTypingAndErasedByDelete) {
  TextEditModel m;
  m.SetText("Polisi Jakarta");
  m.MoveHome(false);
  for (int i = 0; i < 6; ++i) m.MoveRight(true);
  EXPECT_EQ(m.SelectedText(), "Polisi");
  m.Insert("Patroli");
  EXPECT_EQ(m.Text(), "Patroli Jakarta");
  EXPECT_FALSE(m.HasSelection());
  m.SelectAll();
  m.Backspace();
  EXPECT_EQ(m.Text(), "");
  m.SetText("abc");
  // SetText leaves the caret at the end, so two extending moves select bc, bytes 1 to 3. The plain
  // move then lands on 1, not one step further left on 0.
  m.MoveLeft(true);
  m.MoveLeft(true);
  m.MoveLeft(false);  // collapses to the selection's start
  EXPECT_EQ(m.Caret(), 1u);
  EXPECT_FALSE(m.HasSelection());
}

TEST(TextEditModel, CharacterLimitCountsCodePoints) {
  TextEditModel m;
  m.SetCharacterLimit(4);
  EXPECT_TRUE(m.Insert("\xE4\xB8\xAD\xE6\x96\x87"));  // two CJK characters, six bytes
  // Two places are left, so ab goes in and c is dropped; a partial insert still returns true.
  EXPECT_TRUE(m.Insert("abc"));
  EXPECT_EQ(m.Text(),
            "\xE4\xB8\xAD\xE6\x96\x87"
            "ab");
  EXPECT_FALSE(m.Insert("z"));
  // Replacing a selection frees its room first.
  m.MoveLeft(true);
  // The selected b makes way, so the count stays at four while the text grows from eight bytes to
  // nine.
  EXPECT_TRUE(m.Insert("\xC3\xA9"));
  EXPECT_EQ(m.Text(),
            "\xE4\xB8\xAD\xE6\x96\x87"
            "a\xC3\xA9");
  m.SetText("abcdefgh");
  EXPECT_EQ(m.Text(), "abcd");
  m.SetCharacterLimit(2);
  EXPECT_EQ(m.Text(), "ab");
  EXPECT_LE(m.Caret(), 2u);
}

TEST(TextEditModel, ImeCompositionIsShownButNotCommittedUntilDone) {
  TextEditModel m;
  m.SetCharacterLimit(3);
  m.Insert("ab");
  // Pending text may exceed the limit: two characters are shown where one fits, and the cut comes
  // at commit.
  m.SetComposition("\xE3\x81\x8B\xE3\x81\xAA");  // かな pending
  EXPECT_EQ(m.Text(), "ab");
  EXPECT_EQ(m.DisplayText(), "ab\xE3\x81\x8B\xE3\x81\xAA");
  m.CommitComposition();
  EXPECT_EQ(m.Text(), "ab\xE3\x81\x8B");  // only one more fits
  EXPECT_TRUE(m.Composition().empty());
  EXPECT_EQ(m.DisplayText(), m.Text());
}

TEST(TextEditModel, ControlCharactersAreDroppedInSingleLineFields) {
  TextEditModel m;
  // The literal is split after \x01 because the hex escape would otherwise swallow the c. The
  // newline and \x01 vanish, and the tab becomes a space.
  m.Insert(
      "a\nb\x01"
      "c\td");
  EXPECT_EQ(m.Text(), "abc d");
  TextEditModel multi;
  multi.SetMultiLine(true);
  multi.Insert("a\nb");
  EXPECT_EQ(multi.Text(), "a\nb");
  EXPECT_FALSE(m.Insert("\x02"));
}

}  // namespace
}  // namespace gui
