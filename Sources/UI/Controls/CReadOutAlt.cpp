// The box as a control: its class table, the binding to its UI parameter, focus and blur, the tab
// group, the on-screen keyboard, the clipboard events and the attributes.
#include "UI/Controls/CReadOutAlt.h"

#include "Core/Objects/CAttrMap.h"
#include "Core/Objects/CClassEventTable.h"
#include "UI/Binding/CGlobalSettings.h"
#include "UI/Binding/CUIParam.h"
#include "UI/Layout/CLayoutSolver.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Resources/CFontObject.h"
#include "UI/Text/EKeyCode.h"
#include "UI/Views/CColorSlotSet.h"
#include "UI/Windows/CWindowRenderer.h"

#include <cmath>

namespace qlx {

namespace {

constexpr CFontObject::CNameMessages kReadOutFontNameMessages = {
    "@qlxstr_CReadOutAlt_attrFontName_FontNameEmpty Attribute 'font-name' is empty",
    "@qlxstr_CReadOutAlt_attrFontName_NoFont Font '%1' not found."};

} // namespace

// The event name "cursor-timer" has to stay the same as the one onFocus gives to listenObject,
// since the blink ticks are routed to onCursorTimer by that name.
void CReadOutAlt::registerHandlers(CClassEventTable& table)
{
    CView::registerHandlers(table);
    table.addAttr<&CReadOutAlt::attrElement>("element");
    table.addAttr<&CReadOutAlt::attrFontName>("font-name");
    table.addAttr<&CReadOutAlt::attrTextAlignment>("text-alignment");
    table.addAttr<&CReadOutAlt::attrTextAlignmentV>("text-alignment-v");
    table.addAttr<&CReadOutAlt::attrTextColor>("text-color");
    table.addAttr<&CReadOutAlt::attrTitle>("title");
    table.addEvent<&CReadOutAlt::onCopy>("copy");
    table.addEvent<&CReadOutAlt::onCursorTimer>("cursor-timer");
    table.addEvent<&CReadOutAlt::onPaste>("paste");
    table.addEvent<&CReadOutAlt::onVirtualKeyboardPress>("virtual-keyboard-press");
}

CErrorChain* CReadOutAlt::init()
{
    if (CErrorChain* error = CView::init())
        return QLX_PASS_OBJ(error, getFullName());
    // With -1 as the start, the setElement call in initChilds sees any element from 0 up as a
    // change and shows its text.
    mElement = -1;
    mGlobalSettings.init(*this, "ui.global-settings", CFlexString(), nullptr, CFlexString());
    // The three fields are indices into mDrawRects and start at 0, so until they are added here
    // they would all name the same rectangle. Layout, cursor and selection code must not run
    // before this point.
    mCursorRect = addDrawRect();
    mSelectionRect = addDrawRect();
    mTextRect = addDrawRect();
    setAcceptedChars(getAttrString("accept-chars"));
    mIsSelectAllOnFocus = getAttrBool("is-select-all-on-focus");
    mIsKeyboardAllowed = getAttrBool("is-virtual-keyboard-allowed");
    mMaxLength = getAttrInt("max-paragraph-length");
    mWordBreakChars = getAttrString("word-break-chars");
    mHasSharedAttribute = !getAttrString("shared-attribute").isEmpty();
    // With neither "bridge" nor "shared-attribute" the box asks for no parameter here. As long as
    // mUIParam is null, setElement and applyText return at once and the box is a plain text field.
    if (!getAttrString("bridge").isEmpty() || mHasSharedAttribute)
        if (CErrorChain* error = CUIParam::createForOwner(*this))
            return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = mTabGroup.join(*this, getAttrString("tab-group"), getAttrString("value-list-manual-tag")))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CReadOutAlt::initChilds()
{
    if (CErrorChain* error = CView::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    // Has to come after the children are initialised: setElement drops the element while mUIParam
    // is null, and that pointer is set only when a parameter registers through onRegisterUIParam.
    if (CErrorChain* error = setElement(getAttrInt("element")))
        return QLX_PASS_OBJ(error, getFullName());
    // A size other than "compact" is copied to the matching compact attribute, so width "120"
    // gives compact-width "120". For "compact" itself nothing is copied, because updateCompactSize
    // writes the measured size there.
    for (const auto& [size, compact] : {std::pair{"width", "compact-width"}, {"height", "compact-height"}}) {
        const CFlexString& text = getAttrString(size);
        if (!text.isEmpty() && !(text == "compact"))
            if (CErrorChain* error = setAttrText(compact, text, true))
                return QLX_PASS_OBJ(error, getFullName());
    }
    mColorSlots->setSlotName(kTextSlot, getAttrString("text-color"));
    return nullptr;
}

void CReadOutAlt::detach()
{
    // Counterpart of the join in init.
    mTabGroup.leave(*this);
    CView::detach();
}

// Binding

CErrorChain* CReadOutAlt::setElement(int32_t element)
{
    // Without a parameter the element is not even stored, so an "element" attribute that arrives
    // too early has no effect; initChilds reads the attribute again later.
    if (!mUIParam || element == mElement)
        return nullptr;
    mElement = element;
    if (CErrorChain* error = updateEnabled())
        return QLX_PASS_OBJ(error, getFullName());
    // The range 0, 0 carries no meaning: onUIParamChange ignores its arguments and reads the text
    // of mElement afresh.
    if (CErrorChain* error = onUIParamChange(*mUIParam, 0, 0))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CReadOutAlt::updateEnabled()
{
    // A box without a parameter stays enabled. Only an inactive parameter disables it.
    const bool isDisabled = mUIParam && !mUIParam->checkActive();
    if (CErrorChain* error = setDisabled(isDisabled))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CReadOutAlt::onUIParamActivated(CUIParam& param)
{
    // Other parameters may report here too, and only the bound one decides the enabled state. The
    // callback returns nothing, so an error can only be logged.
    if (&param == mUIParam)
        logAndDiscardError(updateEnabled());
}

void CReadOutAlt::readValueText(CFlexString& text)
{
    // Cleared first, so that callers get an empty text and not their old one when no parameter or
    // element is bound.
    text = CFlexString();
    if (mUIParam && mElement >= 0)
        mUIParam->getValueText(mElement, text);
}

CErrorChain* CReadOutAlt::onUIParamChange(CUIParam&, int32_t, int32_t)
{
    CFlexString text;
    readValueText(text);
    // An empty value text is shown as "default-value". applyText makes the same substitution for
    // an emptied box, so both directions agree on what empty means.
    if (text.isEmpty())
        text = getAttrString("default-value");
    if (CErrorChain* error = setAttrLiteral("title", text, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

void CReadOutAlt::applyText()
{
    if (!mUIParam)
        return;
    // The comparison is made against the parameter's present text and not the text at focus.
    // Typing what the value already reads, such as "0.5" over "0.5", therefore starts no edit
    // gesture.
    CFlexString current;
    readValueText(current);
    const CFlexString& edited = mEditText.isEmpty() ? getAttrString("default-value") : mEditText;
    if (edited == current)
        return;
    // The value is set between beginEdit and endEdit so that the whole text change counts as one
    // gesture. A return added between them would leave the gesture open.
    mUIParam->beginEdit(false, -1, nullptr, false);
    mUIParam->setValueText(mElement, edited);
    mUIParam->endEdit();
}

// Focus

CFlexString CReadOutAlt::cursorTimerName() const
{
    // onFocus and onBlur both build the name here, so the listener is removed from the same timer
    // it was added to. The timer's name is the window path followed by ".cursor-timer", resolved
    // to a full name.
    CFlexString path = getWindowPath();
    path.appendChars(".cursor-timer");
    CFlexString fullName;
    resolveFullName(fullName, path);
    return fullName;
}

CErrorChain* CReadOutAlt::onFocus(CAttrMap& parameters)
{
    // Kept for onBlur, which compares against it to find out whether the user changed anything.
    mTextAtFocus = mEditText;
    mIsEditing = true;
    if (mIsSelectAllOnFocus) {
        // Cursor at the end, selection from 0 to the end: for "12.5" that is cursor 4, anchor 0,
        // end 4.
        setCursor(mEditText.length(), 0, mEditText.length(), false);
        // focusNextInTabGroup puts is-tab = 1 in its focus request. The guard is armed only for a
        // focus without that mark.
        if (!parameters.valueFor("is-tab").getBool())
            mIsFocusClickGuard = true;
    } else if (mCursor < 0) {
        // Editing needs a position: a focus without a click or select-all starts at the end.
        setCursor(mEditText.length(), -1, -1, false);
    }
    // Each focus starts with an empty undo history, so undo cannot step back into an earlier
    // editing session. An index of -1 stands for empty.
    mHistory.states.clear();
    mHistory.index = -1;
    mIsFirstKeyPending = true;
    invalidate();
    listenObject(cursorTimerName(), "tick", "cursor-timer");
    if (isKeyboardShown()) {
        // The keyboard is not opened here but in the next handleViewAreaUpdate, which tests this
        // flag. The forced clip update and the queued area make sure that such an update comes
        // even when the layout has not changed.
        mIsOpenKeyboardPending = true;
        if (CWindowRenderer* window = getWindowRenderer())
            window->armFocusLostGuard();
        if (mArea) {
            mArea->setForceClipUpdate();
            mArea->getSolver()->queueChangedArea(mArea);
        }
    }
    return nullptr;
}

CErrorChain* CReadOutAlt::onBlur()
{
    if (isKeyboardShown()) {
        CAttrMap none;
        if (CErrorChain* error = runEvent("popup-toggle", none))
            return QLX_PASS_OBJ(error, getFullName());
    }
    // Cleared before the cursor is reset: prepareDraw uses the flag to choose between the editing
    // look and the ellipsis at rest, and draw uses it to leave out cursor and selection.
    mIsEditing = false;
    invalidate();
    unlistenObject(cursorTimerName(), "tick");
    // With the cursor at -1, updateCursorRect sets the scroll back to 0, so the line at rest
    // returns to the place layoutText gave it.
    setCursor(-1, -1, -1, false);
    if (CErrorChain* error = setAttrLiteral("title", mEditText, false))
        return QLX_PASS_OBJ(error, getFullName());
    // An unchanged text ends here, with no edit gesture and no "editbox-text-changed" event.
    if (mEditText == mTextAtFocus)
        return nullptr;
    mTextAtFocus = mEditText;
    applyText();
    CAttrMap parameters;
    // Filled after applyText, so the event carries whatever mEditText holds once the parameter has
    // taken the value.
    parameters.valueFor("text").setLiteral(mEditText);
    parameters.valueFor("paragraph-index").setInt(0);
    parameters.valueFor("is-cancelled").setInt(0);
    if (CErrorChain* error = sendEvent("editbox-text-changed", parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CReadOutAlt::endEdit()
{
    // onFocus arms this guard when it is about to open the keyboard. It is reset first so that it
    // does not hold up the loss of focus asked for on purpose here.
    if (CWindowRenderer* window = getWindowRenderer())
        window->mFocusLostGuardTime = 0;
    if (CErrorChain* error = sendFocusLost())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CReadOutAlt::focusNextInTabGroup(bool isBackwards)
{
    // Without a next view or a window the focus stays where it is and no error is reported.
    CView* next = mTabGroup.findNext(*this, isBackwards);
    CObject* window = next ? findObject(getWindowPath()) : nullptr;
    if (!window)
        return nullptr;
    CAttrMap parameters;
    parameters.valueFor("key-focus-view").setText(next->getFullName());
    parameters.valueFor("is-tab").setInt(1);
    if (CErrorChain* error = window->runEvent("change-key-focus", parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The on-screen keyboard

bool CReadOutAlt::isKeyboardShown() const
{
    // Two switches must both be on: the box's own attribute and the global setting. The const_cast
    // is there because resolving the target is not a const operation, while this query is.
    if (!mIsKeyboardAllowed)
        return false;
    const CGlobalSettings* settings = const_cast<CTarget<CGlobalSettings*>&>(mGlobalSettings).resolve();
    return settings && settings->mShowVirtualKeyboard;
}

CErrorChain* CReadOutAlt::handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip)
{
    if (CErrorChain* error = CView::handleViewAreaUpdate(total, clip))
        return QLX_PASS_OBJ(error, getFullName());
    const double scale = getVisualScale();
    // mLastDisplayScale starts at 0, so the first update with an area queues a compact size as
    // well. Later ones do so only when the scale differs, because text widths in pixels depend on
    // it.
    if (scale != mLastDisplayScale && mArea) {
        mLastDisplayScale = scale;
        mArea->getSolver()->queueCompactSizeUpdate(mArea);
    }
    layoutText();
    // Taking the cursor away and putting it back drops the scroll to 0 and derives it again for
    // the new box, instead of carrying over one that suited the old size. The positions are saved
    // first because setCursor overwrites all three.
    const int32_t cursor = mCursor, anchor = mAnchor, end = mSelectionEnd;
    setCursor(-1, -1, -1, false);
    setCursor(cursor, anchor, end, false);
    if (!mIsOpenKeyboardPending)
        return nullptr;
    // Cleared before the call, so that another area update caused by the opening popup does not
    // open a second keyboard.
    mIsOpenKeyboardPending = false;
    if (CErrorChain* error = openVirtualKeyboard())
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CReadOutAlt::openVirtualKeyboard()
{
    CObject* window = findObject(getWindowPath());
    if (!window)
        return nullptr;
    // The window remembers the name of the last keyboard opened in it, whichever box asked for it.
    // That one is closed first, so keyboards do not pile up.
    if (CObject* last = findObject(window->getAttrString("last-virtual-keyboard")))
        if (CErrorChain* error = last->runEvent("close-window"))
            return QLX_PASS_OBJ(error, getFullName());
    CAttrMap parameters;
    parameters.valueFor("popup-tag").setText(getAttrString("virtual-keyboard-tag"));
    parameters.valueFor("is-popup-toggle-always-create").setInt(1);
    parameters.valueFor("window-alignment").setText("bottom-local-center");
    if (CErrorChain* error = runEvent("popup-toggle", parameters))
        return QLX_PASS_OBJ(error, getFullName());
    // When the toggle produced no popup, an empty name is stored and replaces that of the keyboard
    // closed above.
    const CFlexString& popup = mPopupName ? *mPopupName : getEmptyString();
    if (CErrorChain* error = window->setAttrLiteral("last-virtual-keyboard", popup, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CReadOutAlt::onVirtualKeyboardPress(CAttrMap& parameters)
{
    const CFlexString label = parameters.valueFor("key").getText();
    if (label.isEmpty())
        return nullptr;
    CObject* caps = findObject(parameters.valueFor("caps-button").getText());
    const bool isCaps = caps && caps->getAttrBool("is-active");
    // A label that is not one of the named keys sends its first character. Digits and signs go
    // through unchanged.
    int32_t code = int32_t(label.unitAt(0));
    if (label == "OK") {
        code = keyEnter;
    } else if (label == "Cancel") {
        code = keyEscape;
    } else if (label == "Bkspace") {
        code = keyBackspace;
    } else if (label == "Tab") {
        code = keyTab;
    } else if (label == "CAPS") {
        // The caps key only flips its button and sends no key press. Without a button it falls
        // through with code -1.
        if (caps)
            return caps->setAttrText("is-active", isCaps ? "false" : "true", true);
        code = -1;
    } else if (!isCaps && code >= 'A' && code <= 'Z') {
        // Labels are capitals, so without caps they are moved to lower case: "Q" is 81 and becomes
        // 113, "q".
        code += 32;
    }
    CAttrMap key;
    // Shift stays 0 even for capitals, since the case is already in the code.
    key.valueFor("is-ctrl").setInt(0);
    key.valueFor("is-shift").setInt(0);
    key.valueFor("keycode").setInt(code);
    if (CErrorChain* error = runEvent("key-press", key))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// Clipboard events

CErrorChain* CReadOutAlt::onCopy()
{
    // Takes the whole text, whatever is selected.
    mEditText.copyToClipboard();
    return nullptr;
}

CErrorChain* CReadOutAlt::onPaste()
{
    CFlexString pasted;
    pasted.pasteFromClipboard();
    // The pasted text replaces the whole content, not just a selection, and goes through the
    // filter and length limit of setText. It becomes the value at once, without waiting for the
    // focus to leave.
    if (CErrorChain* error = setText(pasted))
        return QLX_PASS_OBJ(error, getFullName());
    setCursor(-1, -1, -1, false);
    applyText();
    return nullptr;
}

// Attributes

CErrorChain* CReadOutAlt::attrElement(CAttrValue& value) { return setElement(value.getInt()); }

CErrorChain* CReadOutAlt::attrFontName(CAttrValue& value)
{
    const CFontObject* font = nullptr;
    if (CErrorChain* error = CFontObject::findNamed(*this, value.getText(), font, kReadOutFontNameMessages))
        return error;
    if (font == mFont)
        return nullptr;
    mFont = font;
    // Called for fixed sizes too, because it runs layoutText, and the glyph positions of the old
    // font are no longer valid.
    if (CErrorChain* error = updateCompactSize())
        return QLX_PASS_OBJ(error, getFullName());
    invalidate();
    return nullptr;
}

CErrorChain* CReadOutAlt::attrTextAlignment(CAttrValue& value)
{
    const CFlexString& text = value.getText();
    // Any other text, a misspelt one included, counts as left.
    const int32_t alignment = text == "right" ? 1 : text == "center" ? 0 : -1;
    if (alignment != mAlignH) {
        mAlignH = alignment;
        layoutText();
        invalidate();
    }
    return nullptr;
}

CErrorChain* CReadOutAlt::attrTextAlignmentV(CAttrValue& value)
{
    const CFlexString& text = value.getText();
    // Any other text counts as top.
    const int32_t alignment = text == "bottom" ? 1 : text == "center" ? 0 : -1;
    if (alignment != mAlignV) {
        mAlignV = alignment;
        layoutText();
        invalidate();
    }
    return nullptr;
}

CErrorChain* CReadOutAlt::attrTextColor(CAttrValue& value)
{
    mColorSlots->setSlotName(kTextSlot, value.getText());
    invalidate();
    return nullptr;
}

CErrorChain* CReadOutAlt::attrTitle(CAttrValue& value)
{
    // A text the program puts in (a stored value, a clamp) replaces the old one whole: what selected
    // all of the old text selects all of the new, and no position is left beyond it.
    const int32_t oldLength = mEditText.length();
    const bool isAllSelected = hasSelection() && selectionStart() == 0 && selectionStop() == oldLength;
    if (CErrorChain* error = setText(value.getText()))
        return QLX_PASS_OBJ(error, getFullName());
    const int32_t length = mEditText.length();
    // For example "12.5" fully selected with the cursor at 4 becomes "100" with cursor 3, anchor
    // 0, end 3. An end that was at 0 stays at 0, so the direction of the selection survives.
    // Otherwise setCursor clamps the old positions to the new length.
    if (isAllSelected)
        setCursor(mCursor == selectionStart() ? 0 : length, mAnchor == 0 ? 0 : length, mSelectionEnd == 0 ? 0 : length,
                  false);
    else
        setCursor(mCursor, mAnchor, mSelectionEnd, false);
    return nullptr;
}

CErrorChain* CReadOutAlt::updateCompactSize()
{
    // Measures first, since the sizes below come from mTextWidth and mTextHeight.
    layoutText();
    const double s = getVisualScale();
    // The measured sizes are in pixels and the attributes in unscaled units: 150 pixels at scale
    // 1.5 give 100. The height is rounded up before the division, so 20.4 pixels become 21 and
    // then 14.
    if (getAttrString("width") == "compact")
        if (CErrorChain* error = setAttrDouble("compact-width", mTextWidth / s, true))
            return QLX_PASS_OBJ(error, getFullName());
    if (getAttrString("height") == "compact")
        if (CErrorChain* error = setAttrDouble("compact-height", std::ceil(mTextHeight) / s, true))
            return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
