// The floating-point control word of the calling thread (MXCSR on x86-64).
#pragma once

#include <cstdint>

namespace qlx {

// All exceptions masked, round to nearest, denormals kept: what a new thread starts with.
constexpr uint32_t kDefaultFloatControlWord = 0x1F80;
// Flush-to-zero (0x8000) and denormals-are-zero (0x0040).
constexpr uint32_t kFlushDenormalsBits = 0x8040;

uint32_t getFloatControlWord();
void setFloatControlWord(uint32_t controlWord);
// Sets flush-to-zero and denormals-are-zero on the calling thread and keeps the other bits;
// the user-interface thread runs so from start-up on.
void enableFlushDenormals();

} // namespace qlx
