// CCaption ("ui:caption"): one line of text in the regular style of a font, with inline images
// ("[IMG=set#image:colour]") and an optional outline-and-drop shadow. Lighter than a text view: no
// paragraphs, wrapping, selection or editing; it scans its text itself and measures itself so that a
// "compact" width or height follows the text; with "is-elided-at-start" a text wider than the caption
// keeps its end (a path its file name) after "..." in place of its start. Colour slot 0 is the text, slot 1 the shadow. Built and
// prepared on the user-interface thread; drawn by the render threads.
#pragma once

#include "Core/Memory/CInlineArray.h"
#include "UI/Views/CView.h"

namespace qlx {

class CFontObject;
class CFont;

class CCaption : public CView {
public:
    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* initChilds() override;
    void draw(CSector& sector) override;
    bool prepareDraw() override;

    [[nodiscard]] virtual CErrorChain* attrFontName(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrTextAlignment(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrTextAlignmentV(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrTextColor(CAttrValue& value);
    [[nodiscard]] virtual CErrorChain* attrTitle(CAttrValue& value);

    [[nodiscard]] CErrorChain* handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip) override;
    [[nodiscard]] CErrorChain* updateCompactSize() override;

    // The size of the text in window pixels: glyph advances floored (the last rounded), images
    // rounded; the height is the regular style's ascent plus descent, or a taller image's.
    void measureText(double& width, double& height);

    struct SRun {
        int32_t x, y; // window pixels
        CPreparedLayer* layer;
    };
    const CInlineArray<SRun>& getRuns() const { return mRuns; }
    const CFlexString& getText() const { return mText; }

private:
    // One item of the text at index: a glyph or an image layer (null: none), the image's colour
    // name; the index moves to the item's last character.
    CImageLayer* nextItem(int32_t& index, CFlexString& colorName, bool& isImage);
    void layoutCopy(double dx, double dy, const CColor* color);
    // The index of the first character drawn after "..." when the text does not fit width (window
    // pixels), and the advance of the "..." (0 and 0 when it fits or is not elided).
    int32_t elisionStart(double width, double& dotsAdvance);
    const CFont* regularStyle() const;

    const CFontObject* mFont = nullptr; // not owned
    double mSeenScale = 0;
    double mRightSideGap = 0; // unscaled pixels
    CFlexString mText;
    int32_t mAlignH = -1; // -1 left, 0 centre, 1 right
    int32_t mAlignV = -1; // -1 top, 0 centre, 1 bottom
    double mTextWidth = 0;
    double mTextHeight = 0;
    CInlineArray<SRun> mRuns;
    bool mIsShadowOn = false;
    bool mIsElidedAtStart = false;
};

} // namespace qlx
