// The gradient's rows: the colour or the factor is computed once per row; the pixels then take a
// byte store each or three 16.16 fixed-point multiplies (the shading kernels' multiplier).
// Allocates nothing.
#include "UI/Controls/CGradientBase.h"

#include "Core/Rounding.h"
#include "UI/Drawing/CLinearBitmap.h"
#include "UI/Drawing/ShadingKernels.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Windows/CSector.h"

#include <algorithm>
#include <cmath>

namespace qlx {

namespace {

constexpr double kUnit = 65536; // 1.0 in the factor's fixed point
// Beyond 256 every channel above 0 is capped at 255 anyway; the bound keeps channel x factor in 32 bits.
constexpr double kMaxFactor = 256 * kUnit;

std::uint8_t channelByte(double value) { return std::uint8_t(std::clamp(roundHalfAwayDouble(value), 0.0, 255.0)); }

} // namespace

CGradientBase::SRgb CGradientBase::readColor(std::int32_t value)
{
    const std::uint32_t rgb = std::uint32_t(value);
    return {std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)};
}

CErrorChain* CGradientBase::init()
{
    if (CErrorChain* error = CView::init())
        return QLX_PASS_OBJ(error, getFullName());
    mTop = readColor(getAttrInt("color-top"));
    mCenter = readColor(getAttrInt("color-center"));
    mBottom = readColor(getAttrInt("color-bottom"));
    mIsRgbMode = getAttrBool("is-rgb-mode");
    mMultTop = getAttrDouble("mult-top");
    mMultCenter = getAttrDouble("mult-center");
    mMultBottom = getAttrDouble("mult-bottom");
    return nullptr;
}

bool CGradientBase::prepareDraw()
{
    const CAreaRect& area = mArea->getTotalRect();
    mAreaTop = area.y;
    mAreaHeight = area.height;
    return CView::prepareDraw();
}

void CGradientBase::draw(CSector& sector)
{
    const double opacity = mEffectiveDrawOpacity;
    if (std::fabs(opacity) * 2.220446049250313e-16 >= std::fabs(opacity) || !(mAreaHeight > 0))
        return;
    CLinearBitmap& bitmap = *sector.mTarget;
    const CIntRect& rect = sector.mDrawRect;
    const shading::SShadingKernels& multiplier = shading::activeKernels();
    for (int32_t row = rect.y; row < rect.y + rect.height; ++row) {
        const double t = (row + sector.mGridRect.y - mAreaTop) / mAreaHeight;
        const bool isUpper = t < 0.5;
        const double u = isUpper ? 2 * t : 2 * t - 1;
        std::uint8_t* pixel = bitmap.getPixels() + std::int64_t(row) * bitmap.getStride() + 4 * std::int64_t(rect.x);
        std::uint8_t* const end = pixel + 4 * std::int64_t(rect.width);
        if (mIsRgbMode) {
            const SRgb& a = isUpper ? mTop : mCenter;
            const SRgb& b = isUpper ? mCenter : mBottom;
            const std::uint8_t blue = channelByte(a.blue * (1 - u) + b.blue * u);
            const std::uint8_t green = channelByte(a.green * (1 - u) + b.green * u);
            const std::uint8_t red = channelByte(a.red * (1 - u) + b.red * u);
            for (; pixel < end; pixel += 4) {
                pixel[0] = blue;
                pixel[1] = green;
                pixel[2] = red;
            }
            continue;
        }
        const double m = isUpper ? mMultTop * (1 - u) + mMultCenter * u : mMultCenter * (1 - u) + mMultBottom * u;
        // Clamped before the conversion: a factor below 0 (or NaN) blackens, one above the bound saturates.
        const double f = ((m - 1) * opacity + 1) * kUnit;
        const std::uint32_t factor = f > 0 ? std::uint32_t(std::min(f, kMaxFactor)) : 0;
        multiplier.multiplyPixels(pixel, rect.width, factor);
    }
}

} // namespace qlx
