// Registry programs and preset commands: switching (and what a switch leaves alone), persistent
// values in every program, compatible presets, presets and banks handed out with their errors, the
// shadow exchange, the current program following its preset-name parameter, and the program the
// live state restored at start belongs to.
#include "ParamTestSupport.h"

#include "Audio/CAudioParamRegistry.h"
#include "Audio/CAudioParamUndo.h"

#include <algorithm>
#include <cstdio>

using namespace paramtest;

namespace {

// Adds nothing to its base. SetUp registers it under "test:history-undo", which lets build create
// it from attributes and the master registry refer to it by path.
class HistoryUndo : public CAudioParamUndo {};

// Counts the registry's change notices and keeps the last sender.
struct RegistryCounter : CUpdateListener {
    // A notice may come without info, in which case the sender is recorded as null. The pointer is
    // kept for comparison and is not dereferenced.
    void onUpdate(const CUpdateInfo* info) override
    {
        ++count;
        sender = info ? info->sender : nullptr;
    }
    int count = 0;
    const void* sender = nullptr;
};

// The default of 1 differs from the 7 set in the tests, so a value that was reset or lost cannot
// pass for one that was kept.
constexpr Attributes kKeep = {{"element-size", "1"}, {"converter", "audio.real2"}, {"min-values", "0"},
                              {"max-values", "100"}, {"def-values", "1"}, {"is-persistent", "true"}};
// The default "Gray" is the name of no program here, so reading it back shows that the parameter
// returned to its default.
constexpr Attributes kName = {{"element-size", "1"}, {"data-type", "string"}, {"converter", "audio.text"},
                              {"def-values", "Gray"}, {"is-global", "true"}};

// A master registry "cz" over plugin.m with the programs One, Two, Three (level 10, 20, 30) and an
// undo history; a plain one ("uicolor") over plugin.c.
class RegistryPrograms : public ParamFixture {
protected:
    // The order matters: the master's attributes refer to the undo object, the name parameter and
    // the bank file, so these are made before it. Linking comes after both registries and their
    // parameters exist.
    void SetUp() override
    {
        ParamFixture::SetUp();
        objecttest::ensureCreator("test:history-undo", createObject<HistoryUndo>, CObject::registerHandlers);
        undo = build<HistoryUndo>(plugin, "test:history-undo", "undo", {{"undo-count-max", "20"}});
        undo->setCollector(collector);
        level = &defineParam("plugin.m.level", kGain);
        keep = &defineParam("plugin.m.keep", kKeep);
        name = &defineParam("plugin.m.name", kName);
        CAudioPresetBank bank;
        const char* names[] = {"cz:One", "cz:Two", "cz:Three"};
        for (int index = 0; index < 3; ++index) {
            CAudioPreset* preset = bank.appendPreset();
            preset->setName(names[index]);
            // The live parameter serves to produce the saved blobs, which leaves it at 30 after
            // the loop. The tests then expect 10, so the value they find comes from the first
            // program and not from this loop.
            level->setValue(10.0 * (index + 1), 0, nullptr, nullptr);
            level->save(preset->getOrAddEntry("level"), nullptr, -1);
        }
        const std::string bankPath = appData.folder / "programs.cbf";
        CWriteSeqBuffer file(2048);
        ASSERT_EQ(takeFirstLine(bank.writeFile(file)), "");
        const CInlineBuf<std::uint8_t> bytes = bytesOf(file);
        FILE* out = std::fopen(bankPath.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, std::size_t(bytes.size()), out);
        std::fclose(out);
        master = build<CAudioParamRegistry>(plugin, "audio:param-registry", "master",
                                            {{"param-collector", "plugin.param-collector"}, {"is-master", "true"},
                                             {"id", "cz"}, {"hierarchy", "plugin.m"}, {"file", bankPath.c_str()},
                                             {"preset-name-param", "plugin.m.name"}, {"param-undo", "plugin.undo"},
                                             {"preset-naming", "Colour"}});
        plainLevel = &defineParam("plugin.c.level", kGain);
        plain = build<CAudioParamRegistry>(plugin, "audio:param-registry", "plain",
                                           {{"param-collector", "plugin.param-collector"}, {"id", "uicolor"},
                                            {"hierarchy", "plugin.c"}});
        collector->linkParams();
        // Attached last, so notices sent during start-up are not counted and the tests begin at
        // zero.
        counter.attach(master, nullptr);
    }
    void TearDown() override
    {
        // Detaches the counter before the base class takes the fixture down, the reverse of the
        // order in SetUp.
        counter.attach(nullptr, nullptr);
        ParamFixture::TearDown();
    }

    double valueOf(CAudioParam& param) { return param.getValues().getValue(0, 0, -1); }
    // The value of a preset's entry for the parameter, as it would load.
    double entryValue(const CAudioPreset& preset, const char* entry)
    {
        // A missing entry gives -1, a value that no test expects, so it shows up as a failed
        // comparison. The definition name is read just to bring the reader to the storage behind
        // it.
        const auto* node = preset.getEntries().find(entry);
        if (!node)
            return -1;
        CMemoryReader reader(node->value);
        CFlexString definition;
        CAudioParamStorage storage;
        storage.setFormat({1, CAudioParamFormat::kTypeNumber, false, false});
        EXPECT_EQ(takeFirstLine(reader.readString(definition)), "");
        EXPECT_EQ(takeFirstLine(storage.load(reader)), "");
        return storage.getValue(0, 0, -1);
    }
    // Returns the entries of the history now in use and sets position to the current place in it.
    // The history changes with the program and with the shadow, so call it again after a switch.
    std::vector<std::string> history(int& position)
    {
        COwnedArray<CFlexString> names;
        undo->getUndoHistory(names, position);
        std::vector<std::string> result;
        for (const CFlexString* entry : names)
            result.push_back(text(*entry));
        return result;
    }
    // The preset's stream form with that name and level.
    CInlineBuf<std::uint8_t> presetStream(const char* presetName, double value)
    {
        // Builds the blob from a storage of its own and leaves the live parameters alone.
        // RegistryStart::SetUp calls this before the fixture's parameters exist, so it must not
        // use level. The entry key is relative to a registry's hierarchy: the same "level" entry
        // reaches plugin.m.level through the master and plugin.c.level through the plain registry.
        CAudioPreset preset;
        preset.setName(presetName);
        CAudioParamStorage storage;
        storage.setFormat({1, CAudioParamFormat::kTypeNumber, false, false});
        CAudioParamUpdate update;
        update.format = storage.getFormat();
        update.elementCount = 1;
        update.values = &value;
        storage.applyUpdate(update);
        CWriteSeqBuffer blob(2048);
        EXPECT_EQ(takeFirstLine(blob.writeString("audio.defs.plugin.m.level")), "");
        EXPECT_EQ(takeFirstLine(storage.save(blob, -1)), "");
        preset.getOrAddEntry("level") = bytesOf(blob);
        CWriteSeqBuffer out(2048);
        EXPECT_EQ(takeFirstLine(preset.write(out)), "");
        return bytesOf(out);
    }
    void editLevel(double value)
    {
        // The record is passed to applyUpdate first, to take up the change, and added to the
        // history afterwards. Nothing here deletes it. This is the way to make an edit that the
        // history lists; setValue with null arguments, as used elsewhere in these tests, leaves no
        // entry.
        auto* record = new CAudioParamUndoRecord("Edit", false, -1);
        CAudioParamLock holder(*level, nullptr);
        CAudioParamUpdate update;
        update.format = level->getValues().getFormat();
        update.elementCount = 1;
        update.isReplacing = true;
        update.values = &value;
        level->applyUpdate(update, &holder, {record, nullptr, false});
        undo->addUndoRecord(record);
    }

    // Constructed with the fixture, before any SetUp runs, so a derived SetUp can already store
    // application data. The pointers below are filled in SetUp and not deleted by this class.
    TempAppData appData;
    HistoryUndo* undo = nullptr;
    CAudioParam* level = nullptr;
    CAudioParam* keep = nullptr;
    CAudioParam* name = nullptr;
    CAudioParam* plainLevel = nullptr;
    CAudioParamRegistry* master = nullptr;
    CAudioParamRegistry* plain = nullptr;
    RegistryCounter counter;
};

TEST_F(RegistryPrograms, SwitchingPrograms)
{
    ASSERT_EQ(master->getProgramBank()->getPresetCount(), 3);
    EXPECT_EQ(valueOf(*level), 10) << "the first program is live after start-up";
    level->setValue(77, 0, nullptr, nullptr);
    keep->setValue(7, 0, nullptr, nullptr);
    // The current index and the two just outside the range 0 to 2 must all be ignored. The live
    // level is 77 by now, so finding 10 in the stored program proves that not even the saving half
    // of a switch took place.
    for (int index : {0, -1, 3}) {
        master->setCurrentProgram(index, this);
        EXPECT_EQ(master->getCurrentProgram(), 0) << index;
        EXPECT_EQ(entryValue(*master->getProgramBank()->getPreset(0), "level"), 10) << index << ": nothing stored";
        EXPECT_EQ(counter.count, 0) << index << ": nobody notified";
    }
    editLevel(78);
    // A switch first stores the live state in the program being left, here 78 in program 0, and
    // then loads the new one. Going back below therefore gives 78 and not the 10 from the file.
    master->setCurrentProgram(1, this);
    EXPECT_EQ(master->getCurrentProgram(), 1);
    EXPECT_EQ(entryValue(*master->getProgramBank()->getPreset(0), "level"), 78) << "the program left keeps the live state";
    EXPECT_EQ(valueOf(*level), 20);
    EXPECT_EQ(valueOf(*keep), 7) << "persistent values survive a switch";
    // The parameter shows the name without the registry's prefix: "Two" for the program "cz:Two".
    EXPECT_EQ(text(name->getString(0, 0)), "Two");
    // The name parameter's change renames the program once more (the registry's notice), then the
    // switch notifies with the caller as sender.
    EXPECT_EQ(counter.count, 2);
    EXPECT_EQ(counter.sender, this);
    int position = 0;
    // Program 1 has not been edited, so its history holds just the start entry. "Edit" belongs to
    // program 0 and returns with it below.
    EXPECT_EQ(history(position), (std::vector<std::string>{"Undo history start"})) << "each program has its history";
    master->setCurrentProgram(0, this);
    EXPECT_EQ(valueOf(*level), 78);
    EXPECT_EQ(history(position), (std::vector<std::string>{"Undo history start", "Edit"}));

    // "request-bank" writes the persistent values into every program.
    CWriteSeqBuffer out(2048);
    ASSERT_EQ(takeFirstLine(master->acquireBank(false, out)), "");
    const CInlineBuf<std::uint8_t> bytes = bytesOf(out);
    CMemoryReader reader(bytes);
    CAudioPresetBank bank;
    ASSERT_EQ(takeFirstLine(bank.read(reader)), "");
    ASSERT_EQ(bank.getPresetCount(), 3);
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(entryValue(*bank.getPreset(index), "keep"), 7) << index;

    // Renaming: the current program and its name parameter, another program directly.
    master->renamePreset(0, "Mine", this);
    EXPECT_EQ(text(master->getProgramBank()->getPreset(0)->getName()), "cz:Mine");
    EXPECT_EQ(text(name->getString(0, 0)), "Mine");
    master->renamePreset(2, "Last", this);
    // Index 3 is past the last program. The three names counted below show that the call neither
    // fails nor adds one.
    master->renamePreset(3, "Beyond", this);
    COwnedArray<CFlexString> names;
    // Starts at -2, which is neither an index nor the -1 that stands for no current program, so
    // the checks show that the call really sets it.
    std::int32_t current = -2;
    master->getPresetNames(false, names, current);
    ASSERT_EQ(names.count(), 3);
    EXPECT_EQ(text(*names[2]), "cz:Last");
    EXPECT_EQ(current, 0);
    // The same list is passed again and still holds three names, not six, so the call replaces its
    // contents. The plain registry, which has no programs, empties it.
    master->getPresetNames(true, names, current);
    EXPECT_EQ(names.count(), 3);
    EXPECT_EQ(current, -1);
    plain->getPresetNames(false, names, current);
    EXPECT_EQ(names.count(), 0);
    EXPECT_EQ(current, -1);
}

TEST_F(RegistryPrograms, ClientPresetsMustCarryTheRegistryId)
{
    // The part before the colon must equal the registry's id: "cz" for the master, "uicolor" for
    // the plain registry. A missing prefix is refused as well as a wrong one. Groups count from
    // zero but are labelled from one, so group 1 gives "(2)". The plain registry was built without
    // an undo object, hence no record is expected from it.
    const struct {
        const char* presetName;
        bool onMaster;
        int group;
        const char* error;
        const char* record;
    } cases[] = {
        {"cz:Sent", true, -1, "", "Colour activate"},
        {"cz:Sent", true, 1, "", "Colour activate (2)"},
        {"Sent", true, -1, "Incompatible preset.", nullptr},
        {"cx:Sent", true, -1, "Incompatible preset.", nullptr},
        {"uicolor:Sent", false, -1, "", nullptr},
        {"Sent", false, -1, "Incompatible preset.", nullptr},
    };
    for (const auto& testCase : cases) {
        // Both levels go back to 1 for every case, so a refused preset must leave 1 and an
        // accepted one 42, whatever the case before did.
        level->setValue(1, 0, nullptr, nullptr);
        plainLevel->setValue(1, 0, nullptr, nullptr);
        int before = 0;
        const size_t historyLength = history(before).size();
        const CInlineBuf<std::uint8_t> bytes = presetStream(testCase.presetName, 42);
        CMemoryReader reader(bytes);
        CAudioParamRegistry* registry = testCase.onMaster ? master : plain;
        EXPECT_EQ(takeFirstLine(registry->activatePreset(reader, false, testCase.group)), testCase.error)
            << testCase.presetName;
        CAudioParam& target = testCase.onMaster ? *level : *plainLevel;
        int position = 0;
        const std::vector<std::string> names = history(position);
        if (*testCase.error) {
            EXPECT_EQ(target.getValues().getValue(0, 0, -1), 1) << testCase.presetName << ": nothing applied";
            EXPECT_EQ(names.size(), historyLength) << testCase.presetName;
        } else if (testCase.group < 0) {
            EXPECT_EQ(target.getValues().getValue(0, 0, -1), 42) << testCase.presetName;
        }
        if (testCase.record) {
            EXPECT_EQ(names.back(), testCase.record) << testCase.presetName;
        }
    }
    // A registry without an id takes a name without ":".
    CAudioParamRegistry* anonymous = build<CAudioParamRegistry>(
        plugin, "audio:param-registry", "anonymous", {{"param-collector", "plugin.param-collector"}, {"hierarchy", "plugin.a"}});
    const CInlineBuf<std::uint8_t> bytes = presetStream("Sent", 42);
    CMemoryReader reader(bytes);
    EXPECT_EQ(takeFirstLine(anonymous->activatePreset(reader, false, -1)), "");
}

TEST_F(RegistryPrograms, PresetsAndBanksHandedOut)
{
    // Factory presets need an index from 0 to 2. For the others, -1 means the current program. A
    // registry that is not a master has no programs, so it ignores the index, even 99, and hands
    // out its live state under its bare prefix "uicolor:".
    const struct {
        bool onMaster;
        bool factory;
        int index;
        const char* error;
        const char* presetName;
    } cases[] = {
        {true, true, -1, "Invalid preset index -1 specified.", nullptr},
        {true, true, 3, "Invalid preset index 3 specified.", nullptr},
        {true, true, 2, "", "cz:Three"},
        {true, false, -1, "", "cz:One"},
        {true, false, 7, "Invalid preset index 7 specified.", nullptr},
        {false, false, 99, "", "uicolor:"},
    };
    // Set without a switch, so the stored program still holds 10. Reading 55 from the preset
    // handed out shows that the live state is brought in at that moment.
    level->setValue(55, 0, nullptr, nullptr);
    for (const auto& testCase : cases) {
        CWriteSeqBuffer out(2048);
        EXPECT_EQ(takeFirstLine((testCase.onMaster ? master : plain)->acquirePreset(testCase.factory, testCase.index, -1, out)),
                  testCase.error)
            << testCase.index;
        // A row without a name is one that expects an error, so there is no preset to read back.
        if (!testCase.presetName)
            continue;
        const CInlineBuf<std::uint8_t> bytes = bytesOf(out);
        CMemoryReader reader(bytes);
        CAudioPreset preset;
        ASSERT_EQ(takeFirstLine(preset.read(reader)), "");
        EXPECT_EQ(text(preset.getName()), testCase.presetName);
        if (!testCase.factory && testCase.onMaster) {
            EXPECT_EQ(entryValue(preset, "level"), 55) << "the current program holds the live state";
        }
    }
    CWriteSeqBuffer out(2048);
    EXPECT_EQ(takeFirstLine(plain->acquireBank(false, out)), "Acquiring bank in a non-master registry is an error.");
    ASSERT_EQ(takeFirstLine(master->acquireBank(true, out)), "");
}

TEST_F(RegistryPrograms, DefaultAndFactoryPresets)
{
    // The default preset's values become the defaults; the live value stays until a master reset.
    level->setValue(60, 0, nullptr, nullptr);
    const CInlineBuf<std::uint8_t> bytes = presetStream("cz:Defaults", 33);
    CMemoryReader reader(bytes);
    master->setDefaultPreset(reader);
    EXPECT_EQ(valueOf(*level), 60);
    name->setString(0, 0, "Typed", nullptr, nullptr, {});
    master->activateDefaultPreset();
    EXPECT_EQ(valueOf(*level), 33);
    EXPECT_EQ(text(name->getString(0, 0)), "Gray") << "the name, stored apart from the preset's values, too";
    int position = 0;
    EXPECT_EQ(history(position).back(), "Master reset");
    // One step back from the reset restores the 60 that was live before it. The undone entry stays
    // in the list, which is why "Master reset" is still the last name after the ignored index
    // below.
    undo->setUndoHistoryPos(position - 1, false);
    EXPECT_EQ(valueOf(*level), 60);

    master->activateFactoryPreset(3);
    EXPECT_EQ(history(position).back(), "Master reset") << "an index out of range does nothing";
    // Loads factory preset 2 into the current program instead of switching to it: program 0 takes
    // the value 30 and the name "cz:Three", while its index stays the same.
    master->activateFactoryPreset(2);
    EXPECT_EQ(valueOf(*level), 30);
    EXPECT_EQ(text(master->getProgramBank()->getPreset(0)->getName()), "cz:Three");
    EXPECT_EQ(text(name->getString(0, 0)), "Three");
    EXPECT_EQ(history(position).back(), "ROM preset activate");
}

TEST_F(RegistryPrograms, TwoShadowExchangesRestoreStateHistoryAndShadow)
{
    // The first exchange without a shadow keeps the live state.
    master->exchangeShadowPreset();
    EXPECT_EQ(valueOf(*level), 10);
    editLevel(50);
    int position = 0;
    const std::vector<std::string> edited = history(position);
    ASSERT_EQ(edited.back(), "Edit");
    master->exchangeShadowPreset();
    EXPECT_EQ(valueOf(*level), 10);
    EXPECT_EQ(history(position), (std::vector<std::string>{"Undo history start"}));
    master->exchangeShadowPreset();
    EXPECT_EQ(valueOf(*level), 50);
    EXPECT_EQ(history(position), edited);
    master->exchangeShadowPreset();
    EXPECT_EQ(valueOf(*level), 10) << "the shadow is the state of two exchanges before";
    // Overwrites the shadow, which held 50, with the live 10. After the change to 11 the exchange
    // brings back 10; without this call it would bring back 50.
    master->updateShadowPreset();
    level->setValue(11, 0, nullptr, nullptr);
    master->exchangeShadowPreset();
    EXPECT_EQ(valueOf(*level), 10);
}

TEST_F(RegistryPrograms, TheCurrentProgramFollowsItsNameParameter)
{
    name->setString(0, 0, "Typed", nullptr, nullptr, {});
    EXPECT_EQ(text(master->getProgramBank()->getPreset(0)->getName()), "cz:Typed");
    EXPECT_EQ(counter.sender, master);
    // Group 0 alone names the program, so a text in group 1 must not rename it. Neither must the
    // next line, where the master is the sender: the registry does not react to changes it made
    // itself.
    name->setString(1, 0, "Other group", nullptr, nullptr, {});
    name->setString(0, 0, "By the registry", master, nullptr, {});
    EXPECT_EQ(text(master->getProgramBank()->getPreset(0)->getName()), "cz:Typed");
}

// The live state the shared storages restored at start (the level and the name as stored, the name
// set by another than the registry, as a store's item sets it): the program of those values is the
// current one and names the state, else the program of the stored name takes the values; a first
// program that holds the stored default (Mine, level 70) keeps it whatever the restore renamed.
struct StartCase {
    const char* what;
    // When true, a default preset "cz:Mine" with level 70 is stored before the registry is built,
    // and it takes the place of "cz:One" as the first program.
    bool isDefaultStored;
    double level;
    const char* storedName;
    // The expected results after adoption: the current index, the text shown by the name
    // parameter, and the names of the programs in order.
    std::int32_t current;
    const char* shownName;
    std::vector<std::string> programs;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StartCase. It makes failures show the case's description instead of raw bytes.
void PrintTo(const StartCase& start, std::ostream* out) { *out << start.what; }

class RegistryStart : public RegistryPrograms, public testing::WithParamInterface<StartCase> {
protected:
    void SetUp() override
    {
        // The default preset has to be stored before the base SetUp builds the master registry,
        // which takes it up at start. Stored later, the first program would still be "cz:One".
        if (GetParam().isDefaultStored) {
            const CInlineBuf<std::uint8_t> stored = presetStream("cz:Mine", 70);
            CAppDataLocal::instance().write("default-preset", stored, nullptr, recordIdPreset);
        }
        RegistryPrograms::SetUp();
    }
};

TEST_P(RegistryStart, TheRestoredStateFindsItsProgram)
{
    const StartCase& start = GetParam();
    level->setValue(start.level, 0, nullptr, nullptr);
    // Its address is used as a sender that is neither null nor the registry. With the master as
    // sender the name change would be ignored, and the renaming that adoption has to sort out
    // would not happen.
    const int store = 0;
    name->setString(0, 0, start.storedName, &store, nullptr, {});
    // By now the stored name has already been given to program 0, the current one. In the case
    // "another program" that makes it "cz:Two", and adoption must give it back "cz:One" before
    // moving to index 1.
    master->adoptRestoredState();
    EXPECT_EQ(master->getCurrentProgram(), start.current);
    EXPECT_EQ(text(name->getString(0, 0)), start.shownName);
    COwnedArray<CFlexString> names;
    std::int32_t current = -1;
    master->getPresetNames(false, names, current);
    std::vector<std::string> programs;
    for (const CFlexString* entry : names)
        programs.push_back(text(*entry));
    EXPECT_EQ(programs, start.programs);
    EXPECT_EQ(current, start.current);
    EXPECT_EQ(entryValue(*master->getProgramBank()->getPreset(current), "level"), start.level)
        << "the current program holds the live state";
    EXPECT_EQ(valueOf(*level), start.level) << "the live state stays";
    // Once only: a later name edit renames the current program again.
    name->setString(0, 0, "Later", &store, nullptr, {});
    // A second call must change nothing. If it searched again, it could take "Later" for a
    // restored name and undo the rename of the current program.
    master->adoptRestoredState();
    EXPECT_EQ(text(master->getProgramBank()->getPreset(current)->getName()), "cz:Later");
}

// Matching values win over the name: level 30 stored as "Slate" selects program 2 and shows
// "Three". If no values match, the name decides: 55 with "Two" goes into program 1. If neither
// matches, program 0 takes both value and name, unless it holds the stored default; then program 1
// takes them. That also covers the edited default: 55 with "Mine" goes to program 1, leaving two
// programs called "cz:Mine".
INSTANTIATE_TEST_SUITE_P(
    Restored, RegistryStart,
    testing::Values(StartCase{"the first program", false, 10, "One", 0, "One", {"cz:One", "cz:Two", "cz:Three"}},
                    StartCase{"another program", false, 20, "Two", 1, "Two", {"cz:One", "cz:Two", "cz:Three"}},
                    StartCase{"values named otherwise", false, 30, "Slate", 2, "Three", {"cz:One", "cz:Two", "cz:Three"}},
                    StartCase{"an edited program", false, 55, "Two", 1, "Two", {"cz:One", "cz:Two", "cz:Three"}},
                    StartCase{"a scheme of no program", false, 55, "Other", 0, "Other", {"cz:Other", "cz:Two", "cz:Three"}},
                    StartCase{"the default", true, 70, "Mine", 0, "Mine", {"cz:Mine", "cz:Two", "cz:Three"}},
                    StartCase{"a program beside the default", true, 20, "Two", 1, "Two", {"cz:Mine", "cz:Two", "cz:Three"}},
                    StartCase{"a scheme beside the default", true, 55, "Other", 1, "Other", {"cz:Mine", "cz:Other", "cz:Three"}},
                    StartCase{"the default edited", true, 55, "Mine", 1, "Mine", {"cz:Mine", "cz:Mine", "cz:Three"}}),
    [](const testing::TestParamInfo<StartCase>& info) {
        // Test names may contain just letters, digits and underscores, so "the first program"
        // becomes "the_first_program". Descriptions must therefore avoid other punctuation and
        // differ from one another.
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace
