/*
 * Lays a grid of border pieces over the view, sized by the corner images, and draws images and a
 * centre into it. A layout or caption change only sets mNeedsPlacing; the next prepareDraw
 * measures the rectangles, aligns the images in them and then prepares what draw needs. Both
 * passes walk the same grid, so rectangles, positions and prepared images have to stay in step.
 * Without borders and corners the grid is bypassed and a single colour fills the view.
 */
#include "UI/Controls/CFrame.h"

#include "Core/Objects/CClassEventTable.h"
#include "Core/Rounding.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CColorSlotSet.h"

#include <algorithm>

namespace qlx {

namespace {

// The image of each piece, [column][row].
constexpr int32_t kPieceImage[CFrame::kColumns][CFrame::kRows] = {{6, 1, 4}, {3, 8, 0}, {7, 2, 5}, {3, -1, -1}};
constexpr int32_t kCenterColorImage = 5;

// A side shorter than this has no piece.
constexpr double kMinimumExtent = 0.1;

} // namespace

void CFrame::registerHandlers(CClassEventTable& table)
{
    CView::registerHandlers(table);
    table.addEvent<&CFrame::onCaptionChanged>("caption-changed");
}

CErrorChain* CFrame::init()
{
    if (CErrorChain* error = CView::init())
        return QLX_PASS_OBJ(error, getFullName());
    mCaption.init(*this, CFlexString(), CFlexString(), nullptr, "path-caption");
    // Ties the caption's title change to the "caption-changed" handler, so a longer or shorter
    // title gets the gap measured again.
    mCaption.addEventLink("title-changed", "caption-changed");
    mHasBorders = getAttrBool("has-borders");
    mHasCenter = getAttrBool("has-center");
    mHasCornersOnly = getAttrBool("has-corners-only");
    mIsFixedFrame = getAttrBool("is-fixed-frame");
    mIsIgnoreColorOpacity = getAttrBool("is-ignore-color-opacity");
    mIsTexturedBackground = getAttrBool("is-textured-background");
    mTextureOffsetX = getAttrInt("textured-background-offset-x");
    // The flags must be read before this point. A plain fill registers no rectangles here and
    // leaves the indices at 0.
    if (mHasBorders || mHasCornersOnly)
        for (int column = 0; column < kColumns; ++column)
            for (int row = 0; row < kRows; ++row)
                mPieceRects[column * kRows + row] = addDrawRect();
    const CFlexString& secondLayer = getAttrString("second-layer-color");
    // Slot 1 takes the attribute with a slash in front ("a" is passed as "/a") and slot 0's name
    // is emptied; without the attribute both slots keep their names.
    if (!secondLayer.isEmpty()) {
        CFlexString absolute("/");
        absolute.append(secondLayer);
        mColorSlots->setSlotName(0, CFlexString());
        mColorSlots->setSlotName(1, absolute);
    }
    return nullptr;
}

CErrorChain* CFrame::handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip)
{
    if (CErrorChain* error = CView::handleViewAreaUpdate(total, clip))
        return QLX_PASS_OBJ(error, getFullName());
    // Only marks the geometry as stale, so several layout updates before a prepare pass cost one
    // measurement.
    mNeedsPlacing = true;
    return nullptr;
}

CErrorChain* CFrame::onCaptionChanged()
{
    mNeedsPlacing = true;
    invalidate();
    return nullptr;
}

// Column 3 exists in the top row only, which also keeps the -1 entries of kPieceImage from being
// used. The centre is an image only when textured; otherwise draw fills it with a colour.
// Corners-only leaves columns 0 and 2 of rows 0 and 2.
bool CFrame::isPieceDrawn(int column, int row) const
{
    if (column == 3 && row > 0)
        return false;
    if (column == 1 && row == 1 && !mIsTexturedBackground)
        return false;
    return !(mHasCornersOnly && (column == 1 || column == 3 || row == 1));
}

void CFrame::updateBorderSizes()
{
    // Cleared first, so that each early return below leaves a frame that draw skips.
    mIsGeometryValid = false;
    if (!mArea)
        return;
    const CAreaRect& total = mArea->getTotalRect();
    const CAreaRect& frame = mIsFixedFrame ? mArea->getClipRect() : total;
    const double width = frame.width, height = frame.height;
    if (width < kMinimumExtent || height < kMinimumExtent)
        return;
    double size[4][2]; // images 4 to 7: width, height
    for (int image = 4; image <= 7; ++image)
        getImageSize(image, true, size[image - 4][0], size[image - 4][1], true);
    // Images 4 to 7 are the bottom-left, bottom-right, top-left and top-right corners, so each
    // side takes the larger of its two corners.
    double left = std::max(size[0][0], size[2][0]), right = std::max(size[1][0], size[3][0]);
    double top = std::max(size[2][1], size[3][1]), bottom = std::max(size[0][1], size[1][1]);
    // Corners that do not fit give up the excess in equal parts: 20 and 10 in a width of 24 are 6
    // too many and become 17 and 7. The middle column is then 0 wide and gets no piece.
    if (left + right > width) {
        const double half = (left + right - width) * 0.5;
        left -= half;
        right -= half;
    }
    if (top + bottom > height) {
        const double half = (top + bottom - height) * 0.5;
        top -= half;
        bottom -= half;
    }
    // Piece rectangles are relative to the total area. A fixed frame is measured on the clip
    // rectangle, so its offset from the total area is added.
    const double dx = mIsFixedFrame ? frame.x - total.x : 0, dy = mIsFixedFrame ? frame.y - total.y : 0;
    const double columnX[3] = {0, left, width - right}, columnWidth[3] = {left, width - left - right, right};
    const double rowY[3] = {0, top, height - bottom}, rowHeight[3] = {top, height - top - bottom, bottom};
    struct SRect {
        double x, y, width, height;
    } rects[kColumns][kRows] = {};
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            if (columnWidth[column] > kMinimumExtent && rowHeight[row] > kMinimumExtent)
                rects[column][row] = {columnX[column] + dx, rowY[row] + dy, columnWidth[column], rowHeight[row]};
    // The top-left corner stands for the whole grid: if it got no rectangle, nothing is drawn.
    mIsGeometryValid = rects[0][0].width > 0;

    // The gap is centred in the top edge and 5 scaled pixels wider than the caption on each side.
    SRect& topEdge = rects[1][0];
    CView* caption = mCaption.resolve();
    if (caption && caption->mArea && !caption->getAttrString("title").isEmpty() && topEdge.width > 0) {
        // For an edge 200 wide, a caption of 80 and scale 1, each piece is (200 - 80) / 2 - 5 = 55
        // wide. The second starts at 55 + 10 + 80 = 145 and ends at 200. If no width is left for
        // the pieces, the whole top edge is dropped.
        const double s = getVisualScale();
        const double captionWidth = caption->mArea->getTotalRect().width;
        const double pieceWidth = (topEdge.width - captionWidth) * 0.5 - 5 * s;
        const SRect second = {topEdge.x + pieceWidth + 10 * s + captionWidth, topEdge.y, pieceWidth, topEdge.height};
        topEdge.width = pieceWidth;
        if (pieceWidth > kMinimumExtent)
            rects[3][0] = second;
        else
            topEdge = {};
    }
    // Every slot is written, the empty ones too, so a piece that lost its room does not keep the
    // rectangle of an earlier layout.
    for (int column = 0; column < kColumns; ++column)
        for (int row = 0; row < kRows; ++row) {
            const SRect& r = rects[column][row];
            setDrawRect(mPieceRects[column * kRows + row], r.x, r.y, r.width, r.height);
        }
}

void CFrame::placeBorderLayers()
{
    const int32_t offset = int32_t(roundHalfAway(mTextureOffsetX * getVisualScale()));
    for (int column = 0; column < kColumns; ++column)
        for (int row = 0; row < kRows; ++row) {
            if (!isPieceDrawn(column, row))
                continue;
            const int slot = column * kRows + row;
            int32_t& x = mPiecePositions[slot][0];
            int32_t& y = mPiecePositions[slot][1];
            // Right-column images align to the right and bottom-row images to the bottom, all
            // others to the left or top. This reads the rectangles, so updateBorderSizes has to
            // run first.
            getAlignedImageCoords(kPieceImage[column][row], true, column == 2 ? 1 : -1, row == 2 ? 1 : -1,
                                  mPieceRects[slot], x, y);
            // The offset shifts only the horizontally tiled columns; the corners and side edges
            // stay where they were aligned.
            if (column == 1 || column == 3)
                x += offset;
        }
}

bool CFrame::prepareDraw()
{
    if (isPlainFill()) {
        getImageSetColor(kCenterColorImage, true, mCenterColor, mCenterShade);
        return mCenterColor != nullptr;
    }
    if (mNeedsPlacing) {
        // Sizes come before positions, because the images are aligned inside the new rectangles.
        mNeedsPlacing = false;
        updateBorderSizes();
        placeBorderLayers();
    }
    if (!mIsGeometryValid)
        return true;
    // Reset on each pass, as draw takes a non-null colour as the order to fill the centre.
    mCenterColor = nullptr;
    mCenterShade = 0;
    if (mHasCenter && !mIsTexturedBackground)
        getImageSetColor(kCenterColorImage, true, mCenterColor, mCenterShade);
    for (int column = 0; column < kColumns; ++column)
        for (int row = 0; row < kRows; ++row) {
            // Skips the slots without an image and an untextured centre. mPieces is indexed by row
            // first, unlike the rectangles: piece (2, 1) is 2 + 4 * 1 = 6 here but 2 * 3 + 1 = 7
            // in mPieceRects.
            const bool isPrepared = (column < 3 || row == 0) && (column != 1 || row != 1 || mIsTexturedBackground);
            if (isPrepared)
                prepareImageSetImage(mPieces[column + kColumns * row], kPieceImage[column][row], true, 1.0,
                                     mIsIgnoreColorOpacity, nullptr);
        }
    return true;
}

void CFrame::draw(CSector& sector)
{
    if (isPlainFill()) {
        if (mCenterColor)
            fillDrawRect(sector, 1, mCenterColor, mCenterShade);
        return;
    }
    if (!mIsGeometryValid)
        return;
    if (mCenterColor)
        fillDrawRect(sector, getPieceRect(1, 1), mCenterColor, mCenterShade);
    for (int column = 0; column < kColumns; ++column)
        for (int row = 0; row < kRows; ++row) {
            if (!isPieceDrawn(column, row))
                continue;
            const int slot = column * kRows + row;
            // The last two arguments select tiling across and down: top and bottom edges tile
            // across, side edges down, a textured centre both ways and corners not at all.
            drawPreparedImage(sector, mPieces[column + kColumns * row], mPiecePositions[slot][0],
                              mPiecePositions[slot][1], mPieceRects[slot], column == 1 || column == 3, row == 1);
        }
}

} // namespace qlx
