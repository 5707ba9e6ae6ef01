// CFrame ("ui:frame-base", "ui:shadow"): a panel drawn from the nine border images of its image-set
// range (edges tiled, corners aligned), with an optional centre fill in the colour of the
// bottom-right corner or a tiled centre texture, and a gap in the top edge around a caption view.
// Reads its attributes once at init; the geometry is measured lazily in the prepare pass after a
// layout or caption change. Base of the buttons and of every draggable window. Configured and
// prepared on the user-interface thread; draw only reads what prepareDraw left.
#pragma once

#include "Core/Objects/CTarget.h"
#include "UI/Views/CView.h"

namespace qlx {

class CFrame : public CView {
public:
    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    void draw(CSector& sector) override;
    bool prepareDraw() override;
    [[nodiscard]] CErrorChain* handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip) override;

    // "caption-changed": the caption's title changed, so the gap is measured again.
    [[nodiscard]] virtual CErrorChain* onCaptionChanged();
    // The two steps of the geometry: the pieces' draw rectangles, then their images' positions.
    virtual void updateBorderSizes();
    virtual void placeBorderLayers();

    // The grid: columns 0 left, 1 middle, 2 right, 3 the top edge's second piece beside a caption;
    // rows 0 top, 1 middle, 2 bottom.
    static constexpr int kColumns = 4;
    static constexpr int kRows = 3;

    // The index of the view draw rectangle of a piece; 0 when the frame has no pieces.
    int32_t getPieceRect(int column, int row) const { return mPieceRects[column * kRows + row]; }
    bool isGeometryValid() const { return mIsGeometryValid; }

private:
    // Whether the piece is placed and drawn under the frame's flags.
    bool isPieceDrawn(int column, int row) const;
    bool isPlainFill() const { return !mHasBorders && !mHasCornersOnly; }

    CTarget<CView*> mCaption;
    const CColor* mCenterColor = nullptr; // not owned; null: no fill
    int32_t mCenterShade = 0;             // entry of the centre colour's table
    CPreparedImage mPieces[kColumns * kRows];    // column + kColumns * row
    int32_t mPieceRects[kColumns * kRows] = {};  // column * kRows + row
    int32_t mPiecePositions[kColumns * kRows][2] = {}; // column * kRows + row; window pixels
    bool mHasBorders = true;
    bool mHasCenter = true;
    bool mHasCornersOnly = false;
    bool mIsFixedFrame = false;
    bool mIsGeometryValid = false;
    bool mIsIgnoreColorOpacity = false;
    bool mIsTexturedBackground = false;
    bool mNeedsPlacing = true;
    int32_t mTextureOffsetX = 0; // unscaled pixels
};

} // namespace qlx
