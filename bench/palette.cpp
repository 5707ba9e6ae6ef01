// The program's palette ("ui.palette" of the embedded UserInterface.xml) computed at start-up:
// cold (no cache: every colour table is built through CIE L*a*b*) and warm (the cache of the last
// run: no table is built), each as the whole palette tree loaded and its default value applied.
// Beside it Little CMS converts as many L*a*b* values (256 per table the cold start builds) to
// 8-bit sRGB. The trees' destruction is not timed. Then every colour-slot set of a tree of the main
// window's size (kSlotSetCount views, four slots and three states each, named after the palette's
// colours) resolved again, as a palette change makes the windows do.
#include "Core/App/CAppData.h"
#include "Core/DataSets/XMLDataLoader.h"
#include "Core/Objects/CClassEventTable.h"
#include "Core/Objects/CCreatorRegistry.h"
#include "Core/Objects/CObject.h"
#include "Core/Streams/ResourceMap.h"
#include "UI/Binding/CDynamicColor.h"
#include "UI/Binding/CDynamicColorData.h"
#include "UI/Binding/CDynamicPalette.h"
#include "UI/Lists/CValueList.h"
#include "UI/Views/CColorSlotSet.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace qlx;

// Only the palette's classes: every other object of the data set stays a plain one.
void registerPaletteClasses()
{
    static const bool isRegistered = [] {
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
        discardError(error);
        registerResources();
        CObject* shared = new CObject;
        CObject::makeRoot(*shared);
        CObject::setSharedObject(shared);
        return true;
    }();
    (void)isRegistered;
}

CInlineBuf<std::uint8_t> emptyValue()
{
    const std::int32_t words[2] = {CDynamicPalette::kValueVersion, 0};
    CInlineBuf<std::uint8_t> value;
    value.resize(sizeof words);
    std::memcpy(value.data(), words, sizeof words);
    return value;
}

// Loads the tree and applies the default value; the number of colour tables built.
CObject* loadPalette(benchmark::State& state, int& tablesBuilt)
{
    CObject* tree = new CObject;
    CObject::makeRoot(*tree);
    CErrorChain* error = loadXMLData(*tree, "UserInterface.xml", true);
    auto* palette = dynamic_cast<CDynamicPalette*>(tree->findObject("ui.palette"));
    if (!error && palette)
        error = palette->applyValue(emptyValue());
    if (error || !palette) {
        state.SkipWithError(error ? takeErrorText(error).toUtf8().c_str() : "no palette");
        return tree;
    }
    // A table built in this run has counted a change; a loaded one has not.
    tablesBuilt = 0;
    for (const CObject* child : palette->getChildren()) {
        const auto* color = dynamic_cast<const CDynamicColor*>(child);
        const CDynamicColorData* data = color ? color->getData() : nullptr;
        if (!data)
            continue;
        const int count = data->getGradientSize();
        for (int index = 0; index < count; ++index)
            tablesBuilt += data->gradientEntry(count > 1 ? double(index) / (count - 1) : 0)->getChangeCount() > 0;
        tablesBuilt += data->getHoverColor() && data->getHoverColor()->getChangeCount() > 0;
    }
    return tree;
}

void runPalette(benchmark::State& state, bool isWarm)
{
    registerPaletteClasses();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "zentrova-bench-palette";
    // Warm: a folder holding the cache of a first run; cold: no folder, so no cache is read or kept.
    CAppDataLocal::instance().setBaseFolders("", isWarm ? (folder.string() + "/").c_str() : "");
    int tablesBuilt = 0;
    if (isWarm)
        CObject::destroyObject(loadPalette(state, tablesBuilt));
    for (auto _ : state) {
        CObject* tree = loadPalette(state, tablesBuilt);
        state.PauseTiming();
        CObject::destroyObject(tree);
        state.ResumeTiming();
    }
    state.counters["tables built"] = tablesBuilt;
    CAppDataLocal::instance().setBaseFolders("", "");
    std::filesystem::remove_all(folder);
}

void BM_PaletteCold(benchmark::State& state) { runPalette(state, false); }
void BM_PaletteWarm(benchmark::State& state) { runPalette(state, true); }

// The peer: as many L*a*b* values as the cold start's tables hold, converted to 8-bit sRGB.
void BM_LittleCmsLabToSrgb(benchmark::State& state)
{
    const int valueCount = int(state.range(0)) * 256;
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    std::vector<cmsCIELab> input;
    input.resize(std::size_t(valueCount));
    for (int index = 0; index < valueCount; ++index)
        input[std::size_t(index)] = {100.0 * (index % 256) / 255.0, 4.0 * (index % 7) - 12, 3.0 * (index % 11) - 15};
    std::vector<std::uint8_t> output(3 * std::size_t(valueCount));
    for (auto _ : state) {
        cmsDoTransform(transform, input.data(), output.data(), cmsUInt32Number(valueCount));
        benchmark::DoNotOptimize(output.data());
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
}

// A main window's views: the process manager and the main window's inventory come to a few
// hundred views with colours; this is generous.
constexpr int kSlotSetCount = 600;

void BM_ColorSlotSetsResolved(benchmark::State& state)
{
    registerPaletteClasses();
    CAppDataLocal::instance().setBaseFolders("", "");
    int tablesBuilt = 0;
    CObject* tree = loadPalette(state, tablesBuilt);
    auto* palette = dynamic_cast<CDynamicPalette*>(tree->findObject("ui.palette"));
    std::vector<CFlexString> names;
    for (const CObject* child : palette ? palette->getChildren() : CInlineArray<CObject*>())
        if (dynamic_cast<const CDynamicColor*>(child))
            names.push_back(child->getAttrString("name"));
    if (!palette || names.empty()) {
        state.SkipWithError("no palette colours");
        CObject::destroyObject(tree);
        return;
    }
    std::vector<std::unique_ptr<CColorSlotSet>> sets;
    for (int index = 0; index < kSlotSetCount; ++index) {
        auto& set = sets.emplace_back(std::make_unique<CColorSlotSet>("bench"));
        for (int slot = 0; slot < 4; ++slot)
            set->setSlotName(slot, names[std::size_t(index * 4 + slot) % names.size()]);
        set->setDynamicPalette(palette);
        for (const char* suffix : {"Hover", "Pushed", ""})
            set->setState(suffix);
        set->update();
    }
    std::uintptr_t sum = 0;
    for (auto _ : state) {
        for (auto& set : sets) {
            set->markDirty();
            set->update();
            for (int slot = 0; slot < 4; ++slot)
                sum += reinterpret_cast<std::uintptr_t>(set->getSlotColor(slot));
        }
    }
    benchmark::DoNotOptimize(sum);
    state.counters["slot sets"] = kSlotSetCount;
    CObject::destroyObject(tree);
}

} // namespace

BENCHMARK(BM_PaletteCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteWarm)->Unit(benchmark::kMillisecond);
// 48 tables: the cold start's count for the shipped palette (printed as "tables built").
BENCHMARK(BM_LittleCmsLabToSrgb)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorSlotSetsResolved)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
