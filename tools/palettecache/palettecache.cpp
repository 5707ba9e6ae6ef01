// palettecache: writes the embedded application-data defaults of the palette.
//
//     palettecache UserInterface.xml.bin OUTPUT_DIR
//
// It loads the compiled user-interface data set with only the palette's classes (every other
// object stays a plain one: no windows, no parameter link), computes every colour from its
// defaults (an empty version-1 palette value) and writes, each as the compressed record the item
// file would hold, OUTPUT_DIR/AppDataLocal_ui-palette-cache (the palette cache),
// AppDataLocal_uicolor-palette (the palette value of those defaults) and AppDataLocal_uicolor-name
// (the scheme's name, "Gray"). The output holds no dates or paths, so two runs give the same
// bytes; each file appears only when complete.
#include "Core/App/CAppData.h"
#include "Core/Errors/DebugLog.h"
#include "Core/DataSets/XMLDataLoader.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CObject.h"
#include "Core/Streams/CMemoryReaderStatic.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/CompressedRecord.h"
#include "Core/Streams/ResourceMap.h"
#include "UI/Binding/CDynamicColor.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Lists/CValueList.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qlx {

// The tool makes embedded resources, so it embeds none.
const CEmbeddedResource* embeddedResourceTable()
{
    static const CEmbeddedResource kNone[] = {{nullptr, nullptr}};
    return kNone;
}

} // namespace qlx

namespace {

using namespace qlx;

constexpr const char* kPalettePath = "ui.palette";
constexpr const char* kSchemeName = "Gray";

bool fail(const char* what, CErrorChain* error)
{
    std::fprintf(stderr, "palettecache: %s: %s", what, takeErrorText(error).toUtf8().c_str());
    return false;
}

// The payload as one compressed record in OUTPUT_DIR/name, through a temporary file renamed over it.
bool writeRecord(const std::filesystem::path& folder, const char* name, const CInlineBuf<std::uint8_t>& payload,
                 std::int32_t recordId)
{
    CWriteSeqBuffer buffer(32768);
    if (CErrorChain* error = buffer.writeCompressedData(payload, recordId))
        return fail(name, error);
    CInlineBuf<std::uint8_t> bytes;
    buffer.takeData(bytes);
    const std::filesystem::path target = folder / name;
    const std::filesystem::path partial = folder / (std::string(name) + ".partial");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        out.close();
        if (!out.good()) {
            std::fprintf(stderr, "palettecache: cannot write %s\n", partial.c_str());
            return false;
        }
    }
    std::error_code failure;
    std::filesystem::rename(partial, target, failure);
    if (failure) {
        std::fprintf(stderr, "palettecache: cannot rename %s: %s\n", partial.c_str(), failure.message().c_str());
        return false;
    }
    return true;
}

bool registerPaletteClasses()
{
    CCreatorRegistry& registry = CCreatorRegistry::global();
    CObject::registerHandlers(registry.baseTable());
    CErrorChain* error = nullptr;
    (error = registry.registerCreator("core:object", CObject::create, CObject::registerHandlers)) ||
        (error = registry.registerCreator("ui:dynamic-palette", CDynamicPalette::create,
                                          CDynamicPalette::registerHandlers)) ||
        (error = registry.registerCreator("ui:dynamic-color", createObject<CDynamicColor>,
                                          CDynamicColor::registerHandlers)) ||
        (error = registry.registerCreator("ui:value-list-manual", createObject<CValueList>,
                                          CValueList::registerHandlers));
    return error ? fail("registering the palette's classes", error) : true;
}

bool writeDefaults(CObject& tree, const std::filesystem::path& folder)
{
    auto* palette = dynamic_cast<CDynamicPalette*>(tree.findObject(kPalettePath));
    if (!palette) {
        std::fprintf(stderr, "palettecache: the data set has no palette \"%s\"\n", kPalettePath);
        return false;
    }
    const std::int32_t emptyValue[2] = {CDynamicPalette::kValueVersion, 0};
    CInlineBuf<std::uint8_t> value;
    value.resize(sizeof emptyValue);
    std::memcpy(value.data(), emptyValue, sizeof emptyValue);
    if (CErrorChain* error = palette->applyValue(value))
        return fail("applying the default palette value", error);
    CInlineBuf<std::uint8_t> cache;
    palette->formatCache(cache);
    if (CErrorChain* error = palette->formatValue(value))
        return fail("writing the palette value", error);
    CWriteSeqBuffer nameBuffer(2048);
    if (CErrorChain* error = nameBuffer.writeString(kSchemeName))
        return fail("writing the scheme name", error);
    CInlineBuf<std::uint8_t> name;
    nameBuffer.takeData(name);
    return writeRecord(folder, "AppDataLocal_ui-palette-cache", cache, recordIdAppData) &&
           writeRecord(folder, "AppDataLocal_uicolor-palette", value, recordIdAppData) &&
           writeRecord(folder, "AppDataLocal_uicolor-name", name, recordIdString);
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 3) {
        std::fprintf(stderr, "usage: palettecache UserInterface.xml.bin OUTPUT_DIR\n");
        return 2;
    }
    std::ifstream in(arguments[1], std::ios::binary);
    const std::vector<char> dataSet((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in || dataSet.empty()) {
        std::fprintf(stderr, "palettecache: cannot read %s\n", arguments[1]);
        return 1;
    }
    if (!registerPaletteClasses())
        return 1;
    // No user folder: the palette reads no cache of the build machine's user and stores none when
    // it goes.
    CAppDataLocal::instance().setBaseFolders("", "");
    // Objects made while no shared tree exists would be read-only.
    CObject* shared = new CObject;
    CObject::makeRoot(*shared);
    CObject::setSharedObject(shared);
    CObject* tree = new CObject;
    CObject::makeRoot(*tree);
    CMemoryReaderStatic reader(reinterpret_cast<const std::uint8_t*>(dataSet.data()), std::int32_t(dataSet.size()));
    bool isWritten = false;
    if (CErrorChain* error = loadXMLDataFromStream(*tree, reader, true))
        fail(arguments[1], error);
    else
        isWritten = writeDefaults(*tree, arguments[2]);
    CObject::destroyObject(tree);
    CObject::setSharedObject(nullptr);
    CObject::destroyObject(shared);
    return isWritten ? 0 : 1;
}
