// CSimpleSlider ("ui:simple-slider"): a one-dimensional slider of element 0 of a UI parameter: a
// track of three images and a thumb. All editing goes through its child ".ui-param-controller"
// (not owned: a child of the tree); the slider places the thumb and decides what a press on the
// thumb, a drag, a double-click and the wheel mean. While a drag runs with Alt held it shows the
// multi-change display named by "multichange-display". Owns its prepared images. User-interface
// thread; drawn by the render threads from what prepareDraw left.
#pragma once

#include "Core/Objects/CTarget.h"
#include "UI/Binding/CUIParamUpdateHandler.h"
#include "UI/Views/CView.h"

namespace qlx {

class CGlobalSettings;
class CMultiChangeDisplay;
class CUIParamController;

class CSimpleSlider : public CView, public CUIParamUpdateHandler {
public:
    static void registerHandlers(CClassEventTable& table);

    [[nodiscard]] CErrorChain* init() override;
    [[nodiscard]] CErrorChain* initChilds() override;
    [[nodiscard]] virtual CErrorChain* attrUiStyleShadowHidden(CAttrValue& value);

    // Mouse events: "x" and "y" are in view coordinates.
    [[nodiscard]] CErrorChain* onMouseExit() override;
    [[nodiscard]] CErrorChain* onMouseMove(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMousePress(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseRelease(CAttrMap& parameters) override;
    [[nodiscard]] CErrorChain* onMouseWheel(CAttrMap& parameters) override;

    void draw(CSector& sector) override;
    bool prepareDraw() override;
    [[nodiscard]] CErrorChain* handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip) override;
    [[nodiscard]] CErrorChain* updateCompactSize() override;

    void onUIParamActivated(CUIParam& param) override;
    void onUIParamDeactivated(CUIParam& param) override;
    [[nodiscard]] CErrorChain* onUIParamChange(CUIParam& param, int32_t elementOffset, int32_t elementCount) override;

    // The shown value (normalised) and the thumb centre in window pixels.
    double getValue() const { return mValue; }
    int32_t getThumbX() const { return mThumbX; }
    int32_t getThumbY() const { return mThumbY; }
    bool isHovered() const { return mIsHovered; }

private:
    static constexpr int kImageCount = 6;

    // The thumb centre along the axis for the current value.
    void placeThumb();
    // The point (view coordinates) lies on the thumb: within 0.4 of its size of the centre.
    bool hitThumb(double x, double y) const;
    bool isDragRunning() const;

    double mGrabX = 0; // view coordinates, from the thumb centre
    double mGrabY = 0;
    int32_t mThumbX = 0; // window pixels
    int32_t mThumbY = 0;
    int32_t mBaseX = 0; // window pixels: the view's top-left corner
    int32_t mBaseY = 0;
    double mThumbWidth = 0; // display pixels
    double mThumbHeight = 0;
    double mTravel = 0; // display pixels
    int32_t mTrackX[3] = {}; // start cap, middle, end cap; window pixels
    int32_t mTrackY[3] = {};
    int32_t mTrackRects[3] = {};
    CPreparedImage mImages[kImageCount]; // track start, middle, end, shadow, thumb, pressed thumb
    CTarget<CGlobalSettings*> mGlobalSettings;
    bool mIsHovered = false;
    bool mIsShadowHidden = false;
    bool mIsVertical = false;
    bool mIsDragDrawn = false; // the pressed thumb, as prepareDraw found the drag
    CTarget<CMultiChangeDisplay*> mMultiChange;
    double mValue = 0;
    CUIParamController* mController = nullptr; // a child, not owned
};

} // namespace qlx
