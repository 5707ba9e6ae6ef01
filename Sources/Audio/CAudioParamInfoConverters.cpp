// The fill steps of a description that read through its converters: finding them and reading the
// ranges. Apart from the rest of the description, which the converters themselves read.
#include "Audio/CAudioParamInfo.h"

#include "Audio/CAudioParamConverter.h"
#include "Core/Objects/CObject.h"

namespace qlx {

// Appends one converter per name, in order, so that index n serves element n. Ranges are read
// through these pointers, so this has to run before parseMinMaxValues. The list is not cleared
// here; a caller that fills it again must do that.
CErrorChain* CAudioParamInfo::parseConverterNames(const CObject* lookupRoot)
{
    const CObject* shared = lookupRoot ? lookupRoot : CObject::getSharedObject();
    for (const CFlexString* converterName : converterNames) {
        CObject* found = shared && !converterName->isEmpty() ? shared->findObject(*converterName) : nullptr;
        // A dynamic_cast of null gives null, so a missing root, an empty name, an unknown path and
        // an object of another class all end in the error below.
        auto* converter = dynamic_cast<CAudioParamConverter*>(found);
        if (!converter)
            return QLX_ERROR("@qlxstr_CAudioParamInfo_parseConverterNames_ConverterNotFound Audio parameter converter '%1' "
                             "not found.",
                             *converterName);
        converters.append(converter);
    }
    // More converters than elements are accepted, fewer are not, because later code indexes the
    // list by element.
    if (converters.count() < elementSize)
        return QLX_ERROR("@qlxstr_CAudioParamInfo_parseConverterNames_NotEnoughConverters Not enough converters defined %1 "
                         "(should be %2).",
                         converters.count(), elementSize);
    return nullptr;
}

CErrorChain* CAudioParamInfo::parseMinMaxValues(const CFlexString& minimumText, const CFlexString& maximumText)
{
    minValues.clear();
    maxValues.clear();
    // String and raw parameters get a fixed range and ignore both texts, so their converters are
    // not asked.
    if (dataType != CAudioParamFormat::kTypeNumber) {
        for (std::int32_t element = 0; element < elementSize; ++element) {
            minValues.append(0.0);
            maxValues.append(8388608.0);
        }
        return nullptr;
    }
    COwnedArray<CFlexString> minimumParts;
    COwnedArray<CFlexString> maximumParts;
    minimumText.split(' ', minimumParts, true, true);
    maximumText.split(' ', maximumParts, true, true);
    if (minimumParts.count() < elementSize)
        return QLX_ERROR("@qlxstr_CAudioParamInfo_parseMinMaxValues_NotEnoughMin Not enough minimum values defined %1 "
                         "(should be %2).",
                         minimumParts.count(), elementSize);
    // Uses the unclamped reading because the range that would limit the value is just being built.
    // With element size 2, "0 20" gives element 0 the minimum "0" and element 1 "20", each read by
    // its own converter.
    for (std::int32_t element = 0; element < elementSize; ++element)
        minValues.append(converters[element]->textToValueUnclamped(*this, element, *minimumParts[element], nullptr));
    if (maximumParts.count() < elementSize)
        return QLX_ERROR("@qlxstr_CAudioParamInfo_parseMinMaxValues_NotEnoughMax Not enough maximum values defined %1 "
                         "(should be %2).",
                         maximumParts.count(), elementSize);
    // All minimums are in place before the first maximum is read, so the comparison below has its
    // partner.
    for (std::int32_t element = 0; element < elementSize; ++element) {
        maxValues.append(converters[element]->textToValueUnclamped(*this, element, *maximumParts[element], nullptr));
        // Compares the converted numbers, not the texts, so two different texts that a converter
        // reads as the same value are refused as well. A minimum above the maximum passes.
        if (maxValues[element] == minValues[element])
            return QLX_ERROR("@qlxstr_CAudioParamInfo_parseMinMaxValues_Zero Zero default min-max values difference "
                             "detected in element %1.",
                             element);
    }
    return nullptr;
}

} // namespace qlx
