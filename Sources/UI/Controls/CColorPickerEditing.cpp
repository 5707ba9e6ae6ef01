// The colour editor's pointer and arithmetic: drags in the gradient square (saturation and value)
// and in the hue strip, the selectors that follow them, and the readout's web colour both ways.
// A drag only moves numbers and selectors; the colour itself is written by the next tick.
#include "UI/Controls/CColorPicker.h"

#include "Core/Rounding.h"
#include "Other/Colour/CColor.h"
#include "UI/Binding/CDynamicColor.h"
#include "UI/Controls/CColorFill.h"
#include "UI/Controls/CPicture.h"
#include "UI/Controls/CReadOut.h"
#include "UI/Controls/ColorPickerMath.h"
#include "UI/Layout/CViewArea.h"

namespace qlx {

using namespace colorpicker;

namespace {

// Of the gradient selector's image: the chosen point lies this far right of and below its corner.
constexpr double kGradSelectorOffset = 15;

} // namespace

// The event's point counts from this view's corner, so adding the view's origin and subtracting
// the picture's gives a point relative to the picture: an x of 50 in a view at 100 becomes 20 in a
// picture at 130. Both outputs are written even when the result is false, and the drags in
// onMouseMove rely on that.
bool CColorPicker::pointIn(CPicture& picture, CAttrMap& parameters, double& x, double& y) const
{
    const CAreaRect& own = mArea->getTotalRect();
    const CAreaRect& area = picture.mArea->getTotalRect();
    x = parameters.valueFor("x").getDouble() + own.x - area.x;
    y = parameters.valueFor("y").getDouble() + own.y - area.y;
    // The margin of 0.01 keeps a point that lies on an edge inside the picture.
    return x > -0.01 && y > -0.01 && x < area.width + 0.01 && y < area.height + 0.01;
}

CErrorChain* CColorPicker::onMousePress(CAttrMap& parameters)
{
    double x, y;
    CPicture* grad = mGrad.getChecked();
    CPicture* spec = mSpec.getChecked();
    if (grad && pointIn(*grad, parameters, x, y)) {
        // A press inside the square is consumed even when the tone can't be edited, so it doesn't
        // fall through to the base view.
        if (isToneEditable()) {
            mIsDraggingGrad = true;
            setGradPosition(x, y);
            mIsToneChanged = true;
        }
        return nullptr;
    }
    if (spec && pointIn(*spec, parameters, x, y)) {
        if (isToneEditable()) {
            mIsDraggingSpec = true;
            setSpecPosition(x, y);
            mIsToneChanged = true;
        }
        return nullptr;
    }
    if (CErrorChain* error = CView::onMousePress(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

CErrorChain* CColorPicker::onMouseMove(CAttrMap& parameters)
{
    double x, y;
    if (mIsDraggingGrad) {
        if (CPicture* grad = mGrad.getChecked()) {
            // The result is ignored on purpose: during a drag the pointer may leave the square,
            // and the position is then clamped to the nearest edge.
            pointIn(*grad, parameters, x, y);
            setGradPosition(x, y);
            mIsToneChanged = true;
        }
        return nullptr;
    }
    if (!mIsDraggingSpec) {
        if (CErrorChain* error = CView::onMouseMove(parameters))
            return QLX_PASS_OBJ(error, getFullName());
        return nullptr;
    }
    CPicture* spec = isToneEditable() ? mSpec.getChecked() : nullptr;
    if (spec) {
        pointIn(*spec, parameters, x, y);
        setSpecPosition(x, y);
        mIsToneChanged = true;
    }
    return nullptr;
}

CErrorChain* CColorPicker::onMouseRelease(CAttrMap& parameters)
{
    // Both flags are cleared before the base view runs, so an error from it can't leave a drag
    // active.
    mIsDraggingGrad = mIsDraggingSpec = false;
    if (CErrorChain* error = CView::onMouseRelease(parameters))
        return QLX_PASS_OBJ(error, getFullName());
    return nullptr;
}

// The arithmetic

void CColorPicker::setGradPosition(double x, double y)
{
    const double k = mArea->getVisualScale();
    mSaturation = positionFraction(x, k);
    // Window y grows downwards while the value grows upwards, hence the inversion.
    mValue = 1 - positionFraction(y, k);
    if (CPicture* selector = mGradSelector.getChecked()) {
        // The borders are in window pixels, so the unscaled picture units and the image offset are
        // multiplied by the scale together. At saturation 0 and value 1 both borders are -15 * k,
        // which puts the image's marked point on the square's top-left corner.
        selector->mArea->setOuterBorderLeft((mSaturation * kPictureUnits - kGradSelectorOffset) * k);
        selector->mArea->setOuterBorderTop((kPictureUnits * (1 - mValue) - kGradSelectorOffset) * k);
    }
}

void CColorPicker::setSpecPosition(double, double y)
{
    const double k = mArea->getVisualScale();
    // Only y matters in the strip: its top is hue 1 and its bottom hue 0.
    const double hue = 1 - positionFraction(y, k);
    hueToRGB(hue, mHueColor);
    if (CColorFill* fill = mColorFill.getChecked()) {
        // Halves round away from zero: a fraction of 0.5 gives 127.5 and so 128.
        const auto byte = [](double fraction) { return int(roundHalfAwayDouble(255 * fraction)); };
        fill->getColor().buildGradient(byte(mHueColor[0]), byte(mHueColor[1]), byte(mHueColor[2]), 0.5, 1.0, 0);
        fill->invalidate();
    }
    if (CPicture* selector = mSpecSelector.getChecked())
        selector->mArea->setOuterBorderTop(-kPictureUnits * hue * k);
}

CErrorChain* CColorPicker::updateReadoutFromSelectors()
{
    CReadOut* readout = isToneEditable() ? mReadout.getChecked() : nullptr;
    if (!readout)
        return nullptr;
    const CFlexString text = formatReadout(packColor(mHueColor, mSaturation, mValue));
    if (CErrorChain* error = readout->setAttrLiteral("title", text, true))
        return QLX_PASS_OBJ(error, getFullName());
    // The mark is dropped only once the readout has taken the text; after an error, or while the
    // tone isn't editable, the change stays pending.
    mIsToneChanged = false;
    return nullptr;
}

CErrorChain* CColorPicker::updateSelectorsFromReadout()
{
    if (mIsWritingTone)
        return nullptr;
    CReadOut* readout = mReadout.getChecked();
    std::int32_t packed = 0;
    if (!readout || !parseReadout(readout->getAttrString("title"), packed))
        return nullptr;
    double hue, saturation, value;
    unpackHsv(packed, hue, saturation, value);
    const double k = mArea->getVisualScale();
    // These positions invert the setters' own arithmetic: a hue of 0.25 is passed as 0.75 of the
    // strip's height, which setSpecPosition turns back into 0.25. Neither setter marks the tone as
    // changed, so following the readout doesn't count as an edit here.
    setSpecPosition(0, (1 - hue) * kPictureUnits * k);
    setGradPosition(saturation * kPictureUnits * k, (1 - value) * kPictureUnits * k);
    return nullptr;
}

} // namespace qlx
