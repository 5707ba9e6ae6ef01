// Arbitrary bytes read as the parameter records of presets, banks and messages: a preset, a bank,
// a stored parameter of each data type, a description, data items or an update, either as they
// are or inside a compressed record. Nothing may crash, read outside the bytes or reserve memory
// that a count alone asks for; whatever reads back is written and used again.
//
// Input: byte 0 chooses the record (0 preset, 1 bank, 2 numbers of two values, 3 strings, 4 raw,
// 5 description, 6 data items, 7 update), bit 0 of byte 1 a compressed record around it.
#include "Audio/AudioCreatorTable.h"
#include "Audio/CAudioParamInfo.h"
#include "Audio/CAudioParamRegistry.h"
#include "Audio/CAudioParamStorage.h"
#include "Audio/CAudioPresetBank.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Streams/CMemoryReader.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/CompressedRecord.h"
#include "UI/Binding/CDynamicPalette.h"

#include <cstddef>
#include <cstdint>

using namespace qlx;

namespace {

// The converters a description names, in a shared tree like the program's ("audio.real2", ...).
void makeSharedConverters()
{
    CCreatorRegistry& registry = CCreatorRegistry::global();
    CObject::registerHandlers(registry.baseTable());
    // The tree below is built by tag, so these creators have to be registered before the first
    // addChild; the row with an empty tag and null functions closes the table.
    static const CCreatorEntry coreTable[] = {{"core:object", CObject::create, CObject::registerHandlers},
                                              {"", nullptr, nullptr}};
    discardError(registry.registerCreators(coreTable));
    discardError(registry.registerCreators(audioCreatorTable()));
    // Nothing here deletes this root: it is handed over with setSharedObject once the tree is
    // complete.
    auto* shared = new CObject;
    CObject::makeRoot(*shared);
    CObject* audio = nullptr;
    discardError(shared->addChild(audio, "core:object", "audio", false));
    // An empty attribute marks a converter that is created without one, as the text converter is.
    const struct {
        const char* tag;
        const char* name;
        const char* attribute;
        const char* value;
    } converters[] = {{"audio:cvt-text", "text", "", ""},
                      {"audio:cvt-real", "real2", "decimals", "2"},
                      {"audio:cvt-enum", "enum", "state-names", "Low;Mid;High"}};
    for (const auto& converter : converters) {
        CObject* child = nullptr;
        discardError(audio->addChild(child, converter.tag, converter.name, false));
        // The attribute goes in before init, so real2 has its 2 decimals and enum its three state
        // names when they initialise.
        if (*converter.attribute)
            discardError(child->setAttrText(converter.attribute, converter.value, false));
        discardError(child->init());
        discardError(child->postInit());
        discardError(child->initChilds());
    }
    CObject::setSharedObject(shared);
}

// Saves the storage, loads the bytes into a second one and reads values from the first. Nothing is
// compared: the round trip only has to survive, even when a step returns an error.
void useStorage(CAudioParamStorage& storage)
{
    CWriteSeqBuffer out(2048);
    discardError(storage.save(out, -1));
    CInlineBuf<std::uint8_t> bytes;
    out.takeData(bytes);
    CAudioParamStorage again;
    // The format is set before load here, as it is for the storages that readRecord loads.
    again.setFormat(storage.getFormat());
    CMemoryReader reader(bytes);
    discardError(again.load(reader));
    // Asks for a number whatever the data type, so string and raw storages go through this call
    // too. A storage without groups skips the loop.
    for (std::int32_t group = 0; group < storage.getGroupCount(); ++group)
        storage.getValue(group, 0, 0.0);
}

// discardError is true for a failure, so the branches under its negation run only on a record that
// was read successfully.
void readRecord(int kind, CInputStream& stream)
{
    switch (kind) {
    case 0: {
        CAudioPreset preset;
        if (!discardError(preset.read(stream))) {
            CWriteSeqBuffer out(2048);
            discardError(preset.write(out));
            isPresetRoutingSupported(preset.getEntries(), false, false);
            discardError(preset.checkEntries(&CDynamicPalette::getSchemeItemForm()));
        }
        break;
    }
    case 1: {
        CAudioPresetBank bank, sorted;
        if (!discardError(bank.read(stream))) {
            bank.copySorted(sorted);
            CWriteSeqBuffer out(2048);
            discardError(sorted.write(out));
            discardError(bank.checkEntries(&CDynamicPalette::getSchemeItemForm()));
        }
        break;
    }
    case 2:
    case 3:
    case 4: {
        // Indexed by kind - 2: kind 3, for example, takes formats[1], a single string.
        const CAudioParamFormat formats[] = {{2, CAudioParamFormat::kTypeNumber, false, false},
                                             {1, CAudioParamFormat::kTypeString, false, false},
                                             {1, CAudioParamFormat::kTypeRaw, false, false}};
        CAudioParamStorage storage;
        storage.setFormat(formats[kind - 2]);
        // The result is ignored on purpose of coverage: a storage whose load stopped halfway must
        // still save, reload and answer reads.
        discardError(storage.load(stream));
        useStorage(storage);
        break;
    }
    case 5: {
        CAudioParamInfo* info = nullptr;
        // On success the caller owns the info and deletes it at the end of the branch.
        if (!discardError(CAudioParamInfo::createFromStream(&info, stream))) {
            CWriteSeqBuffer out(2048);
            discardError(info->write(out));
            CAudioParamStorage values;
            values.setFormat(info->getFormat());
            // The storage has only its format at this point, with no values loaded, while the
            // limits come straight from the input.
            values.clampToRange(info->minValues, info->maxValues);
            delete info;
        }
        break;
    }
    case 6: {
        CAudioParamData data;
        // Saved again even if the load failed partway.
        discardError(data.load(stream));
        CWriteSeqBuffer out(2048);
        discardError(data.save(out));
        break;
    }
    // Reached by kind 7 alone, since the caller reduces the byte modulo 8.
    default: {
        CAudioParamUpdateBuffer buffer;
        CAudioParamUpdate update;
        if (!discardError(CAudioParamUpdate::read(buffer, stream, update, nullptr))) {
            CAudioParamStorage storage;
            storage.setFormat(update.format);
            storage.applyUpdate(update);
            // The same values are applied a second time to the whole storage instead of the group
            // the bytes named. Changing a copy leaves the update as it was read for the write
            // below.
            CAudioParamUpdate whole = update;
            whole.group = CAudioParamUpdate::kWholeStorage;
            storage.applyUpdate(whole);
            useStorage(storage);
            CWriteSeqBuffer out(2048);
            discardError(update.write(out));
        }
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The static initialiser runs once per process, so later inputs reuse the same shared tree.
    static const bool isReady = (makeSharedConverters(), true);
    (void)isReady;
    // Both control bytes must be there, and the upper bound keeps the cast to int32_t below in
    // range. A size of exactly 2 passes and gives an empty stream.
    if (size < 2 || size > 0x7FFFFFFF)
        return 0;
    // A first byte of 13 gives 13 % 8 = 5, a description.
    const int kind = data[0] % 8;
    CMemoryReader stream(data + 2, std::int32_t(size - 2));
    if (!(data[1] & 1)) {
        readRecord(kind, stream);
        return 0;
    }
    // Kinds 2 to 7 share the application data id.
    const std::int32_t recordId = kind == 0 ? recordIdPreset : kind == 1 ? recordIdBank : recordIdAppData;
    CInlineBuf<std::uint8_t> content;
    if (discardError(stream.readCompressedData(content, recordId)))
        return 0;
    CMemoryReader unpacked(content);
    readRecord(kind, unpacked);
    return 0;
}
