// CTextWrapper: the text engine of a text view. Holds the paragraphs, parses their mark-up ("[B]",
// "[I]", "[C1]", "[C2]", "[SUP]", "[BR]", "[IMG=set#image:colour]") into glyphs and inline images,
// breaks them into lines, positions lines and paragraphs, answers the geometry questions of its
// owner, and edits: cursor, selection, keys, undo history, clipboard, hover and selected paragraph.
// Draws nothing; the owner draws the laid-out items and is told what to redraw. Work is lazy: setters
// mark what must be redone and every query runs update first. Owns its paragraphs and history; used
// by the owner's thread.
#pragma once

#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Memory/CTreeMap.h"
#include "Core/Text/CFlexString.h"
#include "UI/Text/CTextLine.h"
#include "UI/Text/CTextParagraph.h"
#include "UI/Text/CTextPosition.h"
#include "UI/Text/CTextUndoState.h"
#include "UI/Text/CTextWrapperOwner.h"

#include <cstdint>

namespace qlx {

class CFont;
class CFontObject;

class CTextWrapper {
public:
    // Text alignment and vertical alignment values.
    static constexpr std::int32_t kAlignCentre = 0;
    static constexpr std::int32_t kAlignLeft = 1;
    static constexpr std::int32_t kAlignRight = 2;
    static constexpr std::int32_t kAlignJustify = 3;
    static constexpr std::int32_t kAlignVCentre = 0;
    static constexpr std::int32_t kAlignVTop = 1;

    explicit CTextWrapper(CTextWrapperOwner& owner) : mOwner(owner) {}
    CTextWrapper(const CTextWrapper&) = delete;
    CTextWrapper& operator=(const CTextWrapper&) = delete;

    // Paragraphs. Indexes out of range are ignored; getParagraph then yields an empty paragraph.
    std::int32_t addParagraph(const CFlexString& text);
    void insertParagraph(std::int32_t index, const CFlexString& text);
    // False when out of range or the text equals the display text.
    bool setParagraphText(std::int32_t index, const CFlexString& text);
    // Stores the text: "[N/A]" in front disables the paragraph and is dropped from the display text,
    // which the maximum length cuts.
    void assignParagraphText(std::int32_t index, const CFlexString& text);
    void removeParagraph(std::int32_t index);
    void clearParagraphs();
    void setActiveParagraph(std::int32_t index);
    const CTextParagraph& getParagraph(std::int32_t index);
    std::int32_t getParagraphCount() const { return mParagraphs.count(); }

    // Settings; each marks a full re-layout or a re-positioning when it changes something.
    [[nodiscard]] CErrorChain* setFontObject(const CFontObject* fontObject);
    void setTextWrapped(bool isWrapped);
    void setTextAlignment(std::int32_t alignment);
    void setTextAlignmentV(std::int32_t alignment);
    void setAvailableWidth(double width);
    void setAvailableHeight(double height);
    void setLineHeightModifier(double unscaledPixels);
    void setParagraphSpacing(double unscaledPixels);
    void invalidateLayout() { mIsLayoutChanged = true; }

    // Layout and geometry; each runs update first.
    void update();
    void getTextSize(double& width, double& height);
    // The line under y; without exact the lines of the rule paragraph give null.
    CTextLine* lineAtY(double y, bool isExact);
    void positionAtX(double x, CTextLine* line, CTextPosition& position, bool isRedraw, bool isSetRemembered);
    void positionAtChar(std::int32_t paragraph, std::int32_t index, CTextPosition& position, bool isRedraw,
                        bool isSetRemembered, bool isBackward);
    static CTextLine* stepLines(CTextLine* line, std::int32_t count);
    void invalidateParagraph(std::int32_t index);
    void dumpMetrics(COwnedArray<CFlexString>& lines);
    // The line-height modifier's share above and below each line, in display pixels.
    double getLineShift() const;
    // One plain line from top to bottom with the modifier's share on both sides, display pixels.
    double getLinePitch() const;
    double getAscent() const { return mAscent; }
    double getDescent() const { return mDescent; }
    double getFontHeight() const { return mFontHeight; }
    double getAvailableWidth() const { return mAvailableWidth; }

    // Editing, between beginEdit (focus) and endEdit (blur).
    void beginEdit(bool isSelectAll, bool isKeepSelectAll);
    void endEdit();
    void blinkCursor();
    // A key code (a character below 0xE000 or an EKeyCode); isEndEdit tells the owner to end the edit.
    void handleKey(std::int32_t code, bool isCtrl, bool isShift, bool& isEndEdit);

    // Positions and selection.
    void normalizePosition(std::int32_t& paragraph, std::int32_t& index) const;
    void orderPositions(std::int32_t& paragraphA, std::int32_t& indexA, std::int32_t& paragraphB,
                        std::int32_t& indexB) const;
    // Characters from the position to the next (+1) or previous (-1) word border, signed.
    std::int32_t wordDistance(const CTextPosition& position, std::int32_t direction);
    void refreshCursor();
    void invalidateCursor(const CTextPosition& position);
    void invalidateSelection();
    void collapseSelection(bool isRedraw);
    void extendSelection(const CTextPosition& position);
    void updateSelectionRects();
    void selectAll(bool isMoveCursor);

    // Edits at the cursor.
    void insertChar(std::uint32_t character, bool isAdvance);
    void insertText(const CFlexString& text, bool isAdvance);
    void splitParagraph();
    void deleteChars(std::int32_t count);
    void deleteRange(std::int32_t paragraphA, std::int32_t indexA, std::int32_t paragraphB, std::int32_t indexB,
                     std::int32_t& resultParagraph, std::int32_t& resultIndex);
    void deleteSelection(bool isSaveUndoState);
    // Only these characters (1 to 0xDFFF) are typed and pasted; an empty text accepts all.
    void setAcceptChars(const CFlexString& text);
    bool isAcceptedChar(std::int32_t code) const;

    // Undo history and clipboard.
    void pushUndoState();
    void undo();
    void redo();
    void restoreUndoState(const CTextUndoState& state);
    void copy();
    void paste();

    // Mouse and paragraph selection.
    void trackMouse(double x, double y, bool isDragging);
    void pressMouse(double x, double y, bool isDoubleClick);
    bool isDisabledAtY(double y);
    void clickSelect(double y);
    bool selectParagraph(std::int32_t index);

    // Written directly by the owner.
    double mBorderLeft = 0.0, mBorderRight = 0.0, mBorderTop = 0.0, mBorderBottom = 0.0;
    std::int32_t mMaxParagraphLength = 0; // 0 or less: no limit
    bool mIsAllowNoParagraphs = false;
    bool mIsPassword = false;
    CFlexString mActivePrefix;            // shown before the active paragraph
    bool mIsReadOnly = false;
    bool mIsParagraphsHoverable = false;
    bool mIsParagraphsSelectable = false;
    bool mIsAllowLineBreak = true;
    bool mIsAllowParagraphSplit = true;

    // Read directly by the owner.
    CTextPosition mCursor;
    bool mIsCursorVisible = false;
    bool mIsSkipNextBlink = false;
    bool mIsCancelled = false;
    std::int32_t mHoverParagraph = -1;
    std::int32_t mSelectedParagraph = -1;
    std::int32_t mActiveParagraph = -1;
    struct SRect {
        double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    };
    SRect mSelectionRects[3]; // the first line's part, the whole lines between, the last line's part
    CTextPosition mSelectionAnchor;
    CTextPosition mSelectionEnd;
    bool mIsKeepSelectAll = false;

    // The five styles (bold, bold-italic, italic, regular, superscript) the layout uses.
    const CFont* getStyle(int style) const { return mStyles[style]; }

private:
    static constexpr int kStyleCount = 5;
    struct SScanState;

    void parseMarkup(std::int32_t index);
    void positionLines();
    void queueParse(std::int32_t index);
    CFlexString processedText(std::int32_t index) const;
    double lineStartX(double width) const;
    const CTextParagraph& paragraphAt(std::int32_t index) const;
    std::int32_t displayLength(std::int32_t index) const { return paragraphAt(index).mDisplayText.length(); }
    bool isRuleParagraph(std::int32_t index) const;
    CTextLine* firstLine() const;
    void moveCursor(const CTextPosition& position);
    bool isSameTexts(const CTextUndoState& state) const;
    void stepUndo(std::int32_t direction);
    void handleMoveKey(std::int32_t code, bool isCtrl, CTextLine* line);

    CTextWrapperOwner& mOwner;
    CTreeMap<double, CTextLine*> mLineIndex; // by the y where each line starts
    double mAvailableHeight = 0.0;
    double mAvailableWidth = 0.0;
    CTextParagraph mDefaultParagraph;
    const CFont* mStyles[kStyleCount] = {};
    bool mIsPositionsDirty = false;
    bool mIsTextWrapped = false;
    bool mIsLayoutChanged = false;
    double mLineHeightModifier = 0.0;
    double mParagraphSpacing = 0.0;
    double mAscent = 0.0, mDescent = 0.0, mFontHeight = 0.0;
    COwnedArray<CTextParagraph> mParagraphs;
    std::int32_t mTextAlignment = kAlignCentre;
    std::int32_t mTextAlignmentV = kAlignVTop;
    double mTextWidth = 0.0;
    double mTextHeight = 0.0;
    double mAlignOffsetY = 0.0;
    CInlineArray<std::int32_t> mParseQueue;
    COwnedArray<CTextUndoState> mUndoHistory;
    std::int32_t mUndoPosition = -1;
    CTreeMap<std::int32_t, bool> mAcceptChars;
};

} // namespace qlx
