// Registries: remapping texts, master banks and the stored default preset, the order of offers,
// enumerated selection, the routing check, "User" names, presets from and to the live state, and
// the process definition's entry names.
#include "ParamTestSupport.h"

#include "Audio/CAudioParamRegistry.h"
#include "Audio/CAudioProcessDefBaseInit.h"
#include "Core/Streams/CompressedRecord.h"

using namespace paramtest;

namespace {

// Adds registries to the fixture's plugin object and makes the stored values and banks they read.
// The tests drive them through the fixture's shared collector.
class ParamRegistry : public ParamFixture {
protected:
    // Takes a registry through its start-up in order: add it to the plugin, set its attributes,
    // then init, postInit and initChilds. Each step is expected to succeed, so a test that wants
    // an init error has to build its registry by hand. The checks are EXPECT because GoogleTest's
    // ASSERT cannot be used in a function that returns a value.
    CAudioParamRegistry* makeRegistry(const char* name, Attributes attributes)
    {
        // An initializer list cannot grow, so the attributes are copied before the collector's
        // path is added.
        std::vector<std::pair<const char*, const char*>> all(attributes);
        all.push_back({"param-collector", "plugin.param-collector"});
        CObject* child = nullptr;
        EXPECT_EQ(takeFirstLine(plugin->addChild(child, "audio:param-registry", name, false)), "");
        // Attributes have to be in place before init, which parses them and reports the bad ones.
        for (const auto& [attribute, value] : all)
            EXPECT_EQ(takeFirstLine(child->setAttrText(attribute, value, false)), "");
        EXPECT_EQ(takeFirstLine(child->init()), "");
        EXPECT_EQ(takeFirstLine(child->postInit()), "");
        EXPECT_EQ(takeFirstLine(child->initChilds()), "");
        return dynamic_cast<CAudioParamRegistry*>(child);
    }
    // A blob of the parameter with that one value.
    CInlineBuf<std::uint8_t> blobOf(CAudioParam& param, double value)
    {
        param.setValue(value, 0, nullptr, nullptr);
        CInlineBuf<std::uint8_t> blob;
        param.save(blob, nullptr, -1);
        return blob;
    }
    // Builds a preset entry without needing a parameter: a definition name followed by the saved
    // storage, with one element per value. For example {0, 2, 1} becomes three elements of size 1.
    // The tests apply such blobs to parameters with other definitions, so the name written here
    // need not match.
    CInlineBuf<std::uint8_t> blobOfValues(const std::vector<double>& values)
    {
        CAudioParamStorage storage;
        storage.setFormat({1, CAudioParamFormat::kTypeNumber, false, false});
        CAudioParamUpdate update;
        update.format = storage.getFormat();
        update.elementCount = int(values.size());
        // The update only points into the caller's vector, which must stay alive until the update
        // has been applied.
        update.values = values.data();
        storage.applyUpdate(update);
        CWriteSeqBuffer out(2048);
        EXPECT_EQ(takeFirstLine(out.writeString("some.definition")), "");
        EXPECT_EQ(takeFirstLine(storage.save(out, -1)), "");
        return bytesOf(out);
    }
    // Stores a bank as a list item: a four-byte number, then the bank's stream form. A registry
    // reaches it through its store name with a leading slash, such as "/levels" for the item
    // "levels".
    static void storeBank(CAppData& store, const char* item, const CAudioPresetBank& bank)
    {
        CWriteSeqBuffer content(2048);
        const std::uint32_t one = 1;
        EXPECT_EQ(takeFirstLine(content.write(&one, 4)), "");
        EXPECT_EQ(takeFirstLine(bank.write(content)), "");
        store.write(item, bytesOf(content), nullptr, recordIdList);
    }
};

TEST_F(ParamRegistry, RemappingTexts)
{
    // A doubled "=" still makes one pair, while a second separate "=" is refused. Pairs read
    // before a bad one stay: "x=y abc" fails at "abc" and keeps 1.
    const struct {
        const char* text;
        const char* error;
        int pairs;
    } cases[] = {{"a.=defs.a. b.=defs.b.", "", 2}, {"a==b", "", 1}, {"  ", "", 0},
                 {"a=b=c", "Invalid remapping string 'a=b=c' defined.", 0},
                 {"x=y abc", "Invalid remapping string 'x=y abc' defined.", 1}};
    for (const auto& testCase : cases) {
        // Built by hand and taken only as far as init, since some rows expect init to fail.
        CObject* child = nullptr;
        ASSERT_EQ(takeFirstLine(plugin->addChild(child, "audio:param-registry", "remap", false)), "");
        ASSERT_EQ(takeFirstLine(child->setAttrText("param-collector", "plugin.param-collector", false)), "");
        ASSERT_EQ(takeFirstLine(child->setAttrText("def-name-remap", testCase.text, false)), "");
        EXPECT_EQ(takeFirstLine(child->init()), testCase.error) << testCase.text;
        EXPECT_EQ(dynamic_cast<CAudioParamRegistry*>(child)->getRemapping().count(), testCase.pairs) << testCase.text;
        // Removing the registry each time leaves none from an earlier row attached while the next
        // one is tried.
        CObject::destroyObject(child);
    }
    // A parameter without a definition finds one through a pair when a preset is applied.
    define("level", kGain);
    // The pair swaps one prefix for the other: "plugin.mod.level" becomes "audio.defs.level", the
    // full name of the definition made just above.
    CAudioParamRegistry* registry = makeRegistry("remapped", {{"hierarchy", "plugin.mod"}, {"def-name-remap", "plugin.mod.=audio.defs."}});
    collector->linkParams();
    CAudioParam& level = collector->getParam("plugin.mod.level");
    CAudioPreset preset;
    // Entry names are relative to the registry's hierarchy, so "plugin.mod.level" is stored as
    // "level".
    preset.getOrAddEntry("level") = blobOfValues({42});
    ASSERT_EQ(takeFirstLine(registry->applyPresetEntries(preset.getEntries(), false, false, {}, -1, -1, true)), "");
    ASSERT_NE(level.getDescription(), nullptr);
    EXPECT_EQ(groupValues(level.getValues(), 0), (std::vector<double>{42}));
}

TEST_F(ParamRegistry, MasterBanksAndTheStoredDefaultPreset)
{
    // Has to exist before the first master is built, because masters look for a default preset in
    // the application data and one found there would change the programs.
    TempAppData appData;
    CAudioParamRegistry* plain = makeRegistry("master", {{"is-master", "true"}, {"id", "cz"}, {"hierarchy", "plugin.m"}});
    EXPECT_EQ(text(plain->getFactoryBank()->getName()), "Factory ROM");
    EXPECT_EQ(plain->getFactoryBank()->getPresetCount(), 0);
    EXPECT_EQ(text(plain->getProgramBank()->getName()), "Session Bank");
    // With no bank file the factory bank stays empty, but the program bank still gets one program,
    // named from the registry's id.
    ASSERT_EQ(plain->getProgramBank()->getPresetCount(), 1);
    EXPECT_EQ(text(plain->getProgramBank()->getPreset(0)->getName()), "cz:Default");
    EXPECT_EQ(plain->getProgramHistoryCount(), 1);
    // A bank file that cannot be found is not an error: makeRegistry expects a clean init, and the
    // factory bank is simply empty.
    CAudioParamRegistry* missing =
        makeRegistry("missing", {{"is-master", "true"}, {"id", "cz"}, {"hierarchy", "plugin.m"}, {"file", "/no/such/bank.cbf"}});
    EXPECT_EQ(missing->getFactoryBank()->getPresetCount(), 0);

    // A bank file fills the factory bank and the programs; a stored default preset renames the first.
    CAudioPresetBank bank;
    for (const char* name : {"cz:One", "cz:Two", "cz:Three"})
        bank.appendPreset()->setName(name);
    CWriteSeqBuffer content(2048);
    ASSERT_EQ(takeFirstLine(bank.write(content)), "");
    CWriteSeqBuffer file(2048);
    // A bank file is one compressed record holding the bank's stream form, without the leading
    // number that stored list items have.
    ASSERT_EQ(takeFirstLine(file.writeCompressedData(bytesOf(content), recordIdBank)), "");
    const CInlineBuf<std::uint8_t> fileBytes = bytesOf(file);
    // The size is passed explicitly because the compressed bytes may contain zeros, which would
    // end a plain C string early.
    const std::string path =
        appData.folder.makeFile("factory.cbf", std::string(reinterpret_cast<const char*>(fileBytes.data()), fileBytes.size()));
    CAudioPreset stored;
    stored.setName("cz:Mine");
    stored.getOrAddEntry("level") = blobOfValues({7});
    CWriteSeqBuffer storedOut(2048);
    ASSERT_EQ(takeFirstLine(stored.write(storedOut)), "");
    // Written before the registry is built, since the registry reads it during its own start-up.
    CAppDataLocal::instance().write("default-preset", bytesOf(storedOut), nullptr, recordIdPreset);
    CAudioParamRegistry* master =
        makeRegistry("filed", {{"is-master", "true"}, {"id", "cz"}, {"hierarchy", "plugin.m"}, {"file", path.c_str()}});
    EXPECT_EQ(master->getFactoryBank()->getPresetCount(), 3);
    ASSERT_EQ(master->getProgramBank()->getPresetCount(), 3);
    EXPECT_TRUE(master->isDefaultPresetLoaded());
    EXPECT_EQ(text(master->getProgramBank()->getPreset(0)->getName()), "cz:Mine");
    // The one entry shows that the stored preset replaced the program's content as well as its
    // name; the bank's own presets were saved without entries.
    EXPECT_EQ(master->getProgramBank()->getPreset(0)->getEntries().count(), 1);
    EXPECT_EQ(text(master->getProgramBank()->getPreset(1)->getName()), "cz:Two");
    // Only the program bank takes the stored preset, so the factory bank keeps "cz:One" as its
    // first.
    EXPECT_EQ(text(master->getFactoryBank()->getPreset(0)->getName()), "cz:One");
    EXPECT_EQ(master->getProgramHistoryCount(), 3);

    // The first program is applied once the parameters are linked.
    define("level", kGain);
    // Fetched by path first and given its definition separately, so the parameter exists before
    // linking offers it to the registry.
    CAudioParam& level = collector->getParam("plugin.m.level");
    level.setDefinition(&define("mlevel", kGain), nullptr, {});
    collector->linkParams();
    // The 7 comes from the stored preset's "level" entry; the definition's own default is 5.
    EXPECT_EQ(groupValues(level.getValues(), 0), (std::vector<double>{7}));

    // A stored default preset whose value is damaged is none: the first program stays the bank's.
    stored.getOrAddEntry("level").allocate(2);
    // Entries are written as plain bytes, so a preset with a two-byte value is still saved without
    // complaint. The damage shows only when the value is decoded.
    CWriteSeqBuffer damagedOut(2048);
    ASSERT_EQ(takeFirstLine(stored.write(damagedOut)), "");
    CAppDataLocal::instance().write("default-preset", bytesOf(damagedOut), nullptr, recordIdPreset);
    // Uses a hierarchy of its own, so it does not share parameters with the master built earlier
    // from the same file.
    CAudioParamRegistry* refiled =
        makeRegistry("refiled", {{"is-master", "true"}, {"id", "cz"}, {"hierarchy", "plugin.r"}, {"file", path.c_str()}});
    EXPECT_FALSE(refiled->isDefaultPresetLoaded());
    EXPECT_EQ(text(refiled->getProgramBank()->getPreset(0)->getName()), "cz:One");
}

TEST_F(ParamRegistry, OffersGoToEnumeratedRegistriesFirstAndShorterPrefixesFirst)
{
    // The longer prefix is created first on purpose: finding the shorter one at index 0 then
    // proves sorting, not creation order.
    CAudioParamRegistry* longer = makeRegistry("longer", {{"hierarchy", "plugin.abcd"}});
    CAudioParamRegistry* shorter = makeRegistry("shorter", {{"hierarchy", "plugin"}});
    ASSERT_EQ(collector->getRegistries().count(), 2);
    EXPECT_EQ(collector->getRegistries()[0], shorter);
    EXPECT_EQ(collector->getRegistries()[1], longer);
    // One parameter is made before linking and one after, since both have to reach the registries.
    CAudioParam& before = collector->getParam("plugin.abcd.x");
    collector->linkParams();
    CAudioParam& after = collector->getParam("plugin.abcd.y");
    EXPECT_EQ(longer->findMappedParam("x"), &before);
    EXPECT_EQ(longer->findMappedParam("y"), &after);
    // Plain registries share a parameter: both hold it, each under the rest of the path after its
    // own hierarchy. The full path is not a key, as the next check shows.
    EXPECT_EQ(shorter->findMappedParam("abcd.x"), &before);
    EXPECT_EQ(shorter->findMappedParam("plugin.abcd.x"), nullptr);
    // Added last and with the same prefix as "longer", so neither creation order nor prefix length
    // explains why it is offered the next parameter first.
    CAudioParamRegistry* enumerated = makeRegistry("enumerated", {{"hierarchy", "plugin.abcd"}, {"is-enumerated", "true"}});
    CAudioParam& taken = collector->getParam("plugin.abcd.z");
    EXPECT_EQ(enumerated->findMappedParam("z"), &taken);
    EXPECT_EQ(longer->findMappedParam("z"), nullptr) << "an enumerated taker keeps the parameter to itself";
    // Registries are found by their object path, not by the hierarchy they cover.
    EXPECT_EQ(collector->findRegistry("plugin.enumerated"), enumerated);
}

TEST_F(ParamRegistry, SelectorValuesRoundToStorePresets)
{
    TempAppData appData;
    CAudioParam& level = defineParam("plugin.sel.level", kGain);
    CAudioPresetBank bank;
    // Preset index and value go together: index 0 holds 10, 1 holds 20, 2 holds 30 and 3 holds 40.
    for (double value : {10, 20, 30, 40}) {
        CAudioPreset* preset = bank.appendPreset();
        preset->getOrAddEntry("level") = blobOfValues({value});
    }
    storeBank(CAppDataGlobal::instance(), "levels", bank);
    // The bank must already be stored, because the registry loads it while it is being built.
    CAudioParamRegistry* registry =
        makeRegistry("reg-enum", {{"hierarchy", "plugin.sel"}, {"is-enumerated", "true"}, {"store-name", "/levels"}});
    ASSERT_NE(registry->getStoreBank(), nullptr);
    EXPECT_EQ(registry->getStoreBank()->getPresetCount(), 4);
    collector->linkParams();
    // The selector's definition starts at a value outside the bank: the members keep their own defaults
    // (a whole-storage update of the selector reaches the members' whole storages).
    CAudioParam& selector = defineParam("plugin.selector", {{"element-size", "1"}, {"converter", "audio.real2"},
                                                           {"min-values", "-10"}, {"max-values", "10"}, {"def-values", "7"},
                                                           {"param-registry", "plugin.reg-enum"}});
    // The selector's registry attribute is an object path, and defining the parameter has resolved
    // it.
    ASSERT_EQ(selector.getRegistry(), registry);
    // Halves round away from zero: 2.5 becomes 3 and picks 40, and -0.5 becomes -1, outside the
    // bank, while -0.4 becomes 0 and picks 10. An index outside 0 to 3 resets the member to its
    // default of 5.
    const struct {
        double selected;
        double level;
    } cases[] = {{2.5, 40}, {1, 20}, {-0.4, 10}, {2, 30}, {-0.5, 5}, {7, 5}};
    for (const auto& testCase : cases) {
        selector.setValue(testCase.selected, 0, nullptr, nullptr);
        EXPECT_EQ(groupValues(level.getValues(), 0), (std::vector<double>{testCase.level})) << testCase.selected;
        // Moves the member off the expected value, so a row that changed nothing would fail. The
        // last two rows both expect 5 and could not be told apart otherwise.
        level.setValue(99, 0, nullptr, nullptr);
    }
}

TEST_F(ParamRegistry, RoutingCheck)
{
    // Sidechain values are in order when each equals its index: {0, 1, 2} needs no support, while
    // {0, 2, 1} has 2 at index 1 and does. Switch-like entries count as on at 0.6 and off at 0.4.
    // Mid/side and sidechain support are separate, and having one does not make up for the other.
    const struct {
        const char* name;
        std::vector<std::pair<const char*, std::vector<double>>> entries;
        bool midSide, sidechain, expected;
    } cases[] = {
        {"no routing entries", {}, false, false, true},
        {"sidechain in order", {{"sidechain", {0, 1, 2}}}, false, false, true},
        {"sidechain rerouted", {{"sidechain", {0, 2, 1}}}, false, false, false},
        {"sidechain rerouted, available", {{"sidechain", {1}}}, false, true, true},
        {"mid/side pairs", {{"ms-pairs", {0, 0.6}}}, false, true, false},
        {"mid/side pairs available", {{"ms-pairs", {1}}}, true, false, true},
        {"mute decides", {{"sidechain-mute", {1}}, {"sidechain", {3}}}, true, false, false},
        {"mute with sidechain", {{"sidechain-mute", {1}}, {"sidechain", {3}}}, true, true, true},
        {"mute off", {{"sidechain-mute", {0.4}}}, false, false, true},
    };
    for (const auto& testCase : cases) {
        // A new preset for each row, so entries from an earlier row cannot affect the result.
        CAudioPreset preset;
        for (const auto& [name, values] : testCase.entries)
            preset.getOrAddEntry(name) = blobOfValues(values);
        EXPECT_EQ(isPresetRoutingSupported(preset.getEntries(), testCase.midSide, testCase.sidechain), testCase.expected)
            << testCase.name;
    }
    CAudioPreset damaged;
    damaged.getOrAddEntry("ms-pairs").allocate(3);
    // The check is lenient where applying is strict: a damaged entry makes applyPresetEntries
    // return an error, but here it only counts as absent.
    EXPECT_TRUE(isPresetRoutingSupported(damaged.getEntries(), false, false)) << "an unreadable entry counts as unused";
}

TEST_F(ParamRegistry, EditsNameThePresetUserOnceAndPresetsCarryTheLiveState)
{
    // Global but not storable, so the name is kept out of the preset's entries and serves only to
    // name the preset.
    CAudioParam& name = defineParam("plugin.c.name", {{"element-size", "1"}, {"data-type", "string"},
                                                     {"converter", "audio.text"}, {"def-values", "Gray"}, {"is-global", "true"}});
    CAudioParam& level = defineParam("plugin.c.level", kGain);
    CAudioParam& other = defineParam("plugin.c.other", kGain);
    CAudioParamRegistry* registry =
        makeRegistry("colours", {{"hierarchy", "plugin.c"}, {"id", "uicolor"}, {"preset-name-param", "plugin.c.name"}});
    collector->linkParams();
    level.setValue(60, 0, nullptr, nullptr);
    CAudioPreset stored;
    registry->storeToPreset(stored, -1);
    // The preset's name joins the registry's id and the current text of the name parameter, here
    // still its default.
    EXPECT_EQ(text(stored.getName()), "uicolor:Gray");
    EXPECT_EQ(stored.getEntries().count(), 2) << "the name is global, not storable";

    // Counts the updates that the collector sends for the name parameter, to tell a repeated write
    // of "User" from no write at all.
    struct Counter : CUpdateListener {
        void onUpdate(const CUpdateInfo*) override { ++count; }
        int count = 0;
    } names;
    names.attach(collector, &name);
    for (int edit = 0; edit < 2; ++edit) {
        // The lock on the edited parameter is passed on to the call and released at the end of
        // each round.
        CAudioParamLock holder(level, nullptr);
        level.markPresetNamesUser(&holder, 0, nullptr);
    }
    EXPECT_EQ(text(name.getString(0, 0)), "User");
    // The second edit finds the name already "User" and sends no further update.
    EXPECT_EQ(names.count, 1);
    // Detaches the listener while both it and the collector still exist.
    names.attach(nullptr, nullptr);

    // Applying the preset sets its entries and resets parameters it lacks.
    level.setValue(1, 0, nullptr, nullptr);
    other.setValue(2, 0, nullptr, nullptr);
    // With its entry gone, "other" must fall back to its default of 5 rather than keep the 2 just
    // set.
    stored.getEntries().eraseKey("other");
    ASSERT_EQ(takeFirstLine(registry->applyPresetEntries(stored.getEntries(), false, false, {}, -1, -1, true)), "");
    EXPECT_EQ(groupValues(level.getValues(), 0), (std::vector<double>{60}));
    EXPECT_EQ(groupValues(other.getValues(), 0), (std::vector<double>{5}));
    // A damaged entry ends the operation with its error.
    stored.getOrAddEntry("level").allocate(2);
    const std::vector<std::string> lines =
        objecttest::takeLines(registry->applyPresetEntries(stored.getEntries(), false, false, {}, -1, -1, true));
    // Guards the next check, because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    // The last line of the chain names the registry that failed, which tells the reader of the
    // error where the preset was being applied.
    EXPECT_NE(lines.back().find("// plugin.colours"), std::string::npos) << lines.back();
}

// A master's programs are the user's to name: an edit of one of its parameters leaves the program
// names and the preset-name parameter as they are, while a plain registry's preset becomes "User".
TEST_F(ParamRegistry, MasterEditsKeepTheProgramNames)
{
    CAudioParam& name = defineParam("plugin.c.name", {{"element-size", "1"}, {"data-type", "string"},
                                                     {"converter", "audio.text"}, {"def-values", "Moss"}, {"is-global", "true"}});
    CAudioParam& level = defineParam("plugin.c.level", kGain);
    // The same set-up as the plain registry in the previous test plus the master flag, so the flag
    // accounts for the different outcome.
    CAudioParamRegistry* registry = makeRegistry("colours", {{"hierarchy", "plugin.c"}, {"id", "uicolor"},
                                                            {"preset-name-param", "plugin.c.name"}, {"is-master", "true"}});
    collector->linkParams();
    // The name is given without the id; the registry adds the prefix itself, as the "uicolor:Moss"
    // below shows.
    registry->renamePreset(0, "Moss", nullptr);
    for (int edit = 0; edit < 2; ++edit) {
        // Writes a different value each round, 10 and then 11, so these are real edits and not
        // repeats.
        level.setValue(10 + edit, 0, nullptr, nullptr);
        CAudioParamLock holder(level, nullptr);
        level.markPresetNamesUser(&holder, 0, nullptr);
    }
    EXPECT_EQ(text(name.getString(0, 0)), "Moss");
    COwnedArray<CFlexString> programs;
    std::int32_t current = -1;
    registry->getPresetNames(false, programs, current);
    // Stops the test here on a wrong count, since the next line indexes the list.
    ASSERT_EQ(programs.count(), 1);
    EXPECT_EQ(text(*programs[0]), "uicolor:Moss");
    CAudioPreset live;
    registry->storeToPreset(live, -1);
    EXPECT_EQ(text(live.getName()), "uicolor:Moss") << "the edited program is stored under its own name";
    // The registry leaves the parameter without a trace: an edit after it is gone renames nothing.
    CObject::destroyObject(registry);
    // The registry pointer is dangling from here on, but the parameters belong to the collector's
    // side and can still be edited.
    CAudioParamLock holder(level, nullptr);
    level.markPresetNamesUser(&holder, 0, nullptr);
    EXPECT_EQ(text(name.getString(0, 0)), "Moss");
}

TEST_F(ParamFixture, ProcessDefinitionEntryNames)
{
    // The creators have to be registered before the children are added by their class tags.
    ensureAudioCreators();
    CObject* module = nullptr;
    ASSERT_EQ(takeFirstLine(audio->addChild(module, "audio:stdmodbase-params", "mod", false)), "");
    build<CObject>(module, "audio:param", "gain", kGain);
    build<CObject>(module, "audio:param", "local", {{"element-size", "1"}, {"converter", "audio.real2"}, {"min-values", "0"},
                                                     {"max-values", "1"}, {"def-values", "0"}});
    // A plain group directly under the module adds its name to the path of its entries, so "freq"
    // becomes ".eq.freq".
    CObject* eq = add(module, "eq");
    build<CObject>(eq, "audio:param", "freq", kGain);
    build<CObject>(eq, "audio:param-shared-storage", "storage",
                   {{"param", "colour"}, {"data-name", "colour-item"}, {"storage-type", "group"}});
    // Groups are followed one level deep only, so this parameter must not appear among the names.
    CObject* deeper = add(eq, "deeper");
    build<CObject>(deeper, "audio:param", "hidden", kGain);
    // A child of another class is not treated as a group, and its parameters are skipped.
    CObject* other = add(module, "other", "test:grouping");
    build<CObject>(other, "audio:param", "ignored", kGain);
    // The start-up steps run once the whole tree is built, so the module sees all its children
    // when it collects the entries.
    ASSERT_EQ(takeFirstLine(module->init()), "");
    ASSERT_EQ(takeFirstLine(module->postInit()), "");
    ASSERT_EQ(takeFirstLine(module->initChilds()), "");
    auto* definition = dynamic_cast<CAudioProcessDefBaseInit*>(module);
    std::vector<std::string> names;
    for (const auto* entry : definition->getParamDefs())
        names.push_back(text(entry->name));
    // Shared storages are appended after the parameters, which fixes the order expected below.
    for (const auto* entry : definition->getSharedStorages())
        names.push_back(text(entry->name));
    // Names begin with a dot, so that the module's path can be put directly in front: "plugin.mod"
    // and ".eq.freq" give "plugin.mod.eq.freq". The shared entry is named by its "param"
    // attribute, not by its object name "storage".
    EXPECT_EQ(names, (std::vector<std::string>{".gain", ".local", ".eq.freq", ".eq.colour"}));
    TempAppData appData;
    definition->registerParams("plugin.mod", *collector);
    definition->registerSharedStorages("plugin.mod", *collector);
    EXPECT_NE(collector->findParam("plugin.mod.gain"), nullptr);
    EXPECT_NE(collector->findParam("plugin.mod.eq.freq"), nullptr);
    EXPECT_EQ(collector->findParam("plugin.mod.local"), nullptr) << "not global";
    ASSERT_EQ(collector->getSharedParams().count(), 1);
    EXPECT_EQ(text(collector->getSharedParams()[0]->getParam()->getName()), "plugin.mod.eq.colour");

    // Each row breaks one attribute and leaves the other two valid. The last one shows that
    // storage types are case-sensitive: "local" passes in the rows above and "Local" is refused.
    const struct {
        Attributes attributes;
        const char* error;
    } storages[] = {
        {{{"data-name", "x"}, {"storage-type", "local"}}, "Invalid parameter name specified."},
        {{{"param", "x"}, {"storage-type", "local"}}, "Invalid shared data name specified."},
        {{{"param", "x"}, {"data-name", "x"}, {"storage-type", "Local"}}, "Invalid storage type \"Local\" specified."},
    };
    for (const auto& testCase : storages) {
        std::string error;
        buildObject(audio, "audio:param-shared-storage", "bad", testCase.attributes, &error);
        EXPECT_EQ(error, testCase.error);
    }
}

} // namespace
