// "audio:cvt-enum": whole-number values with named states. Its own state names come from the
// attribute "state-names" ("Volume|Vol;Frequency"), the parameter's from its description; texts
// are matched without case against both, full names first, then short names.
#pragma once

#include "Audio/CAudioParamConverter.h"
#include "Core/Memory/COwnedArray.h"

namespace qlx {

class CAudioParamConverterEnum : public CAudioParamConverterRound {
public:
    static void registerHandlers(CClassEventTable& table);

    double textToValue(const CAudioParamInfo& info, int element, const CFlexString& text, bool* isValid) const override;
    double textToValueUnclamped(const CAudioParamInfo& info, int element, const CFlexString& text,
                                bool* isValid) const override;
    CFlexString valueToText(const CAudioParamInfo& info, int element, double value, const CAudioParamData* data,
                            int form) const override;

    // "is-boolean": "true"/"1" and "false"/"0" are read as 1 and 0 as well.
    [[nodiscard]] virtual CErrorChain* attrIsBoolean(CAttrValue& value);
    // "state-names": both name lists rebuilt from the text.
    [[nodiscard]] virtual CErrorChain* attrStateNames(CAttrValue& value);

    // The state a text names, as base + its index; false when it names none.
    bool parseStateValue(const CFlexString& text, const CAudioParamInfo& info, double base, double& value) const;

    const COwnedArray<CFlexString>& getStateNames() const { return mStateNames; }
    const COwnedArray<CFlexString>& getStateShortNames() const { return mStateShortNames; }

private:
    double parseText(const CAudioParamInfo& info, const CFlexString& text, double base, bool* isValid) const;

    bool mIsBoolean = false;
    COwnedArray<CFlexString> mStateNames;
    COwnedArray<CFlexString> mStateShortNames;
};

} // namespace qlx
