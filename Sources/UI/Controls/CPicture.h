// CPicture ("ui:picture"): shows image 0 of its image-set range (the state's range when the state
// names one), aligned inside its own area or inside the area of another view, optionally clipped
// to its area less crop margins, optionally repeated across the sector. Its attributes are read
// once, at init. Owns its prepared image. Set up and laid out on the user-interface thread; drawn by
// the render threads from what prepareDraw and the layout left.
#pragma once

#include "Core/Objects/CTarget.h"
#include "UI/Views/CView.h"

namespace qlx {

class CPicture : public CView {
public:
    [[nodiscard]] CErrorChain* init() override;
    bool prepareDraw() override;
    void draw(CSector& sector) override;
    [[nodiscard]] CErrorChain* handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip) override;
    [[nodiscard]] CErrorChain* updateCompactSize() override;

    // The image's top-left corner in window pixels, as last aligned.
    int32_t getX() const { return mX; }
    int32_t getY() const { return mY; }

private:
    int32_t mX = 0;
    int32_t mY = 0;
    CTarget<CView*> mAlignmentTarget;
    int32_t mAlignH = 0; // -1 left, 0 centre, 1 right
    int32_t mAlignV = 0; // -1 top, 0 centre, 1 bottom
    double mCropLeft = 0; // window pixels
    double mCropTop = 0;
    double mCropRight = 0;
    double mCropBottom = 0;
    CPreparedImage mImage;
    bool mIsCropped = false;
    bool mIsTilingX = false;
    bool mIsTilingY = false;
    int32_t mRectIndex = 1; // the own crop rectangle, or 1: the view's area
};

} // namespace qlx
