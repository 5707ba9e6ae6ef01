// The text engine's editing: typing under the accepted characters and the maximum length, joins
// and word deletes, cursor moves, the undo history with redo of the latest edit, copy and paste
// through the clipboard service, and the mouse on disabled paragraphs.
#include "TextTestSupport.h"

#include "UI/Text/EKeyCode.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

namespace texttest {
namespace {

using TextEditing = TextFixture;

// Drives the text wrapper through key presses, typing and mouse calls and compares the resulting
// text and cursor. edit() loads the paragraphs and puts the cursor at a paragraph and index;
// press() takes a key, then Ctrl, then Shift; texts() joins the paragraphs with '|', so a '\n' in
// its result is a break inside one paragraph. mCursor.index counts within a paragraph, so tests
// that need the paragraph look up the line at mCursor.y.
TEST_F(TextEditing, AcceptedCharactersFilterTypingAndPaste)
{
    edit({""}, 0, 0);
    wrapper->setAcceptChars("0123456789");
    type("1a2");
    EXPECT_EQ(texts(), "12");
    // The letters and the line break are both outside the accepted set, so 3, 4 and 5 join the 12
    // already there.
    clipboard.setText(u"x3y4\r\n5z");
    press(keyPaste, true);
    EXPECT_EQ(texts(), "12345") << "digits alone, in order, on one line";
    EXPECT_EQ(wrapper->mCursor.index, 5);
    EXPECT_EQ(owner.wholeInvalidations, 1) << "a paste redraws the whole view";
}

TEST_F(TextEditing, MaximumLengthCutsPasteAndStopsTyping)
{
    wrapper->mMaxParagraphLength = 5;
    // Four of five characters are used, so the paste has room for "x" alone and "q" finds none.
    edit({"abcd"}, 0, 4);
    clipboard.setText(u"xyz");
    press(keyPaste, true);
    EXPECT_EQ(texts(), "abcdx");
    EXPECT_EQ(wrapper->mCursor.index, 5);
    type("q");
    EXPECT_EQ(texts(), "abcdx");
}

TEST_F(TextEditing, BackspaceAndDeleteJoinParagraphs)
{
    edit({"ab", "cd"}, 1, 0);
    press(keyBackspace);
    EXPECT_EQ(texts(), "abcd");
    EXPECT_EQ(wrapper->mCursor.index, 2) << "the cursor stays at the join";
    // The same join from the other side: Delete at the end of the first paragraph pulls the second
    // up.
    edit({"ab", "cd"}, 0, 2);
    press(keyDelete);
    EXPECT_EQ(texts(), "abcd");
    EXPECT_EQ(wrapper->mCursor.index, 2);
    type("X");
    EXPECT_EQ(texts(), "abXcd");
}

TEST_F(TextEditing, WordDeletesAndWordMoves)
{
    edit({"ab cd"}, 0, 5);
    press(keyLeft, true);
    EXPECT_EQ(wrapper->mCursor.index, 3) << "before the second word's first letter";
    press(keyRight, true);
    EXPECT_EQ(wrapper->mCursor.index, 5) << "the end stops a word move";
    press(keyBackspace, true);
    EXPECT_EQ(texts(), "ab ") << "the second word goes, the space stays";
    edit({"ab cd"}, 0, 0);
    // A move left stops before a word's first letter, but a move right stops on the space after a
    // word: from 0 to 2, not 3.
    press(keyRight, true);
    EXPECT_EQ(wrapper->mCursor.index, 2) << "on the next space";
    press(keyDelete, true);
    EXPECT_EQ(texts(), "ab") << "from the space the last word runs to the end";
}

TEST_F(TextEditing, UndoRestoresTheSavedStateAndRedoTheLatestEdit)
{
    edit({""}, 0, 0);
    // A state is saved before the space, not at each letter, so one undo takes back all of " cd".
    type("ab cd");
    press(keyUndo, true);
    EXPECT_EQ(texts(), "ab") << "the state saved before the space";
    EXPECT_EQ(wrapper->mCursor.index, 2);
    press(keyUndo, true);
    EXPECT_EQ(texts(), "ab") << "no earlier state";
    press(keyRedo, true);
    EXPECT_EQ(texts(), "ab cd") << "redo brings the latest edit back";
    EXPECT_EQ(wrapper->mCursor.index, 5);
    press(keyRedo, true);
    EXPECT_EQ(texts(), "ab cd");
    // An edit after an undo drops the redo states.
    press(keyUndo, true);
    type(" x");
    press(keyRedo, true);
    EXPECT_EQ(texts(), "ab x");
    // The space of " x" saved "ab" again, so this undo has a state to return to.
    press(keyUndo, true);
    EXPECT_EQ(texts(), "ab");
}

TEST_F(TextEditing, UndoAcrossParagraphsPutsTheCursorBackOnItsLine)
{
    edit({"one", "two"}, 1, 3);
    press(keyEnter);
    type("x");
    EXPECT_EQ(texts(), "one|two|x");
    // One undo takes back both the Enter and the "x", so the cursor must return to the end of
    // "two".
    press(keyUndo, true);
    EXPECT_EQ(texts(), "one|two");
    const CTextLine* line = wrapper->lineAtY(wrapper->mCursor.y, false);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->mParagraphIndex, 1);
    EXPECT_EQ(wrapper->mCursor.index, 3);
    press(keyRedo, true);
    EXPECT_EQ(texts(), "one|two|x");
}

TEST_F(TextEditing, CopyOfTwoParagraphsPastesBackWithTheLineBreak)
{
    edit({"a\nb", "cd"}, 0, 0);
    press(keySelectAll, true);
    ASSERT_NE(wrapper->lineAtY(wrapper->mCursor.y, false), nullptr) << "select all keeps the cursor on a line";
    press(keyCopy, true);
    // A break inside a paragraph is copied as [BR] and one between paragraphs as CR LF, which lets
    // the paste tell them apart.
    EXPECT_EQ(clipboard.getText(0), u"a[BR]b\r\ncd");
    edit({""}, 0, 0);
    press(keyPaste, true);
    EXPECT_EQ(texts(), "a\nb|cd");
    EXPECT_EQ(wrapper->getParagraph(0).mLines.count(), 2);
    // A part of one paragraph, and nothing from a password text.
    edit({"hello"}, 0, 1);
    press(keyRight, false, true);
    press(keyRight, false, true);
    press(keyCut, true);
    EXPECT_EQ(clipboard.getText(0), u"el");
    EXPECT_EQ(texts(), "hlo");
    wrapper->mIsPassword = true;
    edit({"secret"}, 0, 0);
    press(keySelectAll, true);
    // The cut above left "el" on the clipboard, so a copy that wrote anything would show.
    press(keyCopy, true);
    EXPECT_EQ(clipboard.getText(0), u"el") << "the clipboard keeps its content";
}

TEST_F(TextEditing, TypingReplacesTheSelectionAndTabInsertsSpaces)
{
    edit({"abc"}, 0, 0);
    press(keySelectAll, true);
    type("x");
    EXPECT_EQ(texts(), "x");
    press(keyTab);
    EXPECT_EQ(texts(), "x    ");
    press(keyEnter, true);
    type("y");
    EXPECT_EQ(texts(), "x    \ny") << "Ctrl+Enter breaks the line";
}

TEST_F(TextEditing, EnterAndEscapeEndTheEdit)
{
    // Without paragraph splits Enter ends the edit and leaves "ab" whole.
    wrapper->mIsAllowParagraphSplit = false;
    edit({"ab"}, 0, 1);
    press(keyEnter);
    EXPECT_TRUE(lastEndEdit);
    EXPECT_EQ(texts(), "ab");
    press(keyEscape);
    EXPECT_TRUE(lastEndEdit);
    EXPECT_TRUE(wrapper->mIsCancelled);
    // Escape left lastEndEdit true, so false here shows that a press sets it anew; these keys
    // neither end the edit nor add text.
    for (const std::int32_t code : {std::int32_t(keyInsert), std::int32_t(keyReserved1), std::int32_t(keyAlt), 0xE01A}) {
        press(code);
        EXPECT_FALSE(lastEndEdit);
        EXPECT_EQ(texts(), "ab") << code;
    }
}

TEST_F(TextEditing, VerticalMovesKeepTheColumnAndStopAtTheEnds)
{
    edit({"abcdef", "ab", "abcdef"}, 0, 4);
    // Column 4 is kept while the cursor sits at 2, the end of "ab"; the next Down uses it.
    press(keyDown);
    EXPECT_EQ(wrapper->mCursor.index, 2) << "the end of the short line";
    press(keyDown);
    EXPECT_EQ(wrapper->mCursor.index, 4) << "back in the remembered column";
    press(keyUp, false, false);
    press(keyUp);
    press(keyUp);
    EXPECT_EQ(wrapper->mCursor.index, 0) << "up from the first line goes to its start";
    edit({"ab", "abcdef"}, 1, 1);
    press(keyDown, false, true);
    EXPECT_EQ(wrapper->mSelectionEnd.index, 6) << "Shift+Down from the last line selects to its end";
    EXPECT_EQ(wrapper->mSelectionAnchor.index, 1);
    EXPECT_GT(wrapper->mSelectionRects[0].width, 0);
    press(keyHome, true);
    EXPECT_EQ(wrapper->mCursor.index, 0);
    EXPECT_EQ(wrapper->lineAtY(wrapper->mCursor.y, false)->mParagraphIndex, 0);
    EXPECT_EQ(wrapper->mSelectionRects[0].width, 0) << "a move without Shift collapses the selection";
}

TEST_F(TextEditing, ClickOnADisabledParagraphChangesNothing)
{
    wrapper->mIsParagraphsSelectable = true;
    edit({"ab", "[N/A]cd", "ef"}, 0, 1);
    // A little below the top of the line, so the click falls on the paragraph marked [N/A], which
    // is the disabled one.
    const double y = wrapper->getParagraph(1).mLines[0]->mY + 2;
    ASSERT_TRUE(wrapper->selectParagraph(0));
    wrapper->pressMouse(3, y, false);
    wrapper->clickSelect(y);
    EXPECT_EQ(wrapper->mCursor.index, 1);
    EXPECT_EQ(wrapper->lineAtY(wrapper->mCursor.y, false)->mParagraphIndex, 0);
    EXPECT_EQ(wrapper->mSelectedParagraph, 0);
    // The same two calls on an enabled paragraph do move the cursor and the selection, so the
    // checks above do not pass merely because clicks have no effect.
    const double y2 = wrapper->getParagraph(2).mLines[0]->mY + 2;
    wrapper->pressMouse(3, y2, false);
    wrapper->clickSelect(y2);
    EXPECT_EQ(wrapper->mSelectedParagraph, 2);
    EXPECT_EQ(wrapper->lineAtY(wrapper->mCursor.y, false)->mParagraphIndex, 2);
    EXPECT_FALSE(wrapper->selectParagraph(1)) << "a disabled paragraph keeps the selected one";
    EXPECT_EQ(wrapper->mSelectedParagraph, 2);
}

TEST_F(TextEditing, RandomKeysKeepTheCursorInItsParagraph)
{
    const std::int32_t keys[] = {'a', ' ', '\n', keyEnter, keyBackspace, keyDelete, keyTab, keyHome, keyEnd,
                                 keyPageUp, keyPageDown, keyLeft, keyRight, keyUp, keyDown, keySelectAll, keyCut,
                                 keyCopy, keyPaste, keyUndo, keyRedo, keyEscape};
    std::mt19937 random(7);
    wrapper->setTextWrapped(true);
    wrapper->setAvailableWidth(30);
    edit({"ab cd", "", "[B]ef gh[/B] ij"}, 0, 2);
    for (int step = 0; step < 3000; ++step) {
        press(keys[random() % std::size(keys)], random() % 3 == 0, random() % 3 == 0);
        const CTextLine* line = wrapper->lineAtY(wrapper->mCursor.y, false);
        // Must hold before line is read below; the step in the message tells how many keys led
        // here.
        ASSERT_NE(line, nullptr) << step;
        EXPECT_GE(wrapper->mCursor.index, 0) << step;
        // An index equal to the length is allowed: the cursor then stands after the last
        // character.
        EXPECT_LE(wrapper->mCursor.index, wrapper->getParagraph(line->mParagraphIndex).mDisplayText.length()) << step;
    }
}

TEST_F(TextEditing, ReadOnlyTextIgnoresKeys)
{
    // edit() still loads text into a read-only wrapper; it is the keys that are ignored.
    wrapper->mIsReadOnly = true;
    edit({"ab"}, 0, 1);
    type("x");
    press(keyBackspace);
    EXPECT_EQ(texts(), "ab");
}

} // namespace
} // namespace texttest
