/*
 * Stores one value under a type and derives its other representations when they are read. Every
 * store goes through beginStore, which invalidates the old representations; setText first picks
 * the type, so a text can end up as int, bool or empty. The getters for bool, int, double and text
 * test their valid bit, call the matching convertTo method if it is clear, and set it on success.
 * Reads never change the type, so a conversion starts from the stored value, not from another
 * cached one.
 */
#include "Core/Objects/CAttrValue.h"

#include "Core/Rounding.h"
#include "Core/Text/NumberText.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace qlx {

namespace {

// Comparisons of CFlexString stop at a NUL; these texts must match in every unit.
bool isExactly(const CFlexString& text, const char* chars)
{
    // The length test catches what the comparison misses: "true", a NUL and "x" compare equal to
    // "true" but have 6 units, not 4.
    return text.length() == int(std::strlen(chars)) && text == chars;
}

bool hasInnerNul(const CFlexString& text) { return text.findChar('\0') >= 0; }

int32_t parseInt(const CFlexString& text, bool& isValid)
{
    const int32_t number = text.isWide() ? parseIntW(text.textW(), &isValid) : parseIntA(text.textA(), &isValid);
    isValid = isValid && !hasInnerNul(text);
    return number;
}

// Rounded doubles outside the target's range have no defined result; they saturate (NaN gives 0)
// instead of running into an undefined cast.
template <class Integer>
Integer roundToInteger(double x)
{
    // Rounding comes before the range checks because it can leave the range: for int32_t,
    // 2147483647.5 becomes 2147483648, which equals kHigh and gives 2147483647.
    const double rounded = roundHalfAwayDouble(x);
    if (std::isnan(rounded))
        return 0;
    constexpr double kLow = double(std::numeric_limits<Integer>::min());
    constexpr double kHigh = -kLow; // 2^(bits-1): the first value above the range
    if (rounded < kLow)
        return std::numeric_limits<Integer>::min();
    if (rounded >= kHigh)
        return std::numeric_limits<Integer>::max();
    return Integer(rounded);
}

} // namespace

CAttrValue::CAttrValue(const CAttrValue& other) { copyValueOf(other); }

void CAttrValue::beginStore(uint8_t type, uint8_t validBits)
{
    mType = type;
    // With flags 0x2C (queued, int and text valid), a store of a double leaves 0x22: queued stays,
    // the old bits go. The old fields keep their contents, but without their bits they are not
    // read.
    mFlags = uint8_t((mFlags & (kQueued | kHandlerKnown)) | validBits);
}

void CAttrValue::copyValueOf(const CAttrValue& other)
{
    // Cached conversions are copied too, so a double already read as text need not be formatted
    // again. The tests below see the bits just set here.
    beginStore(other.mType, other.mFlags & (kValidMask | kLiteral));
    if (mFlags & kValidBool)
        mBool = other.mBool;
    if (mFlags & kValidDouble)
        mDouble = other.mDouble;
    if (mFlags & kValidInt)
        mInt = other.mInt;
    if (mFlags & kValidText)
        mText.assign(other.mText);
    if (mFlags & kValidPointer)
        mPointer = other.mPointer;
}

void CAttrValue::assign(const CAttrValue& other)
{
    if (&other != this)
        copyValueOf(other);
}

void CAttrValue::setText(const CFlexString& text)
{
    // A caller may pass the reference that getText returned for this very value. The copy has
    // another address, so the call recurses only once.
    if (&text == &mText) {
        const CFlexString copy(text);
        setText(copy);
        return;
    }
    bool isNumber = false;
    const int32_t number = parseInt(text, isNumber);
    if (isNumber) {
        const CFlexString canonical = formatInt(number);
        // Only a number that formats back to the same text becomes int. "0x10" parses as 16, which
        // formats as "16", so it stays text and keeps its spelling; getInt still gives 16.
        if (canonical.length() == text.length() && canonical == text) {
            setInt(number);
            return;
        }
    }
    if (text.isEmpty()) {
        beginStore(kTypeEmpty, 0);
        return;
    }
    const bool isTrue = isExactly(text, "true");
    if (isTrue || isExactly(text, "false")) {
        beginStore(kTypeBool, kValidBool);
        mBool = isTrue;
        return;
    }
    beginStore(kTypeText, kValidText);
    mText.assign(text);
}

void CAttrValue::setChars(const char* chars) { setText(CFlexString(chars)); }

void CAttrValue::setLiteral(const CFlexString& text)
{
    setText(text);
    // Set after setText, whose beginStore clears the mark. The type is still chosen as usual: a
    // literal "12" is an int with the mark.
    mFlags |= kLiteral;
}

void CAttrValue::setInt(int32_t value)
{
    beginStore(kTypeInt, kValidInt);
    mInt = value;
}

void CAttrValue::setDouble(double value)
{
    beginStore(kTypeDouble, kValidDouble);
    mDouble = value;
}

void CAttrValue::setPointer(void* pointer)
{
    beginStore(kTypePointer, kValidPointer);
    mPointer = pointer;
}

// Conversions

bool CAttrValue::convertToBool() const
{
    // The conversions have no case for their own type, since a store of that type already set the
    // valid bit and the getter does not call them.
    switch (mType) {
    case kTypeInt:
        mBool = mInt != 0;
        return true;
    case kTypeText:
        if (isExactly(mText, "1") || isExactly(mText, "true")) {
            mBool = true;
            return true;
        }
        if (isExactly(mText, "0") || isExactly(mText, "false")) {
            mBool = false;
            return true;
        }
        return false;
    case kTypeEmpty:
        mBool = false;
        return true;
    default: // double, pointer
        return false;
    }
}

bool CAttrValue::convertToDouble() const
{
    switch (mType) {
    case kTypeInt:
        mDouble = mInt;
        return true;
    case kTypeText: {
        bool isValid = false;
        // mDouble is written even if parsing fails; the getter then leaves the bit clear and
        // returns 0.0 instead.
        mDouble = mText.isWide() ? parseDoubleW(mText.textW(), &isValid) : parseDoubleA(mText.textA(), &isValid);
        return isValid && !hasInnerNul(mText);
    }
    case kTypeEmpty:
        mDouble = 0.0;
        return true;
    default: // bool, pointer
        return false;
    }
}

bool CAttrValue::convertToInt() const
{
    switch (mType) {
    case kTypeBool:
        mInt = mBool ? 1 : 0;
        return true;
    case kTypeDouble:
        mInt = roundToInteger<int32_t>(mDouble);
        return true;
    case kTypeText: {
        bool isValid = false;
        mInt = parseInt(mText, isValid);
        return isValid;
    }
    case kTypeEmpty:
        mInt = 0;
        return true;
    default: // pointer
        return false;
    }
}

bool CAttrValue::convertToText() const
{
    switch (mType) {
    case kTypeBool:
        mText = mBool ? "true" : "false";
        return true;
    case kTypeDouble:
        // Goes through a whole number of ten-thousandths: 0.1 gives 1000, hence "0.1000". 64 bits
        // are needed, as 300000.0 already gives 3000000000.
        mText = formatFixed(roundToInteger<int64_t>(mDouble * 10000.0), 4);
        return true;
    case kTypeInt:
        mText = formatInt(mInt);
        return true;
    case kTypeEmpty:
        // Must be written, as mText can still hold the text of an earlier store.
        mText = "";
        return true;
    default: // pointer
        return false;
    }
}

// Reads

bool CAttrValue::getBool() const
{
    if (!(mFlags & kValidBool)) {
        if (!convertToBool())
            return false;
        mFlags |= kValidBool;
    }
    return mBool;
}

int32_t CAttrValue::getInt() const
{
    if (!(mFlags & kValidInt)) {
        if (!convertToInt())
            return 0;
        mFlags |= kValidInt;
    }
    return mInt;
}

double CAttrValue::getDouble() const
{
    if (!(mFlags & kValidDouble)) {
        if (!convertToDouble())
            return 0.0;
        mFlags |= kValidDouble;
    }
    return mDouble;
}

const CFlexString& CAttrValue::getText() const
{
    if (!(mFlags & kValidText)) {
        if (!convertToText())
            return getEmptyString();
        mFlags |= kValidText;
    }
    return mText;
}

// Tests the type because mPointer keeps its old address after a store of another type.
void* CAttrValue::getPointer() const { return mType == kTypePointer ? mPointer : nullptr; }

} // namespace qlx
