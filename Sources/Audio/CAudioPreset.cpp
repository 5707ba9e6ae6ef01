/*
 * Turns one preset into its stream form and back, and wraps that form in a compressed record for
 * files. write and read mirror each other field by field, so a change to one needs the same change
 * in the other; loadFile and writeFile only add the record around them. read checks that counts
 * fit the stream, while the content of the entries is left to checkEntries, which has to be called
 * separately. The free functions at the end split and order preset names.
 */
#include "Audio/CAudioPreset.h"

#include "Audio/CAudioParamStorage.h"
#include "Audio/RecordWriter.h"
#include "Audio/StreamBounds.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CResourceReader.h"
#include "Core/Streams/CompressedRecord.h"

#include <cctype>
#include <cwctype>

namespace qlx {

namespace {

// An entry takes at least its name's count and its byte count.
constexpr std::int64_t kEntryRecordBytes = 8;

// Lower-cases through the C library, so the result follows the C locale in force. tolower accepts
// only values of an unsigned char, so a narrow unit has to arrive from unitAt without a sign.
unsigned foldedUnit(const CFlexString& text, int index)
{
    const unsigned unit = text.unitAt(index);
    return text.isWide() ? unsigned(std::towlower(wint_t(unit))) : unsigned(std::tolower(int(unit)));
}

} // namespace

CErrorChain* CAudioPreset::write(COutputStream& stream) const
{
    if (CErrorChain* error = stream.writeString(mName))
        return QLX_PASS(error);
    const std::uint32_t count = std::uint32_t(mEntries.count());
    if (CErrorChain* error = stream.write(&count, 4))
        return QLX_PASS(error);
    for (const auto& entry : mEntries) {
        const std::uint32_t byteCount = std::uint32_t(entry.value.size());
        if (CErrorChain* error = stream.writeString(entry.key))
            return QLX_PASS(error);
        if (CErrorChain* error = stream.write(&byteCount, 4))
            return QLX_PASS(error);
        if (byteCount)
            if (CErrorChain* error = stream.write(entry.value.data(), entry.value.size()))
                return QLX_PASS(error);
    }
    return nullptr;
}

CErrorChain* CAudioPreset::read(CInputStream& stream)
{
    // Cleared before anything is read, so a failure at a later step can't leave old entries mixed
    // with new ones.
    mEntries.clear();
    if (CErrorChain* error = stream.readString(mName))
        return QLX_PASS(error);
    std::int32_t count = 0;
    if (CErrorChain* error = stream.read32(count))
        return QLX_PASS(error);
    // A negative count (a u32 count above 2^31 - 1) is damage, not an empty preset.
    if (CErrorChain* error = checkStreamCount(stream, count, kEntryRecordBytes))
        return QLX_PASS(error);
    CFlexString entryName;
    for (std::int32_t index = 0; index < count; ++index) {
        if (CErrorChain* error = stream.readString(entryName))
            return QLX_PASS(error);
        // Added before its bytes are known: if a later step fails, the entry stays without its
        // full data.
        CInlineBuf<std::uint8_t>& bytes = getOrAddEntry(entryName);
        std::int32_t byteCount = 0;
        if (CErrorChain* error = stream.read32(byteCount))
            return QLX_PASS(error);
        // Checked before allocating, so a damaged count of 1000 with 20 bytes left fails here
        // instead of reserving memory.
        if (CErrorChain* error = checkStreamCount(stream, byteCount, 1))
            return QLX_PASS(error);
        bytes.allocate(byteCount);
        if (byteCount)
            if (CErrorChain* error = stream.read(bytes.data(), byteCount))
                return QLX_PASS(error);
    }
    return nullptr;
}

CErrorChain* CAudioPreset::loadFile(const CFlexString& name)
{
    CResourceReader reader;
    if (CErrorChain* error = reader.open(name))
        return QLX_PASS(error);
    // The stored size sets the ceiling for the unpacked size, so a small damaged file can't ask
    // for unlimited memory.
    std::int64_t storedByteCount = 0;
    if (CErrorChain* error = reader.getSize(storedByteCount))
        return QLX_PASS(error);
    CInlineBuf<std::uint8_t> bytes;
    if (CErrorChain* error = reader.readCompressedData(bytes, recordIdPreset, maxUnpackedByteCountOf(storedByteCount)))
        return QLX_PASS(error);
    CMemoryReader content(bytes);
    if (CErrorChain* error = read(content))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CAudioPreset::checkEntries(const SItemForm* form) const
{
    // Only the entry named by the form gets its check; the others are passed null. The first
    // failure ends the loop, and its entry name goes into the message.
    for (const auto& entry : mEntries)
        if (CErrorChain* error = CAudioParamStorage::checkStoredValue(
                entry.value, form && entry.key == CFlexString(form->entryName) ? form->check : nullptr))
            return QLX_PASS_MSG(error, "@qlxstr_CAudioPreset_checkEntries_Damaged Damaged value of '%1'.", entry.key);
    return nullptr;
}

CErrorChain* CAudioPreset::writeFile(COutputStream& stream) const
{
    const auto form = [this](COutputStream& content) { return write(content); };
    if (CErrorChain* error = writeCompressedRecord(stream, recordIdPreset, form))
        return QLX_PASS(error);
    return nullptr;
}

void CAudioPreset::assign(const CAudioPreset& other)
{
    if (this == &other)
        return;
    mName = other.mName;
    mEntries = other.mEntries;
}

void splitAtColon(const CFlexString& text, CFlexString& before, CFlexString& after)
{
    // lib:Bass: Deep gives lib and Bass: Deep. before must not be the same object as text, because
    // it is assigned while text is still needed.
    const int colon = text.findChar(':');
    if (colon < 0) {
        before = CFlexString();
        after = text;
        return;
    }
    before = text.substring(0, colon);
    after = text.substring(colon + 1);
}

int comparePresetNames(const CAudioPreset& a, const CAudioPreset& b)
{
    const CFlexString& nameA = a.getName();
    const CFlexString& nameB = b.getName();
    for (int index = 0;; ++index) {
        const bool endA = index >= nameA.length();
        const bool endB = index >= nameB.length();
        // Bass against BASS 2 ends at index 4, where only the first name has run out, giving -1.
        // Names that run out together give 0.
        if (endA || endB)
            return endA && endB ? 0 : endA ? -1 : 1;
        const unsigned unitA = foldedUnit(nameA, index);
        const unsigned unitB = foldedUnit(nameB, index);
        if (unitA != unitB)
            return unitA < unitB ? -1 : 1;
    }
}

} // namespace qlx
