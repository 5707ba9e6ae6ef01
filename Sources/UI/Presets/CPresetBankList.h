// CPresetBankList: the user banks of a preset manager or one list of a quick preset selector, kept
// in memory and in one "alst" item of an application-data store (u32 bank count, then the banks),
// which every manager and selector naming the item shares. Also the check that a loaded preset
// belongs to a registry, and preset and bank files written whole. Owns its banks; used by the
// thread of the view that holds it.
#pragma once

#include "Audio/CAudioPresetBank.h"
#include "Core/Errors/CErrorChain.h"
#include "Core/Memory/COwnedArray.h"
#include "Core/Text/CFlexString.h"

namespace qlx {

class CAppData;

class CPresetBankList {
public:
    CPresetBankList() = default;
    CPresetBankList(const CPresetBankList&) = delete;
    CPresetBankList& operator=(const CPresetBankList&) = delete;

    // The shared item
    // Replaces the banks by those of the item; a missing or empty item leaves them as they are.
    // A damaged item is returned as an error and leaves them as they are too: the next store must
    // not write back a half-read list. reload reads the file afresh instead of the store's cache.
    [[nodiscard]] CErrorChain* load(CAppData& store, const CFlexString& itemName, bool reload);
    // Writes the banks as the item; its listeners, the sender's own too, hear of it.
    void store(CAppData& store, const CFlexString& itemName, const void* sender) const;
    // The stream form of the item.
    [[nodiscard]] CErrorChain* write(COutputStream& stream) const;

    // The banks
    int getCount() const { return mBanks.count(); }
    CAudioPresetBank* getBank(int index) const { return index >= 0 && index < mBanks.count() ? mBanks[index] : nullptr; }
    // A new empty bank at index (clamped to 0 to the count).
    CAudioPresetBank* insertBank(int index);
    void removeBank(int index) { mBanks.removeAt(index); }
    void clear() { mBanks.clear(); }

    // The text after the first ":" of a preset name, the whole name when there is none.
    static CFlexString getDisplayName(const CFlexString& presetName);
    // The whole text as a decimal or hexadecimal number (parseIntA, parseIntW); isNumber tells.
    static std::int32_t parseIndex(const CFlexString& text, bool& isNumber);
    // registryId + ":" + displayName.
    static CFlexString makePresetName(const CFlexString& registryId, const CFlexString& displayName);
    // Whether a loaded preset belongs to the registry: an id equal to compatibleId (when not empty)
    // is accepted and renamed to the registry's id; else the id must equal registryId exactly.
    static bool acceptPreset(CAudioPreset& preset, const CFlexString& registryId, const CFlexString& compatibleId);

private:
    COwnedArray<CAudioPresetBank> mBanks;
};

// Preset ("aprs") and bank ("abnk") files, each one compressed record, put in the path's place
// only when complete: a failure keeps the old file and is returned.
[[nodiscard]] CErrorChain* writePresetFile(const CFlexString& path, const CAudioPreset& preset);
[[nodiscard]] CErrorChain* writeBankFile(const CFlexString& path, const CAudioPresetBank& bank);

} // namespace qlx
