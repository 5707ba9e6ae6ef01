/*
 * Moves codes from the inline room to a pooled buffer as an expression grows, and joins, copies
 * and compares expressions wherever their codes lie.
 */
#include "UI/Layout/CLayoutExpr.h"

#include <algorithm>
#include <cstring>

namespace qlx {

void CLayoutExpr::grow(int count)
{
    // One code past the inline 28 gives 28 + 17 + 1 = 46.
    const int capacity = std::max(count, mCapacity + mCapacity * 10 / 16 + 1);
    auto* block = static_cast<int32_t*>(isOnHeap() ? reallocBlock(mHeap, sizeof(int32_t) * capacity)
                                                   : poolAlloc(sizeof(int32_t) * capacity));
    // mCapacity still describes the old storage here; the inline ints must be copied out before
    // mHeap overwrites their bytes.
    if (!isOnHeap())
        std::memcpy(block, mInline, sizeof(int32_t) * mLength);
    mHeap = block;
    mCapacity = capacity;
}

CLayoutExpr& CLayoutExpr::append(const CLayoutExpr& other)
{
    const int otherLength = other.length();
    const int oldLength = length();
    if (oldLength + otherLength > mCapacity)
        grow(oldLength + otherLength);
    // codes() is called after grow, so an expression appended to itself is read from its new
    // buffer.
    if (otherLength)
        std::memmove(data() + oldLength, other.codes(), sizeof(int32_t) * otherLength);
    mLength = oldLength + otherLength;
    return *this;
}

void CLayoutExpr::assign(const CLayoutExpr& other)
{
    if (this == &other)
        return;
    // At length 0, grow copies no old codes out of the inline room.
    mLength = 0;
    if (other.mLength > mCapacity)
        grow(other.mLength);
    if (other.mLength)
        std::memcpy(data(), other.codes(), sizeof(int32_t) * other.mLength);
    mLength = other.mLength;
}

bool operator==(const CLayoutExpr& a, const CLayoutExpr& b)
{
    return a.length() == b.length()
        && (a.length() == 0 || std::memcmp(a.codes(), b.codes(), sizeof(int32_t) * a.length()) == 0);
}

} // namespace qlx
