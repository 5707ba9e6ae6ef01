// One variable of the layout solver: its value, its expression and the variables that read it. Records
// live in pages of the solver and never move, so an area keeps a pointer to each of its own.
#pragma once

#include "Core/CInlineArray.h"
#include "UI/Layout/CLayoutExpr.h"

#include <cstdint>

namespace qlx {

class CViewArea;

class CLayoutVariable {
public:
    // The current value: 0 when created and after deletion.
    double value() const { return mValue; }
    CViewArea* getOwner() const { return mOwner; }
    // Empty for a constant, which keeps the value last assigned.
    const CLayoutExpr& getCode() const { return mCode; }
    // Ids of the variables whose code reads this one, each once, in the order they were linked.
    int getDependentCount() const { return mDependents.count(); }
    int32_t getDependent(int index) const { return mDependents[index]; }

private:
    friend class CLayoutSolver;

    double mValue = 0;
    CViewArea* mOwner = nullptr;
    CLayoutExpr mCode;
    int32_t mNextFree = -1; // next id of the free list while the slot is free; -1 ends it
    CInlineArray<int32_t, 3 * sizeof(int32_t)> mDependents;
};

} // namespace qlx
