// "audio:cvt-text": values that are ids of string items; the text is the item's.
#pragma once

#include "Audio/CAudioParamConverter.h"

namespace qlx {

class CAudioParamConverterText : public CAudioParamConverter {
public:
    // Text is entered through the parameter's items, so these give 0 and report success.
    double textToValue(const CAudioParamInfo& info, int element, const CFlexString& text, bool* isValid) const override;
    double textToValueUnclamped(const CAudioParamInfo& info, int element, const CFlexString& text,
                                bool* isValid) const override;
    // The text of the string item whose id the value holds; empty without one.
    CFlexString valueToText(const CAudioParamInfo& info, int element, double value, const CAudioParamData* data,
                            int form) const override;
};

} // namespace qlx
