/*
 * Keeps string and raw items in a map by id and moves them to and from a stream. New items go
 * through insert, which picks the next id, while load and assign bring their own ids and call put
 * directly. The map holds plain pointers, so put, removeItem and clear delete what they drop. A
 * stream holds each item's id and type ahead of its body: load uses the type to make the matching
 * object, which then reads the body itself.
 */
#include "Audio/CAudioParamData.h"

#include "Audio/StreamBounds.h"

#include <cstring>

namespace qlx {

// The static is built on the first call and lives until the program ends, so a reference to it
// stays valid after the container that returned it is gone.
const CInlineBuf<std::uint8_t>& getEmptyByteBuffer()
{
    static const CInlineBuf<std::uint8_t> empty{};
    return empty;
}

// The type may come straight from a stream, so an unknown one gives null and the caller decides:
// load fails, copyItem falls back to a raw item.
CAudioParamDataItem* CAudioParamDataItem::createOfType(std::int32_t type)
{
    if (type == kTypeString)
        return new CAudioParamDataItemString;
    if (type == kTypeRaw)
        return new CAudioParamDataItemRaw;
    return nullptr;
}

CErrorChain* CAudioParamDataItemString::write(COutputStream& stream) const
{
    if (CErrorChain* error = stream.writeString(mText))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CAudioParamDataItemString::read(CInputStream& stream)
{
    if (CErrorChain* error = stream.readString(mText))
        return QLX_PASS(error);
    if (mText == " ")
        mText = CFlexString();
    return nullptr;
}

CAudioParamDataItem* CAudioParamDataItemRaw::clone() const
{
    auto* copy = new CAudioParamDataItemRaw;
    copy->mBytes = mBytes;
    return copy;
}

CErrorChain* CAudioParamDataItemRaw::write(COutputStream& stream) const
{
    // The size goes out even when it is zero, because read expects it first: an empty item takes 4
    // bytes, one of 3 bytes takes 7.
    const std::uint32_t byteCount = static_cast<std::uint32_t>(mBytes.size());
    if (CErrorChain* error = stream.write(&byteCount, 4))
        return QLX_PASS(error);
    if (byteCount)
        if (CErrorChain* error = stream.write(mBytes.data(), mBytes.size()))
            return QLX_PASS(error);
    return nullptr;
}

CErrorChain* CAudioParamDataItemRaw::read(CInputStream& stream)
{
    std::int32_t byteCount = 0;
    if (CErrorChain* error = stream.read32(byteCount))
        return QLX_PASS(error);
    // Checked before the allocation, so a damaged size fails here instead of asking for a huge
    // block.
    if (CErrorChain* error = checkStreamCount(stream, byteCount, 1))
        return QLX_PASS_MSG(error, "@qlxstr_CAudioParamDataItemRaw_read_InvalidSize Invalid raw data size %1.", byteCount);
    mBytes.allocate(byteCount);
    if (byteCount)
        if (CErrorChain* error = stream.read(mBytes.data(), byteCount))
            return QLX_PASS(error);
    return nullptr;
}

std::int32_t CAudioParamData::insert(CAudioParamDataItem* item)
{
    // The counter of a container that met id 2147483647 wraps into negative ids rather than
    // overflowing; such ids are never handed out by the program itself.
    mCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(mCounter) + 1u);
    put(mCounter, item);
    return mCounter;
}

// Takes ownership of the item. An id already present loses its old item, which ends any reference
// that getString or getRaw gave out for it. A new node must start with a null value, as the delete
// runs for it too.
void CAudioParamData::put(std::int32_t id, CAudioParamDataItem* item)
{
    auto* node = mItems.findOrInsert(id);
    delete node->value;
    node->value = item;
}

std::int32_t CAudioParamData::addString(const CFlexString& text)
{
    return insert(new CAudioParamDataItemString(text));
}

std::int32_t CAudioParamData::addEmptyRaw()
{
    return insert(new CAudioParamDataItemRaw);
}

std::int32_t CAudioParamData::addRaw(CInlineBuf<std::uint8_t>& bytes)
{
    auto* item = new CAudioParamDataItemRaw;
    item->bytes().takeOver(bytes);
    return insert(item);
}

std::int32_t CAudioParamData::copyItem(const CAudioParamData& source, std::int32_t id, std::int32_t fallbackType)
{
    // A found item keeps its own type even if fallbackType differs. With no item and an unknown
    // fallbackType the result is an empty raw item, so the returned id has an item behind it in
    // every case.
    const CAudioParamDataItem* item = source.findItem(id);
    CAudioParamDataItem* copy = item ? item->clone() : CAudioParamDataItem::createOfType(fallbackType);
    if (!copy)
        copy = new CAudioParamDataItemRaw;
    return insert(copy);
}

const CAudioParamDataItem* CAudioParamData::findItem(std::int32_t id) const
{
    const auto* node = mItems.find(id);
    return node ? node->value : nullptr;
}

const CFlexString& CAudioParamData::getString(std::int32_t id) const
{
    const CAudioParamDataItem* item = findItem(id);
    // The type test must come before the cast: a raw item can sit under an id that the caller
    // takes for a string.
    if (item && item->getType() == CAudioParamDataItem::kTypeString)
        return static_cast<const CAudioParamDataItemString*>(item)->text();
    return getEmptyString();
}

const CInlineBuf<std::uint8_t>& CAudioParamData::getRaw(std::int32_t id) const
{
    const CAudioParamDataItem* item = findItem(id);
    if (item && item->getType() == CAudioParamDataItem::kTypeRaw)
        return static_cast<const CAudioParamDataItemRaw*>(item)->bytes();
    return getEmptyByteBuffer();
}

void CAudioParamData::removeItem(std::int32_t id)
{
    if (auto* node = mItems.find(id)) {
        delete node->value;
        mItems.erase(node);
    }
}

void CAudioParamData::clear()
{
    // The items go first, while the nodes still hold the pointers to them.
    for (auto& node : mItems)
        delete node.value;
    mItems.clear();
    mCounter = 0;
}

void CAudioParamData::assign(const CAudioParamData& other)
{
    // Without this test, assigning a container to itself would delete the very items it is about
    // to clone.
    if (this == &other)
        return;
    clear();
    mCounter = other.mCounter;
    for (const auto& node : other.mItems)
        put(node.key, node.value->clone());
}

// One raw item of 3 bytes gives 19 bytes in all: 4 for the count, 8 for id and type, 4 for the
// size and 3 for the data.
CErrorChain* CAudioParamData::save(COutputStream& stream) const
{
    const std::uint32_t count = static_cast<std::uint32_t>(mItems.count());
    if (CErrorChain* error = stream.write(&count, 4))
        return QLX_PASS(error);
    for (const auto& node : mItems) {
        const std::int32_t header[2] = {node.key, node.value->getType()};
        if (CErrorChain* error = stream.write(header, sizeof(header)))
            return QLX_PASS(error);
        if (CErrorChain* error = node.value->write(stream))
            return QLX_PASS(error);
    }
    return nullptr;
}

CErrorChain* CAudioParamData::load(CInputStream& stream)
{
    // The old items go before the first read, so a failed load does not bring them back.
    clear();
    std::int32_t count = 0;
    if (CErrorChain* error = stream.read32(count))
        return QLX_PASS(error);
    if (count < 1)
        return nullptr;
    // An item takes at least its id, its type and a 4-byte size.
    if (CErrorChain* error = checkStreamCount(stream, count, 12))
        return QLX_PASS(error);
    for (std::int32_t index = 0; index < count; ++index) {
        std::int32_t header[2] = {0, 0};
        if (CErrorChain* error = stream.read(header, sizeof(header)))
            return QLX_PASS(error);
        // Keeps the counter at or above the ids read, so the next insert does not land on a loaded
        // item: ids 2, 7 and 5 leave it at 7, and the next new item gets 8.
        if (header[0] > mCounter)
            mCounter = header[0];
        CAudioParamDataItem* item = CAudioParamDataItem::createOfType(header[1]);
        if (!item)
            return QLX_ERROR("@qlxstr_CAudioParamData_load_TypeError Unknown data type %1 encountered", header[1]);
        // Stored before its body is read, so the map already owns the item if the read fails and
        // nothing leaks. An id that occurs twice in the stream keeps the later item.
        put(header[0], item);
        if (CErrorChain* error = item->read(stream))
            return QLX_PASS(error);
    }
    return nullptr;
}

} // namespace qlx
