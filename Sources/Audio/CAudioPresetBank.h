// A bank: a name and an ordered list of presets it owns. Plain data; one thread at a time or under
// its registry's lock.
#pragma once

#include "Audio/CAudioPreset.h"
#include "Core/Memory/COwnedArray.h"

namespace qlx {

class CAudioPresetBank : public CPooled {
public:
    CAudioPresetBank() = default;
    CAudioPresetBank(const CAudioPresetBank&) = delete;
    CAudioPresetBank& operator=(const CAudioPresetBank&) = delete;

    // Stream form: name, u32 preset count, the presets in order.
    [[nodiscard]] CErrorChain* write(COutputStream& stream) const;
    // Replaces name and presets; a count beyond what the stream can still hold fails before the
    // bank is resized. After an error the presets read so far stay.
    [[nodiscard]] CErrorChain* read(CInputStream& stream);
    // Reads a bank file: a compressed record "abnk" from an embedded resource or a file.
    [[nodiscard]] CErrorChain* loadFile(const CFlexString& name);
    // CAudioPreset::checkEntries of every preset.
    [[nodiscard]] CErrorChain* checkEntries(const CAudioPreset::SItemForm* form = nullptr) const;
    // Writes a bank file's record "abnk" (the form loadFile reads) to the stream.
    [[nodiscard]] CErrorChain* writeFile(COutputStream& stream) const;

    // A deep copy of other.
    void assign(const CAudioPresetBank& other);
    // target becomes a copy of this bank with the presets sorted by comparePresetNames (not stable).
    void copySorted(CAudioPresetBank& target) const;
    // A new empty preset at the end.
    CAudioPreset* appendPreset() { return mPresets.addNew(); }
    // Appends empty presets or deletes from the end.
    void resize(int presetCount);

    const CFlexString& getName() const { return mName; }
    void setName(const CFlexString& name) { mName = name; }
    const COwnedArray<CAudioPreset>& getPresets() const { return mPresets; }
    int getPresetCount() const { return mPresets.count(); }
    CAudioPreset* getPreset(int index) const { return index >= 0 && index < mPresets.count() ? mPresets[index] : nullptr; }

private:
    CFlexString mName;
    COwnedArray<CAudioPreset> mPresets;
};

} // namespace qlx
