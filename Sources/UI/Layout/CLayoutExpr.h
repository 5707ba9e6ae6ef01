// A layout expression: postfix code (ELayoutOp) kept in 12 ints inside the object and in a pooled
// buffer beyond that. Builders chain the push calls in the order the code is evaluated.
#pragma once

#include "Core/CInlineArray.h"
#include "UI/Layout/ELayoutOp.h"

#include <cstdint>

namespace qlx {

class CLayoutExpr {
public:
    int length() const { return mCodes.count(); }
    bool isEmpty() const { return mCodes.isEmpty(); }
    const int32_t* codes() const { return mCodes.data(); }
    int32_t at(int index) const { return mCodes[index]; }

    void clear() { mCodes.clear(); }
    CLayoutExpr& push(int32_t code)
    {
        mCodes.append(code);
        return *this;
    }
    CLayoutExpr& op(ELayoutOp code) { return push(code); }
    CLayoutExpr& pushVar(int32_t variableId) { return push(opPushVar).push(variableId); }
    CLayoutExpr& pushConst(int32_t poolIndex) { return push(opPushConst).push(poolIndex); }
    // Appends a copy of all of other's code (other may be this expression).
    CLayoutExpr& append(const CLayoutExpr& other);
    void assign(const CLayoutExpr& other) { mCodes.assign(other.mCodes); }

    friend bool operator==(const CLayoutExpr& a, const CLayoutExpr& b);

private:
    CInlineArray<int32_t, 12 * sizeof(int32_t)> mCodes;
};

} // namespace qlx
