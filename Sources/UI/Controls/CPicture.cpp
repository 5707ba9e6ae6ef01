/*
 * Places one image inside a view's area and hands it to the renderer. Initialisation turns the
 * attributes into alignment codes, crop margins and tiling flags; each layout pass then refreshes
 * the crop rectangle and computes the image position from it. Drawing only uses that stored
 * position, the prepared image and the rectangle index, so layout has to run before the position
 * means anything.
 */
#include "UI/Controls/CPicture.h"

#include "UI/Layout/CViewArea.h"

namespace qlx {

CErrorChain* CPicture::init()
{
    if (CErrorChain* error = CView::init())
        return QLX_PASS_OBJ(error, getFullName());
    // The words are compared exactly: anything else, "Center" too, is the near side.
    const CFlexString& alignH = getAttrString("pic-alignment-h");
    mAlignH = alignH == CFlexString("center") ? 0 : alignH == CFlexString("right") ? 1 : -1;
    const CFlexString& alignV = getAttrString("pic-alignment-v");
    mAlignV = alignV == CFlexString("center") ? 0 : alignV == CFlexString("bottom") ? 1 : -1;
    mAlignmentTarget.init(*this, getEmptyString(), getEmptyString(), nullptr, "pic-alignment-target");
    mCropLeft = mCropTop = mCropRight = mCropBottom = 0;
    const CFlexString& crop = getAttrString("crop");
    // Only the exact text "0" switches cropping off. Other spellings of zero margins still
    // register an extra rectangle, which then covers the whole area.
    mIsCropped = !(crop == CFlexString("0"));
    mIsTilingX = getAttrBool("is-tiling-x");
    mIsTilingY = getAttrBool("is-tiling-y");
    mRectIndex = 1;
    if (mIsCropped) {
        parseBorderSyntax(*this, crop, mCropLeft, mCropTop, mCropRight, mCropBottom, false, true);
        mRectIndex = addDrawRect();
    }
    return nullptr;
}

bool CPicture::prepareDraw()
{
    prepareImageSetImage(mImage, 0, true, 1.0, false, nullptr);
    return true;
}

void CPicture::draw(CSector& sector) { drawPreparedImage(sector, mImage, mX, mY, mRectIndex, mIsTilingX, mIsTilingY); }

CErrorChain* CPicture::handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip)
{
    if (CErrorChain* error = CView::handleViewAreaUpdate(total, clip))
        return QLX_PASS_OBJ(error, getFullName());
    // With a total width of 200, a left margin of 10 and a right margin of 20, the rectangle
    // starts at 10 and is 170 wide. It is set before the alignment below, which may read it.
    if (mIsCropped)
        setDrawRect(mRectIndex, mCropLeft, mCropTop, total.width - (mCropLeft + mCropRight),
                    total.height - (mCropTop + mCropBottom));
    CView* view = mAlignmentTarget.resolve();
    if (!view)
        view = this;
    // A target without a rectangle of the crop's index gives its area.
    const int32_t rectIndex = mRectIndex < view->mDrawRects.count() ? mRectIndex : 1;
    view->getAlignedImageCoords(0, true, mAlignH, mAlignV, rectIndex, mX, mY);
    return nullptr;
}

// The size comes from the image alone; crop margins and alignment do not reduce it.
CErrorChain* CPicture::updateCompactSize()
{
    double width = 0, height = 0;
    getImageSize(0, true, width, height, false);
    if (CErrorChain* error = setAttrDouble("compact-width", width, true))
        return QLX_PASS_OBJ(error, getFullName());
    if (CErrorChain* error = setAttrDouble("compact-height", height, true))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

} // namespace qlx
