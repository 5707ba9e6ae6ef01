// A preset: a name ("registry id:display name") and one entry of saved bytes per parameter,
// ordered by entry name. Plain data; used by one thread at a time or under its registry's lock.
#pragma once

#include "Audio/CAudioParamStorage.h"
#include "Core/Memory/CBlockPool.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Text/CFlexString.h"
#include "Core/Memory/CInlineBuf.h"
#include "Core/Streams/CInputStream.h"
#include "Core/Streams/COutputStream.h"
#include "Core/Memory/CTreeMap.h"

#include <cstdint>

namespace qlx {

class CAudioPreset : public CPooled {
public:
    using Entries = CTreeMap<CFlexString, CInlineBuf<std::uint8_t>>;

    CAudioPreset() = default;
    CAudioPreset(const CAudioPreset& other) : CPooled() { assign(other); }
    CAudioPreset& operator=(const CAudioPreset& other)
    {
        assign(other);
        return *this;
    }

    // Stream form: name, u32 entry count, then per entry in name order its name, u32 byte count and bytes.
    [[nodiscard]] CErrorChain* write(COutputStream& stream) const;
    // Replaces name and entries. A count with the top bit set (negative) fails; a name given twice
    // keeps the later bytes. After an error the entries read so far stay.
    [[nodiscard]] CErrorChain* read(CInputStream& stream);
    // Reads a preset file: a compressed record "aprs" from an embedded resource or a file.
    [[nodiscard]] CErrorChain* loadFile(const CFlexString& name);
    // The form of the raw items of one entry, which the entry's reader knows.
    struct SItemForm {
        const char* entryName;
        CAudioParamStorage::RawItemCheck check;
    };
    // Whether every entry holds a parameter's stored value whose counts lie within its bytes, and
    // the raw items of the entry a form names pass its check: what a file needs before it is
    // applied to a registry, so that a damaged one is refused whole.
    [[nodiscard]] CErrorChain* checkEntries(const SItemForm* form = nullptr) const;
    // Writes a preset file's record "aprs" (the form loadFile reads) to the stream.
    [[nodiscard]] CErrorChain* writeFile(COutputStream& stream) const;

    void assign(const CAudioPreset& other);
    // Deletes every entry; the name stays.
    void clear() { mEntries.clear(); }
    // The entry of that name, made empty when missing.
    CInlineBuf<std::uint8_t>& getOrAddEntry(const CFlexString& entryName) { return mEntries.findOrInsert(entryName)->value; }

    const CFlexString& getName() const { return mName; }
    void setName(const CFlexString& name) { mName = name; }
    Entries& getEntries() { return mEntries; }
    const Entries& getEntries() const { return mEntries; }

private:
    CFlexString mName;
    Entries mEntries;
};

// The text before the first ":" and the text after it; without ":" before is empty and after the
// whole text.
void splitAtColon(const CFlexString& text, CFlexString& before, CFlexString& after);

// The sort order of banks: names compared unit by unit after lower-casing, shorter first on a tie.
int comparePresetNames(const CAudioPreset& a, const CAudioPreset& b);

} // namespace qlx
