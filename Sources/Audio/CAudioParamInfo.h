// The description of one parameter: its format, flags, names, converters, ranges, state and switch
// names and default values. Filled once by its definition (CAudioParamDef), or rebuilt from the
// stream form that travels to clients; read-only afterwards.
#pragma once

#include "Audio/CAudioParamStorage.h"
#include "Core/Memory/CBlockPool.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/COwnedArray.h"

#include <cstdint>

namespace qlx {

class CAudioParamConverter;
class CObject;

// After a successful fill or load: element size >= 1, at least element-size converters, minimum
// and maximum for each element (different for numbers), as many short names as state names, as
// many switch names as switch values, and at least one group of defaults.
class CAudioParamInfo : public CPooled {
public:
    static constexpr int kShortNameLength = 7;

    CAudioParamInfo() = default;
    CAudioParamInfo(const CAudioParamInfo&) = delete;
    CAudioParamInfo& operator=(const CAudioParamInfo&) = delete;

    CAudioParamFormat getFormat() const { return {elementSize, dataType, isSingleGroup, isSingleElement}; }

    // Fill steps of the definition (each appends to its lists).
    // Converter names are paths from the shared object (from lookupRoot while the shared tree is
    // still being built and not yet published); each must name a CAudioParamConverter.
    [[nodiscard]] CErrorChain* parseConverterNames(const CObject* lookupRoot = nullptr);
    // Blank-separated texts read by the element's converter (numbers), or 0 .. 2^23 (item types).
    [[nodiscard]] CErrorChain* parseMinMaxValues(const CFlexString& minimumText, const CFlexString& maximumText);
    // "Low|Lo;High" names, or "@name" / "@/name": the presets of a bank in the local / global store.
    [[nodiscard]] CErrorChain* parseStateNames(const CFlexString& text);

    // Stream form (version 1).
    [[nodiscard]] CErrorChain* write(COutputStream& stream) const;
    // Replaces the content; a record that breaks the invariants is refused. After an error the
    // record is partly filled and must not be used.
    [[nodiscard]] CErrorChain* load(CInputStream& stream);
    // Makes the record when *holder is null, then loads; on error the record is deleted and
    // *holder cleared.
    [[nodiscard]] static CErrorChain* createFromStream(CAudioParamInfo** holder, CInputStream& stream);

    std::int32_t elementSize = 0;
    std::uint32_t dataType = CAudioParamFormat::kTypeNumber;
    bool isSingleGroup = false;
    bool isSingleElement = false;
    bool isGlobal = false;     // set for persistent and storable parameters too
    bool isStorable = false;   // stored in presets
    bool isPersistent = false; // kept across programs; never storable
    CFlexString visualName;
    CFlexString name;         // the definition's full name
    CFlexString registryName; // "param-registry"
    COwnedArray<CFlexString> converterNames;
    CInlineArray<const CAudioParamConverter*> converters; // not owned
    CInlineArray<double> maxValues;
    CInlineArray<double> minValues;
    COwnedArray<CFlexString> stateNames;
    COwnedArray<CFlexString> stateShortNames;
    CInlineArray<double> switchValues;
    COwnedArray<CFlexString> switchNames;
    CAudioParamStorage defaults;

private:
    // Appends a state's name and short name from its parts (trimmed; short names cut to 7).
    void addState(const COwnedArray<CFlexString>& parts, const CFlexString& whole);
};

} // namespace qlx
