// A recursion that ends only when the thread's stack does, for the tests of crash handling.
#pragma once

namespace testsupport {

inline volatile int gOverflowStopDepth = -1; // never reached

__attribute__((noinline)) inline int overflowTheStack(int depth)
{
    volatile char frame[4096];
    frame[0] = char(depth);
    if (depth == gOverflowStopDepth)
        return 0;
    return overflowTheStack(depth + 1) + frame[0];
}

} // namespace testsupport
