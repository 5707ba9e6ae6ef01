// The box's single-line editor: the filtered text, keys, mouse selection, word boundaries and the
// undo history that steps back word by word.
#include "UI/Controls/CReadOutAlt.h"

#include "Core/Objects/CAttrMap.h"
#include "UI/Text/EKeyCode.h"

#include <algorithm>

namespace qlx {

bool CReadOutAlt::isWordBreak(unsigned unit) const
{
    const char16_t probe = char16_t(unit);
    return mWordBreakChars.findTextW(&probe, 1) >= 0;
}

// The text

void CReadOutAlt::setAcceptedChars(const CFlexString& text)
{
    // The new set replaces the old one, and text already in the box is not filtered again. When no
    // character of text is in range the set ends up empty, which isAccepted reads as no
    // restriction.
    mAcceptedChars.clear();
    for (int32_t i = 0; i < text.length(); ++i)
        if (const int32_t code = int32_t(text.unitAt(i)); code >= 1 && code < keyFirstCode)
            mAcceptedChars.findOrInsert(code);
}

bool CReadOutAlt::isAccepted(int32_t code) const
{
    if (code <= 0 || code >= keyFirstCode)
        return false;
    return mAcceptedChars.isEmpty() || mAcceptedChars.find(code);
}

CFlexString CReadOutAlt::filterText(const CFlexString& text) const
{
    CFlexString kept;
    for (int32_t i = 0; i < text.length(); ++i)
        if (isAccepted(int32_t(text.unitAt(i))))
            kept.appendChar(text.unitAt(i));
    return kept;
}

CErrorChain* CReadOutAlt::setText(const CFlexString& text)
{
    // Filtering comes before the cut, so refused characters use up none of the length. With digits
    // accepted and a maximum of 5, "12a345b6" becomes "123456" and then "12345". A maximum of 0 or
    // less means no limit. Cursor and undo history are left to the callers.
    CFlexString kept = filterText(text);
    if (mMaxLength > 0 && kept.length() > mMaxLength)
        kept = kept.substring(0, mMaxLength);
    if (kept == mEditText)
        return nullptr;
    mEditText = std::move(kept);
    if (CErrorChain* error = setAttrLiteral("title", mEditText, false))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = updateCompactSize())
        return QLX_PASS_OBJ(error, getFullName());
    invalidate();
    return nullptr;
}

// An insertion is the case start == stop. The cursor moves by the whole length of insert, so
// callers pass text already checked by isAccepted or filterText; the cursor would otherwise count
// characters that setText drops.
CErrorChain* CReadOutAlt::replaceRange(int32_t start, int32_t stop, const CFlexString& insert, bool keepScreenPosition)
{
    CFlexString text = mEditText.substring(0, start);
    text.append(insert);
    text.append(mEditText.substring(stop));
    if (CErrorChain* error = setText(text))
        return QLX_PASS_OBJ(error, getFullName());
    setCursor(start + insert.length(), -1, -1, keepScreenPosition);
    return nullptr;
}

// With a space as the break, "ab cd ef" has word starts 0, 3 and 6. From 4, direction -1 gives 3;
// from 3 it gives 0, as a position already on a start goes on to the word before. Direction 1
// gives 6 from 4, and the text's length, 8, from 7. The result is 0 when no word starts at or
// before position.
int32_t CReadOutAlt::wordBoundary(int32_t position, int32_t direction) const
{
    // Word starts: a character that is no word break after the text's start or a word break.
    CInlineArray<int32_t> starts;
    int32_t current = -1; // index in starts of the last word starting at or before position
    for (int32_t i = 0; i < mEditText.length(); ++i) {
        if (isWordBreak(mEditText.unitAt(i)) || (i > 0 && !isWordBreak(mEditText.unitAt(i - 1))))
            continue;
        if (i <= position)
            current = starts.count();
        *starts.add() = i;
    }
    if (current < 0)
        return 0;
    if (direction < 0 && starts[current] < position)
        return starts[current];
    const int32_t next = current + direction;
    if (next >= starts.count())
        return mEditText.length();
    return next < 0 ? 0 : starts[next];
}

// Undo

void CReadOutAlt::pushUndoState()
{
    // States past index are the redo states and are cut off here. With states 0 to 3 and index 1,
    // index becomes 2, states 0 and 1 stay and the present text becomes state 2. Call this before
    // the text changes: a state holds what undo returns to.
    ++mHistory.index;
    mHistory.states.setCount(mHistory.index);
    SUndoState* state = mHistory.states.addNew();
    state->cursor = mCursor;
    state->text = mEditText;
}

void CReadOutAlt::stepUndo(int32_t direction)
{
    // The latest edit is held before the first undo, so that redo can bring it back.
    if (direction < 0 && mHistory.states.count() == mHistory.index + 1)
        pushUndoState();
    int32_t index = mHistory.index + direction;
    // States equal to the present text are passed over, so that a step shows a change even when a
    // state was saved ahead of an edit that changed nothing. If the search runs off either end,
    // the text stays as it is.
    while (index >= 0 && index < mHistory.states.count() && mHistory.states[index]->text == mEditText)
        index += direction;
    if (index < 0 || index >= mHistory.states.count())
        return;
    const SUndoState& state = *mHistory.states[index];
    // The error can only be logged, as this method returns none; cursor and index move on
    // regardless.
    CErrorChain* error = setText(state.text);
    logError(error);
    discardError(error);
    setCursor(state.cursor, -1, -1, false);
    mHistory.index = index;
    // What is typed next is a step of its own, which drops the redo states: a redo cannot throw
    // it away.
    mIsNewUndoGroup = true;
}

void CReadOutAlt::copyHistory(SHistory& target, const SHistory& source)
{
    target.states = source.states;
    target.index = source.index;
}

// Keys

CErrorChain* CReadOutAlt::onKeyPress(CAttrMap& parameters)
{
    const CAttrValue* keyValue = parameters.findValue("keycode");
    const int32_t key = keyValue ? keyValue->getInt() : 0;
    if (key <= 0)
        return nullptr;
    // The text before the first key becomes the newest state of the snapshot. Escape puts the
    // snapshot back and steps once, which undoes what was typed, cut or pasted since.
    if (mIsFirstKeyPending) {
        mIsFirstKeyPending = false;
        pushUndoState();
        copyHistory(mHistorySnapshot, mHistory);
    }
    const bool isCtrl = parameters.valueFor("is-ctrl").getBool();
    const bool isShift = parameters.valueFor("is-shift").getBool();
    CErrorChain* error = nullptr;
    switch (key) {
    case keyEscape:
        copyHistory(mHistory, mHistorySnapshot);
        stepUndo(-1);
        error = endEdit();
        break;
    case keyDelete:
    case keyBackspace:
        error = deleteKey(key, isCtrl);
        break;
    case keyTab:
        error = focusNextInTabGroup(isShift);
        break;
    case keyEnter:
        error = endEdit();
        break;
    case keyHome:
    case keyPageUp:
    case keyUp:
    case keyEnd:
    case keyPageDown:
    case keyDown:
    case keyLeft:
    case keyRight:
        error = moveCursor(key, isCtrl, isShift);
        break;
    case keySelectAll:
        setCursor(mEditText.length(), 0, mEditText.length(), false);
        break;
    case keyCopy:
    case keyCut:
        if (!hasSelection())
            break;
        mEditText.substring(selectionStart(), selectionStop() - selectionStart()).copyToClipboard();
        if (key == keyCut) {
            pushUndoState();
            error = replaceRange(selectionStart(), selectionStop(), CFlexString(), false);
        }
        break;
    case keyPaste: {
        CFlexString pasted;
        pasted.pasteFromClipboard();
        // Filtered before the empty test, so a paste without an accepted character saves no undo
        // state and keeps the selection.
        pasted = filterText(pasted);
        if (pasted.isEmpty())
            break;
        pushUndoState();
        error = hasSelection() ? replaceRange(selectionStart(), selectionStop(), pasted, false)
                               : replaceRange(mCursor, mCursor, pasted, true);
        break;
    }
    case keyUndo:
    case keyRedo:
        stepUndo(key == keyUndo ? -1 : 1);
        break;
    default:
        if (key < keyFirstCode)
            error = typeCharacter(uint32_t(key));
        break;
    }
    if (error)
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CReadOutAlt::typeCharacter(uint32_t code)
{
    if ((mMaxLength > 0 && mEditText.length() >= mMaxLength) || !isAccepted(int32_t(code)))
        return nullptr;
    // A break joins the word before it and only marks that the next word starts a group. Typing
    // "ab cd" with the flag set saves "" before the a and "ab " before the c, so undo gives "ab "
    // and then the empty text.
    if (isWordBreak(code)) {
        mIsNewUndoGroup = true;
    } else if (mIsNewUndoGroup) {
        pushUndoState();
        mIsNewUndoGroup = false;
    }
    CFlexString typed;
    typed.appendChar(code);
    if (hasSelection())
        return replaceRange(selectionStart(), selectionStop(), typed, false);
    return replaceRange(mCursor, mCursor, typed, true);
}

// Deleting a selection or with Ctrl saves a state first and marks a new group, so it is undone by
// itself. A plain delete saves none and is undone with the step it falls in.
CErrorChain* CReadOutAlt::deleteKey(int32_t key, bool isCtrl)
{
    const int32_t c = mCursor;
    if (hasSelection()) {
        pushUndoState();
        mIsNewUndoGroup = true;
        return replaceRange(selectionStart(), selectionStop(), CFlexString(), false);
    }
    if (key == keyDelete) {
        if (c >= mEditText.length())
            return nullptr;
        if (isCtrl) {
            pushUndoState();
            mIsNewUndoGroup = true;
        }
        // Looking from c + 1 lets a delete that stands before a break take the next word too: in
        // "ab cd ef" with c = 2 the stop is 6, where looking from c would give 3. The max keeps
        // the range from running backwards when wordBoundary returns 0.
        const int32_t stop = isCtrl ? std::max(wordBoundary(c + 1, 1), c) : c + 1;
        return replaceRange(c, stop, CFlexString(), false);
    }
    if (c < 1)
        return nullptr;
    if (isCtrl) {
        pushUndoState();
        mIsNewUndoGroup = true;
    }
    return replaceRange(isCtrl ? wordBoundary(c - 1, -1) : c - 1, c, CFlexString(), false);
}

CErrorChain* CReadOutAlt::moveCursor(int32_t key, bool isCtrl, bool isShift)
{
    const int32_t length = mEditText.length();
    const int32_t c = mCursor;
    int32_t target = c;
    switch (key) {
    case keyHome:
    case keyPageUp:
    case keyUp:
        target = 0;
        break;
    case keyEnd:
    case keyPageDown:
    case keyDown:
        target = length;
        break;
    default: {
        const bool isLeft = key == keyLeft;
        // Without Shift an arrow drops the selection at the edge it points to, even with Ctrl
        // held: a selection from 2 to 5 puts the cursor at 2 or 5, not one further.
        if (hasSelection() && !isShift)
            target = isLeft ? selectionStart() : selectionStop();
        else if (isCtrl)
            target = wordBoundary(c, isLeft ? -1 : 1);
        else
            target = isLeft ? c - 1 : c + 1;
        if (target < 0)
            return nullptr;
        target = std::min(target, length);
        break;
    }
    }
    // The first Shift move takes the old cursor as anchor, so Shift+Right from 3 selects 3 to 4.
    // Later moves keep that anchor, and the selection can shrink or turn round.
    if (isShift)
        setCursor(target, hasSelection() ? mAnchor : c, target, false);
    else
        setCursor(target, -1, -1, false);
    return nullptr;
}

// Mouse

CErrorChain* CReadOutAlt::onMousePress(CAttrMap& parameters)
{
    mIsMouseDown = true;
    // While the guard is set, press and drag leave cursor and selection alone; the release clears
    // it.
    if (!mIsFocusClickGuard) {
        if (parameters.valueFor("is-double-click").getBool()) {
            setCursor(mEditText.length(), 0, mEditText.length(), false);
        } else {
            const int32_t position = charIndexAt(parameters.valueFor("x").getDouble(), true);
            // The empty selection sets the anchor that onMouseMove extends from.
            setCursor(position, position, position, false);
        }
    }
    mIsNewUndoGroup = true;
    return nullptr;
}

CErrorChain* CReadOutAlt::onMouseMove(CAttrMap& parameters)
{
    if (!mIsEditing || !mIsMouseDown || mIsFocusClickGuard)
        return nullptr;
    const int32_t position = charIndexAt(parameters.valueFor("x").getDouble(), true);
    setCursor(position, mAnchor, position, false);
    return nullptr;
}

CErrorChain* CReadOutAlt::onMouseRelease(CAttrMap&)
{
    mIsMouseDown = false;
    mIsFocusClickGuard = false;
    return nullptr;
}

CErrorChain* CReadOutAlt::onMouseEnter()
{
    mIsHover = true;
    invalidate();
    return nullptr;
}

CErrorChain* CReadOutAlt::onMouseExit()
{
    mIsHover = false;
    invalidate();
    return nullptr;
}

CErrorChain* CReadOutAlt::onCursorTimer()
{
    if (mIsSkipNextBlink) {
        mIsSkipNextBlink = false;
        return nullptr;
    }
    mIsCursorVisible = !mIsCursorVisible;
    updateCursorRect(true);
    return nullptr;
}

} // namespace qlx
