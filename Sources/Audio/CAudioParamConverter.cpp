/*
 * Maps an element's value linearly to a position and back, using the bounds the description holds
 * for that index. Both directions read the bounds through the same two helpers, which yield 0 for
 * an index outside the array. The rounding converter changes only the position-to-value direction.
 */
#include "Audio/CAudioParamConverter.h"

#include "Audio/CAudioParamInfo.h"
#include "Audio/ParamNumbers.h"

namespace qlx {

CErrorChain* CAudioParamConverter::initChilds()
{
    if (CErrorChain* error = CObject::initChilds())
        return QLX_PASS_OBJ(error, getFullName());
    mLabel = getAttrString("label");
    mIsDiscrete = getAttrBool("is-discrete");
    return nullptr;
}

double CAudioParamConverter::minimumOf(const CAudioParamInfo& info, int element)
{
    return element >= 0 && element < info.minValues.count() ? info.minValues[element] : 0.0;
}

double CAudioParamConverter::maximumOf(const CAudioParamInfo& info, int element)
{
    return element >= 0 && element < info.maxValues.count() ? info.maxValues[element] : 0.0;
}

double CAudioParamConverter::clampToElement(const CAudioParamInfo& info, int element, double value)
{
    return clampBetween(value, minimumOf(info, element), maximumOf(info, element));
}

double CAudioParamConverter::normalizedToValue(const CAudioParamInfo& info, int element, double x) const
{
    const double minimum = minimumOf(info, element);
    // Bounds 20 and 120 with x 0.25 give 20 + 100 * 0.25 = 45.
    return minimum + (maximumOf(info, element) - minimum) * x;
}

double CAudioParamConverter::valueToNormalized(const CAudioParamInfo& info, int element, double value) const
{
    const double minimum = minimumOf(info, element);
    return (value - minimum) / (maximumOf(info, element) - minimum);
}

double CAudioParamConverter::clampedValueToNormalized(const CAudioParamInfo& info, int element, double value) const
{
    // With bounds 20 and 120, 170 is cut to 120 and gives 1; unclamped it would give 1.5.
    return valueToNormalized(info, element, clampToElement(info, element, value));
}

double CAudioParamConverterRound::normalizedToValue(const CAudioParamInfo& info, int element, double x) const
{
    // Bounds 0 and 4 with x 0.3 give 1.2, then 1, which converts back to 0.25.
    return roundHalfAwayNanAsZero(CAudioParamConverter::normalizedToValue(info, element, x));
}

} // namespace qlx
