// CReadOutAlt ("ui:readout-alt"): a one-line text box bound to one element of a UI parameter (its
// own "ui-param" child). At rest it shows the value text; with the key focus it edits its text with
// its own single-line editor (cursor, selection, word moves, undo, clipboard), and when the focus
// leaves it a changed text is parsed back into the value. Lays out, edits and draws its line itself
// in the regular style of one font, without mark-up. Owns its texts, histories and placements.
// User-interface thread; drawn by the render threads.
#pragma once

#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Objects/CTarget.h"
#include "UI/Binding/CUIParamUpdateHandler.h"
#include "UI/Lists/CTabGroup.h"
#include "UI/Views/CView.h"

namespace qlx {

class CFont;
class CFontObject;
class CGlobalSettings;
class CUIParam;

class CReadOutAlt : public CView, public CUIParamUpdateHandler {
public:
    static constexpr int32_t kTextSlot = 0;

    CReadOutAlt() = default;

    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* initChilds() override;
    void detach() override;

    [[nodiscard]] CErrorChain* onBlur() override;
    [[nodiscard]] CErrorChain* onFocus(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onKeyPress(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseEnter() override;
    [[nodiscard]] CErrorChain* onMouseExit() override;
    [[nodiscard]] CErrorChain* onMouseMove(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMousePress(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseRelease(CAttrMap& parameters) override;
    void draw(CSector& sector) override;
    bool prepareDraw() override;

    // Handlers of the class table.
    [[nodiscard]] virtual CErrorChain* attrElement(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrFontName(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrTextAlignment(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrTextAlignmentV(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrTextColor(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrTitle(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* onCopy();
    [[nodiscard]] virtual CErrorChain* onCursorTimer();
    [[nodiscard]] virtual CErrorChain* onPaste();
    [[nodiscard]] virtual CErrorChain* onVirtualKeyboardPress(CAttrMap& parameters);

    [[nodiscard]] CErrorChain* handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip) override;
    [[nodiscard]] CErrorChain* updateCompactSize() override;

    // CUIParamUpdateHandler, manual mode.
    void onRegisterUIParam(CUIParam& param) override { mUIParam = &param; }
    void onUIParamActivated(CUIParam& param) override;
    void onUIParamDeactivated(CUIParam& param) override { onUIParamActivated(param); }
    [[nodiscard]] CErrorChain* onUIParamChange(CUIParam& param, int32_t elementOffset, int32_t elementCount) override;

    // Binding.
    [[nodiscard]] CErrorChain* setElement(int32_t element);
    [[nodiscard]] CErrorChain* updateEnabled();
    // A changed text (or "default-value" for an empty one) becomes the value in one edit gesture.
    void applyText();
    // Gives the key focus up through the window, which ends the editing in onBlur.
    [[nodiscard]] CErrorChain* endEdit();
    [[nodiscard]] CErrorChain* focusNextInTabGroup(bool isBackwards);

    // The text: filtered by the accepted characters and cut to the maximum length; "title" follows.
    [[nodiscard]] CErrorChain* setText(const CFlexString& text);
    CFlexString filterText(const CFlexString& text) const;
    bool isAccepted(int32_t code) const;
    void setAcceptedChars(const CFlexString& text);

    // Layout of the line, in view pixels.
    void layoutText();
    // The x of a position (-1..length), with or without the horizontal scroll.
    double charX(int32_t position, bool withScroll) const;
    // The position an x falls on: a character is entered from its left 60 %.
    int32_t charIndexAt(double x, bool withScroll) const;

    // Cursor and selection, clamped to -1..length; keepScreenPosition holds the text left of the
    // cursor where it is on screen while the line scrolls.
    void setCursor(int32_t cursor, int32_t anchor, int32_t end, bool keepScreenPosition);
    void updateCursorRect(bool forceRedraw);
    void updateSelectionRect();
    // The start of the word before (direction -1) or after (+1) a position.
    int32_t wordBoundary(int32_t position, int32_t direction) const;

    // Undo history of the editing.
    struct SUndoState : public CPooled {
        int32_t cursor = -1;
        CFlexString text;
    };
    struct SHistory {
        COwnedArray<SUndoState> states;
        int32_t index = -1; // -1: empty
    };
    void pushUndoState();
    void stepUndo(int32_t direction);
    static void copyHistory(SHistory& target, const SHistory& source);

    // State, for tests and the drawing.
    struct SPlacement {
        int32_t x, y; // window pixels
        CPreparedLayer* layer;
    };
    const CFlexString& getEditText() const { return mEditText; }
    int32_t getCursor() const { return mCursor; }
    int32_t getAnchor() const { return mAnchor; }
    int32_t getSelectionEnd() const { return mSelectionEnd; }
    bool isEditing() const { return mIsEditing; }
    bool isCursorVisible() const { return mIsCursorVisible; }
    double getScroll() const { return mScroll; }
    double getTextWidth() const { return mTextWidth; }
    const CInlineArray<SPlacement>& getPlacements() const { return mPlacements; }
    const CDrawRect& getCursorRect() const { return *mDrawRects[mCursorRect]; }
    const CDrawRect& getSelectionRect() const { return *mDrawRects[mSelectionRect]; }

private:
    bool hasSelection() const { return mAnchor >= 0 && mSelectionEnd >= 0 && mAnchor != mSelectionEnd; }
    int32_t selectionStart() const { return std::min(mAnchor, mSelectionEnd); }
    int32_t selectionStop() const { return std::max(mAnchor, mSelectionEnd); }
    bool isKeyboardShown() const;
    bool isWordBreak(unsigned unit) const;
    // The blink timer of the box's window renderer.
    CFlexString cursorTimerName() const;
    const CFont* regularStyle() const;
    // The glyph that draws a character: its own, else "?" (isReplacement), else null.
    CImageLayer* glyphFor(uint32_t code, bool& isReplacement) const;
    // The value text of the element, or empty.
    void readValueText(CFlexString& text);
    // Replaces [start, stop) by insert and puts the cursor after it, without a selection.
    [[nodiscard]] CErrorChain* replaceRange(int32_t start, int32_t stop, const CFlexString& insert,
                                            bool keepScreenPosition);
    [[nodiscard]] CErrorChain* moveCursor(int32_t key, bool isCtrl, bool isShift);
    [[nodiscard]] CErrorChain* typeCharacter(uint32_t code);
    [[nodiscard]] CErrorChain* deleteKey(int32_t key, bool isCtrl);
    [[nodiscard]] CErrorChain* openVirtualKeyboard();
    void invalidateArea(const CAreaRect& rect);
    CAreaRect innerBox() const;

    CUIParam* mUIParam = nullptr; // a child, registered by itself
    int32_t mElement = -1;
    bool mHasSharedAttribute = false;
    CTarget<CGlobalSettings*> mGlobalSettings;
    const CFontObject* mFont = nullptr; // not owned
    CTreeMap<int32_t, bool> mAcceptedChars;
    bool mIsSelectAllOnFocus = false;
    bool mIsKeyboardAllowed = false;
    int32_t mMaxLength = 0;
    CFlexString mWordBreakChars;
    CTabGroup mTabGroup;
    CFlexString mEditText;
    CFlexString mTextAtFocus;
    int32_t mCursor = -1, mAnchor = -1, mSelectionEnd = -1;
    bool mIsEditing = false;
    bool mIsHover = false;
    bool mIsMouseDown = false;
    bool mIsFocusClickGuard = false;
    bool mIsNewUndoGroup = false;
    bool mIsFirstKeyPending = false;
    bool mIsOpenKeyboardPending = false;
    double mLastDisplayScale = 0;
    SHistory mHistory;
    SHistory mHistorySnapshot;
    int32_t mAlignH = -1, mAlignV = -1; // -1 left/top, 0 centre, 1 right/bottom
    CInlineArray<double> mGlyphX;       // length + 1 entries
    double mOriginX = 0, mTextTop = 0, mBaseline = 0, mTextWidth = 0, mTextHeight = 0, mLeftClip = 0, mScroll = 0;
    int32_t mCursorRect = 0, mSelectionRect = 0, mTextRect = 0;
    CAreaRect mCursorBox, mSelectionBox; // view pixels
    bool mIsCursorVisible = true;
    bool mIsSkipNextBlink = false;
    CInlineArray<SPlacement> mPlacements;
};

} // namespace qlx
