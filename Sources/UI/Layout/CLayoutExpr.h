// A layout expression: postfix code (ELayoutOp) kept in 28 ints inside the object and in a pooled
// buffer beyond that. Builders chain the push calls in the order the code is evaluated; the inline
// room holds all but the sums and maxima over many children, so building a code seldom allocates.
// The inline ints and the buffer pointer share their bytes.
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "UI/Layout/ELayoutOp.h"

#include <cstdint>

namespace qlx {

class CLayoutExpr {
public:
    static constexpr int kInlineCodes = 28;

    CLayoutExpr() = default;
    CLayoutExpr(const CLayoutExpr& other) { assign(other); }
    CLayoutExpr& operator=(const CLayoutExpr& other)
    {
        assign(other);
        return *this;
    }
    ~CLayoutExpr()
    {
        if (isOnHeap())
            freeBlock(mHeap);
    }

    int length() const { return mLength; }
    bool isEmpty() const { return mLength == 0; }
    const int32_t* codes() const { return isOnHeap() ? mHeap : mInline; }
    int32_t at(int index) const { return codes()[index]; }

    // Keeps the storage.
    void clear() { mLength = 0; }
    // Empties the expression and gives its buffer back.
    void release()
    {
        if (isOnHeap())
            freeBlock(mHeap);
        mLength = 0;
        mCapacity = kInlineCodes;
    }
    CLayoutExpr& push(int32_t code)
    {
        if (mLength == mCapacity)
            grow(mLength + 1);
        data()[mLength++] = code;
        return *this;
    }
    CLayoutExpr& op(ELayoutOp code) { return push(code); }
    CLayoutExpr& pushVar(int32_t variableId) { return pushWithOperand(opPushVar, variableId); }
    CLayoutExpr& pushConst(int32_t poolIndex) { return pushWithOperand(opPushConst, poolIndex); }
    // Appends a copy of all of other's code (other may be this expression).
    CLayoutExpr& append(const CLayoutExpr& other);
    void assign(const CLayoutExpr& other);

    friend bool operator==(const CLayoutExpr& a, const CLayoutExpr& b);

private:
    // The builders push operands more than anything: one test of the room for both ints.
    CLayoutExpr& pushWithOperand(ELayoutOp code, int32_t operand)
    {
        if (mLength + 2 > mCapacity)
            grow(mLength + 2);
        int32_t* codes = data() + mLength;
        codes[0] = code;
        codes[1] = operand;
        mLength += 2;
        return *this;
    }
    bool isOnHeap() const { return mCapacity > kInlineCodes; }
    int32_t* data() { return isOnHeap() ? mHeap : mInline; }
    // Room for at least count codes, the present ones kept; grows by about 1.6 times.
    void grow(int count);

    int32_t mLength = 0;
    int32_t mCapacity = kInlineCodes; // above kInlineCodes: the codes lie in mHeap
    union {
        int32_t mInline[kInlineCodes];
        int32_t* mHeap;
    };
};

} // namespace qlx
