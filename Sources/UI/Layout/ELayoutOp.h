// The op codes of a layout expression: postfix code over a stack of doubles. opPushConst and
// opPushVar are followed by one operand int; every other code stands alone.
#pragma once

#include "Core/Rounding.h"

#include <cmath>
#include <cstdint>

namespace qlx {

enum ELayoutOp : int32_t {
    opPushConst = 0, // operand: index into the solver's constant pool
    opDiv = 1,       // a / b, b unchecked
    opDivOrKeep = 2, // a, b, c: c when b is zero, else a / b
    opHalf = 3,
    opFloor = 4,
    opMax = 5,
    opMaxN = 6,      // values, count n: the largest of -1e20 and the n values; n = 0 gives 0
    opMin = 7,
    opClamp = 8,     // x, lo, hi: min(hi, max(lo, x))
    opSub = 9,
    opMul = 10,
    opAdd = 11,
    opRound = 12,    // half away from zero
    opPushVar = 13,  // operand: variable id
};


} // namespace qlx
