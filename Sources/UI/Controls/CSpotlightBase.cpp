// The spotlight's geometry, fall-off table and blend. Per pixel one squared distance, one table
// interpolation and three integer blends, only inside the span of a row where the light is above
// its far tint; the rest of the row takes the far tint from a byte table per channel. The
// exponential is never evaluated per pixel; drawing allocates nothing.
#include "UI/Controls/CSpotlightBase.h"

#include "Core/Rounding.h"
#include "Core/Text/NumberText.h"
#include "Other/Colour/CColor.h"
#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Views/CColorSlotSet.h"
#include "UI/Windows/CSector.h"

#include <algorithm>
#include <cmath>

namespace qlx {

namespace {

constexpr double kFullStrength = 32768; // D of the full light
// Keeps D x 255 well inside 64 bits however large the amplitude is.
constexpr double kMaxStrength = 1e15;

// A whole text as a decimal number, 0 when it is none (or not finite).
double parseNumber(const CFlexString& text)
{
    bool isValid = false;
    const double value = text.isWide() ? parseDoubleW(text.textW(), &isValid) : parseDoubleA(text.textA(), &isValid);
    return isValid && std::isfinite(value) ? value : 0;
}

std::int64_t truncStrength(double d) { return std::int64_t(std::clamp(d, -kMaxStrength, kMaxStrength)); }

} // namespace

CErrorChain* CSpotlightBase::init()
{
    if (CErrorChain* error = CView::init())
        return QLX_PASS_OBJ(error, getFullName());
    std::fill(std::begin(mTable), std::end(mTable), 0.0);
    mAmplitude = -1.0;
    mCenterX = mCenterY = 0.5;
    mRadius = 0;
    mIsGeometryDirty = true;
    mBrightness = getAttrDouble("brightness");
    if (!std::isfinite(mBrightness))
        mBrightness = 0;
    mColor = mColorSlots ? mColorSlots->findNamedColor(getAttrString("color"), 0) : nullptr;
    mUseWindowSize = getAttrBool("use-window-size-center");
    return nullptr;
}

CErrorChain* CSpotlightBase::handleViewAreaUpdate(const CAreaRect& total, const CAreaRect& clip)
{
    if (CErrorChain* error = CView::handleViewAreaUpdate(total, clip))
        return QLX_PASS_OBJ(error, getFullName());
    mIsGeometryDirty = true;
    return nullptr;
}

double CSpotlightBase::readLength(const char* name, double reference) const
{
    const CFlexString& text = getAttrString(name);
    if (text.matchesMask("*%"))
        return parseNumber(text.substring(0, text.length() - 1)) * reference / 100;
    return parseNumber(text) * mArea->getVisualScale();
}

void CSpotlightBase::updateGeometry()
{
    mIsGeometryDirty = false;
    const CAreaRect& area = mArea->getTotalRect();
    const CAreaRect& window = mRootView->mArea->getTotalRect();
    mCenterX = readLength("center-x", mUseWindowSize ? window.width : area.width);
    mCenterY = readLength("center-y", mUseWindowSize ? window.height : area.height);
    mCenterX += readLength("offset-x", area.x);
    mCenterY += readLength("offset-y", area.y);
    mRadius = readLength("radius", std::max(area.width, area.height));
}

bool CSpotlightBase::prepareDraw()
{
    if (!mColor && mColorSlots) // the window's palette was not bound yet at init
        mColor = mColorSlots->findNamedColor(getAttrString("color"), 0);
    if (mIsGeometryDirty)
        updateGeometry();
    const double amplitude = kFullStrength * (mColor ? mColor->getOpacity() : 1.0) * mBrightness;
    if (!isNearlyEqual(amplitude, mAmplitude)) {
        mAmplitude = amplitude;
        for (int i = 0; i <= kTableSteps; ++i) {
            const double e = 0.07 * i;
            mTable[i] = amplitude * (11.768513091756 - e)
                / (e * e * e * e + 5.82967906616499 * e * e + 10.6368849774454 * e + 11.768513091756);
        }
    }
    const CAreaRect& area = mArea->getTotalRect();
    mViewLeft = area.x;
    mViewTop = area.y;
    const std::uint8_t* table = mColor ? mColor->getTable() : nullptr;
    for (int channel = 0; channel < 3; ++channel) {
        mColorBgr[channel] = table ? table[4 * 255 + channel] : 255;
        for (int c = 0; c < 256; ++c)
            mFarLut[channel][c] = blend(truncStrength(mTable[kTableSteps]), mColorBgr[channel], c);
    }
    CView::prepareDraw();
    return true;
}

std::uint8_t CSpotlightBase::blend(std::int64_t d, int colorChannel, int channel)
{
    return std::uint8_t(std::clamp<std::int64_t>(channel + ((d * (colorChannel - channel)) >> 15), 0, 255));
}

void CSpotlightBase::draw(CSector& sector)
{
    if (!(mRadius > 0))
        return;
    const double k = 1.5 / mRadius;
    const double q = kTableSteps * k * k / 7;
    const std::int64_t farStrength = truncStrength(mTable[kTableSteps]);
    CLinearBitmap& bitmap = *sector.mTarget;
    const CIntRect& rect = sector.mDrawRect;
    const int32_t left = rect.x, right = rect.x + rect.width;
    // Window pixel of bitmap column 0 and row 0, relative to the centre.
    const double originX = sector.mGridRect.x - mViewLeft - mCenterX;
    const double originY = sector.mGridRect.y - mViewTop - mCenterY;
    // With 0 <= A <= 32768 every D lies in 0 .. 32768 and a blend stays between the pixel and the
    // colour: 32-bit arithmetic without a clamp.
    const bool isWithinFullStrength = mAmplitude >= 0 && mAmplitude <= kFullStrength;
    auto farTint = [this](std::uint8_t* pixel, std::uint8_t* end) {
        for (; pixel < end; pixel += 4)
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = mFarLut[channel][pixel[channel]];
    };
    // The light of the pixels from start to end of a row, D interpolated in the table.
    auto lightSpan = [this](std::uint8_t* line, int32_t start, int32_t end, double originX, double rowT, double q,
                            auto farD, auto blendChannel) {
        for (int32_t x = start; x < end; ++x) {
            const double dx = originX + x;
            const double t = dx * dx * q + rowT;
            auto d = farD;
            if (t < kTableSteps) { // compared before truncating: far pixels never overflow the index
                const int i = int(t);
                const double f = t - i;
                d = decltype(farD)(truncStrength((1 - f) * mTable[i] + f * mTable[i + 1]));
            }
            std::uint8_t* pixel = line + 4 * std::int64_t(x);
            for (int channel = 0; channel < 3; ++channel)
                pixel[channel] = blendChannel(d, mColorBgr[channel], pixel[channel]);
        }
    };
    for (int32_t row = rect.y; row < rect.y + rect.height; ++row) {
        std::uint8_t* const line = bitmap.getPixels() + std::int64_t(row) * bitmap.getStride();
        const double dy = originY + row;
        const double rowT = dy * dy * q;
        // The columns where t may lie below the table's end; the rest of the row is far (t >= 100).
        int32_t nearStart = right, nearEnd = right;
        if (rowT < kTableSteps) {
            const double halfWidth = std::sqrt((kTableSteps - rowT) / q) + 1;
            nearStart = int32_t(std::clamp(std::floor(-halfWidth - originX), double(left), double(right)));
            nearEnd = int32_t(std::clamp(std::ceil(halfWidth - originX), double(nearStart), double(right)));
        }
        farTint(line + 4 * std::int64_t(left), line + 4 * std::int64_t(nearStart));
        if (isWithinFullStrength)
            lightSpan(line, nearStart, nearEnd, originX, rowT, q, int32_t(farStrength), [](std::int32_t d, int color, int c) {
                return std::uint8_t(c + ((d * (color - c)) >> 15)); // between c and color: no clamp
            });
        else
            lightSpan(line, nearStart, nearEnd, originX, rowT, q, farStrength, blend);
        farTint(line + 4 * std::int64_t(nearEnd), line + 4 * std::int64_t(right));
    }
}

} // namespace qlx
