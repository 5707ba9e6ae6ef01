// The text engine's undo history and its clipboard copy and paste.
#include "UI/Text/CTextWrapper.h"

#include <algorithm>

namespace qlx {

namespace {

// Saves and restores snapshots of the paragraph texts and cursor, and carries selected text to and
// from the clipboard. pushUndoState has to run before a change, because it stores the text as it
// stands and drops the states that could still be redone. undo and redo both go through stepUndo,
// which rebuilds the paragraphs from a snapshot; mUndoPosition is the index they share. copy and
// paste mirror each other: a break inside a paragraph travels as [BR], one between paragraphs as a
// line end.
constexpr unsigned kParagraphSeparator = 10;

// Each line break of the text written as the tag that makes one.
CFlexString withBreakTags(const CFlexString& text)
{
    CFlexString tagged;
    for (int at = 0; at < text.length(); ++at) {
        const unsigned code = text.unitAt(at);
        if (code == kParagraphSeparator)
            tagged.appendChars("[BR]");
        else
            tagged.appendChar(code);
    }
    return tagged;
}

} // namespace

void CTextWrapper::pushUndoState()
{
    auto* state = new CTextUndoState;
    state->mCursor = mCursor;
    // The line is saved as a count of the lines before it, because its y can change once the text
    // is laid out again.
    if (const CTextLine* line = lineAtY(mCursor.y, false)) {
        state->mLineNumber = 0;
        for (const CTextLine* previous = line->mPrevious; previous; previous = previous->mPrevious)
            ++state->mLineNumber;
    }
    for (const CTextParagraph* paragraph : mParagraphs)
        state->mTexts.addCopy(paragraph->mDisplayText);
    const std::int32_t position = mUndoPosition + 1;
    // Cuts off the states after the current one. With 5 states and position 2, states 3 and 4 go
    // and the new one becomes state 3.
    mUndoHistory.setCount(position);
    mUndoHistory.append(state);
    mUndoPosition = position;
}

// The history holds the states saved before changes, so undoing from its end first saves the
// current text as well: redo can then bring the latest edit back.
void CTextWrapper::undo()
{
    if (mUndoPosition < 0)
        return;
    if (mUndoPosition == mUndoHistory.count() - 1)
        pushUndoState();
    stepUndo(-1);
}

void CTextWrapper::redo() { stepUndo(1); }

// Moves through the history to the next state whose texts differ from the current ones.
void CTextWrapper::stepUndo(std::int32_t direction)
{
    for (std::int32_t position = mUndoPosition + direction; position >= 0 && position < mUndoHistory.count();
         position += direction) {
        const CTextUndoState& state = *mUndoHistory[position];
        // Equal states do occur: with A saved and B shown, undo stores B and returns to A, redo
        // brings B back, and the next undo stores B again. Without this skip that undo would land
        // on the same B and change nothing.
        if (isSameTexts(state))
            continue;
        mUndoPosition = position;
        restoreUndoState(state);
        return;
    }
}

bool CTextWrapper::isSameTexts(const CTextUndoState& state) const
{
    if (state.mTexts.count() != mParagraphs.count())
        return false;
    for (std::int32_t index = 0; index < mParagraphs.count(); ++index)
        if (!(*state.mTexts[index] == mParagraphs[index]->mDisplayText))
            return false;
    return true;
}

void CTextWrapper::restoreUndoState(const CTextUndoState& state)
{
    while (mParagraphs.count() > 0)
        removeParagraph(mParagraphs.count() - 1);
    for (const CFlexString* text : state.mTexts)
        addParagraph(*text);
    // Lines must be laid out and linked before the saved line number can be turned into a y.
    update();
    mCursor = state.mCursor;
    // The stored line number counts from the first line of the text.
    const CTextLine* line = firstLine();
    for (std::int32_t count = std::max(0, state.mLineNumber); line && count > 0; --count)
        line = line->mNext;
    mCursor.y = line ? line->mY : CTextPosition::kNoLine;
    collapseSelection(false);
    mOwner.invalidateText();
}

void CTextWrapper::copy()
{
    const CTextLine* anchorLine = lineAtY(mSelectionAnchor.y, false);
    const CTextLine* endLine = lineAtY(mSelectionEnd.y, false);
    if (!anchorLine || !endLine || mSelectionAnchor.isSame(mSelectionEnd) || mIsPassword)
        return;
    std::int32_t firstParagraph = anchorLine->mParagraphIndex, firstIndex = mSelectionAnchor.index;
    std::int32_t lastParagraph = endLine->mParagraphIndex, lastIndex = mSelectionEnd.index;
    orderPositions(firstParagraph, firstIndex, lastParagraph, lastIndex);
    CFlexString text;
    for (std::int32_t paragraph = firstParagraph; paragraph <= lastParagraph; ++paragraph) {
        const CFlexString& display = paragraphAt(paragraph).mDisplayText;
        // Only the first and last paragraphs are cut at the selection; those between are taken
        // whole.
        const std::int32_t from = paragraph == firstParagraph ? firstIndex : 0;
        const std::int32_t to = paragraph == lastParagraph ? lastIndex : display.length();
        text.append(withBreakTags(display.substring(from, std::max(0, to - from))));
        if (paragraph < lastParagraph)
            text.appendChars("\r\n");
    }
    text.copyToClipboard();
}

void CTextWrapper::paste()
{
    CFlexString text;
    text.pasteFromClipboard();
    // The filter runs before the split, so line breaks and the characters of [BR] have to pass it
    // too.
    if (!mAcceptChars.isEmpty()) {
        CFlexString accepted;
        for (int at = 0; at < text.length(); ++at)
            if (isAcceptedChar(std::int32_t(text.unitAt(at))))
                accepted.appendChar(text.unitAt(at));
        text = accepted;
    }
    COwnedArray<CFlexString> parts;
    text.split(kParagraphSeparator, parts, true, true);
    // Paragraphs "a\nb" and "c" are copied as "a[BR]b\r\nc". Here that splits into "a[BR]b\r" and
    // "c"; the first loses its "\r", gets its inner break back, and one paragraph split follows
    // before "c" goes in.
    for (std::int32_t at = 0; at < parts.count(); ++at) {
        CFlexString& part = *parts[at];
        part.replaceAll("\r", "");
        part.replaceAll("[BR]", "\n");
        insertText(part, true);
        if (at + 1 < parts.count())
            splitParagraph();
    }
    collapseSelection(true);
}

} // namespace qlx
