#include "UI/Layout/CLayoutExpr.h"

#include <cmath>
#include <cstring>

namespace qlx {

double roundHalfAway(double value) { return value < 0 ? -std::floor(0.5 - value) : std::floor(value + 0.5); }

CLayoutExpr& CLayoutExpr::append(const CLayoutExpr& other)
{
    const int otherLength = other.length();
    const int oldLength = length();
    mCodes.setCount(oldLength + otherLength);
    if (otherLength)
        std::memmove(mCodes.data() + oldLength, other.mCodes.data(), sizeof(int32_t) * otherLength);
    return *this;
}

bool operator==(const CLayoutExpr& a, const CLayoutExpr& b)
{
    return a.length() == b.length() &&
           (a.length() == 0 || std::memcmp(a.codes(), b.codes(), sizeof(int32_t) * a.length()) == 0);
}

} // namespace qlx
