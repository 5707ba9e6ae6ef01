/*
 * Reads state names from text or from a stored preset bank, and carries a whole description
 * through a stream. The stream holds converters as names, so load looks the objects up again
 * through parseConverterNames. The field order in write and load must match exactly, since nothing
 * in the stream marks where a field starts. Both run their reads or writes through a small step
 * helper that keeps the first error and stops the chain. Lists read from the stream have their
 * counts checked against the data left before they are filled.
 */
#include "Audio/CAudioParamInfo.h"

#include "Audio/CAudioPreset.h"
#include "Audio/CAudioPresetBank.h"
#include "Audio/StreamBounds.h"
#include "Core/App/CAppData.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Objects/CObject.h"
#include "Core/Streams/CompressedRecord.h"

namespace qlx {

namespace {

// Load accepts exactly this number, so a change to the stream layout needs a new one.
constexpr std::uint32_t kInfoVersion = 1;
// Strings of 8-bit integer stream form: a 4-byte count at least.
constexpr std::int64_t kElementRecordBytes = 4 + 8 + 8;
// Two strings, each with at least its 4-byte count.
constexpr std::int64_t kStateRecordBytes = 4 + 4;
// The value as a double, then the name with at least its 4-byte count.
constexpr std::int64_t kSwitchRecordBytes = 8 + 4;

CErrorChain* writeU32(COutputStream& stream, std::uint32_t value)
{
    return stream.write(&value, 4);
}

// A flag takes 4 bytes in the stream, not one.
CErrorChain* writeFlag(COutputStream& stream, bool flag)
{
    return writeU32(stream, flag ? 1u : 0u);
}

// Any value other than 0 reads as true. On an error the flag keeps its old value.
CErrorChain* readFlag(CInputStream& stream, bool& flag)
{
    std::uint32_t value = 0;
    if (CErrorChain* error = stream.read32(value))
        return error;
    flag = value != 0;
    return nullptr;
}

} // namespace

// Adds exactly one entry to both lists, so names and short names stay aligned by index. "Low|Lo"
// gives "Low" and "Lo". With a single part the short name is cut from the name itself: "Resonance"
// gives "Resonan". With no parts the whole text becomes the name and the short name is empty.
void CAudioParamInfo::addState(const COwnedArray<CFlexString>& parts, const CFlexString& whole)
{
    if (parts.isEmpty()) {
        stateNames.addCopy(whole);
        stateShortNames.addNew();
        return;
    }
    const CFlexString first = parts[0]->trim();
    stateNames.addCopy(first);
    const CFlexString shortSource = parts.count() >= 2 ? parts[1]->trim() : first;
    stateShortNames.addNew(shortSource.substring(0, kShortNameLength));
}

CErrorChain* CAudioParamInfo::parseStateNames(const CFlexString& text)
{
    if (text.isEmpty())
        return nullptr;
    // A leading "@" names a stored record instead of listing states: "@/filters" reads "filters"
    // from the global store, "@filters" reads it from the local one.
    if (text.unitAt(0) == '@') {
        const bool isGlobalStore = text.length() > 1 && text.unitAt(1) == '/';
        CAppData& store = isGlobalStore ? static_cast<CAppData&>(CAppDataGlobal::instance())
                                        : static_cast<CAppData&>(CAppDataLocal::instance());
        CInlineBuf<std::uint8_t> bytes;
        store.read(text.substring(isGlobalStore ? 2 : 1), bytes, recordIdList, false);
        // A record without bytes is an error, whereas one that holds a bank count of 0 is valid
        // and adds no states.
        if (bytes.size() == 0)
            return QLX_ERROR("@qlxstr_CAudioParamInfo_parseStateNames_NoData No state names data available in '%1'.", text);
        CMemoryReader reader(bytes);
        std::uint32_t bankCount = 0;
        if (CErrorChain* error = reader.read32(bankCount))
            return QLX_PASS(error);
        if (bankCount == 0)
            return nullptr;
        // Just one bank is read, whatever the count says.
        CAudioPresetBank bank;
        if (CErrorChain* error = bank.read(reader))
            return QLX_PASS(error);
        // Each preset gives one state, in bank order. Its name and short name come from the text
        // after the colon and are separated by ";" here, not by "|" as in the plain list. A preset
        // with nothing there still adds an empty state, which keeps the later ones at their
        // positions.
        for (const CAudioPreset* preset : bank.getPresets()) {
            CFlexString before, after;
            splitAtColon(preset->getName(), before, after);
            COwnedArray<CFlexString> parts;
            after.split(';', parts, true, true);
            addState(parts, getEmptyString());
        }
        return nullptr;
    }
    COwnedArray<CFlexString> states;
    text.split(';', states, true, true);
    for (const CFlexString* state : states) {
        COwnedArray<CFlexString> pieces;
        state->split('|', pieces, true, true);
        addState(pieces, *state);
    }
    return nullptr;
}

CErrorChain* CAudioParamInfo::write(COutputStream& stream) const
{
    CErrorChain* error = nullptr;
    // The chains below join steps with &&, so after the first failure the remaining writes are not
    // even started.
    auto step = [&](CErrorChain* result) {
        if (!error)
            error = result;
        return !error;
    };
    step(writeU32(stream, kInfoVersion)) && step(writeFlag(stream, isGlobal)) && step(writeFlag(stream, isStorable)) &&
        step(writeFlag(stream, isPersistent)) && step(stream.writeString(visualName)) && step(stream.writeString(name)) &&
        step(stream.writeString(registryName)) && step(writeU32(stream, std::uint32_t(elementSize))) &&
        step(writeU32(stream, dataType)) && step(writeFlag(stream, isSingleGroup)) &&
        step(writeFlag(stream, isSingleElement));
    // Writes exactly elementSize records, as load expects, filling gaps in shorter lists with an
    // empty name or 0. Each record takes at least 20 bytes.
    for (std::int32_t element = 0; !error && element < elementSize; ++element) {
        const CFlexString& converterName =
            element < converterNames.count() ? *converterNames[element] : getEmptyString();
        const double minimum = element < minValues.count() ? minValues[element] : 0.0;
        const double maximum = element < maxValues.count() ? maxValues[element] : 0.0;
        step(stream.writeString(converterName)) && step(stream.write(&minimum, 8)) && step(stream.write(&maximum, 8));
    }
    if (!error && step(writeU32(stream, std::uint32_t(stateNames.count()))))
        for (int index = 0; !error && index < stateNames.count(); ++index)
            step(stream.writeString(*stateNames[index])) &&
                step(stream.writeString(index < stateShortNames.count() ? *stateShortNames[index] : getEmptyString()));
    if (!error && step(writeU32(stream, std::uint32_t(switchValues.count()))))
        for (int index = 0; !error && index < switchValues.count(); ++index)
            step(stream.write(&switchValues[index], 8)) &&
                step(stream.writeString(index < switchNames.count() ? *switchNames[index] : getEmptyString()));
    // The defaults come last because load needs the element size, type and group flags before it
    // can read them.
    if (!error)
        step(defaults.save(stream, -1));
    return error ? QLX_PASS(error) : nullptr;
}

CErrorChain* CAudioParamInfo::load(CInputStream& stream)
{
    std::uint32_t version = 0;
    if (CErrorChain* error = stream.read32(version))
        return QLX_PASS(error);
    if (version != kInfoVersion)
        return QLX_ERROR("@qlxstr_CAudioParamInfo_load_VersionError Unsupported data set version %1.", version);
    // Size and type stay in locals until they are checked, so a refused value does not reach the
    // members that getFormat and the loops use.
    std::int32_t readSize = 0;
    std::uint32_t readType = 0;
    CErrorChain* error = nullptr;
    auto step = [&](CErrorChain* result) {
        if (!error)
            error = result;
        return !error;
    };
    step(readFlag(stream, isGlobal)) && step(readFlag(stream, isStorable)) && step(readFlag(stream, isPersistent)) &&
        step(stream.readString(visualName)) && step(stream.readString(name)) && step(stream.readString(registryName)) &&
        step(stream.read32(readSize)) && step(stream.read32(readType)) && step(readFlag(stream, isSingleGroup)) &&
        step(readFlag(stream, isSingleElement));
    if (error)
        return QLX_PASS(error);
    if (readSize < 1)
        return QLX_ERROR("@qlxstr_CAudioParamInfo_load_InvalidElementSize Invalid element size %1.", readSize);
    // The value is unsigned, so a negative number in the stream appears as a large one and is
    // refused too.
    if (readType > CAudioParamFormat::kTypeRaw)
        return QLX_ERROR("@qlxstr_CAudioParamInfo_load_InvalidDataType Invalid data type %1.", readType);
    if (readType != CAudioParamFormat::kTypeNumber && readSize != 1)
        return QLX_ERROR("@qlxstr_CAudioParamInfo_load_ElementSizeStr Invalid element size %1 for non-float data.", readSize);
    // Checked before the loop adds entries: a size of 1000 needs at least 20000 bytes still in the
    // stream.
    if (CErrorChain* countError = checkStreamCount(stream, readSize, kElementRecordBytes))
        return QLX_PASS(countError);
    elementSize = readSize;
    dataType = readType;
    converterNames.clear();
    minValues.clear();
    maxValues.clear();
    for (std::int32_t element = 0; element < elementSize; ++element) {
        double minimum = 0.0, maximum = 0.0;
        if (!step(stream.readString(*converterNames.addNew())) || !step(stream.read64(minimum)) ||
            !step(stream.read64(maximum)))
            return QLX_PASS(error);
        minValues.append(minimum);
        maxValues.append(maximum);
    }
    // parseConverterNames appends, so the old pointers must go first. Called without a root, it
    // searches from the shared object, which means that the same converter paths have to exist
    // where the description is loaded.
    converters.clear();
    if (CErrorChain* converterError = parseConverterNames())
        return QLX_PASS(converterError);
    stateNames.clear();
    stateShortNames.clear();
    std::int32_t stateCount = 0;
    if (!step(stream.read32(stateCount)) || !step(checkStreamCount(stream, stateCount, kStateRecordBytes)))
        return QLX_PASS(error);
    for (std::int32_t index = 0; index < stateCount; ++index)
        if (!step(stream.readString(*stateNames.addNew())) || !step(stream.readString(*stateShortNames.addNew())))
            return QLX_PASS(error);
    switchValues.clear();
    switchNames.clear();
    std::int32_t switchCount = 0;
    if (!step(stream.read32(switchCount)) || !step(checkStreamCount(stream, switchCount, kSwitchRecordBytes)))
        return QLX_PASS(error);
    for (std::int32_t index = 0; index < switchCount; ++index) {
        double value = 0.0;
        if (!step(stream.read64(value)) || !step(stream.readString(*switchNames.addNew())))
            return QLX_PASS(error);
        switchValues.append(value);
    }
    // The format must be set before the defaults are read, and it is built from the size, type and
    // flags loaded above.
    defaults.setFormat(getFormat());
    if (CErrorChain* defaultsError = defaults.load(stream))
        return QLX_PASS(defaultsError);
    if (defaults.getGroupCount() < 1)
        return QLX_ERROR("@qlxstr_CAudioParamInfo_load_NoDefValues No default values in the description.");
    // Makes group 0 of the loaded values the storage's own defaults. The length counts single
    // values, not elements: 4 elements of size 2 give 8. The data items are passed along because
    // string and raw values are ids into them.
    defaults.setDefaults(defaults.getGroupValues(0), defaults.getElementCount(0) * elementSize, &defaults.getData());
    return nullptr;
}

// An existing record is loaded in place, so pointers to it stay valid on success. On failure it is
// deleted even if the caller had supplied it, so no other pointer to it may be used afterwards.
CErrorChain* CAudioParamInfo::createFromStream(CAudioParamInfo** holder, CInputStream& stream)
{
    if (!*holder)
        *holder = new CAudioParamInfo;
    if (CErrorChain* error = (*holder)->load(stream)) {
        delete *holder;
        *holder = nullptr;
        return QLX_PASS(error);
    }
    return nullptr;
}

} // namespace qlx
