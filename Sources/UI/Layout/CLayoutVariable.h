// The records of one layout-solver variable. A page of the solver keeps them in two arrays: the
// values side by side (every evaluation reads the values its code names, mostly those of one area and
// its parent, so they share cache lines) and the links, one cache line each. Records never move, so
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

// A variable's code as the solver stores it. A code that is known to be well formed (CLayoutSolver
// tells) is kept in words of its own, flagged: an op alone, or a push with its operand, so that
// nearly every code the builders make fits the inline room and is read from the variable's own
// cache line. Any other code keeps the ints as they were given and is checked on every run.
using CLayoutCodeList = CLayoutIntList<10>;
using CLayoutReaderList = CLayoutIntList<3>;

// The rest of a variable's record, one cache line: the solver's index of the area that created it
// (queued when the value changes; -1 for none), the ids of the variables whose code reads it (each
// once, in the order they were linked; visited right after the variable's own code is run) and its
// postfix code (empty for a constant, which keeps the value last assigned).
struct CLayoutVariableLinks {
    int32_t ownerIndex = -1; // while the slot is free: the next free id, -1 ending the list
    CLayoutReaderList dependents;
    CLayoutCodeList code;
};

} // namespace qlx
