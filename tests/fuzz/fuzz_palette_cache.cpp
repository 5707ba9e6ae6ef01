// Arbitrary bytes as the palette cache, the local application-data item "ui-palette-cache" a
// palette reads when it starts: a palette of three colours (one plain, one hoverable, one of a
// three-step gradient) made on it, every colour looked up and the cache formatted again. Nothing may
// crash, read outside the record or reserve memory a count alone asks for; a record the palette
// cannot use is rebuilt.
//
// Input: the cache payload, stored as the item's compressed record and read as the store's embedded
// default (a store without a folder reads nothing else).
#include "FuzzTree.h"

#include "Core/App/CAppData.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CObject.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/CompressedRecord.h"
#include "UI/Binding/CDynamicColor.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Lists/CValueList.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace qlx;
using fuzztree::addObject;
using fuzztree::Attributes;
using fuzztree::makeObject;

namespace {

constexpr const char* kCacheFile = "AppDataLocal_ui-palette-cache";

CInlineBuf<std::uint8_t> gCacheRecord;

bool findCache(const CFlexString& name, const std::uint8_t*& bytes, std::int32_t& byteCount)
{
    if (name != kCacheFile)
        return false;
    bytes = gCacheRecord.data();
    byteCount = gCacheRecord.size();
    return true;
}

void setUp()
{
    CCreatorRegistry& registry = CCreatorRegistry::global();
    CObject::registerHandlers(registry.baseTable());
    discardError(registry.registerCreator("core:object", CObject::create, CObject::registerHandlers));
    discardError(registry.registerCreator("ui:dynamic-palette", CDynamicPalette::create,
                                          CDynamicPalette::registerHandlers));
    discardError(registry.registerCreator("ui:dynamic-color", createObject<CDynamicColor>,
                                          CDynamicColor::registerHandlers));
    discardError(registry.registerCreator("ui:value-list-manual", createObject<CValueList>,
                                          CValueList::registerHandlers));
    auto* shared = new CObject;
    CObject::makeRoot(*shared);
    CObject::setSharedObject(shared);
    CAppData::setEmbeddedDefaults(findCache);
}

// The palette as the shipped data set declares it, on the cache in gCacheRecord.
void runPalette()
{
    auto* root = new CObject;
    CObject::makeRoot(*root);
    CObject* ui = makeObject<CObject>(root, "core:object", "ui", {});
    auto* palette = static_cast<CDynamicPalette*>(
        addObject(ui, "ui:dynamic-palette", "palette", {{"color-list", "ui.palette.color-list"}}));
    makeObject<CObject>(palette, "ui:value-list-manual", "color-list", {});
    const Attributes colors[] = {
        {{"palette", "ui.palette"}, {"gradient-size", "1"}, {"tone", "4a4d52"}, {"contrast", "0.5"}, {"opacity", "1"}},
        {{"palette", "ui.palette"}, {"gradient-size", "1"}, {"tone", "5a5d62"}, {"contrast", "0.5"}, {"opacity", "1"},
         {"is-hoverable", "true"}, {"hover-brightness", "6"}},
        {{"palette", "ui.palette"}, {"gradient-size", "3"}, {"tone", "d02010"}, {"tone2", "203040"},
         {"contrast", "0.5"}, {"opacity", "0.8"}},
    };
    const char* const names[] = {"Panel", "Button", "Meter"};
    for (int index = 0; index < 3; ++index)
        makeObject<CObject>(palette, "ui:dynamic-color", names[index], colors[index]);
    discardError(palette->initChilds());
    for (const char* name : names)
        for (double position : {0.0, 0.5, 1.0})
            palette->findColor(name, position);
    CInlineBuf<std::uint8_t> formatted;
    palette->formatCache(formatted);
    CObject::destroyObject(root);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool isReady = (setUp(), true);
    (void)isReady;
    if (size > 0x100000)
        return 0;
    CInlineBuf<std::uint8_t> payload;
    payload.resize(std::int32_t(size));
    if (size)
        std::memcpy(payload.data(), data, size);
    CWriteSeqBuffer record(4096);
    if (discardError(record.writeCompressedData(payload, recordIdAppData)))
        return 0;
    record.takeData(gCacheRecord);
    // No folder: the store forgets what it cached and reads only the embedded default.
    CAppDataLocal::instance().setBaseFolders("", "");
    runPalette();
    return 0;
}
