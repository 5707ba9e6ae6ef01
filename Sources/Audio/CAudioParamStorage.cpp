/*
 * Holds a parameter's values as one array of doubles per group, each element taking elementSize
 * slots. For item types a slot holds the id of an item in mData instead of a number, and items
 * must be released before their slots are overwritten or dropped. Changes arrive as updates: a
 * whole-storage update sets format and defaults and then fills group 0, while the others must
 * match the format already set. The storage and the single update each have a binary form, and the
 * readers check format and counts before they allocate.
 */
#include "Audio/CAudioParamStorage.h"

#include "Audio/ParamNumbers.h"
#include "Audio/StreamBounds.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Errors/DebugLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qlx {

namespace {

// load accepts exactly this number, so raising it makes all data saved before unreadable unless
// load learns the older layout.
constexpr std::uint32_t kStorageVersion = 1;

// Item types must have one slot per element, because releaseItems, save and load use the element
// number directly as the index of the slot. Number formats may have up to kMaxElementSize slots.
bool isValidFormat(const CAudioParamFormat& format)
{
    if (format.dataType > CAudioParamFormat::kTypeRaw || format.elementSize < 1)
        return false;
    if (format.isItemType())
        return format.elementSize == 1;
    return format.elementSize <= CAudioParamStorage::kMaxElementSize;
}

void logIgnoredUpdate(const CAudioParamUpdate& update)
{
    char line[160];
    std::snprintf(line, sizeof(line), "Parameter update ignored (group %d, elements %d + %d out of range).", update.group,
                  update.elementOffset, update.elementCount);
    writeDebugLog(line);
}

} // namespace

CAudioParamStorage::~CAudioParamStorage()
{
    clear();
}

void CAudioParamStorage::freeGroup(Group& group)
{
    if (group.values)
        freeBlock(group.values);
    // Resetting the record clears the pointer and the capacity too, so a later reserveElements
    // starts from nothing instead of using the freed array.
    group = Group{};
}

// Items are not released one by one, since mData is emptied as a whole. The format stays set, so
// the storage can be filled again at once.
void CAudioParamStorage::clear()
{
    for (std::int32_t index = mGroups.count() - 1; index >= 0; --index)
        freeGroup(mGroups[index]);
    mGroups.clear();
    mData.clear();
    mDefaults.allocate(0);
}

// Existing values, items and defaults are all dropped, even when the new format equals the old
// one: ids and slot positions have a meaning only within one format.
void CAudioParamStorage::setFormat(const CAudioParamFormat& format)
{
    clear();
    mFormat = format;
    mHasFormat = true;
}

// An index out of range gives null, which the getters below turn into an empty group: no elements
// and a null array.
CAudioParamStorage::Group* CAudioParamStorage::findGroup(std::int32_t group)
{
    return group >= 0 && group < mGroups.count() ? &mGroups[group] : nullptr;
}

const CAudioParamStorage::Group* CAudioParamStorage::findGroup(std::int32_t group) const
{
    return group >= 0 && group < mGroups.count() ? &mGroups[group] : nullptr;
}

std::int32_t CAudioParamStorage::getElementCount(std::int32_t group) const
{
    const Group* found = findGroup(group);
    return found ? found->elementCount : 0;
}

// The pointer holds only until the group next grows or is freed, because reserveElements may move
// the array.
const double* CAudioParamStorage::getGroupValues(std::int32_t group) const
{
    const Group* found = findGroup(group);
    return found ? found->values : nullptr;
}

// Makes room without changing elementCount, and leaves the new slots unset; the caller fills them
// and then raises the count. For 3 elements of 2 slots it asks for 3 * 2 * 8 = 48 bytes. Capacity
// counts elements, not slots, and does not shrink.
void CAudioParamStorage::reserveElements(Group& group, std::int32_t elementCount)
{
    if (elementCount <= group.capacity)
        return;
    const std::size_t byteCount = std::size_t(elementCount) * std::size_t(mFormat.elementSize) * sizeof(double);
    group.values = static_cast<double*>(reallocBlock(group.values, byteCount));
    group.capacity = elementCount;
}

// Releases the items of elements start up to but not including end. The slots keep their old ids,
// so the caller must overwrite them or lower elementCount right after, or the same items would be
// released twice.
void CAudioParamStorage::releaseItems(const Group& group, std::int32_t start, std::int32_t end)
{
    if (!mFormat.isItemType())
        return;
    for (std::int32_t element = start; element < end; ++element)
        mData.removeItem(roundToInt32(group.values[element]));
}

void CAudioParamStorage::setGroupCount(std::int32_t groupCount)
{
    groupCount = std::max(groupCount, 0);
    // Groups go from the end, each giving back its items and its array before its record
    // disappears: going from 4 groups to 2 frees group 3, then group 2.
    while (mGroups.count() > groupCount) {
        Group& last = mGroups[mGroups.count() - 1];
        releaseItems(last, 0, last.elementCount);
        freeGroup(last);
        mGroups.setCount(mGroups.count() - 1);
    }
    if (mGroups.count() < groupCount)
        mGroups.setCount(groupCount); // new groups are zeroed: no array, no elements
}

// The count is in slots, not elements. Items are copied into mData, so the defaults have ids of
// their own and do not depend on the source afterwards.
void CAudioParamStorage::setDefaults(const double* values, std::int32_t count, const CAudioParamData* sourceData)
{
    // The old ids must be released before allocate below replaces the array, as they are recorded
    // nowhere else.
    if (mFormat.isItemType())
        for (double id : mDefaults)
            mData.removeItem(roundToInt32(id));
    count = std::max(count, 0);
    mDefaults.allocate(count);
    for (std::int32_t index = 0; index < count; ++index) {
        const double value = values ? values[index] : 0.0;
        if (!mFormat.isItemType())
            mDefaults[index] = value;
        else if (sourceData)
            mDefaults[index] = mData.copyItem(*sourceData, roundToInt32(value), std::int32_t(mFormat.dataType));
        else
            mDefaults[index] = mData.copyItem(CAudioParamData(), 0, std::int32_t(mFormat.dataType));
    }
}

// Turns slots into elements: six default values with two slots per element make three.
std::int32_t CAudioParamStorage::getDefaultElementCount() const
{
    return mFormat.elementSize > 0 ? mDefaults.size() / mFormat.elementSize : 0;
}

// Elements past the defaults repeat the first one: with three default elements, element 1 gets
// default 1 and element 5 gets default 0. Without defaults the slots are zero. For an item type
// the result is the default's own id, which the caller has to copy before storing it.
void CAudioParamStorage::copyDefaultElement(std::int32_t element, double* out) const
{
    const std::int32_t defaultCount = getDefaultElementCount();
    if (defaultCount == 0) {
        std::fill(out, out + mFormat.elementSize, 0.0);
        return;
    }
    const std::int32_t source = element >= 0 && element < defaultCount ? element : 0;
    std::memcpy(out, mDefaults.data() + std::size_t(source) * mFormat.elementSize, sizeof(double) * mFormat.elementSize);
}

// The fallback counts only while no format is set. After that the order is the group's own value,
// the default at the same index, the first default, and finally 0.0.
double CAudioParamStorage::getValue(std::int32_t group, std::int32_t index, double fallback) const
{
    if (!mHasFormat)
        return fallback;
    const Group* found = findGroup(group);
    if (found && index >= 0 && index < found->elementCount)
        return found->values[index];
    if (index >= 0 && index < mDefaults.size())
        return mDefaults[index];
    return mDefaults.size() ? mDefaults[0] : 0.0;
}

bool CAudioParamStorage::acceptsUpdate(const CAudioParamUpdate& update) const
{
    return mHasFormat && update.format == mFormat;
}

// Writes a run of elements into one group and creates the group if needed. Updates with another
// format are dropped silently, and ones out of range are dropped with a log line; both leave the
// storage unchanged.
void CAudioParamStorage::applyUpdate(const CAudioParamUpdate& update)
{
    std::int32_t groupIndex = update.group;
    // Added in 64 bits, so that a large offset and count cannot wrap round and slip under the
    // limit.
    const std::int64_t end = std::int64_t(update.elementOffset) + update.elementCount;
    // The limit is taken from the update's own format here, since the storage has not adopted it
    // yet.
    if (groupIndex == CAudioParamUpdate::kWholeStorage) {
        if (!isValidFormat(update.format) || update.elementOffset < 0 || update.elementCount < 0 ||
            end > update.format.getMaxElementCount()) {
            logIgnoredUpdate(update);
            return;
        }
        // The update may carry this storage's own items, which setFormat is about to delete.
        CAudioParamData ownItems;
        const CAudioParamData* sourceData = update.data;
        if (sourceData == &mData) {
            ownItems.assign(mData);
            sourceData = &ownItems;
        }
        setFormat(update.format);
        setDefaults(update.values, update.elementCount * mFormat.elementSize, sourceData);
        groupIndex = 0;
        // The same values serve twice: 1, 2, 3 become the defaults and, through this second call,
        // the contents of group 0. The call cannot recurse further because its group is 0, not
        // kWholeStorage.
        CAudioParamUpdate rest = update;
        rest.group = 0;
        rest.data = sourceData;
        applyUpdate(rest);
        return;
    }
    if (!acceptsUpdate(update))
        return;
    if (groupIndex < 0 || groupIndex > kMaxGroupIndex || update.elementOffset < 0 || update.elementCount < 0 ||
        end > mFormat.getMaxElementCount()) {
        logIgnoredUpdate(update);
        return;
    }
    if (groupIndex >= mGroups.count())
        setGroupCount(groupIndex + 1);
    // Taken only after the group count has grown, as growing the array may move its records.
    Group& group = mGroups[groupIndex];
    const std::int32_t elementSize = mFormat.elementSize;
    const std::int32_t dataType = std::int32_t(mFormat.dataType);
    // An update that starts past the end leaves a gap, which is filled with defaults: with 2
    // elements and offset 5, elements 2, 3 and 4 are filled before the update's own values go in
    // at 5.
    if (update.elementOffset > group.elementCount) {
        reserveElements(group, update.elementOffset);
        for (std::int32_t element = group.elementCount; element < update.elementOffset; ++element) {
            double* slot = group.values + std::size_t(element) * elementSize;
            copyDefaultElement(element, slot);
            // The slot gets a copy of the default's item; sharing the id would let releasing this
            // element delete the default.
            if (mFormat.isItemType())
                *slot = mData.copyItem(mData, roundToInt32(*slot), dataType);
        }
        group.elementCount = update.elementOffset;
    }
    const std::int32_t endElement = static_cast<std::int32_t>(end);
    // With 5 elements, offset 1 and count 2, a plain update releases elements 1 and 2 and keeps 3
    // and 4. A replacing one releases 1 to 4 and the group ends with 3 elements. Element 0 stays
    // in both cases.
    releaseItems(group, update.elementOffset,
                 update.isReplacing ? group.elementCount : std::min(endElement, group.elementCount));
    if (endElement > group.elementCount) {
        reserveElements(group, endElement);
        group.elementCount = endElement;
    } else if (update.isReplacing) {
        group.elementCount = endElement;
    }
    // A group without an array can still receive an update of no elements, so the pointer is
    // worked out only when there is one.
    double* target = group.values ? group.values + std::size_t(update.elementOffset) * elementSize : nullptr;
    const std::size_t valueCount = std::size_t(update.elementCount) * elementSize;
    if (!mFormat.isItemType()) {
        // An update without values is valid and writes zeros over its range.
        if (valueCount && update.values)
            std::memcpy(target, update.values, valueCount * sizeof(double));
        else if (valueCount)
            std::fill(target, target + valueCount, 0.0);
        return;
    }
    const CAudioParamData empty{};
    const CAudioParamData& sourceData = update.data ? *update.data : empty;
    // Ids are meaningful only within their own data, so each item is copied and the slot takes the
    // new id. Slots without values ask for id 0.
    for (std::size_t index = 0; index < valueCount; ++index)
        target[index] = mData.copyItem(sourceData, update.values ? roundToInt32(update.values[index]) : 0, dataType);
}

void CAudioParamStorage::clampToRange(const CInlineArray<double>& minValues, const CInlineArray<double>& maxValues)
{
    const std::int32_t elementSize = mFormat.elementSize;
    // One limit per slot is needed. With too few, for example when a parameter has no range, no
    // value is touched.
    if (minValues.count() < elementSize || maxValues.count() < elementSize)
        return;
    for (Group& group : mGroups)
        for (std::int32_t element = 0; element < group.elementCount; ++element)
            for (std::int32_t slot = 0; slot < elementSize; ++slot) {
                double& value = group.values[std::size_t(element) * elementSize + slot];
                // The limits go by slot: in a two-slot format slot 1 of each element is held
                // between minValues[1] and maxValues[1]. The defaults are not clamped.
                value = clampBetween(value, minValues[slot], maxValues[slot]);
            }
}

// A negative group saves all groups; group 2 gives first 2, last 3 and a count of 1. The group's
// number is not stored, so load puts a group saved alone at index 0. A group that does not exist
// is written as one with no elements.
CErrorChain* CAudioParamStorage::save(COutputStream& stream, std::int32_t group) const
{
    const std::int32_t first = group < 0 ? 0 : group;
    const std::int32_t last = group < 0 ? mGroups.count() : group + 1;
    const std::uint32_t header[4] = {kStorageVersion, std::uint32_t(mFormat.elementSize), mFormat.dataType,
                                     std::uint32_t(last - first)};
    if (CErrorChain* error = stream.write(header, sizeof(header)))
        return QLX_PASS(error);
    if (!mFormat.isItemType()) {
        for (std::int32_t index = first; index < last; ++index) {
            const std::uint32_t elementCount = std::uint32_t(getElementCount(index));
            if (CErrorChain* error = stream.write(&elementCount, 4))
                return QLX_PASS(error);
            if (elementCount)
                if (CErrorChain* error = stream.write(getGroupValues(index),
                                                      std::int32_t(elementCount * mFormat.elementSize * sizeof(double))))
                    return QLX_PASS(error);
        }
        return nullptr;
    }
    // Items are renumbered from 1 in element order, and their data precedes the group records.
    CAudioParamData savedItems;
    // The records are held back in memory: their ids are known only once the items are copied, yet
    // the item data must come first in the stream.
    CWriteSeqBuffer records(2048);
    for (std::int32_t index = first; index < last; ++index) {
        const std::int32_t elementCount = getElementCount(index);
        records.append(&elementCount, 4);
        for (std::int32_t element = 0; element < elementCount; ++element) {
            const std::int32_t id = savedItems.copyItem(mData, roundToInt32(getGroupValues(index)[element]),
                                                        std::int32_t(mFormat.dataType));
            records.append(&id, 4);
        }
    }
    if (CErrorChain* error = savedItems.save(stream))
        return QLX_PASS(error);
    if (CErrorChain* error = records.writeTo(stream))
        return QLX_PASS(error);
    return nullptr;
}

// Needs the format to be set beforehand and refuses data of any other. There is no way back after
// a failure: groups read by then keep their new contents, so a caller that must not lose its
// values has to try the data elsewhere first, as checkStoredValue does.
CErrorChain* CAudioParamStorage::load(CInputStream& stream)
{
    // Item groups are emptied before the first byte is read, so even a wrong version leaves them
    // without elements.
    if (mFormat.isItemType())
        for (Group& group : mGroups) {
            releaseItems(group, 0, group.elementCount);
            group.elementCount = 0;
        }
    std::uint32_t version = 0;
    if (CErrorChain* error = stream.read32(version))
        return QLX_PASS(error);
    if (version != kStorageVersion)
        return QLX_ERROR("@qlxstr_CAudioParamStorage_load_VersionError Unsupported data set version %1.", version);
    std::int32_t format[2] = {0, 0};
    if (CErrorChain* error = stream.read(format, sizeof(format)))
        return QLX_PASS(error);
    const std::int32_t ownSize = mHasFormat ? mFormat.elementSize : 0;
    const std::int32_t ownType = mHasFormat ? std::int32_t(mFormat.dataType) : 0;
    if (!mHasFormat || format[0] != ownSize || format[1] != ownType)
        return QLX_ERROR("@qlxstr_CAudioParamStorage_load_FormatError Unsupported storage format (esize=%1, dtype=%2; "
                         "should be: esize=%3, dtype=%4).",
                         format[0], format[1], ownSize, ownType);
    std::int32_t groupCount = 0;
    if (CErrorChain* error = stream.read32(groupCount))
        return QLX_PASS(error);
    // Each group takes at least the 4 bytes of its element count, so the group count can be
    // checked against the stream before memory is set aside for it.
    if (CErrorChain* error = checkStreamCount(stream, groupCount, 4))
        return QLX_PASS(error);
    // Indexes start at 0, so the highest allowed index permits one group more than its own number.
    if (groupCount > kMaxGroupIndex + 1)
        return QLX_ERROR("@qlxstr_CAudioParamStorage_load_GroupCount Invalid group count %1.", groupCount);
    setGroupCount(groupCount);
    const bool isItemType = mFormat.isItemType();
    CAudioParamData loadedItems;
    if (isItemType)
        if (CErrorChain* error = loadedItems.load(stream))
            return QLX_PASS(error);
    // A number element with two slots takes 2 * 8 = 16 bytes; an item element is just its 4-byte
    // id, as the items themselves were read above.
    const std::int32_t bytesPerElement = isItemType ? 4 : mFormat.elementSize * std::int32_t(sizeof(double));
    for (Group& group : mGroups) {
        std::int32_t elementCount = 0;
        if (CErrorChain* error = stream.read32(elementCount))
            return QLX_PASS(error);
        if (CErrorChain* error = checkStreamCount(stream, elementCount, bytesPerElement))
            return QLX_PASS(error);
        if (elementCount > mFormat.getMaxElementCount())
            return QLX_ERROR("@qlxstr_CAudioParamStorage_load_ElementCount Invalid element count %1.", elementCount);
        if (isItemType)
            releaseItems(group, 0, group.elementCount);
        // Stays at zero until the values are in, so a failed read leaves an empty group and no
        // half-filled slots.
        group.elementCount = 0;
        reserveElements(group, elementCount);
        if (!isItemType) {
            if (elementCount)
                if (CErrorChain* error = stream.read(group.values, elementCount * bytesPerElement))
                    return QLX_PASS(error);
            group.elementCount = elementCount;
            continue;
        }
        for (std::int32_t element = 0; element < elementCount; ++element) {
            std::int32_t id = 0;
            if (CErrorChain* error = stream.read32(id))
                return QLX_PASS(error);
            group.values[element] = mData.copyItem(loadedItems, id, std::int32_t(mFormat.dataType));
            // Raised one at a time, so that after a failed read only slots holding an id of their
            // own are counted and later released.
            group.elementCount = element + 1;
        }
    }
    return nullptr;
}

// Tests a stored value by loading it into a temporary storage, which leaves no live parameter
// changed. The bytes start with a definition name, read here only to reach the data set behind it.
// Without checkRawItem the raw items are loaded but not examined further.
CErrorChain* CAudioParamStorage::checkStoredValue(const CInlineBuf<std::uint8_t>& bytes, RawItemCheck checkRawItem)
{
    CMemoryReader reader(bytes);
    CFlexString definitionName;
    if (CErrorChain* error = reader.readString(definitionName))
        return QLX_PASS(error);
    // The format is read ahead: load reads it again and compares it with the storage's own.
    std::int64_t start = 0;
    std::uint32_t header[3] = {0, 0, 0}; // version, element size, data type
    if (CErrorChain* error = reader.getPosition(start))
        return QLX_PASS(error);
    if (CErrorChain* error = reader.read(header, sizeof(header)))
        return QLX_PASS(error);
    if (CErrorChain* error = reader.setPosition(start))
        return QLX_PASS(error);
    // The data itself supplies the format, so load's comparison succeeds and the test here is what
    // rejects impossible sizes and types. The two flags are not stored and are left false.
    const CAudioParamFormat format{std::int32_t(header[1]), header[2], false, false};
    if (!isValidFormat(format))
        return QLX_ERROR("@qlxstr_CAudioParamStorage_checkStoredValue_FormatError Invalid storage format (esize=%1, "
                         "dtype=%2).",
                         format.elementSize, format.dataType);
    CAudioParamStorage storage;
    storage.setFormat(format);
    if (CErrorChain* loadError = storage.load(reader))
        return QLX_PASS(loadError);
    if (checkRawItem && format.dataType == CAudioParamFormat::kTypeRaw)
        for (std::int32_t group = 0; group < storage.getGroupCount(); ++group)
            for (std::int32_t element = 0; element < storage.getElementCount(group); ++element) {
                const std::int32_t id = roundToInt32(storage.getGroupValues(group)[element]);
                if (CErrorChain* error = checkRawItem(storage.getData().getRaw(id)))
                    return QLX_PASS(error);
            }
    return nullptr;
}

// Sets a single slot and extends the storage to reach it. The arguments must not be negative and
// slot must be below elementSize. With two slots per element, element 3 and slot 1 give index 3 *
// 2 + 1 = 7. Elements skipped on the way are zero, not default, and a format must already be set.
void CAudioParamStorage::addDefValue(std::int32_t group, std::int32_t element, std::int32_t slot, double value)
{
    if (group >= mGroups.count())
        setGroupCount(group + 1);
    Group& target = mGroups[group];
    if (element >= target.elementCount) {
        reserveElements(target, element + 1);
        std::fill(target.values + std::size_t(target.elementCount) * mFormat.elementSize,
                  target.values + std::size_t(element + 1) * mFormat.elementSize, 0.0);
        target.elementCount = element + 1;
    }
    target.values[std::size_t(element) * mFormat.elementSize + slot] = value;
}


// Writes eight 32-bit header fields, then the values. For item types the ids come first and the
// items after them, the reverse of the order in the storage's save, so the two forms cannot be
// read by each other's reader.
CErrorChain* CAudioParamUpdate::write(COutputStream& stream) const
{
    const std::uint32_t header[8] = {std::uint32_t(group),         std::uint32_t(elementOffset),
                                     std::uint32_t(elementCount),  isReplacing ? 1u : 0u,
                                     std::uint32_t(format.elementSize), format.dataType,
                                     format.isSingleGroup ? 1u : 0u, format.isSingleElement ? 1u : 0u};
    if (CErrorChain* error = stream.write(header, sizeof(header)))
        return QLX_PASS(error);
    const std::int32_t count = std::max(elementCount, 0);
    if (!format.isItemType()) {
        const std::int64_t valueCount = std::int64_t(count) * format.elementSize;
        for (std::int64_t index = 0; index < valueCount; ++index) {
            // Missing values are sent as zeros, so the stream has as many values as its header
            // announces.
            const double value = values ? values[index] : 0.0;
            if (CErrorChain* error = stream.write(&value, 8))
                return QLX_PASS(error);
        }
        return nullptr;
    }
    // Only the items this update uses are sent, under new ids given by this temporary collection.
    CAudioParamData sentItems;
    const CAudioParamData empty{};
    for (std::int32_t index = 0; index < count; ++index) {
        const std::int32_t id = sentItems.copyItem(data ? *data : empty, values ? roundToInt32(values[index]) : 0,
                                                   std::int32_t(format.dataType));
        if (CErrorChain* error = stream.write(&id, 4))
            return QLX_PASS(error);
    }
    if (CErrorChain* error = sentItems.save(stream))
        return QLX_PASS(error);
    return nullptr;
}

// On success the update points into the buffer, so the buffer must outlive it and must not be
// reused meanwhile. The update is assigned only at the end and keeps its old contents on failure,
// whereas the buffer may already have been overwritten.
CErrorChain* CAudioParamUpdate::read(CAudioParamUpdateBuffer& buffer, CInputStream& stream, CAudioParamUpdate& update,
                                     const void* source)
{
    std::int32_t header[8] = {};
    if (CErrorChain* error = stream.read(header, sizeof(header)))
        return QLX_PASS(error);
    CAudioParamUpdate read;
    read.group = header[0];
    read.elementOffset = header[1];
    read.elementCount = header[2];
    read.isReplacing = header[3] != 0;
    read.format = {header[4], std::uint32_t(header[5]), header[6] != 0, header[7] != 0};
    if (!isValidFormat(read.format))
        return QLX_ERROR("@qlxstr_CAudioParamUpdate_read_FormatError Invalid update format (esize=%1, dtype=%2).",
                         header[4], header[5]);
    // Computed in 64 bits and checked against the stream before allocation: 3 elements of 2 slots
    // are 6 values, or 48 bytes for numbers.
    const std::int64_t valueCount = std::int64_t(read.elementCount) * read.format.elementSize;
    if (CErrorChain* error = checkStreamCount(stream, valueCount, read.format.isItemType() ? 4 : 8))
        return QLX_PASS(error);
    if (read.elementCount > read.format.getMaxElementCount())
        return QLX_ERROR("@qlxstr_CAudioParamUpdate_read_ElementCount Invalid element count %1.", read.elementCount);
    buffer.data.clear();
    buffer.values.allocate(std::int32_t(valueCount));
    if (!read.format.isItemType()) {
        if (valueCount)
            if (CErrorChain* error = stream.read(buffer.values.data(), std::int32_t(valueCount * 8)))
                return QLX_PASS(error);
    } else {
        CInlineBuf<std::int32_t> ids;
        ids.allocate(std::int32_t(valueCount));
        if (valueCount)
            if (CErrorChain* error = stream.read(ids.data(), std::int32_t(valueCount * 4)))
                return QLX_PASS(error);
        if (CErrorChain* error = buffer.data.load(stream))
            return QLX_PASS(error);
        // Ids travel as 32-bit integers but are kept as doubles like other values; a double holds
        // each 32-bit integer exactly, so none is altered.
        for (std::int32_t index = 0; index < std::int32_t(valueCount); ++index)
            buffer.values[index] = ids[index];
    }
    read.values = valueCount ? buffer.values.data() : nullptr;
    read.data = &buffer.data;
    read.source = source;
    update = read;
    return nullptr;
}

} // namespace qlx
