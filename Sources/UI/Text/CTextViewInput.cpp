// The text view's input: key focus and editing through the wrapper, keys, Tab through the tab
// group, the mouse (hover, selection, clicks that open a sub-list, answer a popup's opener or start
// an in-place edit), the wheel, copy and paste.
#include "UI/Text/CTextView.h"

#include "UI/Binding/CGlobalSettings.h"
#include "UI/Lists/CDynList.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Text/EKeyCode.h"
#include "UI/Windows/CWindowRenderer.h"

namespace qlx {

// Leaves the tab group before the base class detaches, so that Tab from another view cannot land
// on a view that is going away.
void CTextView::detach()
{
    mTabGroup.leave(*this);
    CView::detach();
}

// The window makes the actual change. Without a root view or window nothing happens and no error
// is returned. An empty name takes the focus away without giving it to another view, as onKeyPress
// does on Enter.
CErrorChain* CTextView::changeKeyFocus(const CFlexString& viewName, bool isTab)
{
    CObject* window = mRootView ? findObject(mRootView->getAttrString("window")) : nullptr;
    if (!window)
        return nullptr;
    CAttrMap parameters;
    parameters.valueFor("key-focus-view").setText(viewName);
    parameters.valueFor("is-tab").setInt(isTab ? 1 : 0);
    if (CErrorChain* error = window->runEvent("change-key-focus", parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTextView::moveKeyFocusInTabGroup(bool isBackwards)
{
    // The readout of an in-place edit box moves along its owner's group, past itself and the owner.
    CTextView* groupView = this;
    // If the owner is not found or is not a text view, the search simply starts from this view.
    if (const CFlexString& owner = getAttrString("temp-editbox-owner"); !owner.isEmpty())
        if (auto* ownerView = dynamic_cast<CTextView*>(findObject(owner)))
            groupView = ownerView;
    // The readout can itself be the owner's neighbour. In the order owner, readout, C the first
    // search forwards gives the readout, and the second, from the readout, gives C.
    CView* next = groupView->mTabGroup.findNext(*groupView, isBackwards);
    if (next == this && groupView != this)
        next = mTabGroup.findNext(*this, isBackwards);
    // Getting the starting view back means the group has nowhere else to go, so the focus stays
    // where it is.
    if (!next || next == groupView)
        return nullptr;
    // Such a view is edited through a box of its own, which takes the focus when it opens. Tab
    // therefore asks for an edit of paragraph 0, rename question included, and does not focus the
    // view itself.
    if (auto* textView = dynamic_cast<CTextView*>(next); textView && (textView->mIsEditOnDoubleClick ||
                                                                      textView->mIsEditOnSingleClick)) {
        if (CErrorChain* error = textView->editParagraph(0, true))
            return QLX_PASS_OBJ(error, getFullName());
        return nullptr;
    }
    if (CErrorChain* error = changeKeyFocus(next->getFullName(), true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The cursor timer belongs to the window. onFocus and onBlur both build its name here, so the
// listener removed is the one that was added.
CFlexString CTextView::cursorTimerName() const
{
    CFlexString name = getWindowPath();
    name.appendChars(".cursor-timer");
    return name;
}

// Needs both the view's permission and the global setting; settings that cannot be resolved count
// as no.
bool CTextView::isVirtualKeyboardShown()
{
    if (!mIsVirtualKeyboardAllowed)
        return false;
    const CGlobalSettings* settings = mGlobalSettings.resolve();
    return settings && settings->mShowVirtualKeyboard;
}

// Resets the window's focus-lost guard before reporting the loss, so that a guard armed in onFocus
// does not hold it back.
CErrorChain* CTextView::endEditNow()
{
    if (CWindowRenderer* window = getWindowRenderer())
        window->mFocusLostGuardTime = 0;
    if (CErrorChain* error = sendFocusLost())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Called when the hovered paragraph changes, so that resting on the new one is counted from the
// start.
CErrorChain* CTextView::resetAutoClick()
{
    if (CObject* window = mRootView ? findObject(mRootView->getAttrString("window")) : nullptr)
        if (CErrorChain* error = window->runEvent("reset-auto-click"))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Begins an edit: keeps the old text, listens for cursor ticks, brings the layout up to date and
// then starts the wrapper's editing. The "focus" command runs last, when the edit is already set
// up.
CErrorChain* CTextView::onFocus(CAttrMap& parameters)
{
    mIsFocused = true;
    mWrapper->update();
    // Taken before editing begins, because onBlur puts this text back when the edit is cancelled.
    mSavedTitle = mWrapper->getParagraph(0).mStoredText;
    listenObject(cursorTimerName(), "tick", "cursor-timer");
    if (mArea)
        if (CErrorChain* error = mArea->updateLayout())
            return QLX_PASS_OBJ(error, getFullName());
    mWrapper->beginEdit(mIsSelectAllOnFocus || parameters.valueFor("is-tab").getBool(), mIsSelectAllOnFocus);
    // The keyboard is only marked as pending and waits for the area update; the focus-lost guard
    // is armed before that.
    if (isVirtualKeyboardShown()) {
        mIsKeyboardPending = true;
        if (CWindowRenderer* window = getWindowRenderer())
            window->armFocusLostGuard();
        requestAreaUpdate();
    }
    if (CErrorChain* error = runCommand("focus", nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Ends the edit, then either restores the saved text or announces the new one, and reports the
// result last. The order matters for an edit box's readout: its owner answers
// "editbox-text-changed" by releasing the box this view sits in.
CErrorChain* CTextView::onBlur()
{
    if (isVirtualKeyboardShown()) {
        CAttrMap none;
        if (CErrorChain* error = runEvent("popup-toggle", none))
            return QLX_PASS_OBJ(error, getFullName());
    }
    mIsFocused = false;
    mWrapper->endEdit();
    unlistenObject(cursorTimerName(), "tick");
    // Copied before the "blur" command, so that whatever the command does to the wrapper cannot
    // change the outcome.
    const bool isCancelled = mWrapper->mIsCancelled;
    if (CErrorChain* error = runCommand("blur", nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    // A cancelled edit restores the title as a literal and skips sendTextChanged; the result event
    // below is sent either way.
    if (isCancelled) {
        if (CErrorChain* error = setAttrLiteral("title", mSavedTitle, true))
            return QLX_PASS_OBJ(error, getFullName());
    } else if (CErrorChain* error = sendTextChanged()) {
        return QLX_PASS_OBJ(error, getFullName());
    }
    CAttrMap result;
    // The text is this view's paragraph 0, while the index is the one it was given. A readout
    // editing its owner's paragraph 3 thus reports its only text with index 3.
    result.valueFor("text").setLiteral(mWrapper->getParagraph(0).mStoredText);
    result.valueFor("paragraph-index").setInt(getAttrInt("paragraph-index"));
    result.valueFor("is-cancelled").setInt(isCancelled ? 1 : 0);
    if (CErrorChain* error = sendEvent("editbox-text-changed", result))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Enter and Tab are taken before the wrapper sees them. Enter, where accepted, only gives up the
// focus, and the resulting blur commits the text. Ctrl+Tab is not a focus move and goes to the
// wrapper.
CErrorChain* CTextView::onKeyPress(CAttrMap& parameters)
{
    const bool isCtrl = parameters.valueFor("is-ctrl").getBool();
    const bool isShift = parameters.valueFor("is-shift").getBool();
    const int32_t code = parameters.valueFor("keycode").getInt();
    if (code == keyEnter && mIsAcceptEnter) {
        if (CErrorChain* error = changeKeyFocus(CFlexString(), false))
            return QLX_PASS_OBJ(error, getFullName());
        return nullptr;
    }
    if (code == keyTab && !isCtrl) {
        if (CErrorChain* error = moveKeyFocusInTabGroup(isShift))
            return QLX_PASS_OBJ(error, getFullName());
        return nullptr;
    }
    // Set by the wrapper when the key ends the edit. The size is updated before endEditNow, since
    // the blur it leads to can close the box that holds this view.
    bool isEndEdit = false;
    mWrapper->handleKey(code, isCtrl, isShift, isEndEdit);
    if (CErrorChain* error = updateCompactSize())
        return QLX_PASS_OBJ(error, getFullName());
    if (isEndEdit)
        if (CErrorChain* error = endEditNow())
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTextView::onMouseEnter()
{
    if (CErrorChain* error = setState("hover", false))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = runCommand("mouse-enter", nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTextView::onMouseExit()
{
    if (CErrorChain* error = unsetState("hover", false))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = runCommand("mouse-exit", nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    mWrapper->trackMouse(-1, -1, false);
    return nullptr;
}

// Clears the hovered paragraph but, unlike onMouseExit, leaves the "hover" state alone and runs no
// command.
CErrorChain* CTextView::onMouseTopExit()
{
    mWrapper->trackMouse(-1, -1, false);
    return nullptr;
}

// Turns a position in the view into one in the whole content, scrolled part included. With the
// view at y 100 and the content's top at 40, a pointer at 10 gives 10 + 100 - 40 = 70. Without an
// area the position is returned as it came.
void CTextView::getContentPosition(CAttrMap& parameters, double& x, double& y) const
{
    x = parameters.valueFor("x").getDouble();
    y = parameters.valueFor("y").getDouble();
    if (!mArea)
        return;
    const CAreaRect& content = mArea->getTotalRect();
    x += mArea->getValue(varX) - content.x;
    y += mArea->getValue(varY) - content.y;
}

CErrorChain* CTextView::onMouseMove(CAttrMap& parameters)
{
    double x, y;
    getContentPosition(parameters, x, y);
    // The pointer itself now says which item it is over.
    mPendingHoverX = mPendingHoverY = 0;
    const int32_t hover = mWrapper->mHoverParagraph;
    // Counts as a drag only if the button went down in this view and is still reported down, so a
    // button pressed elsewhere and moved in here selects nothing.
    mWrapper->trackMouse(x, y, mIsButtonDown && parameters.valueFor("is-button-l").getBool());
    if (hover != mWrapper->mHoverParagraph)
        if (CErrorChain* error = resetAutoClick())
            return QLX_PASS_OBJ(error, getFullName());
    updateRemoveGlyphHover(x, y);
    if (CErrorChain* error = CView::onMouseMove(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Settles first whether the press counts as a double click, then handles the remove glyph,
// in-place editing and text selection in that order. The base class comes last and is skipped for
// the glyph.
CErrorChain* CTextView::onMousePress(CAttrMap& parameters)
{
    double x, y;
    getContentPosition(parameters, x, y);
    bool isDouble = parameters.valueFor("is-double-click").getBool();
    // Must run before the test below, which needs the glyph hover at this very position. On the
    // glyph or a disabled paragraph a double click is taken as a single one.
    updateRemoveGlyphHover(x, y);
    if (isDouble && (mIsRemoveGlyphHover || mWrapper->isDisabledAtY(y))) {
        parameters.valueFor("is-double-click").setInt(0); // the commands see a single click
        isDouble = false;
    }
    mIsButtonDown = true;
    // The press only marks the glyph; the removal waits for the release, where
    // removeHoverParagraph gets the position at that moment.
    if (mIsRemoveGlyphHover) {
        mIsRemoveGlyphPressed = true;
        mWrapper->invalidateParagraph(mWrapper->mHoverParagraph);
        return nullptr;
    }
    if (mWrapper->mIsReadOnly) {
        if ((!isDouble && mIsEditOnSingleClick) || (isDouble && mIsEditOnDoubleClick)) {
            if (CErrorChain* error = editParagraph(0, true))
                return QLX_PASS_OBJ(error, getFullName());
        } else if (isDouble) {
            // Keeps the release of this double click from starting the click-edit timer.
            mIsDoubleClickSeen = true;
            if (mWrapper->mSelectedParagraph >= 0)
                if (CErrorChain* error = sendEvent("paragraph-dbl-clicked"))
                    return QLX_PASS_OBJ(error, getFullName());
        }
    }
    mWrapper->pressMouse(x, y, isDouble);
    if (CErrorChain* error = CView::onMousePress(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Selects the paragraph under the pointer, reports it, and then opens its sub-list or hands the
// result to the target. Only after that does it consider closing the window or starting a delayed
// edit.
CErrorChain* CTextView::onMouseRelease(CAttrMap& parameters)
{
    // Cleared ahead of the early returns, so that a release on a disabled paragraph also ends a
    // drag.
    mIsButtonDown = false;
    double x, y;
    getContentPosition(parameters, x, y);
    CTextWrapper& w = *mWrapper;
    if (w.isDisabledAtY(y))
        return nullptr;
    if (mIsRemoveGlyphPressed) {
        if (CErrorChain* error = removeHoverParagraph(x, y))
            return QLX_PASS_OBJ(error, getFullName());
        return nullptr;
    }
    // Read before clickSelect moves the selection. With paragraph 2 selected, a click on 2 gives
    // isOnSelected and a click on 4 gives isChanged. The hover test rules out a release that left
    // the selection alone without being over a paragraph.
    const int32_t old = w.mSelectedParagraph;
    w.clickSelect(y);
    const int32_t selected = w.mSelectedParagraph;
    const bool isChanged = selected != old;
    const bool isOnSelected = !isChanged && selected >= 0 && w.mHoverParagraph >= 0 &&
                              !w.getParagraph(w.mHoverParagraph).mIsDisabled;
    // With "do-send-same-result" a click on the paragraph already selected is reported and
    // delivered again.
    if (isChanged || getAttrBool("do-send-same-result")) {
        if (CErrorChain* error = sendEvent("selected-paragraph-changed"))
            return QLX_PASS_OBJ(error, getFullName());
        closeEditBox();
        // Looked up only after the event and the closing of the box, since their handlers may add
        // or destroy objects.
        const CFlexString& targetPath = getAttrString("result-target");
        CObject* target = targetPath.isEmpty() ? nullptr : findObject(targetPath);
        bool isOpened = false;
        if (CErrorChain* error = openPopupList(selected, isOpened))
            return QLX_PASS_OBJ(error, getFullName());
        // An item with a sub-list is not a final choice, so nothing is delivered for it. The index
        // and the redirected result are independent: each is sent only if its attribute is set.
        if (!isOpened && target) {
            const CFlexString& indexAttr = getAttrString("result-target-index-attr");
            if (!indexAttr.isEmpty())
                if (CErrorChain* error = target->setAttrInt(indexAttr, selected, true))
                    return QLX_PASS_OBJ(error, getFullName());
            if (!getAttrString("result-target-redirect-attr").isEmpty())
                if (CErrorChain* error = deliverResult(*target))
                    return QLX_PASS_OBJ(error, getFullName());
        }
    }
    // Clicking the current choice again closes the window, except where the item leads to a
    // sub-list.
    if (isOnSelected && getAttrBool("is-selected-paragraph-click-cancels") && !hasSubList(selected))
        if (CErrorChain* error = runEvent("close-window"))
            return QLX_PASS_OBJ(error, getFullName());
    // Handles both halves of a double click: the first release may start the timer, the second
    // press sets mIsDoubleClickSeen, and the second release drops the timer here and clears the
    // flag without starting another.
    dropClickEditTimer();
    if (mIsDoubleClickSeen) {
        mIsDoubleClickSeen = false;
    } else if (isOnSelected && mIsEditOnClick) {
        if (CErrorChain* error = startClickEditTimer())
            return QLX_PASS_OBJ(error, getFullName());
    }
    if (CErrorChain* error = CView::onMouseRelease(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// With "is-right-click-selects" the whole left release runs first, its base class part included,
// and the right release follows.
CErrorChain* CTextView::onMouseReleaseR(CAttrMap& parameters)
{
    if (getAttrBool("is-right-click-selects"))
        if (CErrorChain* error = onMouseRelease(parameters))
            return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = CView::onMouseReleaseR(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CTextView::onMouseWheel(CAttrMap& parameters)
{
    if (CErrorChain* error = endEditNow()) // a wheel ends editing
        return QLX_PASS_OBJ(error, getFullName());
    if (!mIsScrollable || !mArea || getLoadState() < kStateChildrenInitialised)
        return nullptr;
    if (CErrorChain* error = forwardMouseWheel(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    // Scrolling has moved the text, so the layout is brought up to date before the pointer is
    // matched to a paragraph again.
    if (CErrorChain* error = mArea->updateLayout())
        return QLX_PASS_OBJ(error, getFullName());
    double x = 0, y = 0;
    getMousePosition(x, y, false, true);
    const CAreaRect& view = mArea->getClipRect();
    // The right and bottom edges are outside: at a width of 200 an x of 199.5 still counts and 200
    // does not.
    if (x >= 0 && y >= 0 && x < view.width && y < view.height)
        mWrapper->trackMouse(x, y, false); // the hover follows the scrolled text
    return nullptr;
}

// Selects like a click but sends no selection event and delivers no result; it only opens a
// sub-list, and only when the selection moved.
CErrorChain* CTextView::onAutoClick(CAttrMap& parameters)
{
    double x, y;
    getContentPosition(parameters, x, y);
    const int32_t old = mWrapper->mSelectedParagraph;
    mWrapper->clickSelect(y);
    bool isOpened = false;
    if (mWrapper->mSelectedParagraph != old) // cascading lists open by resting on an item
        if (CErrorChain* error = openPopupList(mWrapper->mSelectedParagraph, isOpened))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The list is asked by this view's key and the item's index; an answer of -1, or a list that
// cannot be resolved, means no sub-list.
bool CTextView::hasSubList(int32_t index)
{
    CDynList* list = mDynList.resolve();
    return list && list->getListKey(mListKey, index) != -1;
}

// Sets isOpened only for an item with a sub-list, which tells onMouseRelease not to deliver a
// result. Moving to an item without one still closes the sub-list that was open.
CErrorChain* CTextView::openPopupList(int32_t index, bool& isOpened)
{
    isOpened = false;
    if (!mDynList.resolve())
        return nullptr;
    CAttrMap none;
    if (CErrorChain* error = runEvent("popup-toggle", none)) // the sub-list opened before closes
        return QLX_PASS_OBJ(error, getFullName());
    if (!hasSubList(index))
        return nullptr;
    isOpened = true;
    CAttrMap p;
    p.valueFor("popup-tag").setText("ui:window-app-popup-list");
    p.valueFor("is-local-popup").setInt(1);
    p.valueFor("is-popup-window").setInt(0);
    p.valueFor("is-same-width").setInt(0);
    p.valueFor("original-opener").setText("{original-opener}"); // every level knows the first opener
    // These two say which list and which of its items the new popup belongs to, in the same terms
    // hasSubList uses.
    p.valueFor("popup-dynamic-list-parent-id").setInt(mListKey);
    p.valueFor("popup-dynamic-list-parent-item").setInt(index);
    p.valueFor("popup-inner-border").setText("LR6");
    p.valueFor("popup-result-target-redirect-attr").setText("original-opener");
    p.valueFor("popup-text-alignment").setText("left");
    p.valueFor("shift-x").setInt(-5);
    // Puts the sub-list at the height of its item, with the visual scale taken out: mY at 48 and a
    // scale of 1.5 give a shift of 32.
    p.valueFor("shift-y").setDouble(mWrapper->getParagraph(index).mY / getVisualScale());
    p.valueFor("window-alignment").setText("right");
    if (CErrorChain* error = runEvent("popup-toggle", p))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Copies the whole text, not just a selected part, and leaves nothing selected afterwards.
CErrorChain* CTextView::onCopy()
{
    mWrapper->selectAll(false);
    mWrapper->copy();
    mWrapper->collapseSelection(true);
    return nullptr;
}

CErrorChain* CTextView::onCursorTimer()
{
    mWrapper->blinkCursor();
    return nullptr;
}

// Makes a short edit of its own around the paste, so it does not rely on onFocus and onBlur. The
// change is announced only after endEdit, as in onBlur.
CErrorChain* CTextView::onPaste()
{
    mWrapper->beginEdit(true, false);
    mWrapper->deleteSelection(true);
    mWrapper->paste();
    mWrapper->endEdit();
    if (CErrorChain* error = sendTextChanged())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
