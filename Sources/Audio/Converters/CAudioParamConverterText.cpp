/*
 * Shows a value by looking up the string item whose id it holds; typed text is ignored in the
 * other direction.
 */
#include "Audio/Converters/CAudioParamConverterText.h"

#include "Audio/CAudioParamData.h"
#include "Audio/ParamNumbers.h"

namespace qlx {

double CAudioParamConverterText::textToValue(const CAudioParamInfo&, int, const CFlexString&, bool* isValid) const
{
    if (isValid)
        *isValid = true;
    return 0.0;
}

double CAudioParamConverterText::textToValueUnclamped(const CAudioParamInfo& info, int element, const CFlexString& text,
                                                      bool* isValid) const
{
    return textToValue(info, element, text, isValid);
}

CFlexString CAudioParamConverterText::valueToText(const CAudioParamInfo&, int, double value, const CAudioParamData* data,
                                                  int) const
{
    // The id is rounded, so 4.6 looks up item 5 and NaN looks up item 0; without data the text is
    // empty.
    return data ? data->getString(roundToInt32(value)) : CFlexString();
}

} // namespace qlx
