// The spotlight's geometry, fall-off table and rows. Per pixel one sum of a column's and a row's
// squared distance, one table interpolation and three integer blends (the shading kernels), only
// inside the span of a row where the light may be above its far tint; the rest of the row takes the
// constant far tint. A centre on a pixel or between two makes rows and columns on either side of it
// share their distances exactly: their strengths are interpolated once and the same bytes come out.
// The exponential is never evaluated per pixel; drawing allocates nothing.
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
// Far beyond the amplitude at which every strength of the table saturates the blend; keeps the
// table finite however large the brightness is.
constexpr double kMaxAmplitude = 1e15;
// Columns drawn at a time, their shares of t and strengths on the stack: a full-HD row in one, so
// that a centre within it mirrors the columns of both sides.
constexpr int32_t kColumnBlock = 2048;

// A whole text as a decimal number, 0 when it is none (or not finite).
double parseNumber(const CFlexString& text)
{
    bool isValid = false;
    const double value = text.isWide() ? parseDoubleW(text.textW(), &isValid) : parseDoubleA(text.textA(), &isValid);
    return isValid && std::isfinite(value) ? value : 0;
}

constexpr std::int64_t kNoMirror = -1;

// i + j of the pixels i and j that lie at the same distance from the centre on either side of it,
// twice the centre's place: kNoMirror unless that is a whole number of pixels.
std::int64_t mirrorSum(double twiceCentre)
{
    return twiceCentre >= 0 && twiceCentre < 1 << 30 && twiceCentre == std::floor(twiceCentre)
        ? std::int64_t(twiceCentre)
        : kNoMirror;
}

// Whether the columns j and sum - j of a block of count have equal shares of t wherever both lie in
// it; false for no sum.
bool isMirrored(const double* columnT, int32_t count, std::int64_t sum)
{
    if (sum == kNoMirror)
        return false;
    for (std::int64_t j = std::max<std::int64_t>(0, sum - count + 1); 2 * j < sum; ++j)
        if (columnT[j] != columnT[sum - j])
            return false;
    return true;
}

// The strengths of the block's columns start .. end; with a mirror sum (else negative) those of
// the columns before the centre whose twin lies in the span are copied from it.
void makeStrengths(const shading::SShadingKernels& kernels, shading::SLightRow light, std::int32_t* strengths,
                   int32_t start, int32_t end, int32_t sum)
{
    const auto compute = [&](int32_t from, int32_t to) {
        shading::SLightRow span = light;
        span.columnT += from;
        kernels.lightStrengths(strengths + from, to - from, span);
    };
    if (sum < 0) {
        compute(start, end);
        return;
    }
    const int32_t middle = std::clamp((sum + 1) / 2, start, end);
    compute(middle, end);
    const int32_t copyStart = std::clamp(sum - end + 1, start, middle);
    compute(start, copyStart);
    kernels.reverseStrengths(strengths + copyStart, strengths + (sum - middle + 1), middle - copyStart);
}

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
    const double amplitude =
        std::clamp(kFullStrength * (mColor ? mColor->getOpacity() : 1.0) * mBrightness, -kMaxAmplitude, kMaxAmplitude);
    if (!isNearlyEqual(amplitude, mAmplitude)) {
        mAmplitude = amplitude;
        for (int i = 0; i <= kTableSteps; ++i) {
            const double e = 0.07 * i;
            mTable[i] = amplitude * (11.768513091756 - e)
                / (e * e * e * e + 5.82967906616499 * e * e + 10.6368849774454 * e + 11.768513091756);
        }
        mTable[kTableSteps + 1] = mTable[kTableSteps];
    }
    const CAreaRect& area = mArea->getTotalRect();
    mViewLeft = area.x;
    mViewTop = area.y;
    const std::uint8_t* table = mColor ? mColor->getTable() : nullptr;
    for (int channel = 0; channel < 3; ++channel)
        mColorBgr[channel] = table ? table[4 * 255 + channel] : 255;
    CView::prepareDraw();
    return true;
}

void CSpotlightBase::draw(CSector& sector)
{
    if (!(mRadius > 0))
        return;
    const double k = 1.5 / mRadius;
    const double q = kTableSteps * k * k / 7;
    const std::int32_t farStrength = shading::clampStrength(mTable[kTableSteps]);
    CLinearBitmap& bitmap = *sector.mTarget;
    const CIntRect& rect = sector.mDrawRect;
    const int32_t bottom = rect.y + rect.height;
    // Window pixel of bitmap column 0 and row 0, relative to the centre.
    const double originX = sector.mGridRect.x - mViewLeft - mCenterX;
    const double originY = sector.mGridRect.y - mViewTop - mCenterY;
    const auto rowTOf = [originY, q](std::int64_t row) {
        const double dy = originY + double(row);
        return dy * dy * q;
    };
    const std::int64_t rowSum = mirrorSum(-2 * originY);
    const shading::SShadingKernels& kernels = shading::activeKernels();
    // A column's share of t is the same in every row: made once per block of columns.
    double columnT[kColumnBlock];
    std::int32_t strengths[kColumnBlock];
    for (int32_t left = rect.x; left < rect.x + rect.width; left += kColumnBlock) {
        const int32_t right = std::min(rect.x + rect.width, left + kColumnBlock);
        for (int32_t x = left; x < right; ++x) {
            const double dx = originX + x;
            columnT[x - left] = dx * dx * q;
        }
        const std::int64_t columnSum = mirrorSum(-2 * (originX + left));
        const int32_t blockMirror = isMirrored(columnT, right - left, columnSum) ? int32_t(columnSum) : -1;
        shading::SLightRow light = {mTable, columnT, 0};
        for (int32_t row = rect.y; row < bottom; ++row) {
            light.rowT = rowTOf(row);
            // A row with a twin below the centre draws it too.
            const std::int64_t twin = rowSum - row;
            const bool hasTwin =
                rowSum != kNoMirror && twin != row && twin >= rect.y && twin < bottom && rowTOf(twin) == light.rowT;
            if (hasTwin && twin < row)
                continue;
            // The columns where t may lie below the table's end; the rest of the row is far (t >= 100).
            int32_t nearStart = right, nearEnd = right;
            if (light.rowT < kTableSteps) {
                const double halfWidth = std::sqrt((kTableSteps - light.rowT) / q) + 1;
                nearStart = int32_t(std::clamp(std::floor(-halfWidth - originX), double(left), double(right)));
                nearEnd = int32_t(std::clamp(std::ceil(halfWidth - originX), double(nearStart), double(right)));
            }
            makeStrengths(kernels, light, strengths, nearStart - left, nearEnd - left, blockMirror);
            std::uint8_t* const line = bitmap.getPixels() + std::int64_t(row) * bitmap.getStride();
            std::uint8_t* const twinLine = hasTwin ? bitmap.getPixels() + twin * bitmap.getStride() : nullptr;
            kernels.tintPixelsBy(line + 4 * std::int64_t(nearStart),
                                 twinLine ? twinLine + 4 * std::int64_t(nearStart) : nullptr, nearEnd - nearStart,
                                 strengths + (nearStart - left), mColorBgr);
            for (std::uint8_t* far : {line, twinLine})
                if (far) {
                    kernels.tintPixels(far + 4 * std::int64_t(left), nearStart - left, farStrength, mColorBgr);
                    kernels.tintPixels(far + 4 * std::int64_t(nearEnd), right - nearEnd, farStrength, mColorBgr);
                }
        }
    }
}

} // namespace qlx
