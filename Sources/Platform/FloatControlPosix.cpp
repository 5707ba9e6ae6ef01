// The floating-point control word on x86-64: MXCSR through the SSE intrinsics.
#include "Platform/FloatControl.h"

#include <xmmintrin.h>

namespace qlx {

uint32_t getFloatControlWord()
{
    return _mm_getcsr();
}

void setFloatControlWord(uint32_t controlWord)
{
    _mm_setcsr(controlWord);
}

void enableFlushDenormals()
{
    _mm_setcsr(_mm_getcsr() | kFlushDenormalsBits);
}

} // namespace qlx
