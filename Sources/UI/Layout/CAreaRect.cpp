/*
 * Compares, clips, grows and prints layout rectangles, handling the horizontal and vertical spans
 * independently.
 */
#include "UI/Layout/CAreaRect.h"

#include "Core/Text/NumberText.h"
#include "UI/Layout/ELayoutOp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qlx {
namespace {

// The slack scales with the magnitudes, so two zeros match but zero never matches a nonzero
// number, however small.
bool isSame(double a, double b) { return (std::fabs(a) + std::fabs(b)) * 2.220446049250313e-16 >= std::fabs(a - b); }

// The start and length of [start, start + length) clamped into [lo, lo + extent).
void clampSpan(double& start, double& length, double lo, double extent)
{
    const double hi = lo + extent;
    const double left = start < lo ? lo : std::min(hi, start);
    // Needs the old start, so it comes before start is overwritten. In bounds 10 to 20, a span 5
    // to 25 becomes start 10, length 10; a span 30 to 35 becomes start 20, length 0.
    const double right = start + length < lo ? lo : std::min(hi, start + length);
    start = left;
    length = right - left;
}

} // namespace

bool CAreaRect::isSameAs(const CAreaRect& other) const
{
    return isSame(x, other.x) && isSame(y, other.y) && isSame(width, other.width) && isSame(height, other.height);
}

void CAreaRect::intersect(const CAreaRect& bounds)
{
    clampSpan(x, width, bounds.x, bounds.width);
    clampSpan(y, height, bounds.y, bounds.height);
}

void CAreaRect::grow(double left, double top, double right, double bottom)
{
    x -= left;
    y -= top;
    width += left + right;
    height += top + bottom;
}

CFlexString formatAreaRect(const CAreaRect& rect)
{
    // Rounds before the cast, which would truncate: 1.239 gives 123.9, then 124, printed as 1.24.
    const auto hundredths = [](double value) { return formatFixed(int64_t(roundHalfAwayDouble(value * 100)), 2); };
    CFlexString text("(");
    text.append(hundredths(rect.x));
    text.appendChars(" ");
    text.append(hundredths(rect.y));
    text.appendChars("; ");
    text.append(hundredths(rect.width));
    text.appendChars(" x ");
    text.append(hundredths(rect.height));
    text.appendChars(")");
    return text;
}

} // namespace qlx
