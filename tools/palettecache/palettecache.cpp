// palettecache: writes the embedded application-data defaults of the palette.
//
//     palettecache UserInterface.xml.bin SharedData.xml.bin OUTPUT_DIR
//
// It loads the compiled data sets with only the palette's and the parameters' classes (every other
// object stays a plain one: no windows, no parameter link), computes every colour from its
// defaults (an empty version-1 palette value) and writes, each as the compressed record the item
// file would hold, OUTPUT_DIR/AppDataLocal_ui-palette-cache (the palette cache),
// AppDataLocal_uicolor-palette (the palette value of those defaults), AppDataLocal_uicolor-name
// (the scheme's name, "Gray"), AppDataGlobal_uicolor-presets (one bank of colour schemes, each
// a preset the colour registry stores from its parameters) and uicolor-factory.cbf (the same
// schemes as the bank file of the registry's factory presets). The output holds no dates or paths,
// so two runs give the same bytes; each file appears only when complete.
#include "Audio/AudioCreatorTable.h"
#include "Audio/CAudioParamCollector.h"
#include "Audio/CAudioParamRegistry.h"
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
#include "UI/Presets/CPresetBankList.h"

#include <algorithm>
#include <cmath>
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
constexpr const char* kRegistryPath = "plugin.param-registry-uicolor";
constexpr const char* kCollectorPath = "plugin.param-collector";
constexpr const char* kPaletteParam = "plugin.modMain.uicolor-params.palette";
constexpr const char* kNameParam = "plugin.modMain.uicolor-params.name";
constexpr const char* kPresetsBankName = "Colour schemes";

// The schemes offered besides the defaults: every colour whose tone the user may edit takes the
// scheme's tone ("" keeps the defaults) at its own default lightness, so that a selected button
// stays apart from the others and a pushed one darker; the text colours keep theirs, so that texts
// stay readable on the tinted grounds.
struct SScheme {
    const char* name;
    const char* tone;
};
constexpr SScheme kSchemes[] = {
    {"Gray", ""}, {"Slate", "5b6f86"}, {"Moss", "667a55"}, {"Rust", "8a5a44"}, {"Plum", "6e5470"},
};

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
    for (const CCreatorEntry* row = audioCreatorTable(); !error && row->create; ++row)
        error = registry.registerCreator(row->tag, row->create, row->registerHandlers);
    return error ? fail("registering the palette's classes", error) : true;
}

// The palette value of a scheme: the defaults, then its tone on every colour whose tone is editable
// but the texts' (a text's state colour, "ButtonText_Hover", is a text's too).
bool isTextColour(const CDynamicColor& color)
{
    CFlexString shortName;
    color.getShortName(shortName);
    std::string name = shortName.toUtf8();
    name = name.substr(0, name.find('_'));
    return name.size() >= 4 && name.compare(name.size() - 4, 4, "Text") == 0;
}

// The scheme's tone (0xRRGGBB) scaled to the lightness (luma) of the colour's default tone, each
// channel at most 255.
std::string tintedTone(std::int32_t schemeTone, std::int32_t defaultTone)
{
    const auto luma = [](std::int32_t tone) {
        return 0.299 * ((tone >> 16) & 255) + 0.587 * ((tone >> 8) & 255) + 0.114 * (tone & 255);
    };
    const double factor = luma(defaultTone) / std::max(luma(schemeTone), 1.0);
    std::int32_t tinted = 0;
    for (int shift = 16; shift >= 0; shift -= 8)
        tinted |= std::int32_t(std::min(255.0, std::round(((schemeTone >> shift) & 255) * factor))) << shift;
    return CDynamicPalette::formatTone(tinted).toUtf8();
}

bool formatSchemeValue(CDynamicPalette& palette, const SScheme& scheme, CInlineBuf<std::uint8_t>& value)
{
    const std::int32_t emptyValue[2] = {CDynamicPalette::kValueVersion, 0};
    CInlineBuf<std::uint8_t> defaults;
    defaults.resize(sizeof emptyValue);
    std::memcpy(defaults.data(), emptyValue, sizeof emptyValue);
    if (CErrorChain* error = palette.applyValue(defaults))
        return fail("applying the default palette value", error);
    const std::int32_t schemeTone = CDynamicColor::parseTone(scheme.tone);
    if (*scheme.tone)
        for (CObject* child : palette.getChildren())
            if (auto* color = dynamic_cast<CDynamicColor*>(child); color && color->isToneEditable() && !isTextColour(*color))
                if (CErrorChain* error = color->setAttrText(
                        "tone", tintedTone(schemeTone, CDynamicColor::parseTone(color->getAttrString("tone"))).c_str(),
                        true))
                    return fail(scheme.name, error);
    if (CErrorChain* error = palette.formatValue(value))
        return fail("writing the palette value", error);
    return true;
}

// One bank of the schemes, each stored by the colour registry from its palette and name
// parameters, as the payload of the shared preset list and of the factory bank file.
bool formatSchemePresets(CObject& tree, CDynamicPalette& palette, CInlineBuf<std::uint8_t>& payload,
                         CInlineBuf<std::uint8_t>& factoryPayload)
{
    auto* registry = dynamic_cast<CAudioParamRegistry*>(tree.findObject(kRegistryPath));
    auto* collector = dynamic_cast<CAudioParamCollector*>(tree.findObject(kCollectorPath));
    CAudioParam* paletteParam = collector ? collector->findParam(kPaletteParam) : nullptr;
    CAudioParam* nameParam = collector ? collector->findParam(kNameParam) : nullptr;
    if (!registry || !paletteParam || !nameParam || !paletteParam->getDescription()) {
        std::fprintf(stderr, "palettecache: the data sets have no colour registry \"%s\" with its parameters\n",
                     kRegistryPath);
        return false;
    }
    CPresetBankList list;
    CAudioPresetBank* bank = list.insertBank(0);
    bank->setName(kPresetsBankName);
    for (const SScheme& scheme : kSchemes) {
        CInlineBuf<std::uint8_t> value;
        if (!formatSchemeValue(palette, scheme, value))
            return false;
        paletteParam->setRaw(0, 0, value, nullptr, nullptr, {});
        nameParam->setString(0, 0, scheme.name, nullptr, nullptr, {});
        // A master registry names what it stores after its current program, not after the scheme.
        CAudioPreset* preset = bank->appendPreset();
        registry->storeToPreset(*preset, -1);
        preset->setName(CPresetBankList::makePresetName(registry->getId(), CFlexString(scheme.name)));
    }
    CWriteSeqBuffer buffer(32768), factory(32768);
    if (CErrorChain* error = list.write(buffer))
        return fail("writing the colour schemes", error);
    if (CErrorChain* error = bank->write(factory))
        return fail("writing the factory schemes", error);
    buffer.takeData(payload);
    factory.takeData(factoryPayload);
    return true;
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
    CInlineBuf<std::uint8_t> presets, factory;
    if (!formatSchemePresets(tree, *palette, presets, factory))
        return false;
    CWriteSeqBuffer nameBuffer(2048);
    if (CErrorChain* error = nameBuffer.writeString(kSchemeName))
        return fail("writing the scheme name", error);
    CInlineBuf<std::uint8_t> name;
    nameBuffer.takeData(name);
    return writeRecord(folder, "AppDataLocal_ui-palette-cache", cache, recordIdAppData) &&
           writeRecord(folder, "AppDataLocal_uicolor-palette", value, recordIdAppData) &&
           writeRecord(folder, "AppDataLocal_uicolor-name", name, recordIdString) &&
           writeRecord(folder, "AppDataGlobal_uicolor-presets", presets, recordIdList) &&
           writeRecord(folder, "uicolor-factory.cbf", factory, recordIdBank);
}

} // namespace

namespace {

bool readFile(const char* path, std::vector<char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in && !bytes.empty())
        return true;
    std::fprintf(stderr, "palettecache: cannot read %s\n", path);
    return false;
}

bool loadDataSet(CObject& root, const std::vector<char>& bytes, const char* path)
{
    CMemoryReaderStatic reader(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::int32_t(bytes.size()));
    if (CErrorChain* error = loadXMLDataFromStream(root, reader, true))
        return fail(path, error);
    return true;
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount != 4) {
        std::fprintf(stderr, "usage: palettecache UserInterface.xml.bin SharedData.xml.bin OUTPUT_DIR\n");
        return 2;
    }
    std::vector<char> userInterface, sharedData;
    if (!readFile(arguments[1], userInterface) || !readFile(arguments[2], sharedData))
        return 1;
    if (!registerPaletteClasses())
        return 1;
    // No user folders: the palette reads no cache of the build machine's user and stores none when
    // it goes, and the parameters' shared storage writes nothing.
    for (CAppData* store : {static_cast<CAppData*>(&CAppDataLocal::instance()), static_cast<CAppData*>(&CAppDataGlobal::instance()),
                            static_cast<CAppData*>(&CAppDataGroup::instance())})
        store->setBaseFolders("", "");
    // Objects made while no shared tree exists would be read-only; the parameters' definitions
    // live in the shared tree.
    CObject* shared = new CObject;
    CObject::makeRoot(*shared);
    CObject::setSharedObject(shared);
    CObject* tree = new CObject;
    CObject::makeRoot(*tree);
    const bool isWritten = loadDataSet(*shared, sharedData, arguments[2]) &&
        loadDataSet(*tree, userInterface, arguments[1]) && writeDefaults(*tree, arguments[3]);
    CObject::destroyObject(tree);
    CObject::setSharedObject(nullptr);
    CObject::destroyObject(shared);
    return isWritten ? 0 : 1;
}
