// The text engine's editing: cursor and selection, keys, inserting and deleting, the accepted
// characters and the mouse operations of the owner.
#include "UI/Text/CTextWrapper.h"

#include "UI/Text/EKeyCode.h"

#include <algorithm>

namespace qlx {

namespace {

// Turns keys, mouse actions and edits into changes of the cursor, the selection and the paragraph
// texts. A position is tied to its line by y, so an edit first finds the line and its paragraph,
// then builds the new text, stores it, runs update and only then asks for the new cursor position.
// The selection is an anchor and an end that both lie on the cursor when nothing is selected, and
// mSelectionRects is derived from them. Old places are marked for redrawing before the state
// changes and new ones after it.
constexpr unsigned kSpace = 32;
constexpr unsigned kLineBreak = 10;
constexpr std::int32_t kNoLimitRoom = 999999999;
constexpr std::int32_t kPageLines = 10;
constexpr double kFarRight = 9999.0;

} // namespace

void CTextWrapper::beginEdit(bool isSelectAll, bool isKeepSelectAll)
{
    mIsCursorVisible = true;
    // The next blink is skipped so that the cursor does not vanish right after it was shown.
    mIsSkipNextBlink = true;
    mIsCancelled = false;
    invalidateCursor(mCursor);
    if (isSelectAll && !mIsReadOnly) {
        mIsKeepSelectAll = isKeepSelectAll;
        selectAll(true);
    }
}

void CTextWrapper::endEdit()
{
    mIsCursorVisible = false;
    mIsSkipNextBlink = false;
    // Must come before the reset below, which loses the place where the cursor was drawn.
    invalidateCursor(mCursor);
    mCursor = {-1.0, 0, 0.0, 0.0};
    collapseSelection(true);
}

void CTextWrapper::blinkCursor()
{
    if (mIsSkipNextBlink) {
        mIsSkipNextBlink = false;
        return;
    }
    mIsCursorVisible = !mIsCursorVisible;
    invalidateCursor(mCursor);
}

void CTextWrapper::normalizePosition(std::int32_t& paragraph, std::int32_t& index) const
{
    // The paragraphs are treated as one text with a single separator between neighbours. With no
    // paragraphs, last is 0 and the default paragraph's length is used.
    const std::int32_t last = std::max(0, mParagraphs.count() - 1);
    paragraph = std::clamp(paragraph, 0, last);
    while (index >= 0 && index > displayLength(paragraph)) {
        if (paragraph == last) {
            index = displayLength(paragraph);
            break;
        }
        // The extra 1 is the separator: after a paragraph of length 3, index 5 becomes index 1 of
        // the next paragraph. An index equal to the length stays, as it is the place behind the
        // last character.
        index -= displayLength(paragraph) + 1;
        ++paragraph;
    }
    while (index < 0) {
        if (paragraph == 0) {
            index = 0;
            break;
        }
        --paragraph;
        // Going back from index -1 into a paragraph of length 3 gives -1 + 4 = 3, its end.
        index += displayLength(paragraph) + 1;
    }
}

void CTextWrapper::orderPositions(std::int32_t& paragraphA, std::int32_t& indexA, std::int32_t& paragraphB,
                                  std::int32_t& indexB) const
{
    // Both positions are normalized before the comparison, because a raw index may reach into a
    // neighbouring paragraph.
    normalizePosition(paragraphA, indexA);
    normalizePosition(paragraphB, indexB);
    if (paragraphB < paragraphA || (paragraphB == paragraphA && indexB < indexA)) {
        std::swap(paragraphA, paragraphB);
        std::swap(indexA, indexB);
    }
}

std::int32_t CTextWrapper::wordDistance(const CTextPosition& position, std::int32_t direction)
{
    const CTextLine* line = direction ? lineAtY(position.y, false) : nullptr;
    if (!line)
        return 0;
    std::int32_t paragraph = line->mParagraphIndex;
    // Backward starts one further left, so that a space right before the cursor does not end the
    // search at once. In "ab cd" from 3, the first character tested is the one at 1.
    std::int32_t index = direction > 0 ? position.index : position.index - 1;
    for (std::int32_t count = 0;;) {
        index += direction;
        normalizePosition(paragraph, index);
        count += direction;
        if (direction < 0 && index < 1)
            return count - 1;
        // Forward in "ab cd" from 0 stops at the space with 2; from 2 it reaches the last
        // character at index 4 with a count of 2 and returns 3, which leads to the end.
        if (direction > 0 && index >= displayLength(paragraph) - 1)
            return count + 1;
        if (paragraphAt(paragraph).mDisplayText.unitAt(index) == kSpace)
            return count;
    }
}

void CTextWrapper::refreshCursor()
{
    // The character index is kept and its place is looked up again in the line now found at the
    // cursor's y.
    if (const CTextLine* line = lineAtY(mCursor.y, false))
        positionAtChar(line->mParagraphIndex, mCursor.index, mCursor, true, true, false);
}

void CTextWrapper::invalidateCursor(const CTextPosition& position)
{
    const CTextLine* line = lineAtY(position.y, false);
    if (!line)
        return;
    mOwner.updateHighlightRects();
    mOwner.invalidateTextRect(position.x, line->mY, 2, line->mHeight);
}

void CTextWrapper::invalidateSelection()
{
    mOwner.updateHighlightRects();
    for (const SRect& rect : mSelectionRects)
        mOwner.invalidateTextRect(rect.x, rect.y, rect.width, rect.height);
}

void CTextWrapper::collapseSelection(bool isRedraw)
{
    // The rectangles still describe the old selection here; once they are recomputed below, its
    // area could no longer be redrawn.
    if (isRedraw)
        invalidateSelection();
    mSelectionAnchor = mCursor;
    mSelectionEnd = mCursor;
    updateSelectionRects();
    invalidateSelection();
}

void CTextWrapper::extendSelection(const CTextPosition& position)
{
    // Called before and after the change, so that a shrinking selection clears the part it leaves
    // and a growing one shows the part it gains.
    invalidateSelection();
    mSelectionEnd = position;
    updateSelectionRects();
    invalidateSelection();
}

void CTextWrapper::updateSelectionRects()
{
    // Cleared first, so a read-only text, a missing line or an empty selection leaves no rectangle
    // behind.
    for (SRect& rect : mSelectionRects)
        rect = {};
    const CTextLine* anchorLine = lineAtY(mSelectionAnchor.y, false);
    const CTextLine* endLine = lineAtY(mSelectionEnd.y, false);
    if (mIsReadOnly || !anchorLine || !endLine || mSelectionAnchor.isSame(mSelectionEnd))
        return;
    const CTextPosition* first = &mSelectionAnchor;
    const CTextPosition* last = &mSelectionEnd;
    const CTextLine* firstLine = anchorLine;
    const CTextLine* lastLine = endLine;
    // Dragging or moving backward puts the end before the anchor. Paragraph order decides first
    // and the character index only within one paragraph, and the rectangles are then built from
    // first to last.
    const bool isReversed = endLine->mParagraphIndex < anchorLine->mParagraphIndex ||
                            (endLine->mParagraphIndex == anchorLine->mParagraphIndex &&
                             mSelectionEnd.index < mSelectionAnchor.index);
    if (isReversed) {
        std::swap(first, last);
        std::swap(firstLine, lastLine);
    }
    if (firstLine == lastLine) {
        // The width includes the last pixel column: from x 10 to 40 it is 31.
        mSelectionRects[0] = {first->x, firstLine->mY, last->x - first->x + 1, firstLine->mHeight};
        return;
    }
    const double width = mAvailableWidth;
    mSelectionRects[0] = {first->x, firstLine->mY, width - first->x, firstLine->mHeight};
    mSelectionRects[2] = {0.0, lastLine->mY, last->x + 1, lastLine->mHeight};
    const double betweenTop = firstLine->mY + firstLine->mHeight;
    // For neighbouring lines the middle part has height 0; should the lines overlap, it stays
    // empty instead of getting a negative height.
    if (lastLine->mY - betweenTop >= 0)
        mSelectionRects[1] = {0.0, betweenTop, width, lastLine->mY - betweenTop};
}

// The cursor moves to a position found for it, remembering its x; both cursor places are redrawn.
void CTextWrapper::moveCursor(const CTextPosition& position)
{
    invalidateCursor(mCursor);
    mCursor = position;
    // Sets the column that later vertical moves aim for; those moves bypass this method to keep
    // it.
    mCursor.rememberedX = position.x;
    invalidateCursor(mCursor);
}

void CTextWrapper::selectAll(bool isMoveCursor)
{
    if (isMoveCursor) {
        // The end of the first line. Its top lies below 0 by the rounding of the line height, so
        // the first line is taken itself, not the one a hit test at 0 finds (none).
        update();
        CTextPosition far = mCursor;
        positionAtX(kFarRight, firstLine(), far, false, false);
        if (far.differs(mCursor)) {
            moveCursor(far);
            collapseSelection(true);
        }
    }
    invalidateSelection();
    // The selection runs from the start of the first paragraph to the end of the last, while the
    // cursor itself is not moved to the selection's end.
    const std::int32_t last = std::max(0, mParagraphs.count() - 1);
    positionAtChar(0, 0, mSelectionAnchor, false, false, false);
    positionAtChar(last, displayLength(last), mSelectionEnd, false, false, false);
    updateSelectionRects();
    invalidateSelection();
}

void CTextWrapper::handleKey(std::int32_t code, bool isCtrl, bool isShift, bool& isEndEdit)
{
    // Done before any test, so that even a rejected key keeps the cursor shown.
    mIsCursorVisible = true;
    mIsSkipNextBlink = true;
    isEndEdit = false;
    // The accepted characters restrict typed characters only; codes from keyFirstCode on are
    // commands and pass.
    if (code <= 0 || mIsReadOnly || (code < keyFirstCode && !isAcceptedChar(code)))
        return;
    CTextLine* line = lineAtY(mCursor.y, false);
    if (!line)
        return;
    if (code == keyRedo || code == keyUndo) {
        code == keyRedo ? redo() : undo();
        return;
    }
    // An empty selection is brought back to the cursor, so that a move with Shift starts extending
    // from where the cursor is now.
    if (mSelectionAnchor.isSame(mSelectionEnd))
        collapseSelection(true);
    if (code < keyFirstCode) {
        // A space saves a state before the text changes, so undo goes back by words and not by
        // letters.
        if (unsigned(code) == kSpace)
            pushUndoState();
        // Deleting moves the cursor to the start of the removed range, which is where the
        // character then goes.
        deleteSelection(false);
        insertChar(std::uint32_t(code), true);
        collapseSelection(true);
        return;
    }
    switch (code) {
    case keyEscape:
        mIsCancelled = true;
        isEndEdit = true;
        collapseSelection(true);
        return;
    case keyDelete:
    case keyBackspace: {
        const std::int32_t direction = code == keyDelete ? 1 : -1;
        pushUndoState();
        // The state was saved just above, so deleteSelection is told not to save a second one.
        if (mSelectionAnchor.isSame(mSelectionEnd))
            deleteChars(isCtrl ? wordDistance(mCursor, direction) : direction);
        else
            deleteSelection(false);
        return;
    }
    case keyTab:
        deleteSelection(true);
        insertText("    ", true);
        collapseSelection(true);
        return;
    case keyEnter: {
        // Ctrl with Enter puts a line break inside the paragraph and Enter alone splits it. When
        // the setting for the chosen one is off, the key ends the edit and the selected text
        // stays.
        const bool isLineBreak = isCtrl && mIsAllowLineBreak;
        const bool isSplit = !isCtrl && mIsAllowParagraphSplit;
        if (isLineBreak || isSplit) {
            deleteSelection(true);
            if (isLineBreak)
                insertChar(kLineBreak, true);
            else
                splitParagraph();
        } else {
            isEndEdit = true;
        }
        collapseSelection(true);
        return;
    }
    case keyHome:
    case keyEnd:
    case keyUp:
    case keyDown:
    case keyPageUp:
    case keyPageDown:
    case keyLeft:
    case keyRight:
        // The cursor moves first; the anchor stays, so Shift extends from it and a move without
        // Shift drops the selection.
        handleMoveKey(code, isCtrl, line);
        if (isShift)
            extendSelection(mCursor);
        else
            collapseSelection(true);
        return;
    case keySelectAll:
        selectAll(true);
        return;
    case keyCopy:
    case keyCut:
        // Copying has to precede the deletion, which empties the selection.
        copy();
        if (code == keyCut)
            deleteSelection(true);
        return;
    case keyPaste:
        deleteSelection(true);
        paste();
        mOwner.invalidateText();
        return;
    default:
        return; // Insert, the modifiers alone and the reserved codes
    }
}

void CTextWrapper::handleMoveKey(std::int32_t code, bool isCtrl, CTextLine* line)
{
    CTextPosition target = mCursor;
    switch (code) {
    case keyHome:
    case keyEnd: {
        if (isCtrl) {
            // A count beyond any real number of lines, relied on to run to the first or last line.
            line = stepLines(line, code == keyHome ? -0x7FFFFFFF : 0x7FFFFFFF);
        }
        positionAtX(code == keyHome ? 0.0 : mAvailableWidth, line, target, false, true);
        moveCursor(target);
        return;
    }
    case keyUp:
    case keyDown:
    case keyPageUp:
    case keyPageDown: {
        const std::int32_t count = code == keyUp ? -1 : code == keyDown ? 1 : code == keyPageUp ? -kPageLines : kPageLines;
        // On the first line, moving up goes to the line's start, and on the last line, moving down
        // goes to its end. Both set a new remembered x.
        if (count < 0 && !line->mPrevious) {
            positionAtX(0.0, line, target, false, true);
            moveCursor(target);
        } else if (count > 0 && !line->mNext) {
            positionAtX(mAvailableWidth, line, target, false, true);
            moveCursor(target);
        } else {
            // The remembered x survives the move: from x 80 over a line ending at 30, the next
            // longer line is entered at 80 again. Calling moveCursor would replace it with 30.
            const double remembered = mCursor.rememberedX;
            positionAtX(remembered, stepLines(line, count), target, false, false);
            invalidateCursor(mCursor);
            mCursor = target;
            mCursor.rememberedX = remembered;
            invalidateCursor(mCursor);
        }
        return;
    }
    default: { // keyLeft, keyRight
        const std::int32_t direction = code == keyLeft ? -1 : 1;
        const std::int32_t count = isCtrl ? wordDistance(mCursor, direction) : direction;
        positionAtChar(line->mParagraphIndex, mCursor.index + count, target, false, true, count < 0);
        moveCursor(target);
        mIsCursorVisible = true;
        return;
    }
    }
}

// The maximum length leaves room or nothing is inserted (insertText checks it).
void CTextWrapper::insertChar(std::uint32_t character, bool isAdvance)
{
    CFlexString text;
    text.appendChar(character);
    insertText(text, isAdvance);
}

void CTextWrapper::insertText(const CFlexString& text, bool isAdvance)
{
    const CTextLine* line = lineAtY(mCursor.y, false);
    if (!line)
        return;
    const std::int32_t paragraph = line->mParagraphIndex;
    const CFlexString& display = paragraphAt(paragraph).mDisplayText;
    // With a limit of 10 and 8 characters present, room is 2, so only the first two characters of
    // a longer text go in. Without a limit the large constant stands for endless room.
    const std::int32_t room = (mMaxParagraphLength > 0 ? mMaxParagraphLength : kNoLimitRoom) - display.length();
    if (room <= 0)
        return;
    const std::int32_t count = std::min(room, text.length());
    const std::int32_t index = std::clamp(mCursor.index, 0, display.length());
    CFlexString changed = display.substring(0, index);
    changed.append(text.substring(0, count));
    changed.append(display.substring(index));
    // Marks the area of the old layout; the second call after update marks the new one, which may
    // have more or fewer lines.
    invalidateParagraph(paragraph);
    setParagraphText(paragraph, changed);
    update();
    invalidateParagraph(paragraph);
    CTextPosition target = mCursor;
    positionAtChar(paragraph, index + (isAdvance ? count : 0), target, false, true, false);
    moveCursor(target);
}

void CTextWrapper::splitParagraph()
{
    const CTextLine* line = lineAtY(mCursor.y, false);
    if (!line)
        return;
    const std::int32_t paragraph = line->mParagraphIndex;
    // A copy is needed, since both halves are cut from it after the paragraph itself has been
    // changed.
    const CFlexString text = paragraphAt(paragraph).mDisplayText;
    const std::int32_t index = std::clamp(mCursor.index, 0, text.length());
    // The empty paragraph goes in front, so the old one moves to paragraph + 1. Splitting "abcd"
    // at 2 then stores "ab" in the new one and "cd" in the old one.
    insertParagraph(paragraph, getEmptyString());
    setParagraphText(paragraph, text.substring(0, index));
    setParagraphText(paragraph + 1, text.substring(index));
    update();
    invalidateParagraph(paragraph);
    invalidateParagraph(paragraph + 1);
    CTextPosition target = mCursor;
    positionAtChar(paragraph + 1, 0, target, false, true, false);
    moveCursor(target);
}

void CTextWrapper::deleteRange(std::int32_t paragraphA, std::int32_t indexA, std::int32_t paragraphB,
                               std::int32_t indexB, std::int32_t& resultParagraph, std::int32_t& resultIndex)
{
    orderPositions(paragraphA, indexA, paragraphB, indexB);
    // Joined before anything is removed, because the last paragraph's rest would be lost with it.
    // From index 1 of "abc" to index 2 of "ghi" two paragraphs later, the result is "ai".
    CFlexString changed = paragraphAt(paragraphA).mDisplayText.substring(0, indexA);
    changed.append(paragraphAt(paragraphB).mDisplayText.substring(indexB));
    invalidateCursor(mCursor);
    invalidateParagraph(paragraphA);
    // Counting down keeps the indexes still to be removed valid; paragraphA itself stays and
    // receives the joined text.
    for (std::int32_t paragraph = paragraphB; paragraph > paragraphA; --paragraph) {
        invalidateParagraph(paragraph);
        removeParagraph(paragraph);
    }
    setParagraphText(paragraphA, changed);
    update();
    invalidateParagraph(paragraphA);
    resultParagraph = paragraphA;
    resultIndex = indexA;
}

void CTextWrapper::deleteChars(std::int32_t count)
{
    const CTextLine* line = count ? lineAtY(mCursor.y, false) : nullptr;
    if (!line)
        return;
    const std::int32_t paragraph = line->mParagraphIndex;
    std::int32_t resultParagraph = 0, resultIndex = 0;
    // The end may lie outside the paragraph: Backspace at index 0 gives -1, which deleteRange
    // normalizes to the end of the previous paragraph, so the two are joined. Delete at a
    // paragraph's end joins the next one likewise.
    deleteRange(paragraph, mCursor.index, paragraph, mCursor.index + count, resultParagraph, resultIndex);
    CTextPosition target = mCursor;
    positionAtChar(resultParagraph, resultIndex, target, false, true, false);
    moveCursor(target);
    collapseSelection(true);
}

void CTextWrapper::deleteSelection(bool isSaveUndoState)
{
    if (isSaveUndoState)
        pushUndoState();
    invalidateSelection();
    // Both lines are looked up before deleteRange changes the layout, since afterwards the stored
    // y values may meet other lines.
    const CTextLine* anchorLine = lineAtY(mSelectionAnchor.y, false);
    const CTextLine* endLine = lineAtY(mSelectionEnd.y, false);
    if (anchorLine && endLine && mSelectionAnchor.differs(mSelectionEnd)) {
        std::int32_t resultParagraph = 0, resultIndex = 0;
        deleteRange(anchorLine->mParagraphIndex, mSelectionAnchor.index, endLine->mParagraphIndex,
                    mSelectionEnd.index, resultParagraph, resultIndex);
        CTextPosition target = mCursor;
        positionAtChar(resultParagraph, resultIndex, target, false, true, false);
        moveCursor(target);
    }
    // Anchor and end follow the cursor even when nothing was deleted, so callers continue with an
    // empty selection.
    mSelectionAnchor = mCursor;
    mSelectionEnd = mCursor;
    updateSelectionRects();
    invalidateSelection();
}

void CTextWrapper::setAcceptChars(const CFlexString& text)
{
    mAcceptChars.clear();
    for (int at = 0; at < text.length(); ++at) {
        const unsigned code = text.unitAt(at);
        // Codes outside the range are left out. If none remains, the map is empty and
        // isAcceptedChar lets every typed character through.
        if (code >= 1 && code < keyFirstCode)
            mAcceptChars.findOrInsert(std::int32_t(code))->value = true;
    }
}

bool CTextWrapper::isAcceptedChar(std::int32_t code) const
{
    if (code <= 0 || code >= keyFirstCode)
        return false;
    return mAcceptChars.isEmpty() || mAcceptChars.find(code) != nullptr;
}

void CTextWrapper::trackMouse(double x, double y, bool isDragging)
{
    const CTextLine* line = lineAtY(y, false);
    if (mIsParagraphsHoverable) {
        std::int32_t hover = -1;
        // A disabled paragraph, or a pointer beside the available width, counts as no hover.
        if (line && x >= 0 && x <= mAvailableWidth && !paragraphAt(line->mParagraphIndex).mIsDisabled)
            hover = line->mParagraphIndex;
        if (hover != mHoverParagraph) {
            const std::int32_t old = mHoverParagraph;
            // Both paragraphs are redrawn, the old one to lose its highlight and the new one to
            // gain it.
            mHoverParagraph = hover;
            invalidateParagraph(old);
            invalidateParagraph(hover);
        }
    }
    // While everything is to stay selected, dragging must not shrink the selection.
    if (isDragging && !mIsKeepSelectAll) {
        CTextPosition position = mSelectionEnd;
        positionAtX(x, lineAtY(y, false), position, false, false);
        if (lineAtY(position.y, false))
            extendSelection(position);
    }
}

void CTextWrapper::pressMouse(double x, double y, bool isDoubleClick)
{
    if (isDisabledAtY(y))
        return;
    if (!mIsReadOnly) {
        if (isDoubleClick) {
            selectAll(true);
        } else {
            CTextPosition target = mCursor;
            positionAtX(x, lineAtY(y, false), target, false, true);
            moveCursor(target);
            collapseSelection(true);
        }
    }
    // Restores the full selection that the click above has just collapsed.
    if (mIsKeepSelectAll)
        selectAll(true);
}

bool CTextWrapper::isDisabledAtY(double y)
{
    const CTextLine* line = lineAtY(y, false);
    // A y without a line counts as disabled, so presses and clicks there do nothing.
    return !line || paragraphAt(line->mParagraphIndex).mIsDisabled;
}

void CTextWrapper::clickSelect(double y)
{
    if (isDisabledAtY(y))
        return;
    if (const CTextLine* line = lineAtY(y, true); line && !isRuleParagraph(line->mParagraphIndex))
        selectParagraph(line->mParagraphIndex);
    if (mIsKeepSelectAll) {
        // The flag holds for one click: this one selects everything again, and later presses can
        // place the cursor.
        mIsKeepSelectAll = false;
        selectAll(true);
    }
}

bool CTextWrapper::selectParagraph(std::int32_t index)
{
    // A disabled target falls back to the current selection: with 2 selected and 4 disabled,
    // asking for 4 changes nothing and returns false. If 2 has become disabled too, the selection
    // is cleared to -1.
    if (paragraphAt(index).mIsDisabled)
        index = paragraphAt(mSelectedParagraph).mIsDisabled ? -1 : mSelectedParagraph;
    if (!mIsParagraphsSelectable || index == mSelectedParagraph)
        return false;
    const std::int32_t old = mSelectedParagraph;
    mSelectedParagraph = index;
    invalidateParagraph(old);
    invalidateParagraph(index);
    return true;
}

} // namespace qlx
