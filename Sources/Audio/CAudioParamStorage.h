// The values of one parameter: a format, groups of elements of a fixed number of doubles, the
// default values and the data items that item-typed values name; and the update record that
// describes one change of them. A storage has no lock: the owning parameter's lock guards it.
#pragma once

#include "Audio/CAudioParamData.h"
#include "Core/Memory/CBlockPool.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/CInlineArray.h"
#include "Core/Memory/CInlineBuf.h"
#include "Core/Streams/CInputStream.h"
#include "Core/Streams/COutputStream.h"

#include <cstdint>

namespace qlx {

class CAudioParamInfo;

// How the values of a parameter are laid out.
struct CAudioParamFormat {
    static constexpr std::uint32_t kTypeNumber = 0;
    static constexpr std::uint32_t kTypeString = 1; // values are ids of string items
    static constexpr std::uint32_t kTypeRaw = 2;    // values are ids of raw items

    std::int32_t elementSize = 0; // doubles per element, >= 1 (1 for the item types)
    std::uint32_t dataType = kTypeNumber;
    bool isSingleGroup = false;
    bool isSingleElement = false;

    bool isItemType() const { return dataType != kTypeNumber; }
    // The most elements one group holds: 64 K doubles of numbers, 4096 items (every element of an
    // item type is an item of its own). Updates, gap fills and loads beyond it are ignored or fail.
    std::int32_t getMaxElementCount() const { return isItemType() ? 4096 : (1 << 16) / (elementSize > 0 ? elementSize : 1); }
    friend bool operator==(const CAudioParamFormat&, const CAudioParamFormat&) = default;
};

// One change of a storage; points to what it carries without owning it.
struct CAudioParamUpdate {
    // The whole storage: format, default values and group 0.
    static constexpr std::int32_t kWholeStorage = 9999;

    std::int32_t group = 0;
    std::int32_t elementOffset = 0;
    std::int32_t elementCount = 0;
    bool isReplacing = false; // the group ends after the written elements
    const void* source = nullptr; // opaque; listeners recognise their own changes by it
    CAudioParamFormat format;
    const double* values = nullptr; // elementCount x element size; may be null for no elements
    const CAudioParamData* data = nullptr; // what item ids in values refer to

    // Stream form: eight u32 fields (group, offset, count, replacing, element size, data type, the
    // two flags), then the doubles, or for the item types the ids 1..count and the items.
    [[nodiscard]] CErrorChain* write(COutputStream& stream) const;
    // Fills update from the stream with its values and items in buffer; source is set to source.
    [[nodiscard]] static CErrorChain* read(struct CAudioParamUpdateBuffer& buffer, CInputStream& stream,
                                           CAudioParamUpdate& update, const void* source);
};

// Holds what an update read from a stream points to.
struct CAudioParamUpdateBuffer {
    CAudioParamData data;
    CInlineBuf<double> values;
};

class CAudioParamStorage : public CPooled {
public:
    // Groups beyond this index cannot be addressed (9999 is the whole storage).
    static constexpr std::int32_t kMaxGroupIndex = 9998;
    // The most doubles one element holds.
    static constexpr std::int32_t kMaxElementSize = 1 << 16;

    CAudioParamStorage() = default;
    CAudioParamStorage(const CAudioParamStorage&) = delete;
    CAudioParamStorage& operator=(const CAudioParamStorage&) = delete;
    ~CAudioParamStorage();

    // Deletes groups (last first), items and default values; the format stays.
    void clear();
    // clear, then the format.
    void setFormat(const CAudioParamFormat& format);
    // Removes surplus groups (releasing their items) or adds empty ones.
    void setGroupCount(std::int32_t groupCount);
    // count doubles become the default values; items are copied from sourceData under new ids.
    void setDefaults(const double* values, std::int32_t count, const CAudioParamData* sourceData);
    // Applies an update; one of another format, or to a storage without format, is ignored.
    void applyUpdate(const CAudioParamUpdate& update);
    // Every double clamped into its slot's range (a description's minimum and maximum values);
    // nothing when the ranges do not cover the element size.
    void clampToRange(const CInlineArray<double>& minValues, const CInlineArray<double>& maxValues);

    // Reading
    bool hasFormat() const { return mHasFormat; }
    const CAudioParamFormat& getFormat() const { return mFormat; }
    CAudioParamData& getData() { return mData; }
    const CAudioParamData& getData() const { return mData; }
    std::int32_t getGroupCount() const { return mGroups.count(); }
    // Elements of a group; 0 for a group that does not exist.
    std::int32_t getElementCount(std::int32_t group) const;
    // The doubles of a group (null for none).
    const double* getGroupValues(std::int32_t group) const;
    // Position index of the group, else the default at index, else the first default (0 without).
    // Without a format: fallback.
    double getValue(std::int32_t group, std::int32_t index, double fallback) const;
    const CInlineBuf<double>& getDefaults() const { return mDefaults; }
    std::int32_t getDefaultElementCount() const;
    // The element size doubles of element k's default (default element 0 past the defaults; zeros
    // without defaults) are written to out.
    void copyDefaultElement(std::int32_t element, double* out) const;

    // Stream form (version 1; group -1 saves every group, any other that one group as group 0).
    [[nodiscard]] CErrorChain* save(COutputStream& stream, std::int32_t group) const;
    // Needs the parameter's format already set; keeps what it read when it fails.
    [[nodiscard]] CErrorChain* load(CInputStream& stream);
    // A check of a raw item's own form, which only its reader knows.
    using RawItemCheck = CErrorChain* (*)(const CInlineBuf<std::uint8_t>& item);
    // Whether the bytes hold a parameter's stored value as a preset entry holds it (its definition's
    // name, then the stream form of a storage of any valid format), every count within the bytes;
    // with a check, every raw item passes it too.
    [[nodiscard]] static CErrorChain* checkStoredValue(const CInlineBuf<std::uint8_t>& bytes,
                                                       RawItemCheck checkRawItem = nullptr);

    // Fills a fresh storage from a "def-values" text with the description's format and converters:
    // "," ends an element, ";" a group, a blank a slot (element size 2 or more).
    [[nodiscard]] static CErrorChain* parseDefValues(CAudioParamStorage& storage, const CFlexString& text,
                                                     const CAudioParamInfo& info);

private:
    struct Group {
        double* values = nullptr;
        std::int32_t elementCount = 0;
        std::int32_t capacity = 0; // elements
    };

    Group* findGroup(std::int32_t group);
    const Group* findGroup(std::int32_t group) const;
    // Room for elementCount elements, keeping the content.
    void reserveElements(Group& group, std::int32_t elementCount);
    // Releases the items of elements [start, end) of the group (item types only).
    void releaseItems(const Group& group, std::int32_t start, std::int32_t end);
    void freeGroup(Group& group);
    bool acceptsUpdate(const CAudioParamUpdate& update) const;
    void addDefValue(std::int32_t group, std::int32_t element, std::int32_t slot, double value);

    CAudioParamFormat mFormat;
    bool mHasFormat = false;
    CAudioParamData mData;
    CInlineArray<Group> mGroups;
    CInlineBuf<double> mDefaults;
};

} // namespace qlx
