// CTextView ("ui:textview"): paragraphs of marked-up text laid out by its own CTextWrapper: a label,
// a multi-line text, an editable field or a list whose paragraphs can be hovered and selected. The
// text is the "title" (one paragraph), the items of a text source (one paragraph each, titles cut
// before the last separator; "no-items-title" and a disabled view when there is none) or the texts
// of its content children. Measures itself into its compact size, keeps its scroll ratios, prepares
// the visible lines and draws them with the hover and selection fills. With the key focus it edits
// through the wrapper (cursor blinking on the window's cursor timer); Tab moves along its tab group;
// a release on an item answers the popup's opener; a click can replace a paragraph by an in-place
// edit box (a child made from "editbox-popup-tag" whose "readout" edits a copy). Lives on the
// user-interface thread; drawn by the render threads.
#pragma once

#include "Core/Memory/COwnedArray.h"
#include "Core/Objects/CTarget.h"
#include "UI/Drawing/CIntRect.h"
#include "UI/Lists/CTabGroup.h"
#include "UI/Text/CTextViewLine.h"
#include "UI/Text/CTextWrapper.h"
#include "UI/Views/CView.h"

#include <memory>

namespace qlx {

class CDynList;
class CGlobalSettings;
class CImageLayer;
class CValueList;

class CTextView : public CView, public CTextWrapperOwner {
public:
    // Colour slots.
    static constexpr int32_t kHoverSlot = 0;
    static constexpr int32_t kSelectSlot = 1;
    static constexpr int32_t kSelectTextSlot = 2;
    static constexpr int32_t kTextSlot = 3; // then "[C1]" and "[C2]"

    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* initChilds() override;
    // The view's entry carries the wrapper's metrics (font, line and paragraph positions).
    [[nodiscard]] CErrorChain* dumpTree(CObject* object, unsigned level, const COwnedArray<CFlexString>* extraLines) override;
    bool prepareDraw() override;
    void draw(CSector& sector) override;

    [[nodiscard]] virtual CErrorChain* attrFontName(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrIsParagraphHoverable(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrIsParagraphSelectable(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrIsTextWrapped(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrLineHeightModifier(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrMaxTextHeight(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrParagraphHoverColor(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrParagraphSelectColor(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrParagraphSelectTextColor(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrParagraphSpacing(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrTextAlignment(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrTextAlignmentV(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrTextColor(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrTextColor1(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrTextColor2(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrTitle(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* onAutoClick(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onCopy();
    [[nodiscard]] virtual CErrorChain* onCursorTimer();
    [[nodiscard]] virtual CErrorChain* onEditboxTextChanged(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* onEditboxTimer();
    [[nodiscard]] virtual CErrorChain* onPaste();
    [[nodiscard]] virtual CErrorChain* onTextSourceUpdate();
    [[nodiscard]] virtual CErrorChain* onVirtualKeyboardPress(CAttrMap& parameters);
    [[nodiscard]] virtual CErrorChain* sendTextChanged();

    void detach() override;
    [[nodiscard]] CErrorChain* onBlur() override;
    [[nodiscard]] CErrorChain* onFocus(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onKeyPress(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseEnter() override;
    [[nodiscard]] CErrorChain* onMouseExit() override;
    [[nodiscard]] CErrorChain* onMouseTopExit() override;
    [[nodiscard]] CErrorChain* onMouseMove(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMousePress(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseRelease(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseReleaseR(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseWheel(CAttrMap& parameters) override;

    [[nodiscard]] CErrorChain* handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip) override;
    [[nodiscard]] CErrorChain* updateCompactSize() override;

    int32_t addParagraph(const CFlexString& text);
    // Shows these titles (already cut), keeping unchanged paragraphs as they are; none shows
    // "no-items-title" and disables the view. An active index of 0 or more marks that paragraph.
    [[nodiscard]] CErrorChain* showTitles(const COwnedArray<CFlexString>& titles, int32_t activeIndex);
    [[nodiscard]] CErrorChain* readTextSource();
    [[nodiscard]] CErrorChain* checkSelectedParagraph(bool isSendEvent);
    [[nodiscard]] CErrorChain* updateScrollRange();
    // The next compact-size update (within a second) scrolls the selected paragraph into view.
    void revealSelectedParagraph();
    // Centres the paragraph to scroll to in the view; with onlyWhenNotAtTop nothing for one at the top.
    [[nodiscard]] CErrorChain* scrollToParagraph(bool onlyWhenNotAtTop);

    // Key focus: "change-key-focus" on the view's window (an empty name takes the focus away);
    // Tab and Shift+Tab through the tab group (an edit box's readout: its owner's).
    [[nodiscard]] CErrorChain* changeKeyFocus(const CFlexString& viewName, bool isTab);
    [[nodiscard]] CErrorChain* moveKeyFocusInTabGroup(bool isBackwards);

    // In-place editing: the edit box over the paragraph (-1: the selected one) opens at the next
    // layout update; with ask the "editbox-can-rename-event" target is asked first.
    [[nodiscard]] CErrorChain* editParagraph(int32_t index, bool isAsk);
    [[nodiscard]] CErrorChain* openEditBox();
    void closeEditBox();
    // A list item that opens a sub-list opens it as a popup list to the right, level with the item.
    [[nodiscard]] CErrorChain* openPopupList(int32_t index, bool& isOpened);
    // The dynamic list has a sub-list for the item.
    bool hasSubList(int32_t index);
    // The remove glyph of a removable list sits at the right end of the hover paragraph (width 0:
    // not shown); with isDraw it is also prepared for this pass.
    void placeRemoveGlyph(bool isDraw);
    // The mouse at (x, y) in content pixels is over the remove glyph, with 4 pixels to spare.
    void updateRemoveGlyphHover(double x, double y);
    const CIntRect& getRemoveGlyphBox() const { return mRemoveGlyphBox; }
    bool isRemoveGlyphHover() const { return mIsRemoveGlyphHover; }
    const CFlexString& getEditBoxPath() const { return mEditBoxPath; }
    int32_t getEditedParagraph() const { return mEditedParagraph; }
    // A title shown from a list: the part before the last separator, when there is one.
    static CFlexString cutAtSeparator(const CFlexString& title, const CFlexString& separator);
    // The items a list keeps when the row at index is removed: the others, values and all.
    static void itemsWithoutRow(const COwnedArray<CFlexString>& items, int32_t index, COwnedArray<CFlexString>& kept);

    CTextWrapper* getWrapper() const { return mWrapper.get(); }
    const COwnedArray<CTextViewLine>& getLines() const { return mLines; }
    bool isNoItems() const { return mIsNoItems; }
    bool isFocused() const { return mIsFocused; }

    // CTextWrapperOwner
    double getTextDisplayScale() const override { return getVisualScale(); }
    void onTextSizeChanged() override;
    void updateHighlightRects() override;
    void invalidateTextRect(double x, double y, double width, double height) override;
    void invalidateText() override { invalidate(); }
    CImage* findTextImage(const CFlexString& setPath, const CFlexString& imageName) override;

private:
    // The "x", "y" of a mouse event (view pixels, from the box) in content pixels, where the wrapper
    // places its lines: scrolling moves the content against the box.
    void getContentPosition(CAttrMap& parameters, double& x, double& y) const;
    // "popup-result" to the object named by the result target's redirect attribute, when it exists.
    [[nodiscard]] CErrorChain* deliverResult(const CObject& resultTarget);
    // The first layer of "remove-paragraph-glyph" in the set "remove-paragraph-image-set".
    [[nodiscard]] CErrorChain* findRemoveGlyph();
    // The text comes from a dynamic list, else a value list, else the content children.
    [[nodiscard]] CErrorChain* bindTextSource();
    // The window renderer's focus-lost guard cleared and "focus-lost" sent: editing ends now.
    [[nodiscard]] CErrorChain* endEditNow();
    // A release on the pressed remove glyph: the hover item leaves the value list and the text,
    // the selection and the scroll offset stay with the items that remain.
    [[nodiscard]] CErrorChain* removeHoverParagraph(double x, double y);
    [[nodiscard]] CErrorChain* startClickEditTimer();
    void dropClickEditTimer();
    // The cursor timer of the view's window, or its full name when not yet made.
    CFlexString cursorTimerName() const;
    bool isVirtualKeyboardShown();
    [[nodiscard]] CErrorChain* openVirtualKeyboard();
    // "reset-auto-click" on the view's window.
    [[nodiscard]] CErrorChain* resetAutoClick();
    // The next layout pass reports the view's area to handleViewAreaUpdate.
    void requestAreaUpdate();
    // It or a placement ancestor is disabled.
    bool isDisabledHere() const;
    [[nodiscard]] CErrorChain* setSlot(int32_t slot, const CFlexString& name);
    [[nodiscard]] CErrorChain* setAlignment(int32_t alignment, bool isVertical);
    void prepareLine(CTextViewLine& record, const CTextLine& line, double originX, double originY,
                     const CAreaRect& view);
    const CColor* itemColor(const CTextLineItem& item, const CTextParagraph& paragraph, bool isSelected, int32_t layer);

    std::unique_ptr<CTextWrapper> mWrapper;
    CFlexString mTitle;
    CFlexString mSeparator;
    CFlexString mFontName;
    bool mIsNoItems = false;
    bool mIsFocused = false;
    bool mIsUpdateWhenFocused = false;
    bool mIsAcceptEnter = false;
    bool mIsEditOnClick = false;
    bool mIsEditOnSingleClick = false;
    bool mIsEditOnDoubleClick = false;
    bool mIsSelectAllOnFocus = false;
    bool mIsVirtualKeyboardAllowed = false;
    bool mIsButtonDown = false;
    bool mIsDoubleClickSeen = false; // the next left release starts no click-edit timer
    bool mIsEditBoxPending = false;
    bool mIsKeyboardPending = false;
    int32_t mRequestedEditParagraph = -1;
    int32_t mEditedParagraph = -1;
    int32_t mScrollParagraph = -1;
    double mScrollUntil = 0;       // window time until which a compact-size update scrolls there
    CFlexString mSavedTitle;       // the first paragraph when the focus came
    CTabGroup mTabGroup;
    CFlexString mEditBoxPath;
    CObject* mClickEditTimer = nullptr; // child "editbox-timer"
    CTarget<CDynList*> mDynList; // any object offering a dynamic list (a quick preset selector is a button)
    CTarget<CValueList*> mValueList;
    int32_t mListKey = 0;          // the dynamic list's key of the items shown
    int32_t mParentListId = 0;
    int32_t mParentItem = 0;
    CImageLayer* mArrowLayer = nullptr; // the sub-list arrow, not owned
    CImageLayer* mRemoveGlyph = nullptr; // first layer of the remove glyph, not owned
    CPreparedLayer* mRemoveGlyphPrepared = nullptr;
    CIntRect mRemoveGlyphBox;            // window pixels
    bool mIsRemoveGlyphHover = false;
    bool mIsRemoveGlyphPressed = false;  // from a press on the glyph to the next release
    double mPendingHoverX = 0, mPendingHoverY = 0; // window pixels; (0, 0) none
    CTarget<CGlobalSettings*> mGlobalSettings;
    COwnedArray<CFlexString> mSourceTitles; // the text source's titles as it gave them
    bool mIsTextWrapped = false;
    double mDisabledOpacity = 0;
    double mMaxTextHeight = 0;
    double mLastTextHeight = -1;
    double mAvailableHeight = -1;
    int32_t mAlignment = CTextWrapper::kAlignCentre;
    int32_t mAlignmentV = CTextWrapper::kAlignVTop;
    int32_t mHoverRect = 0, mSelectedRect = 0, mCursorRect = 0, mSelectionRects[3] = {};
    bool mHasHighlight = false;
    const CColor* mHoverColor = nullptr;
    const CColor* mSelectColor = nullptr;
    const CColor* mSelectTextColor = nullptr;
    COwnedArray<CTextViewLine> mLines;
};

} // namespace qlx
