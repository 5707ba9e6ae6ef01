/*
 * Pins down the exact text that the integer and fixed-point formatters produce, and the value and
 * validity flag that the integer and floating-point parsers return. Formatter results pass through
 * narrowText to become plain strings that can be compared with literals. The main parser tables
 * are run twice, once as bytes and once through widened as UTF-16, so the two forms of a parser
 * cannot drift apart. Refused input has a pinned return value too, and it differs: the integer
 * parsers give 0, the double parser keeps part of what it read. The tests share no state and can
 * run in any order.
 */
#include "Core/Text/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

using namespace qlx;

namespace {

// The same characters as UTF-16 units, so both parsers see one table.
std::u16string widened(const std::string& text)
{
    std::u16string units;
    // Going through unsigned char keeps a byte such as 0xB1 at U+00B1. Where char is signed, a
    // direct conversion would sign-extend it to 0xFFB1, and the two parsers would no longer see
    // the same character.
    for (char ch : text)
        units.push_back(char16_t(static_cast<unsigned char>(ch)));
    return units;
}

std::string narrowText(const CFlexString& text)
{
    // A non-fatal check, since gtest's ASSERT macros cannot be used in a function that returns a
    // value.
    EXPECT_FALSE(text.isWide());
    // Built from the reported length rather than up to a terminator, so a wrong length shows up as
    // a mismatch.
    return std::string(text.textA(), size_t(text.length()));
}

} // namespace

// The arguments are value, minimum width and base. The width counts the minus sign, so -5 at width
// 3 becomes "-05", and it never truncates: 12345 at width 3 keeps its five digits. The minimum
// values are listed because their magnitude does not fit the signed type, so plain negation would
// overflow.
TEST(NumberFormat, IntegerForms)
{
    const struct {
        CFlexString text;
        std::string expected;
    } cases[] = {
        {formatInt(0, 0, 10), "0"},
        {formatInt(0, -4, 10), "0"},
        {formatInt(0, 3, 10), "000"},
        {formatInt(-5, 3, 10), "-05"},
        {formatInt(-5, 2, 10), "-5"},
        {formatInt(255, 4, 16), "00FF"},
        {formatInt(-255, 0, 16), "-FF"},
        {formatInt(7, 0, 2), "111"},
        {formatInt(35, 0, 36), "Z"},
        {formatInt(12345, 3, 10), "12345"},
        {formatInt(std::numeric_limits<int32_t>::min(), 0, 10), "-2147483648"},
        {formatInt(std::numeric_limits<int32_t>::min(), 0, 16), "-80000000"},
        {formatUInt(4294967295u, 0, 10), "4294967295"},
        {formatUInt(5, 8, 16), "00000005"},
        {formatUInt(0xDEADBEEFu, 0, 16), "DEADBEEF"},
        {formatInt64(-9223372036854775807LL, 0, 10), "-9223372036854775807"},
        {formatInt64(std::numeric_limits<int64_t>::min(), 0, 10), "-9223372036854775808"},
        {formatInt64(std::numeric_limits<int64_t>::max(), 0, 36), "1Y2P0IJ32E8E7"},
        {formatInt64(std::numeric_limits<int64_t>::min(), 0, 2), "-1" + std::string(63, '0')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrowText(c.text), c.expected);
}

// The cap covers the whole text, sign included: 1 sign + 127 zeros + 1 digit = 129. The 64-bit
// minimum in base 2 needs 65 characters, which leaves room for 64 padding zeros between the sign
// and the digits.
TEST(NumberFormat, MinWidthIsCappedAt129)
{
    EXPECT_EQ(narrowText(formatInt(-1, 500, 10)), "-" + std::string(127, '0') + "1");
    EXPECT_EQ(narrowText(formatUInt(0, 129, 10)), std::string(129, '0'));
    EXPECT_EQ(narrowText(formatInt64(std::numeric_limits<int64_t>::min(), 1000, 2)),
              "-" + std::string(64, '0') + "1" + std::string(63, '0'));
}

// The integer is read as value / 10^fractionDigits. At least one digit stands before the point,
// and short values are zero-filled after it: 7 with 8 digits gives "0.00000007".
TEST(NumberFormat, FixedPoint)
{
    const struct {
        int64_t value;
        int32_t fractionDigits;
        const char* expected;
    } cases[] = {
        {12345, 2, "123.45"},
        {-12345, 2, "-123.45"},
        {5, 2, "0.05"},
        {45, 2, "0.45"},
        {100, 2, "1.00"},
        {0, 3, "0.000"},
        {-5, 1, "-0.5"},
        {7, 8, "0.00000007"},
        {std::numeric_limits<int64_t>::max(), 1, "922337203685477580.7"},
        {std::numeric_limits<int64_t>::min(), 20, "-0.09223372036854775808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrowText(formatFixed(c.value, c.fractionDigits)), c.expected)
            << c.value << " / 10^" << c.fractionDigits;
}

TEST(NumberParse, Integers)
{
    const struct {
        std::string text;
        // Accepted values are reduced modulo 2^32, so 4294967296 gives 0 and #FFFFFFFF gives -1.
        // Refused text gives 0, not the digits read so far: "12a" is 0, not 12.
        int32_t value;
        bool isValid;
    } cases[] = {
        {"42", 42, true},
        {"-42", -42, true},
        {"0x1F", 31, true},
        {"0X1f", 31, true},
        {"#ff", 255, true},
        {"$10", 16, true},
        {"-0x10", -16, true},
        {"007", 7, true},
        {"0", 0, true},
        {"-0", 0, true},
        {"00", 0, true},
        {"#FFFFFFFF", -1, true},
        {"4294967296", 0, true},
        {"2147483648", std::numeric_limits<int32_t>::min(), true},
        {"-2147483648", std::numeric_limits<int32_t>::min(), true},
        {"0x", 0, false},
        {"#", 0, false},
        {"-", 0, false},
        {"", 0, false},
        {"12a", 0, false},
        {"0xG", 0, false},
        {"0-5", 0, false},
        {"x1F", 0, false},
        {"+5", 0, false},
        {" 5", 0, false},
        {"5 ", 0, false},
        {"\xB1", 0, false}, // a byte whose signed value is negative is no digit
    };
    for (const auto& c : cases) {
        // Preset to the opposite of the expected flag, so a parser that never writes it fails the
        // check.
        bool isValid = !c.isValid;
        EXPECT_EQ(parseIntA(c.text.c_str(), &isValid), c.value) << "'" << c.text << "'";
        EXPECT_EQ(isValid, c.isValid) << "'" << c.text << "'";
        isValid = !c.isValid;
        EXPECT_EQ(parseIntW(widened(c.text).c_str(), &isValid), c.value) << "UTF-16 '" << c.text << "'";
        EXPECT_EQ(isValid, c.isValid) << "UTF-16 '" << c.text << "'";
        // The flag is optional; passing null must not change the value.
        EXPECT_EQ(parseIntA(c.text.c_str(), nullptr), c.value);
    }
}

// The range-checked form takes what parseIntA takes, but no wrapped value.
TEST(NumberParse, RangeCheckedIntegersRefuseWhatWouldWrap)
{
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    const struct {
        std::string text;
        // The lower limit is reachable only with a minus sign: "-0x80000000" passes while
        // "2147483648" is refused. The 23-digit case exceeds even 64 bits, so a check made after a
        // wrapping 64-bit sum would not be enough.
        int32_t value;
        bool isValid;
    } cases[] = {
        {"2147483647", 2147483647, true},
        {"-2147483648", kMin, true},
        {"0x7FFFFFFF", 2147483647, true},
        {"-0x80000000", kMin, true},
        {"0xBB80", 48000, true},
        {"2147483648", 0, false},
        {"-2147483649", 0, false},
        {"4294967297", 0, false}, // wraps to 1
        {"#FFFFFFFF", 0, false},
        {"0x100000001", 0, false},
        {"99999999999999999999999", 0, false},
        {"12a", 0, false},
        {"", 0, false},
    };
    for (const auto& c : cases) {
        bool isValid = !c.isValid;
        EXPECT_EQ(parseIntInRangeA(c.text.c_str(), &isValid), c.value) << "'" << c.text << "'";
        EXPECT_EQ(isValid, c.isValid) << "'" << c.text << "'";
        isValid = !c.isValid;
        EXPECT_EQ(parseIntInRangeW(widened(c.text).c_str(), &isValid), c.value) << "UTF-16 '" << c.text << "'";
        EXPECT_EQ(isValid, c.isValid) << "UTF-16 '" << c.text << "'";
    }
}

// If units were cut to their low byte, these texts would pass as 12, 0xA, 1.5 and 2e5.
TEST(NumberParse, WideUnitsAreNotTakenByTheirLowByte)
{
    bool isValid = true;
    EXPECT_EQ(parseIntW(u"1\u0132", &isValid), 0); // low byte '2'
    EXPECT_FALSE(isValid);
    EXPECT_EQ(parseIntW(u"#\u0141", &isValid), 0); // low byte 'A'
    EXPECT_FALSE(isValid);
    EXPECT_EQ(parseDoubleW(u"1\u012E5", &isValid), 1.0); // low byte '.'
    EXPECT_FALSE(isValid);
    EXPECT_EQ(parseDoubleW(u"2\u0165", &isValid), 2.0); // low byte 'e'
    EXPECT_FALSE(isValid);
}

TEST(NumberParse, Doubles)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        std::string text;
        // For refused text this is the part kept. A fraction counts only if the end or an exponent
        // mark follows its digits, so "1.5x" gives 1.0 but "1.5e" gives 1.5. A zero mantissa stays
        // zero under a huge exponent, where zero times infinity would be NaN.
        double value;
        bool isValid;
    } cases[] = {
        {"12.5", 12.5, true},
        {"12,5", 12.5, true},
        {"-.5", -0.5, true},
        {".5", 0.5, true},
        {"+7", 7.0, true},
        {"1e3", 1000.0, true},
        {"1.5E-2", 0.015, true},
        {"2e+1", 20.0, true},
        {".5e1", 5.0, true},
        {"-0", -0.0, true},
        {"1e4294967297", 10.0, true}, // the exponent wraps at 32 bits
        {"1e400", infinity, true},
        {"1e-400", 0.0, true},
        {"0e400", 0.0, true},
        {"-0e400", -0.0, true},
        {"5.", 5.0, false},
        {"5.e3", 5.0, false},
        {"1.5x", 1.0, false},
        {"1.2.3", 1.0, false},
        {"12abc", 12.0, false},
        {"-12abc", -12.0, false},
        {"1e5x", 100000.0, false},
        {"1.5e", 1.5, false},
        {"1e-", 1.0, false},
        {"e5", 0.0, false},
        {"-e5", -0.0, false},
        {".", 0.0, false},
        {"-", -0.0, false},
        {"+", 0.0, false},
        {"", 0.0, false},
        {" 1", 0.0, false},
        {"1 ", 1.0, false},
    };
    for (const auto& c : cases) {
        const std::string shown = c.text.size() > 20 ? c.text.substr(0, 20) + "..." : c.text;
        bool isValid = !c.isValid;
        const double value = parseDoubleA(c.text.c_str(), &isValid);
        EXPECT_DOUBLE_EQ(value, c.value) << "'" << shown << "'";
        // The comparison above treats -0.0 and 0.0 as equal, so the sign needs its own check.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << "'" << shown << "'";
        EXPECT_EQ(isValid, c.isValid) << "'" << shown << "'";
        isValid = !c.isValid;
        const double wideValue = parseDoubleW(widened(c.text).c_str(), &isValid);
        // Compared bit for bit, with no rounding tolerance between the two forms.
        EXPECT_EQ(std::memcmp(&wideValue, &value, sizeof value), 0) << "UTF-16 '" << shown << "'";
        EXPECT_EQ(isValid, c.isValid) << "UTF-16 '" << shown << "'";
    }
}

// 10^400 is beyond the range of a double. Collecting every digit and then scaling would multiply
// infinity by zero and give NaN, which the tolerance check rejects.
TEST(NumberParse, LongFractionStaysFinite)
{
    bool isValid = false;
    const double value = parseDoubleA(("0." + std::string(400, '9')).c_str(), &isValid);
    EXPECT_NEAR(value, 1.0, 1e-12);
    EXPECT_TRUE(isValid);
}

TEST(NumberParse, FractionIsScaledByTheReciprocalPower)
{
    // Texts reread to the same bits on every machine: the fraction digits times 1 / 10^n, not a
    // correctly rounded decimal conversion (3 x 0.1 is one unit above the double nearest 0.3).
    EXPECT_EQ(parseDoubleA("0.3", nullptr), 3.0 * (1.0 / 10.0));
    // Exact equality matters here; EXPECT_DOUBLE_EQ would also accept neighbouring doubles and
    // hide a change in the scaling method.
    EXPECT_EQ(parseDoubleA("2.5e-3", nullptr), 2.5 * (1.0 / 1000.0));
}
