// The records of one layout-solver variable. A page of the solver keeps them in two arrays: the
// values side by side (every evaluation reads the values its code names, mostly those of one area and
// its parent, so they share cache lines) and the links, two cache lines each. Records never move, so
// an area keeps a pointer to each of its own values.
#pragma once

#include "UI/Layout/CLayoutIntList.h"

#include <cstdint>

namespace qlx {

// The current value: 0 when created and after deletion.
class CLayoutVariable {
public:
    double value() const { return mValue; }

private:
    friend class CLayoutSolver;

    double mValue = 0;
};

// Nearly every code the builders make fits the inline room (the longest are those of the maxima over
// many children), so evaluating a variable reads its code from its own record, not from a buffer
// elsewhere.
using CLayoutCodeList = CLayoutIntList<25>;
using CLayoutReaderList = CLayoutIntList<3>;

// The rest of a variable's record, two cache lines: the solver's index of the area that created it
// (queued when the value changes; -1 for none), the ids of the variables whose code reads it (each
// once, in the order they were linked; visited right after the variable's own code is run) and its
// postfix code (empty for a constant, which keeps the value last assigned).
// A new record is written in its first cache line only: a new page of records is not written whole.
struct CLayoutVariableLinks {
    int32_t ownerIndex = -1;
    bool isWellFormed = false; // the code runs without checks (CLayoutSolver::run)
    CLayoutReaderList dependents;
    CLayoutCodeList code;
};

} // namespace qlx
