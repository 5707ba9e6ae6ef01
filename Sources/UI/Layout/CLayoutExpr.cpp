#include "UI/Layout/CLayoutExpr.h"

#include <cstring>

namespace qlx {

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
