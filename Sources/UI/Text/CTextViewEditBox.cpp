// The text view's in-place edit box: the click-edit timer and the rename question before an edit,
// the box made over the paragraph at the next layout update, its result written back; and the
// on-screen keyboard that an edit can bring.
#include "UI/Text/CTextView.h"

#include "Core/Rounding.h"
#include "Core/Text/NumberText.h"
#include "UI/Layout/CLayoutSolver.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Text/EKeyCode.h"
#include "UI/Windows/CWindowRenderer.h"

#include <utility>

namespace qlx {

namespace {

// The attribute, or its fallback when it is empty.
const CFlexString& attrOr(const CObject& object, const char* name, const CFlexString& fallback)
{
    const CFlexString& text = object.getAttrString(name);
    return text.isEmpty() ? fallback : text;
}

// A length with exactly four decimals, half away from zero ("20.5000").
CFlexString fourDecimals(double value) { return formatFixed(roundHalfAway(value * 10000), 4); }

} // namespace

// Only records the request; openEditBox makes the box later. A negative index is kept as it is and
// resolved to the selected paragraph when the box opens: -1 with paragraph 3 selected by then
// edits paragraph 3. A second request before the box opens replaces the first.
CErrorChain* CTextView::editParagraph(int32_t index, bool isAsk)
{
    if (const CFlexString& event = getAttrString("editbox-can-rename-event"); isAsk && !event.isEmpty()) {
        const CFlexString& targetPath = getAttrString("editbox-can-rename-target");
        // With an event configured the call ends in this branch even when the target path is empty
        // or finds no object; the edit then does not start and no error is returned.
        if (CObject* target = targetPath.isEmpty() ? nullptr : findObject(targetPath))
            if (CErrorChain* error = target->runEvent(event))
                return QLX_PASS_OBJ(error, getFullName());
        return nullptr; // the target decides and asks again without the question
    }
    mRequestedEditParagraph = index;
    mIsEditBoxPending = true;
    requestAreaUpdate(); // the box opens where the final layout puts the paragraph
    return nullptr;
}

// Expects no timer to be running, so onMouseRelease calls dropClickEditTimer first. The tick
// returns as "editbox-timer", and the pointer is stored only once createChild has succeeded.
CErrorChain* CTextView::startClickEditTimer()
{
    CAttrMap assignments;
    assignments.valueFor("interval").setDouble(getAttrDouble("paragraph-click-edit-delay"));
    CObject* timer = nullptr;
    if (CErrorChain* error = createChild(timer, getAttrString("interval-timer-tag"), "editbox-timer", true, &assignments, nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    mClickEditTimer = timer;
    listenObject(timer->getFullName(), "tick", "editbox-timer");
    return nullptr;
}

// Harmless to call with no timer. The listener goes first because its path is read from the live
// object, and the member is cleared before the destruction so that nothing run by it finds a dying
// timer.
void CTextView::dropClickEditTimer()
{
    if (!mClickEditTimer)
        return;
    unlistenObject(mClickEditTimer->getFullName(), "tick");
    CObject::destroyObject(std::exchange(mClickEditTimer, nullptr));
}

// The timer works once: it is detached and let go before the question is asked, so a handler that
// takes long gets no second tick. Unlike dropClickEditTimer this must not destroy the object
// outright.
CErrorChain* CTextView::onEditboxTimer()
{
    if (mClickEditTimer) {
        unlistenObject(mClickEditTimer->getFullName(), "tick");
        std::exchange(mClickEditTimer, nullptr)->releaseBridged(); // its own tick is running
    }
    // The index -1 leaves the choice to openEditBox, so a selection moved in the meantime is the
    // one edited.
    if (CErrorChain* error = editParagraph(-1, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Resolves the requested paragraph, scrolls to it, makes the box as a child and moves key focus to
// its readout. From then on the edit ends through the readout's onBlur, whose event leads to
// onEditboxTextChanged.
CErrorChain* CTextView::openEditBox()
{
    // Has to come before the assignments below, since it resets mEditedParagraph and mEditBoxPath.
    // It also sends "editbox-hidden", even when no box was open.
    closeEditBox();
    const int32_t index = mRequestedEditParagraph < 0 ? mWrapper->mSelectedParagraph : mRequestedEditParagraph;
    mScrollParagraph = index;
    if (CErrorChain* error = scrollToParagraph(false))
        return QLX_PASS_OBJ(error, getFullName());
    mEditedParagraph = index;
    const CTextParagraph& paragraph = mWrapper->getParagraph(index);

    CAttrMap a;
    a.valueFor("accept-chars").setLiteral(getAttrString("accept-chars"));
    a.valueFor("virtual-keyboard-tag").setText(attrOr(*this, "virtual-keyboard-tag", CFlexString("ui:virtual-keyboard")));
    a.valueFor("max-paragraph-length").setInt(mWrapper->mMaxParagraphLength);
    // The readout's onBlur reports its own paragraph-index attribute with the text, which is how
    // onEditboxTextChanged learns the paragraph to write to.
    a.valueFor("paragraph-index").setInt(index);
    // Without placements of the view's own the template's stand.
    if (const CFlexString& placement = getAttrString("editbox-placement"); !placement.isEmpty())
        a.valueFor("placement").setText(placement);
    a.valueFor("placement-match").setText(getFullName());
    if (const CFlexString& placement = getAttrString("editbox-readout-placement"); !placement.isEmpty())
        a.valueFor("readout-placement").setText(placement);
    a.valueFor("readout-placement-match").setText(getFullName());
    a.valueFor("tab-group").setText(getAttrString("tab-group"));
    // Each alignment has an "editbox-" twin on this view, such as "editbox-text-alignment". The
    // value "inherit" takes the view's own alignment; other values, an empty one too, are passed
    // on unchanged.
    for (const char* name : {"text-alignment", "text-alignment-v"}) {
        CFlexString own("editbox-");
        own.appendChars(name);
        const CFlexString& alignment = getAttrString(own);
        a.valueFor(name).setText(alignment == CFlexString("inherit") ? getAttrString(name) : alignment);
    }
    // moveKeyFocusInTabGroup reads this in the readout, so that Tab leaves the box along this
    // view's group.
    a.valueFor("temp-editbox-owner").setText(getFullName());
    a.valueFor("title").setLiteral(paragraph.mStoredText); // the user's text: never expanded
    a.valueFor("z-index").setInt(mZIndex + 10000);
    const bool isFull = getAttrBool("is-editbox-full");
    a.valueFor("width").setText(isFull ? "100%" : "compact");
    a.valueFor("height").setText(isFull ? "100%" : "compact");
    // A box that does not fill the view is placed over its paragraph by left and top offsets. With
    // an inner left of 4, mY at 41 and a visual scale of 2 the border is "L4.0000 T20.5000".
    // Without an area the left offset is 0.
    if (!isFull) {
        CFlexString border("L");
        border.append(fourDecimals(mArea ? mArea->getValue(varInnerLeft) : 0));
        border.appendChars(" T");
        border.append(fourDecimals(paragraph.mY / getVisualScale()));
        a.valueFor("outer-border").setText(border);
    }
    CObject* box = nullptr;
    if (CErrorChain* error = createChild(box, getAttrString("editbox-popup-tag"), "temp-editbox", true, &a, nullptr))
        return QLX_PASS_OBJ(error, getFullName());
    // Stored before the steps that can still fail, so that after an error a later closeEditBox can
    // find the box and release it.
    mEditBoxPath = box->getFullName();
    CFlexString readout = mEditBoxPath;
    readout.appendChars(".readout");
    // Listening starts before the focus moves, so a blur that follows at once is not missed.
    listenObject(readout, "editbox-text-changed", "editbox-text-changed");
    if (CErrorChain* error = changeKeyFocus(readout, true))
        return QLX_PASS_OBJ(error, getFullName());
    mWrapper->trackMouse(-1, -1, false);
    invalidate();
    if (CErrorChain* error = sendEvent("editbox-shown"))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Finds the box by path, not by pointer, so a box that has already gone is simply skipped. The
// state reset and the "editbox-hidden" event happen in either case.
void CTextView::closeEditBox()
{
    if (CObject* box = mEditBoxPath.isEmpty() ? nullptr : findObject(mEditBoxPath)) {
        CFlexString readout = mEditBoxPath;
        readout.appendChars(".readout");
        // Comes before the release, so that a text change sent while the box goes away no longer
        // reaches this view.
        unlistenObject(readout, "editbox-text-changed");
        box->releaseBridged(); // its readout's blur may be what runs now
    }
    // Cleared before the event below, so its handlers already see a view without an edit box.
    mEditBoxPath = CFlexString();
    mEditedParagraph = -1;
    invalidate();
    if (CErrorChain* error = sendEvent("editbox-hidden"))
    {
        logError(error); // nobody to hand it to: the box is gone either way
        discardError(error);
    }
}

// Closes the box first, for a cancelled edit too, then writes the text back and tells the
// listeners. Text equal to the stored one ends the call without any change event.
CErrorChain* CTextView::onEditboxTextChanged(CAttrMap& parameters)
{
    mIsDoubleClickSeen = true; // the release that may follow starts no click-edit timer
    closeEditBox();
    if (parameters.valueFor("is-cancelled").getBool())
        return nullptr;
    CFlexString text = parameters.valueFor("text").getText();
    // The replacement comes before the comparison: if the empty value is "-" and the paragraph
    // already holds "-", clearing the box counts as no change.
    if (text.isEmpty())
        text = getAttrString("editbox-empty-value");
    // Views that edit on a single or double click start their edits with paragraph 0, so the
    // reported index is ignored for them.
    const int32_t index = mIsEditOnDoubleClick || mIsEditOnSingleClick ? 0 : parameters.valueFor("paragraph-index").getInt();
    if (text == mWrapper->getParagraph(index).mStoredText)
        return nullptr;
    mWrapper->setParagraphText(index, text);
    if (CErrorChain* error = updateCompactSize())
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = sendTextChanged())
        return QLX_PASS_OBJ(error, getFullName());
    invalidate();
    if (CErrorChain* error = updateScroller())
        return QLX_PASS_OBJ(error, getFullName());
    CAttrMap changed;
    changed.valueFor("paragraph-index").setInt(index);
    if (CErrorChain* error = sendEvent("paragraph-text-changed", changed))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The window holds the name of the keyboard opened last, so a view can close one that another view
// brought up. Without a window the popup is still opened, but nothing is remembered.
CErrorChain* CTextView::openVirtualKeyboard()
{
    CWindowRenderer* window = getWindowRenderer();
    if (window) // one keyboard per window
        if (CObject* last = findObject(window->getAttrString("last-virtual-keyboard")))
            if (CErrorChain* error = last->runEvent("close-window"))
                return QLX_PASS_OBJ(error, getFullName());
    CAttrMap parameters;
    parameters.valueFor("popup-tag").setText(getAttrString("virtual-keyboard-tag"));
    parameters.valueFor("is-popup-toggle-always-create").setInt(1);
    parameters.valueFor("window-alignment").setText("bottom-local-center");
    if (CErrorChain* error = runEvent("popup-toggle", parameters))
        return QLX_PASS_OBJ(error, getFullName());
    // The name is stored only if the toggle really left a popup open; the next call looks it up to
    // close that keyboard.
    if (window && mIsPopupOpen)
        if (CErrorChain* error = window->setAttrText("last-virtual-keyboard", mPopupName ? *mPopupName : CFlexString(), true))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Turns the caption of a pressed key into a key code and runs it as an ordinary "key-press" with
// Ctrl and Shift off. An empty caption does nothing.
CErrorChain* CTextView::onVirtualKeyboardPress(CAttrMap& parameters)
{
    const CFlexString key = parameters.valueFor("key").getText();
    if (key.isEmpty())
        return nullptr;
    // The caps state lives in the button's "is-active" and is read at each press; no button counts
    // as caps off.
    const CFlexString& capsPath = parameters.valueFor("caps-button").getText();
    CObject* caps = capsPath.isEmpty() ? nullptr : findObject(capsPath);
    const bool isCaps = caps && caps->getAttrBool("is-active");
    int32_t code = 0;
    if (key == CFlexString("OK")) {
        code = keyEnter;
    } else if (key == CFlexString("Cancel")) {
        code = keyEscape;
    } else if (key == CFlexString("Bkspace")) {
        code = keyBackspace;
    } else if (key == CFlexString("Tab")) {
        code = keyTab;
    } else if (key == CFlexString("CAPS")) {
        // CAPS flips the button and sends no key press. Without a button to flip, -1 is passed on
        // as the code.
        if (caps) {
            if (CErrorChain* error = caps->setAttrInt("is-active", isCaps ? 0 : 1, true))
                return QLX_PASS_OBJ(error, getFullName());
            return nullptr;
        }
        code = -1;
    } else {
        // Only the first unit of the caption counts. With caps off "A" goes from 65 to 97, which
        // is "a"; digits, signs and letters beyond A to Z stay as captioned, and caps on never
        // raises a small letter.
        code = int32_t(key.unitAt(0));
        if (!isCaps && code >= 'A' && code <= 'Z')
            code += 32;
    }
    CAttrMap press;
    press.valueFor("is-ctrl").setInt(0);
    press.valueFor("is-shift").setInt(0);
    press.valueFor("keycode").setInt(code);
    if (CErrorChain* error = runEvent("key-press", press))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
