// The quick preset selector on the in-process parameter base: its drop-down items from two shared
// bank items, stepping through them by the title's preset name, the forced title, and preset files.
// The title parameter shows the name parameter of the registry "plugin.c-reg" (id "uicolor"),
// which an activated preset renames.
#include "../Binding/ParamViewFixture.h"

#include "Core/App/CAppData.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "support/DamagedRecords.h"
#include "UI/Controls/CQuickPresetSelector.h"

#include <string>
#include <vector>

namespace {

using namespace paramviewtest;

using Names = std::vector<std::string>;

class QuickPresetSelector : public ParamViewFixture {
protected:
    void SetUp() override
    {
        ParamViewFixture::SetUp();
        build<CParamBridge>(ui, "ui:param-bridge", "name", {{"interface-client", "ui.client"}, {"param", "plugin.c.name"}});
        settle();
    }
    static void storeBank(const char* item, std::initializer_list<const char*> names)
    {
        CPresetBankList list;
        CAudioPresetBank* bank = list.insertBank(0);
        for (const char* name : names)
            bank->appendPreset()->setName(name);
        list.store(CAppDataLocal::instance(), item, nullptr);
    }
    CQuickPresetSelector* loadSelector(const std::string& attributes = "")
    {
        const std::string xml =
            R"(<root><core:object name="win"/><ui:view name="main" is-root-view="true" window="ui.arr.win">)"
            R"(<ui:quick-preset-selector name="q" interface-client="ui.client" param-registry="plugin.c-reg" )"
            R"(store-name="main-presets" store-name-user="user-presets" )" + attributes + ">"
            R"(<ui:ui-param name="ui-param-title" bridge="ui.name"/>)"
            R"(<ui:view-command name="e" on-event="error-preset-type" set-attr="failed" set-attr-value="error-preset-type"/>)"
            R"(<ui:view-command name="l" on-event="error-preset-load" set-attr="failed" set-attr-value="error-preset-load"/>)"
            "</ui:quick-preset-selector></ui:view></root>";
        CObject* holder = loadUnderArr(xml);
        EXPECT_EQ(mLoadError, "");
        settle();
        return dynamic_cast<CQuickPresetSelector*>(holder->findObject(".main.q"));
    }
    void settle()
    {
        poll(client);
        eventtest::pumpMessages();
        poll(client);
    }
    static Names titles(CQuickPresetSelector* selector)
    {
        COwnedArray<CFlexString> items;
        selector->collectItemTitles(0, items);
        Names names;
        for (const CFlexString* item : items)
            names.push_back(text(*item));
        return names;
    }
    std::string title(CQuickPresetSelector* selector) { return text(selector->getAttrString("title")); }

    testsupport::TempFolder mFolder{"quick-presets"};
};

TEST_F(QuickPresetSelector, TheListIsTheMainPresetsThenASeparatorAndTheUserPresets)
{
    storeBank("main-presets", {"uicolor:Dark", "uicolor:Light", "Plain"});
    storeBank("user-presets", {"uicolor:Mine", "uicolor:Other"});
    CQuickPresetSelector* selector = loadSelector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(titles(selector), (Names{"Dark", "Light", "Plain", kListSeparatorTitle, "Mine", "Other"}));
    const struct {
        int item;
        const char* list;
        const char* index;
    } params[] = {{0, "preset-list", "0"}, {2, "preset-list", "2"}, {4, "preset-list-user", "0"}, {5, "preset-list-user", "1"}};
    for (const auto& c : params) {
        SCOPED_TRACE(c.item);
        CAttrMap map;
        ASSERT_EQ(takeFirstLine(selector->getItemParams(0, c.item, map)), "");
        EXPECT_EQ(text(map.valueFor("selected-list").getText()), c.list);
        EXPECT_EQ(text(map.valueFor("selected-index").getText()), c.index);
    }
    // The user item emptied (a count of 0): no separator either, after the next update.
    CPresetBankList none;
    none.store(CAppDataLocal::instance(), "user-presets", nullptr);
    settle();
    EXPECT_EQ(titles(selector), (Names{"Dark", "Light", "Plain"}));
}

TEST_F(QuickPresetSelector, SteppingFollowsTheCurrentPresetAndWraps)
{
    storeBank("main-presets", {"uicolor:A", "uicolor:B", "uicolor:C"});
    storeBank("user-presets", {"uicolor:U1", "uicolor:U2"});
    CQuickPresetSelector* selector = loadSelector();
    ASSERT_NE(selector, nullptr);
    ASSERT_EQ(title(selector), "Gray"); // in no list
    const struct {
        int step;
        const char* after;
    } steps[] = {
        {+1, "B"}, // from no entry: position 0, then one on
        {+1, "C"}, {+1, "U1"}, {+1, "U2"}, {+1, "A"}, // the user list follows the main one, then back
        {-1, "U2"}, {-1, "U1"},
    };
    for (const auto& c : steps) {
        ASSERT_EQ(takeFirstLine(selector->selectNextItem(c.step, true)), "");
        settle();
        EXPECT_EQ(title(selector), c.after);
    }
    // Chosen elsewhere (here through the list), stepping goes on from there.
    CAttrMap pick;
    pick.valueFor("selected-list").setText("preset-list");
    pick.valueFor("selected-index").setText("0");
    ASSERT_EQ(takeFirstLine(selector->runEvent("popup-result", pick)), "");
    settle();
    EXPECT_EQ(title(selector), "A");
    ASSERT_EQ(takeFirstLine(selector->selectNextItem(-1, true)), "");
    settle();
    EXPECT_EQ(title(selector), "U2");
    // Backwards from a name in no list: the last entry.
    storeBank("main-presets", {"uicolor:X"});
    storeBank("user-presets", {"uicolor:Y"});
    settle();
    ASSERT_EQ(takeFirstLine(selector->selectNextItem(-1, true)), "");
    settle();
    EXPECT_EQ(title(selector), "Y");
}

TEST_F(QuickPresetSelector, AForcedTitleReplacesNamesThatMatchItsFilter)
{
    storeBank("main-presets", {"uicolor:Very Dark", "uicolor:Dark Red"});
    CQuickPresetSelector* selector = loadSelector(R"(forced-title="Custom" forced-title-filter="*Dark")");
    ASSERT_NE(selector, nullptr);
    const struct {
        const char* index;
        const char* title;
    } cases[] = {{"0", "Custom"}, {"1", "Dark Red"}};
    for (const auto& c : cases) {
        CAttrMap pick;
        pick.valueFor("selected-list").setText("preset-list");
        pick.valueFor("selected-index").setText(c.index);
        ASSERT_EQ(takeFirstLine(selector->runEvent("popup-result", pick)), "");
        settle();
        EXPECT_EQ(title(selector), c.title);
    }
    // An empty forced title: the filter does nothing.
    ASSERT_EQ(takeFirstLine(selector->setAttrText("forced-title", "", true)), "");
    CAttrMap pick;
    pick.valueFor("selected-list").setText("preset-list");
    pick.valueFor("selected-index").setText("0");
    ASSERT_EQ(takeFirstLine(selector->runEvent("popup-result", pick)), "");
    settle();
    EXPECT_EQ(title(selector), "Very Dark");
}

TEST_F(QuickPresetSelector, PresetFilesAreSavedWholeAndARefusedOneIsShown)
{
    CQuickPresetSelector* selector = loadSelector();
    ASSERT_NE(selector, nullptr);
    CAttrMap save;
    save.valueFor("filename").setText("now.cpf");
    save.valueFor("path").setText((mFolder.path().string() + "/").c_str());
    ASSERT_EQ(takeFirstLine(selector->runEvent("perform-save-preset", save)), "");
    settle();
    CAudioPreset saved;
    ASSERT_EQ(takeFirstLine(saved.loadFile((mFolder / "now.cpf").c_str())), "");
    EXPECT_EQ(text(saved.getName()), "uicolor:Gray");

    // A preset of another registry: the owner refuses it; before, only the log heard of it.
    CAudioPreset foreign;
    foreign.setName("other:Red");
    ASSERT_EQ(takeFirstLine(writePresetFile((mFolder / "foreign.cpf").c_str(), foreign)), "");
    LogRecorder log;
    CAttrMap load;
    load.valueFor("filename").setText("foreign.cpf");
    load.valueFor("path").setText((mFolder.path().string() + "/").c_str());
    ASSERT_EQ(takeFirstLine(selector->runEvent("perform-load-preset", load)), "");
    EXPECT_EQ(text(selector->getAttrString("failed")), "error-preset-type");
    EXPECT_NE(logText(log).find("Error loading preset // ui.arr.main.q"), std::string::npos) << logText(log);
    settle();
    EXPECT_EQ(title(selector), "Gray");
}

// Damaged scheme files through Load: each is refused with the load's own error window, the scheme
// shown stays, and nothing a count declares is reserved beyond the bytes the file holds. A count
// that reads as negative was once taken for an empty scheme and loaded without a word.
TEST_F(QuickPresetSelector, DamagedSchemeFilesAreRefusedWithTheLoadError)
{
    CQuickPresetSelector* selector = loadSelector();
    ASSERT_NE(selector, nullptr);
    const auto u32 = [](std::uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
    const auto stringForm = [&](const std::string& bytes) { return u32(std::uint32_t(bytes.size())) + bytes; };
    const auto record = [](const std::string& payload, std::int32_t id) {
        CInlineBuf<std::uint8_t> bytes;
        bytes.allocate(std::int32_t(payload.size()));
        std::copy(payload.begin(), payload.end(), bytes.data());
        CWriteSeqBuffer buffer(4096);
        EXPECT_EQ(takeFirstLine(buffer.writeCompressedData(bytes, id)), "");
        CInlineBuf<std::uint8_t> out;
        buffer.takeData(out);
        return std::string(out.begin(), out.end());
    };
    const std::string name = stringForm("uicolor:Damaged");
    const std::string good = record(name + u32(1) + stringForm("depth") + u32(3) + "abc", recordIdPreset);
    // A preset of one entry whose value is a stored parameter: its definition's name, then the
    // storage (version 1, element size 1, the type, then the groups as given).
    const auto storedValue = [&](const std::string& definition, std::uint32_t type, const std::string& groups,
                                 const std::string& entry = "depth") {
        const std::string value = stringForm(definition) + u32(1) + u32(1) + u32(type) + groups;
        return record(name + u32(1) + stringForm(entry) + stringForm(value), recordIdPreset);
    };
    double three = 3;
    const std::string oneNumber = u32(1) + std::string(reinterpret_cast<const char*>(&three), 8);
    const std::string rawItem = u32(1) + u32(2) + stringForm("colours"); // id, raw type, bytes
    // A scheme whose palette parameter holds one raw item, the palette value: version 1, then per
    // colour its name, three doubles and three tones, then an empty name.
    const auto paletteItems = [&](const std::string& value) {
        return u32(1) + u32(1) + u32(1) + u32(2) + stringForm(value) + u32(1) + u32(1);
    };
    const auto paletteValue = [&](const std::string& value) {
        return storedValue("audio.defs.palette", 2, paletteItems(value), "palette");
    };
    const std::string colourValues(36, '\0');
    const std::string goodPaletteValue = u32(1) + stringForm("Panel") + colourValues + u32(0);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"parameter count -1", record(name + u32(0xFFFFFFFF), recordIdPreset)},
        {"parameter count 0x7fffffff", record(name + u32(0x7FFFFFFF) + stringForm("depth") + u32(0), recordIdPreset)},
        {"entry name length 0x7fffffff", record(name + u32(1) + u32(0x7FFFFFFF) + "depth", recordIdPreset)},
        {"entry size 0x7fffffff", record(name + u32(1) + stringForm("depth") + u32(0x7FFFFFFF) + "abc", recordIdPreset)},
        {"entry size beyond its bytes", record(name + u32(1) + stringForm("depth") + u32(100) + "abc", recordIdPreset)},
        {"truncated", good.substr(0, good.size() - 6)},
        {"wrong type (a bank)", record(stringForm("Mine") + u32(0), recordIdBank)},
        {"unpacks far beyond its size", testsupport::zerosRecord(recordIdPreset, 64 << 20)},
        // Counts inside a parameter's value, which the registry once refused without a word.
        {"group count 0x7fffffff", storedValue("audio.defs.depth", 0, u32(0x7FFFFFFF) + oneNumber)},
        {"group count -1", storedValue("audio.defs.depth", 0, u32(0xFFFFFFFF) + oneNumber)},
        {"element count 0x7fffffff", storedValue("audio.defs.depth", 0, u32(1) + u32(0x7FFFFFFF))},
        {"definition name length 0x7fffffff", record(name + u32(1) + stringForm("depth") + stringForm(u32(0x7FFFFFFF)),
                                                      recordIdPreset)},
        {"palette item count 0x7fffffff", storedValue("audio.defs.palette", 2, u32(1) + u32(0x7FFFFFFF) + rawItem)},
        {"palette item size 0x7fffffff",
         storedValue("audio.defs.palette", 2, u32(1) + u32(1) + u32(1) + u32(2) + u32(0x7FFFFFFF) + "colours")},
        // Inside the palette value, which the palette once read as no value and reset to its defaults.
        {"colour name length 0x7fffffff", paletteValue(u32(1) + u32(0x7FFFFFFF) + "Panel" + colourValues + u32(0))},
        {"colour name length -1", paletteValue(u32(1) + u32(0xFFFFFFFF) + "Panel" + colourValues + u32(0))},
        {"colour name beyond the value", paletteValue(u32(1) + u32(100) + "Panel" + colourValues)},
        {"colour entry cut short", paletteValue(u32(1) + stringForm("Panel") + colourValues.substr(0, 20))},
        {"palette value without its terminator", paletteValue(u32(1) + stringForm("Panel") + colourValues)},
    };
    CAttrMap load;
    load.valueFor("path").setText((mFolder.path().string() + "/").c_str());
    const auto loadFile = [&](const char* fileName) {
        ASSERT_EQ(takeFirstLine(selector->setAttrText("failed", "", false)), "");
        load.valueFor("filename").setText(fileName);
        ASSERT_EQ(takeFirstLine(selector->runEvent("perform-load-preset", load)), "");
        settle();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::writeFileBytes(mFolder / "damaged.cpf", c.bytes);
        const std::int64_t growth = testsupport::peakGrowthOf([&] { loadFile("damaged.cpf"); });
        EXPECT_EQ(text(selector->getAttrString("failed")), "error-preset-load");
        EXPECT_EQ(title(selector), "Gray");
        EXPECT_LT(growth, 8 << 20) << "the load reserved what the file declares";
    }
    std::filesystem::create_directory(mFolder / "folder.cpf");
    loadFile("folder.cpf");
    EXPECT_EQ(text(selector->getAttrString("failed")), "error-preset-load") << "a folder";
    EXPECT_EQ(title(selector), "Gray");

    // The same forms whole load: a number, a raw item of another form, and a palette value.
    const std::string fine = stringForm("uicolor:Fine");
    const std::pair<std::string, std::string> fineEntries[] = {
        {"depth", stringForm("audio.defs.depth") + u32(1) + u32(1) + u32(0) + u32(1) + oneNumber},
        {"depth", stringForm("audio.defs.palette") + u32(1) + u32(1) + u32(2) + u32(1) + u32(1) + rawItem + u32(1) + u32(1)},
        {"palette", stringForm("audio.defs.palette") + u32(1) + u32(1) + u32(2) + paletteItems(goodPaletteValue)},
    };
    for (const auto& [entry, value] : fineEntries) {
        testsupport::writeFileBytes(mFolder / "fine.cpf",
                                    record(fine + u32(1) + stringForm(entry) + stringForm(value), recordIdPreset));
        loadFile("fine.cpf");
        EXPECT_EQ(text(selector->getAttrString("failed")), "");
    }
}

} // namespace
