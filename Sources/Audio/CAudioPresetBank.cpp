/*
 * Stores a bank as its name, a preset count and the presets one after another, and reads it back.
 * Each preset writes, reads and checks itself; the bank adds the count, the compressed record for
 * files, and stops at the first preset that fails. Copies are deep, so two banks never share a
 * preset, and copySorted leaves its source in the old order.
 */
#include "Audio/CAudioPresetBank.h"

#include "Audio/RecordWriter.h"
#include "Audio/StreamBounds.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CResourceReader.h"
#include "Core/Streams/CompressedRecord.h"

#include <cstdlib>

namespace qlx {

namespace {

// A preset takes at least its name's count and its entry count.
constexpr std::int64_t kPresetRecordBytes = 8;

} // namespace

CErrorChain* CAudioPresetBank::write(COutputStream& stream) const
{
    if (CErrorChain* error = stream.writeString(mName))
        return QLX_PASS(error);
    const std::uint32_t count = std::uint32_t(mPresets.count());
    if (CErrorChain* error = stream.write(&count, 4))
        return QLX_PASS(error);
    for (const CAudioPreset* preset : mPresets)
        if (CErrorChain* error = preset->write(stream))
            return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CAudioPresetBank::read(CInputStream& stream)
{
    if (CErrorChain* error = stream.readString(mName))
        return QLX_PASS(error);
    // Read unsigned and widened to 64 bits for the check, so a large count can't turn negative. At
    // 8 bytes a preset, 80 bytes left allow at most 10 presets.
    std::uint32_t count = 0;
    if (CErrorChain* error = stream.read32(count))
        return QLX_PASS(error);
    if (CErrorChain* error = checkStreamCount(stream, std::int64_t(count), kPresetRecordBytes))
        return QLX_PASS(error);
    // Presets already there are reused: a bank of 5 reading 3 loses the last two and overwrites
    // the others. If one fails to read, those after it still hold what they had before.
    resize(int(count));
    for (CAudioPreset* preset : mPresets)
        if (CErrorChain* error = preset->read(stream))
            return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CAudioPresetBank::loadFile(const CFlexString& name)
{
    CResourceReader reader;
    if (CErrorChain* error = reader.open(name))
        return QLX_PASS(error);
    std::int64_t storedByteCount = 0;
    if (CErrorChain* error = reader.getSize(storedByteCount))
        return QLX_PASS(error);
    CInlineBuf<std::uint8_t> bytes;
    if (CErrorChain* error = reader.readCompressedData(bytes, recordIdBank, maxUnpackedByteCountOf(storedByteCount)))
        return QLX_PASS(error);
    CMemoryReader content(bytes);
    if (CErrorChain* error = read(content))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CAudioPresetBank::checkEntries(const CAudioPreset::SItemForm* form) const
{
    for (const CAudioPreset* preset : mPresets)
        if (CErrorChain* error = preset->checkEntries(form))
            return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CAudioPresetBank::writeFile(COutputStream& stream) const
{
    const auto form = [this](COutputStream& content) { return write(content); };
    if (CErrorChain* error = writeCompressedRecord(stream, recordIdBank, form))
        return QLX_PASS(error);
    return nullptr;
}

void CAudioPresetBank::assign(const CAudioPresetBank& other)
{
    if (this == &other)
        return;
    mName = other.mName;
    mPresets.clear();
    for (const CAudioPreset* preset : other.mPresets)
        mPresets.addCopy(*preset);
}

void CAudioPresetBank::copySorted(CAudioPresetBank& target) const
{
    // Clearing the target would delete the very presets to be copied, so a bank sorted into itself
    // goes through a temporary copy. That copy is a different object, so the nested call takes the
    // normal path.
    if (&target == this) {
        CAudioPresetBank copy;
        copy.assign(*this);
        copy.copySorted(target);
        return;
    }
    // Pointers are sorted instead of presets, because qsort moves elements as raw bytes, which a
    // class with its own copying doesn't allow.
    CInlineArray<const CAudioPreset*> order;
    for (const CAudioPreset* preset : mPresets)
        order.append(preset);
    // An empty bank has no array to hand qsort (a null pointer it must never see).
    if (order.count() > 1)
        std::qsort(order.data(), std::size_t(order.count()), sizeof(const CAudioPreset*), [](const void* a, const void* b) {
            // qsort passes the address of an array element, itself a pointer, hence the double
            // dereference.
            return comparePresetNames(**static_cast<const CAudioPreset* const*>(a), **static_cast<const CAudioPreset* const*>(b));
        });
    target.mName = mName;
    target.mPresets.clear();
    for (const CAudioPreset* preset : order)
        target.mPresets.addCopy(*preset);
}

void CAudioPresetBank::resize(int presetCount)
{
    // Working from the end keeps the index of each remaining preset. presetCount must be 0 or
    // more, since this loop ends only once the count has come down to it.
    while (mPresets.count() > presetCount)
        mPresets.removeAt(mPresets.count() - 1);
    while (mPresets.count() < presetCount)
        mPresets.addNew();
}

} // namespace qlx
