// Number texts for attribute values, settings, messages and read-outs. None of these depends on the
// locale: "." is written as the decimal separator, "." or "," is read. Any thread may call them.
#pragma once

#include "Core/Text/CFlexString.h"

#include <cstdint>

namespace qlx {

// Formatting: value in radix (2 to 36; digits above 9 are "A" to "Z"), at least minWidth characters
// (capped at 129, the sign included; values below 1 pad nothing). Zeros go between sign and digits.
CFlexString formatInt(int32_t value, int32_t minWidth = 0, int32_t radix = 10);
CFlexString formatInt64(int64_t value, int32_t minWidth = 0, int32_t radix = 10);
CFlexString formatUInt(uint32_t value, int32_t minWidth = 0, int32_t radix = 10);
// value / 10^fractionDigits with exactly fractionDigits (1 to 20) digits after the ".". Does not round:
// callers scale and round their double before calling.
CFlexString formatFixed(int64_t value, int32_t fractionDigits);

// Parsing of a NUL-terminated text; isValid (may be null) receives whether the whole text was a number.
// Integers: optional "-", decimal digits, or hexadecimal after "0x", "0X", "#" or "$"; they wrap at
// 32 bits ("#FFFFFFFF" is -1). Invalid text gives 0; no blank is skipped.
int32_t parseIntA(const char* text, bool* isValid = nullptr);
int32_t parseIntW(const char16_t* text, bool* isValid = nullptr);
// The same syntax, but a value outside the int32 range ("4294967297", "0x100000001") is no number.
int32_t parseIntInRangeA(const char* text, bool* isValid = nullptr);
int32_t parseIntInRangeW(const char16_t* text, bool* isValid = nullptr);
// Doubles: optional sign, digits, optional "." or "," with digits, optional exponent. Invalid text gives
// the value of the parts read before the fault (see NumberText.cpp); overflow runs to infinity.
double parseDoubleA(const char* text, bool* isValid = nullptr);
double parseDoubleW(const char16_t* text, bool* isValid = nullptr);
// The same of a string of either width.
int32_t parseIntFlex(const CFlexString& text, bool* isValid = nullptr);
double parseDoubleFlex(const CFlexString& text, bool* isValid = nullptr);

} // namespace qlx
