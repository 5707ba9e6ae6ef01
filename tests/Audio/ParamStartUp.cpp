// The colour parameters on the program's road: a forked start-up on the embedded data sets, with
// application data in a temporary folder, then an edit as the parameter owner makes it, its undo,
// and a preset of the live state applied again.
#include "../Apps/zentrova/ChildProcess.h"
#include "ParamTestSupport.h"

#include "Audio/CAudioParamRegistry.h"
#include "Audio/CAudioParamUndoRecord.h"
#include "Core/App/Application.h"
#include "Core/App/CApplication.h"
#include "Core/Streams/CompressedRecord.h"

#include <cstring>
#include <sstream>

using namespace paramtest;

namespace {

// Full paths as the collector knows them. The registry knows the same parameter simply as
// "palette".
constexpr char kPalettePath[] = "plugin.modMain.uicolor-params.palette";
constexpr char kNamePath[] = "plugin.modMain.uicolor-params.name";

// Copies the characters without the terminating zero, so comparing stored bytes with text needs no
// trimming.
CInlineBuf<std::uint8_t> bytesOfText(const char* text)
{
    CInlineBuf<std::uint8_t> bytes;
    bytes.allocate(int(std::strlen(text)));
    std::memcpy(bytes.data(), text, std::strlen(text));
    return bytes;
}

// Uses the buffer's size, because the bytes carry no terminator.
std::string textOf(const CInlineBuf<std::uint8_t>& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()), std::size_t(bytes.size()));
}

// A raw parameter's value is a number that identifies an item in the storage's data; the bytes are
// fetched through it. The lock is held until they have been copied into the result.
std::string paletteOf(CAudioParam& palette)
{
    CAudioParamLock holder(palette, nullptr);
    const CAudioParamStorage& values = palette.getValues();
    return textOf(values.getData().getRaw(int(values.getValue(0, 0, 0))));
}

// Reads the palette's item in the local application data, which shows whether a change reached
// storage and not just the live parameter.
std::string storedPalette()
{
    CInlineBuf<std::uint8_t> bytes;
    CAppDataLocal::instance().read("uicolor-palette", bytes, recordIdAppData, true);
    return textOf(bytes);
}

std::string storedName()
{
    CFlexString name;
    // The fallback text makes a missing item distinguishable from a stored empty name.
    CAppDataLocal::instance().readString(name, "uicolor-name", "(none)");
    return text(name);
}

// Sets the palette as the parameter owner does for a client's edit.
void editPalette(CAudioParam& palette, const char* bytes, CAudioParamUndoRecord* undo)
{
    // One lock covers both the preset naming and the value change, and both receive the same undo
    // record. The record may be null, in which case the edit is made without one.
    CAudioParamLock holder(palette, nullptr);
    palette.markPresetNamesUser(&holder, 0, undo);
    CAudioParamData items;
    CInlineBuf<std::uint8_t> content = bytesOfText(bytes);
    // Adding the bytes yields the number that then serves as the parameter's value.
    const double id = items.addRaw(content);
    CAudioParamUpdate update;
    update.elementCount = 1;
    update.format = palette.getDescription()->getFormat();
    // The update holds pointers to the local number and data, so both must outlive applyUpdate.
    update.values = &id;
    update.data = &items;
    palette.applyUpdate(update, &holder, {undo, nullptr, false});
}

// The road, step by step; every line it prints is one observation.
std::string walkTheRoad(CObject& root)
{
    // Observations are gathered as text because the walk runs in a child process, where a failed
    // check would not reach the parent's test result. Problems are returned as text too and show
    // up in the comparison.
    std::ostringstream seen;
    auto* collector = dynamic_cast<CAudioParamCollector*>(root.findObject("plugin.param-collector"));
    auto* registry = dynamic_cast<CAudioParamRegistry*>(root.findObject("plugin.param-registry-uicolor"));
    if (!collector || !registry)
        return "no collector or registry\n";
    CAudioParam* palette = collector->findParam(kPalettePath);
    CAudioParam* name = collector->findParam(kNamePath);
    // Definitions are checked along with the parameters, since the lines below and editPalette
    // dereference them.
    if (!palette || !name || !palette->getDescription() || !name->getDescription())
        return "colour parameters not defined\n";
    seen << "palette type " << palette->getDescription()->dataType << " storable " << palette->getDescription()->isStorable
         << ", name type " << name->getDescription()->dataType << " global " << name->getDescription()->isGlobal << "\n";
    seen << "start: palette '" << paletteOf(*palette) << "' name '" << text(name->getString(0, 0)) << "'\n";
    seen << "registry holds palette " << (registry->findMappedParam("palette") == palette) << "\n";

    // The record belongs to this function: it has to survive the edit, the undo and the redo, and
    // is deleted afterwards.
    auto* edit = new CAudioParamUndoRecord("Palette change", true, -1);
    editPalette(*palette, "EDITED", edit);
    seen << "edited: palette '" << paletteOf(*palette) << "' item '" << storedPalette() << "' name '"
         << text(name->getString(0, 0)) << "' item '" << storedName() << "'\n";
    // Undo has to restore the stored item as well as the live value, so both are printed.
    edit->undo(*collector);
    seen << "undone: palette '" << paletteOf(*palette) << "' item '" << storedPalette() << "'\n";
    edit->redo(*collector);
    seen << "redone: palette '" << paletteOf(*palette) << "'\n";
    delete edit;

    CAudioPreset preset;
    // Taken after the redo, so the preset holds "EDITED". The next edit moves the live state to
    // "LATER", and applying the preset has to bring "EDITED" back.
    registry->storeToPreset(preset, -1);
    seen << "preset '" << text(preset.getName()) << "' entries " << preset.getEntries().count() << "\n";
    editPalette(*palette, "LATER", nullptr);
    if (CErrorChain* error = registry->applyPresetEntries(preset.getEntries(), false, false, {}, -1, -1, true))
        seen << "apply failed: " << text(takeErrorText(error));
    seen << "applied: palette '" << paletteOf(*palette) << "' item '" << storedPalette() << "'\n";
    return seen.str();
}

} // namespace

TEST(ParamStartUp, ColourParametersOnTheProgramsRoad)
{
    // Created in the parent, so the folder outlives the child that writes into it.
    testsupport::TempFolder folder("param-start-up");
    const zentrova_test::ChildResult result = zentrova_test::runInChild(
        [&] {
            // Every store is redirected before anything is read or written, so the start-up cannot
            // touch the user's own application data.
            for (CAppData* store : TempAppData::stores())
                store->setBaseFolders((folder / "program/").c_str(), (folder / "user/").c_str());
            // Stored ahead of the start-up, which must pick it up: the first palette printed is
            // "STORED".
            CAppDataLocal::instance().write("uicolor-palette", bytesOfText("STORED"), nullptr, recordIdAppData);
            // The program's tags for these sets, less those that tests run before in this process
            // registered already (a second registration would fail the start-up).
            static std::vector<CCreatorEntry> rows;
            rows.push_back({"core:object", CObject::create, CObject::registerHandlers});
            // The creator table ends at a row whose create function is null.
            for (const CCreatorEntry* row = audioCreatorTable(); row->create; ++row)
                rows.push_back(*row);
            std::erase_if(rows, [](const CCreatorEntry& row) { return CCreatorRegistry::global().find(row.tag); });
            // The closing row goes in after the filtering and is the last insertion. The table
            // below keeps a pointer into this vector, which a later insertion could invalidate by
            // moving the rows.
            rows.push_back({"", nullptr, nullptr});
            static const CCreatorEntry* const tables[] = {rows.data()};
            // Static because the callback below captures nothing and can still reach a static
            // local.
            static std::string seen;
            const char* const arguments[] = {"zentrova"};
            const int exitCode = runApplication(1, arguments, CApplicationSetup{tables}, [](CCommandLine&) {
                CObject* root = nullptr;
                if (CErrorChain* error = getApplication()->initRootObject(root, "UserInterface.xml"))
                    return QLX_PASS(error);
                seen = walkTheRoad(*root);
                CObject::destroyObject(root);
                // The cast gives both return statements the same type, which the lambda's return
                // type deduction requires.
                return static_cast<CErrorChain*>(nullptr);
            });
            // Printed to standard output, which the parent receives as the child's output.
            std::fputs(seen.c_str(), stdout);
            return exitCode;
        },
        std::chrono::seconds(60));
    // Checked first, because the exit code and output of a child that ran out of time say little.
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.errors;
    // The palette is the preset's single entry, since the name is global and not storable. The
    // name stays "Gray" through the edit.
    EXPECT_EQ(result.output,
              "palette type 2 storable 1, name type 1 global 1\n"
              "start: palette 'STORED' name 'Gray'\n"
              "registry holds palette 1\n"
              "edited: palette 'EDITED' item 'EDITED' name 'Gray' item 'Gray'\n"
              "undone: palette 'STORED' item 'STORED'\n"
              "redone: palette 'EDITED'\n"
              "preset 'uicolor:Gray' entries 1\n"
              "applied: palette 'EDITED' item 'EDITED'\n");
}
