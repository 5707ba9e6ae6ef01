/*
 * Keeps a list of preset banks and moves it to and from one item of an application-data store.
 * load parses the item into a separate list and swaps it in only when all of it was read; store
 * writes the banks to memory first and hands over the finished bytes. load and write share one
 * layout, so a change to either needs the same change in the other. The rest edits the list in
 * memory, handles names of the form id, colon, display name, and writes single presets and banks
 * to files.
 */
#include "UI/Presets/CPresetBankList.h"

#include "Audio/StreamBounds.h"
#include "Core/App/CAppData.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/CompressedRecord.h"
#include "Core/Streams/WholeFileWriter.h"
#include "Core/Text/NumberText.h"

#include <utility>

namespace qlx {

namespace {

constexpr std::int32_t kChunkByteCount = 2048;
// A bank takes at least its name's byte count and its preset count.
constexpr std::int64_t kBankRecordBytes = 8;

} // namespace

CErrorChain* CPresetBankList::load(CAppData& store, const CFlexString& itemName, bool reload)
{
    CInlineBuf<std::uint8_t> payload;
    store.read(itemName, payload, recordIdList, reload);
    // Only an item without any bytes counts as missing. A stored list of zero banks still has its
    // 4-byte count, so it goes on and replaces the banks with none.
    if (payload.size() == 0)
        return nullptr;
    CMemoryReader reader(payload);
    std::uint32_t count = 0;
    if (CErrorChain* error = reader.read32(count))
        return QLX_PASS_MSG(error, "@qlxstr_CPresetBankList_load_Damaged Damaged preset banks '%1'.", itemName);
    // The count comes from the data, so it is checked before any bank is made: a count of 1000
    // calls for at least 8000 bytes.
    if (CErrorChain* error = checkStreamCount(reader, std::int64_t(count), kBankRecordBytes))
        return QLX_PASS_MSG(error, "@qlxstr_CPresetBankList_load_Damaged Damaged preset banks '%1'.", itemName);
    COwnedArray<CAudioPresetBank> banks;
    for (std::uint32_t index = 0; index < count; ++index)
        if (CErrorChain* error = banks.addNew()->read(reader))
            return QLX_PASS_MSG(error, "@qlxstr_CPresetBankList_load_Damaged Damaged preset banks '%1'.", itemName);
    // Reached only when every bank was read. The old banks go into the local list and are freed
    // with it.
    std::swap(mBanks, banks);
    return nullptr;
}

CErrorChain* CPresetBankList::write(COutputStream& stream) const
{
    const std::uint32_t count = std::uint32_t(mBanks.count());
    if (CErrorChain* error = stream.write(&count, 4))
        return QLX_PASS(error);
    for (const CAudioPresetBank* bank : mBanks)
        if (CErrorChain* error = bank->write(stream))
            return QLX_PASS(error);
    return nullptr;
}

void CPresetBankList::store(CAppData& store, const CFlexString& itemName, const void* sender) const
{
    // A memory stream fails only when memory runs out; nothing is stored then.
    CWriteSeqBuffer buffer(kChunkByteCount);
    if (discardError(write(buffer)))
        return;
    CInlineBuf<std::uint8_t> payload;
    // The bytes are complete before the store sees them, so listeners are not told of a partly
    // written list.
    buffer.takeData(payload);
    store.write(itemName, payload, sender, recordIdList);
}

CAudioPresetBank* CPresetBankList::insertBank(int index)
{
    index = index < 0 ? 0 : index > mBanks.count() ? mBanks.count() : index;
    // The array grows by an empty slot first, and the slot pointer is taken after that, since
    // growing may move the storage.
    mBanks.append(nullptr);
    CAudioPresetBank** slots = mBanks.slots();
    // Moves from the end so that no pointer is overwritten before it is copied: inserting at 1 in
    // A, B, C gives A, new, B, C.
    for (int slot = mBanks.count() - 1; slot > index; --slot)
        slots[slot] = slots[slot - 1];
    slots[index] = new CAudioPresetBank;
    return slots[index];
}

CFlexString CPresetBankList::getDisplayName(const CFlexString& presetName)
{
    CFlexString id, displayName;
    splitAtColon(presetName, id, displayName);
    return displayName;
}

std::int32_t CPresetBankList::parseIndex(const CFlexString& text, bool& isNumber)
{
    return text.isWide() ? parseIntW(text.textW(), &isNumber) : parseIntA(text.textA(), &isNumber);
}

CFlexString CPresetBankList::makePresetName(const CFlexString& registryId, const CFlexString& displayName)
{
    CFlexString name = registryId;
    name.appendChars(":");
    name.append(displayName);
    return name;
}

bool CPresetBankList::acceptPreset(CAudioPreset& preset, const CFlexString& registryId, const CFlexString& compatibleId)
{
    CFlexString id, displayName;
    splitAtColon(preset.getName(), id, displayName);
    // With compatibleId "old" and registryId "new", "old:Warm" is renamed "new:Warm" and accepted.
    // The test for an empty compatibleId keeps a preset with an empty id from matching it. A
    // refused preset keeps its name.
    if (!compatibleId.isEmpty() && id == compatibleId) {
        preset.setName(makePresetName(registryId, displayName));
        return true;
    }
    return id == registryId;
}

// The preset writes itself into the stream that writeWholeFile supplies, and an error from either
// one is returned to the caller.
CErrorChain* writePresetFile(const CFlexString& path, const CAudioPreset& preset)
{
    if (CErrorChain* error = writeWholeFile(path, [&](COutputStream& stream) { return preset.writeFile(stream); }))
        return QLX_PASS(error);
    return nullptr;
}

CErrorChain* writeBankFile(const CFlexString& path, const CAudioPresetBank& bank)
{
    if (CErrorChain* error = writeWholeFile(path, [&](COutputStream& stream) { return bank.writeFile(stream); }))
        return QLX_PASS(error);
    return nullptr;
}

} // namespace qlx
