/*
 * Converts between real values and decimal text. init must succeed before values are shown with
 * decimals, since it checks and stores the count that valueToText uses both as a table index and
 * as the number of places. Unreadable text becomes the element's minimum when clamped and zero
 * when not.
 */
#include "Audio/Converters/CAudioParamConverterReal.h"

#include "Audio/CAudioParamInfo.h"
#include "Audio/ParamNumbers.h"
#include "Core/Text/NumberText.h"

#include <cmath>

namespace qlx {

namespace {

// Indexed by mDecimals, which init keeps within 0 to kMaxDecimals; the table must reach at least
// that far if the limit is raised.
constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13};

double parseNumber(const CFlexString& text, bool& isValid)
{
    isValid = false;
    return text.isWide() ? parseDoubleW(text.textW(), &isValid) : parseDoubleA(text.textA(), &isValid);
}

} // namespace

CErrorChain* CAudioParamConverterReal::init()
{
    if (CErrorChain* error = CObject::init())
        return QLX_PASS_OBJ(error, getFullName());
    const std::int32_t decimals = getAttrInt("decimals");
    if (decimals < 0 || decimals > kMaxDecimals)
        return QLX_ERROR_OBJ(getFullName(), "@qlxstr_CAudioParamConverterReal_init_InvalidDecimals Invalid decimals %1 specified.",
                             getAttrString("decimals"));
    mDecimals = decimals;
    return nullptr;
}

double CAudioParamConverterReal::textToValue(const CAudioParamInfo& info, int element, const CFlexString& text,
                                             bool* isValid) const
{
    bool isNumber = false;
    const double number = parseNumber(text, isNumber);
    if (isValid)
        *isValid = isNumber;
    return clampToElement(info, element, isNumber ? number : minimumOf(info, element));
}

double CAudioParamConverterReal::textToValueUnclamped(const CAudioParamInfo& info, int element, const CFlexString& text,
                                                      bool* isValid) const
{
    bool isNumber = false;
    const double number = parseNumber(text, isNumber);
    if (isValid)
        *isValid = isNumber;
    return isNumber ? number : 0.0;
}

CFlexString CAudioParamConverterReal::valueToText(const CAudioParamInfo& info, int element, double value,
                                                  const CAudioParamData* data, int form) const
{
    if (form == kTextCompact) {
        // The rounded tenths decide, so 9.94 gives 99 and keeps its decimal, while 9.96 gives 100
        // and is shown as 10, not 10.0.
        if (roundToInt64(std::fabs(value) * 10.0) < 100)
            return formatFixed(roundToInt64(value * 10.0), 1);
        return formatInt64(roundToInt64(value));
    }
    if (mDecimals == 0)
        return formatInt64(roundToInt64(value));
    // Scaled to a whole count of the last place: 1.256 with two decimals becomes 126. Products
    // beyond the int64 range saturate.
    return formatFixed(roundToInt64(value * kPowersOfTen[mDecimals]), mDecimals);
}

} // namespace qlx
