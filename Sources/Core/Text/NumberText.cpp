// Number texts: one algorithm per kind, templated over the unit type so the 8-bit and UTF-16 parsers
// cannot drift apart.
#include "Core/Text/NumberText.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace qlx {
namespace {

constexpr int32_t kMaxIntTextLength = 129;  // also the cap of minWidth
constexpr int32_t kMaxFixedTextLength = 24; // "-0." and 20 fraction digits fit
constexpr int32_t kMaxFractionDigits = 20;
// 10^n stays finite up to this n; fraction digits beyond it would make the fraction infinite and
// the scaled fraction NaN, while they cannot change the result any more.
constexpr uint32_t kMaxScaledFractionDigits = std::numeric_limits<double>::max_exponent10;

char digitChar(uint32_t digit)
{
    return digit < 10 ? char('0' + digit) : char('A' + (digit - 10));
}

// Digits from the least significant one, then zeros up to minWidth, then the sign. The magnitude is
// unsigned so the most negative value of every width keeps its full magnitude.
CFlexString formatMagnitude(uint64_t magnitude, bool isNegative, int32_t minWidth, int32_t radix)
{
    assert(radix >= 2 && radix <= 36);
    char buffer[kMaxIntTextLength];
    char* const end = buffer + kMaxIntTextLength;
    char* first = end;
    do {
        *--first = digitChar(uint32_t(magnitude % uint32_t(radix)));
        magnitude /= uint32_t(radix);
    } while (magnitude != 0);
    const int32_t signLength = isNegative ? 1 : 0;
    const int32_t width = std::min(minWidth, kMaxIntTextLength);
    while (int32_t(end - first) + signLength < width)
        *--first = '0';
    if (isNegative)
        *--first = '-';
    return CFlexString(first, int32_t(end - first));
}

uint64_t magnitudeOf(int64_t value)
{
    return value < 0 ? 0 - uint64_t(value) : uint64_t(value);
}

void setFlag(bool* isValid, bool value)
{
    if (isValid)
        *isValid = value;
}

template <typename Unit> bool isDecimalDigit(Unit unit)
{
    return unit >= Unit('0') && unit <= Unit('9');
}

// The digit's value in radix 10 or 16, or -1.
template <typename Unit> int32_t digitValue(Unit unit, uint32_t radix)
{
    if (isDecimalDigit(unit))
        return int32_t(unit - Unit('0'));
    if (radix == 16) {
        if (unit >= Unit('A') && unit <= Unit('F'))
            return int32_t(unit - Unit('A')) + 10;
        if (unit >= Unit('a') && unit <= Unit('f'))
            return int32_t(unit - Unit('a')) + 10;
    }
    return -1;
}

// With isRangeChecked, a value outside the int32 range is no number instead of wrapping.
template <typename Unit> int32_t parseInteger(const Unit* unit, bool* isValid, bool isRangeChecked)
{
    const bool isNegative = *unit == Unit('-');
    if (isNegative)
        ++unit;
    uint32_t radix = 10;
    if (*unit == Unit('0')) {
        if (unit[1] == 0) {
            setFlag(isValid, true);
            return 0;
        }
        const bool hasHexPrefix = unit[1] == Unit('x') || unit[1] == Unit('X');
        radix = hasHexPrefix ? 16 : 10;
        unit += hasHexPrefix ? 2 : 1;
    } else if (*unit == Unit('#') || *unit == Unit('$')) {
        radix = 16;
        ++unit;
    }
    // Reached for an empty text, a lone "-" and a hexadecimal prefix without digits.
    if (*unit == 0) {
        setFlag(isValid, false);
        return 0;
    }
    // The magnitude beyond 32 bits is kept only as far as the range check needs it.
    constexpr uint64_t kBeyondRange = uint64_t(1) << 32;
    uint64_t magnitude = 0;
    for (; *unit != 0; ++unit) {
        const int32_t digit = digitValue(*unit, radix);
        if (digit < 0) {
            setFlag(isValid, false);
            return 0;
        }
        magnitude = magnitude * radix + uint64_t(digit);
        if (isRangeChecked)
            magnitude = std::min(magnitude, kBeyondRange);
        else
            magnitude &= 0xFFFFFFFFu;
    }
    const uint64_t rangeLimit = isNegative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1;
    if (isRangeChecked && magnitude > rangeLimit) {
        setFlag(isValid, false);
        return 0;
    }
    const uint32_t accumulated = uint32_t(magnitude);
    setFlag(isValid, true);
    return int32_t(isNegative ? 0 - accumulated : accumulated);
}

// 10^n by repeated squaring, so that parsing rounds the same way on every machine.
double powerOfTen(uint32_t n)
{
    double product = 1.0;
    for (double base = 10.0; n != 0; n >>= 1, base *= base) {
        if (n & 1)
            product *= base;
    }
    return product;
}

template <typename Unit> bool isSeparator(Unit unit)
{
    return unit == Unit('.') || unit == Unit(',');
}

template <typename Unit> bool isExponentMark(Unit unit)
{
    return unit == Unit('e') || unit == Unit('E');
}

// Reads the exponent that starts at the "e" and scales value by it, also when digits are missing or
// followed by something else; returns whether the exponent ran to the end of the text.
template <typename Unit> bool applyExponent(const Unit* unit, double& value)
{
    ++unit;
    const bool isNegative = *unit == Unit('-');
    if (isNegative || *unit == Unit('+'))
        ++unit;
    const Unit* const digitsStart = unit;
    uint32_t accumulated = 0; // a signed 32-bit exponent that wraps around
    for (; isDecimalDigit(*unit); ++unit)
        accumulated = accumulated * 10 + uint32_t(*unit - Unit('0'));
    const int32_t exponent = int32_t(isNegative ? 0 - accumulated : accumulated);
    // Zero and infinity stay what they are; multiplying them could only turn them into NaN.
    if (exponent != 0 && value != 0.0 && std::isfinite(value)) {
        if (exponent > 0)
            value *= powerOfTen(uint32_t(exponent));
        else
            value *= 1.0 / powerOfTen(0 - uint32_t(exponent));
    }
    return unit != digitsStart && *unit == 0;
}

template <typename Unit> double parseReal(const Unit* unit, bool* isValid)
{
    const bool isNegative = *unit == Unit('-');
    if (isNegative || *unit == Unit('+'))
        ++unit;
    double value = 0.0;
    const Unit* const integerStart = unit;
    for (; isDecimalDigit(*unit); ++unit)
        value = value * 10.0 + double(*unit - Unit('0'));
    const bool hasIntegerDigits = unit != integerStart;

    bool isWhole = false;
    if (isSeparator(*unit)) {
        ++unit;
        const Unit* const fractionStart = unit;
        double fraction = 0.0;
        uint32_t fractionDigitCount = 0;
        for (; isDecimalDigit(*unit); ++unit) {
            if (fractionDigitCount < kMaxScaledFractionDigits) {
                fraction = fraction * 10.0 + double(*unit - Unit('0'));
                ++fractionDigitCount;
            }
        }
        // A separator without digits, or fraction digits followed by a foreign unit, keeps the
        // integer part alone.
        if (unit != fractionStart && (*unit == 0 || isExponentMark(*unit))) {
            value += fraction * (1.0 / powerOfTen(fractionDigitCount));
            isWhole = *unit == 0 || applyExponent(unit, value);
        }
    } else if (*unit == 0) {
        isWhole = hasIntegerDigits;
    } else if (isExponentMark(*unit) && hasIntegerDigits) {
        isWhole = applyExponent(unit, value);
    }
    setFlag(isValid, isWhole);
    return isNegative ? -value : value; // negation flips the sign bit: "-0" is negative zero
}

} // namespace

CFlexString formatInt(int32_t value, int32_t minWidth, int32_t radix)
{
    return formatMagnitude(magnitudeOf(value), value < 0, minWidth, radix);
}

CFlexString formatInt64(int64_t value, int32_t minWidth, int32_t radix)
{
    return formatMagnitude(magnitudeOf(value), value < 0, minWidth, radix);
}

CFlexString formatUInt(uint32_t value, int32_t minWidth, int32_t radix)
{
    return formatMagnitude(value, false, minWidth, radix);
}

CFlexString formatFixed(int64_t value, int32_t fractionDigits)
{
    assert(fractionDigits >= 1 && fractionDigits <= kMaxFractionDigits);
    char buffer[kMaxFixedTextLength];
    char* const end = buffer + kMaxFixedTextLength;
    char* first = end;
    uint64_t magnitude = magnitudeOf(value);
    for (int32_t i = 0; i < fractionDigits; ++i) {
        *--first = char('0' + magnitude % 10);
        magnitude /= 10;
    }
    *--first = '.';
    do {
        *--first = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--first = '-';
    return CFlexString(first, int32_t(end - first));
}

int32_t parseIntA(const char* text, bool* isValid)
{
    return parseInteger(text, isValid, false);
}

int32_t parseIntW(const char16_t* text, bool* isValid)
{
    return parseInteger(text, isValid, false);
}

int32_t parseIntInRangeA(const char* text, bool* isValid)
{
    return parseInteger(text, isValid, true);
}

int32_t parseIntInRangeW(const char16_t* text, bool* isValid)
{
    return parseInteger(text, isValid, true);
}

double parseDoubleA(const char* text, bool* isValid)
{
    return parseReal(text, isValid);
}

double parseDoubleW(const char16_t* text, bool* isValid)
{
    return parseReal(text, isValid);
}

int32_t parseIntFlex(const CFlexString& text, bool* isValid)
{
    return text.isWide() ? parseIntW(text.textW(), isValid) : parseIntA(text.textA(), isValid);
}

double parseDoubleFlex(const CFlexString& text, bool* isValid)
{
    return text.isWide() ? parseDoubleW(text.textW(), isValid) : parseDoubleA(text.textA(), isValid);
}

} // namespace qlx
