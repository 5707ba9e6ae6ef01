// The data items of string and raw parameters: their values are doubles holding ids of items kept
// here. Owns its items; has no lock (its owner's lock guards it).
#pragma once

#include "Core/Memory/CBlockPool.h"
#include "Core/Memory/CCheckedObject.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CInlineBuf.h"
#include "Core/Streams/CInputStream.h"
#include "Core/Streams/COutputStream.h"
#include "Core/Memory/CTreeMap.h"

#include <cstdint>

namespace qlx {

// One item: a text or a block of bytes.
class CAudioParamDataItem : public CCheckedObject, public CPooled {
public:
    static constexpr std::int32_t kTypeString = 1;
    static constexpr std::int32_t kTypeRaw = 2;

    // A new item of the type (1 string, 2 raw), null for any other.
    static CAudioParamDataItem* createOfType(std::int32_t type);

    virtual CAudioParamDataItem* clone() const = 0;
    [[nodiscard]] virtual CErrorChain* write(COutputStream& stream) const = 0;
    [[nodiscard]] virtual CErrorChain* read(CInputStream& stream) = 0;
    virtual std::int32_t getType() const = 0;
};

class CAudioParamDataItemString : public CAudioParamDataItem {
public:
    CAudioParamDataItemString() = default;
    explicit CAudioParamDataItemString(const CFlexString& text) : mText(text) {}
    CAudioParamDataItem* clone() const override { return new CAudioParamDataItemString(mText); }
    [[nodiscard]] CErrorChain* write(COutputStream& stream) const override;
    // A text of exactly one blank reads as empty (writers store empty texts that way).
    [[nodiscard]] CErrorChain* read(CInputStream& stream) override;
    std::int32_t getType() const override { return kTypeString; }
    const CFlexString& text() const { return mText; }

private:
    CFlexString mText;
};

class CAudioParamDataItemRaw : public CAudioParamDataItem {
public:
    CAudioParamDataItemRaw() = default;
    CAudioParamDataItem* clone() const override;
    [[nodiscard]] CErrorChain* write(COutputStream& stream) const override;
    // A u32 size and the bytes; a size beyond the bytes left in the stream fails.
    [[nodiscard]] CErrorChain* read(CInputStream& stream) override;
    std::int32_t getType() const override { return kTypeRaw; }
    CInlineBuf<std::uint8_t>& bytes() { return mBytes; }
    const CInlineBuf<std::uint8_t>& bytes() const { return mBytes; }

private:
    CInlineBuf<std::uint8_t> mBytes;
};

// Items by id; ids handed out start at 1 and are never reused while the counter stands.
class CAudioParamData : public CPooled {
public:
    CAudioParamData() = default;
    CAudioParamData(const CAudioParamData& other) : CPooled() { assign(other); }
    CAudioParamData& operator=(const CAudioParamData& other)
    {
        assign(other);
        return *this;
    }
    ~CAudioParamData() { clear(); }

    // New items under counter + 1; the id is returned.
    std::int32_t addString(const CFlexString& text);
    std::int32_t addEmptyRaw();
    // Takes over the caller's bytes, leaving its buffer empty.
    std::int32_t addRaw(CInlineBuf<std::uint8_t>& bytes);
    // A clone of the source's item under a new id. A source without that id (a crafted update or
    // preset) gives an empty item of fallbackType.
    std::int32_t copyItem(const CAudioParamData& source, std::int32_t id, std::int32_t fallbackType);
    // The item's text or bytes; the shared empty text or buffer for an absent id or one of the
    // other kind. Valid while the item lives.
    const CFlexString& getString(std::int32_t id) const;
    const CInlineBuf<std::uint8_t>& getRaw(std::int32_t id) const;
    const CAudioParamDataItem* findItem(std::int32_t id) const;
    // Deletes the item when present; the counter stays.
    void removeItem(std::int32_t id);
    // Deletes every item and sets the counter to 0.
    void clear();
    // Becomes a copy of other: its counter and a clone of each item under the same id.
    void assign(const CAudioParamData& other);

    int getItemCount() const { return mItems.count(); }
    std::int32_t getCounter() const { return mCounter; }

    // Stream form: u32 count, then per item in id order u32 id, u32 type and the item. The counter
    // is not stored; a load takes the highest id read.
    [[nodiscard]] CErrorChain* save(COutputStream& stream) const;
    // A count below 1 loads nothing. Items read before an error stay.
    [[nodiscard]] CErrorChain* load(CInputStream& stream);

private:
    std::int32_t insert(CAudioParamDataItem* item);
    void put(std::int32_t id, CAudioParamDataItem* item);

    std::int32_t mCounter = 0;
    CTreeMap<std::int32_t, CAudioParamDataItem*> mItems; // owned items
};

// The shared empty byte buffer handed out for ids without raw item; never written.
const CInlineBuf<std::uint8_t>& getEmptyByteBuffer();

} // namespace qlx
