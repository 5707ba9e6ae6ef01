// CTextView ("ui:textview"): paragraphs of marked-up text laid out by its own CTextWrapper: a label,
// a multi-line text or a list whose paragraphs can be hovered and selected. The text is the "title"
// (one paragraph) or the items of a text source (one paragraph each, titles cut before the last
// separator; "no-items-title" and a disabled view when there is none). Measures itself into its
// compact size, keeps its scroll ratios, prepares the visible lines and draws them with the
// hover and selection fills. Lives on the user-interface thread; drawn by the render threads.
#pragma once

#include "Core/Memory/COwnedArray.h"
#include "UI/Text/CTextViewLine.h"
#include "UI/Text/CTextWrapper.h"
#include "UI/Views/CView.h"

#include <memory>

namespace qlx {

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
    [[nodiscard]] virtual CErrorChain* onTextSourceUpdate();
    [[nodiscard]] virtual CErrorChain* sendTextChanged();

    [[nodiscard]] CErrorChain* onMouseMove(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseRelease(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseReleaseR(CAttrMap& parameters) override;

    [[nodiscard]] CErrorChain* handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip) override;
    [[nodiscard]] CErrorChain* updateCompactSize() override;

    int32_t addParagraph(const CFlexString& text);
    // Shows these titles (already cut), keeping unchanged paragraphs as they are; none shows
    // "no-items-title" and disables the view. An active index of 0 or more marks that paragraph.
    [[nodiscard]] CErrorChain* showTitles(const COwnedArray<CFlexString>& titles, int32_t activeIndex);
    [[nodiscard]] CErrorChain* readTextSource();
    [[nodiscard]] CErrorChain* checkSelectedParagraph(bool isSendEvent);
    [[nodiscard]] CErrorChain* updateScrollRange();
    // A title shown from a list: the part before the last separator, when there is one.
    static CFlexString cutAtSeparator(const CFlexString& title, const CFlexString& separator);
    // The items a list keeps when the row at index is removed: the others, values and all.
    static void itemsWithoutRow(const COwnedArray<CFlexString>& items, int32_t index, COwnedArray<CFlexString>& kept);

    CTextWrapper* getWrapper() const { return mWrapper.get(); }
    const COwnedArray<CTextViewLine>& getLines() const { return mLines; }
    bool isNoItems() const { return mIsNoItems; }

    // CTextWrapperOwner
    double getTextDisplayScale() const override { return getVisualScale(); }
    void onTextSizeChanged() override;
    void updateHighlightRects() override;
    void invalidateTextRect(double x, double y, double width, double height) override;
    void invalidateText() override { invalidate(); }
    CImage* findTextImage(const CFlexString& setPath, const CFlexString& imageName) override;

private:
    // "popup-result" to the object named by the result target's redirect attribute, when it exists.
    [[nodiscard]] CErrorChain* deliverResult(const CObject& resultTarget);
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
