// The preset manager on the in-process parameter base: its two lists, bank and preset editing in
// the shared user banks, presets fetched from the registry ("plugin.c-reg", id "uicolor", whose
// current state is the preset "uicolor:Gray"), the stored selection, and preset and bank files.
#include "../Binding/ParamViewFixture.h"
#include "../Text/TextTestSupport.h"

#include "BuildPaths.h"
#include "Core/App/CAppData.h"
#include "Core/Streams/CompressedRecord.h"
#include "UI/Presets/CPresetManager.h"
#include "UI/Text/CTextView.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace paramviewtest;

using Rows = std::vector<std::string>;

class PresetManager : public ParamViewFixture {
protected:
    void SetUp() override
    {
        ParamViewFixture::SetUp();
        const std::string regular = (mFolder.path() / "regular.fnt").string();
        texttest::saveFont(regular, texttest::kRegularAdvance);
        CObject* font = nullptr;
        ASSERT_EQ(takeFirstLine(shared->addChild(font, "font", "font", false)), "");
        CObject* style = addPlain(font, "regular");
        ASSERT_EQ(takeFirstLine(style->setAttrText("is-font-style", "true", true)), "");
        ASSERT_EQ(takeFirstLine(style->setAttrText("file", regular.c_str(), true)), "");
        ASSERT_EQ(takeFirstLine(font->initChilds()), "");
    }

    // A manager "ui.arr.<name>.m" with both lists, every button and a failure command per file
    // error (each sets the manager's "failed" to its name).
    // Unless isSettled is false, the registry's first answer has come.
    CPresetManager* loadManager(const std::string& attributes, const char* name = "main", bool isSettled = true)
    {
        const std::string n = name;
        std::string commands;
        for (const char* command :
             {"error-bank-load", "error-bank-save", "error-preset-load", "error-preset-save", "error-preset-type"})
            commands += std::string(R"(<ui:view-command name=")") + command + R"(" on-event=")" + command +
                        R"(" set-attr="failed" set-attr-value=")" + command + R"("/>)";
        const char* list = R"x(text-source-single-value="-1" is-paragraph-selectable="true" font-name="shared::font" no-items-title="(none)")x";
        const std::string xml =
            R"(<root><core:object name="win-)" + n + R"("/><ui:value-list-manual name="banks-)" + n +
            R"("/><ui:value-list-manual name="presets-)" + n + R"("/><ui:view name=")" + n +
            R"(" is-root-view="true" window="ui.arr.win-)" + n + R"("><ui:preset-manager name="m" )"
            R"(interface-client="ui.client" param-registry="plugin.c-reg" store-name="user-banks" )"
            R"(defbankname="New Bank" defpresetname="New Preset" bank-list-path="banks" preset-list-path="presets" )"
            R"(bank-buttons-path="bb" preset-buttons-path="pb" )" + attributes + ">" + commands +
            R"(<ui:textview name="banks" text-source="ui.arr.banks-)" + n + "\" " + list + "/>" +
            R"(<ui:textview name="presets" text-source="ui.arr.presets-)" + n + "\" " + list + "/>" +
            R"(<ui:view name="bb"><ui:view name="add"/><ui:view name="delete"/><ui:view name="load"/><ui:view name="save"/></ui:view>)"
            R"(<ui:view name="pb"><ui:view name="add"/><ui:view name="delete"/><ui:view name="replace"/><ui:view name="load"/>)"
            R"(<ui:view name="save"/><ui:view name="activate"/><ui:view name="set-default"/></ui:view>)"
            "</ui:preset-manager></ui:view></root>";
        CObject* holder = loadUnderArr(xml);
        EXPECT_EQ(mLoadError, "");
        auto* manager = dynamic_cast<CPresetManager*>(holder->findObject(("." + n + ".m").c_str()));
        if (isSettled)
            settle();
        return manager;
    }
    // The base's answers delivered, then the posted "shared-banks-update" events.
    void settle()
    {
        poll(client);
        eventtest::pumpMessages();
    }
    static Rows rows(CTextView* list)
    {
        Rows texts;
        for (int index = 0; index < list->getWrapper()->getParagraphCount(); ++index)
            texts.push_back(text(list->getWrapper()->getParagraph(index).mDisplayText));
        return texts;
    }
    // Selects a row as a click does: the list tells the manager.
    static void select(CTextView* list, int row)
    {
        list->getWrapper()->selectParagraph(row);
        EXPECT_EQ(takeFirstLine(list->sendEvent("selected-paragraph-changed")), "");
    }
    static CErrorChain* run(CPresetManager* manager, const char* event, const char* key = nullptr, const char* value = nullptr)
    {
        CAttrMap parameters;
        if (key)
            parameters.valueFor(key).setText(value);
        return manager->runEvent(event, parameters);
    }
    // The dialog's answer for a file of the folder.
    CErrorChain* perform(CPresetManager* manager, const char* event, const std::string& fileName)
    {
        CAttrMap parameters;
        parameters.valueFor("filename").setText(fileName.c_str());
        parameters.valueFor("path").setText((mFolder.path().string() + "/").c_str());
        return manager->runEvent(event, parameters);
    }
    static std::string takeFailure(CPresetManager* manager)
    {
        const std::string failed = text(manager->getAttrString("failed"));
        EXPECT_EQ(takeFirstLine(manager->setAttrText("failed", "", true)), "");
        return failed;
    }
    static bool isDisabled(CPresetManager* manager, const char* path)
    {
        return dynamic_cast<CView*>(manager->findObject(path))->mIsDisabled;
    }
    void addUserBanks(CPresetManager* manager, std::initializer_list<const char*> names)
    {
        for (const char* bankName : names) {
            ASSERT_EQ(takeFirstLine(run(manager, "bank-add", "is-insert", "false")), "");
            settle();
            CTextView* banks = manager->getBankList();
            banks->getWrapper()->assignParagraphText(banks->getWrapper()->mSelectedParagraph, bankName);
            ASSERT_EQ(takeFirstLine(run(manager, "bank-rename")), "");
            settle();
        }
    }

    testsupport::TempFolder mFolder{"preset-manager"};
};

TEST_F(PresetManager, ListsShowTheRegistryBanksThenTheUserBanks)
{
    CPresetManager* manager = loadManager("");
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->isListening());
    EXPECT_EQ(text(manager->getRegistryId()), "uicolor");
    EXPECT_EQ(rows(manager->getBankList()), (Rows{"Session Bank", "Factory ROM"}));
    // On a registry bank, nothing to edit: the user-bank buttons are off, the sort button hidden.
    EXPECT_TRUE(isDisabled(manager, ".bb.delete"));
    EXPECT_TRUE(isDisabled(manager, ".pb.add"));
    EXPECT_FALSE(isDisabled(manager, ".bb.add"));
    EXPECT_EQ(text(manager->getAttrString("is-sort-button-hidden")), "true");

    addUserBanks(manager, {"A", "B"});
    EXPECT_EQ(rows(manager->getBankList()), (Rows{"Session Bank", "Factory ROM", "A", "B"}));
    EXPECT_EQ(manager->getBankList()->getWrapper()->mSelectedParagraph, 3);
    EXPECT_FALSE(isDisabled(manager, ".pb.add"));
    EXPECT_TRUE(isDisabled(manager, ".pb.delete")); // no preset selected
    EXPECT_EQ(rows(manager->getPresetList()), (Rows{"(none)"}));
}

TEST_F(PresetManager, NewBanksGoWhereTheSelectionSays)
{
    const struct {
        int selectedRow;
        bool isInsert;
        Rows after;
        int newRow;
    } cases[] = {
        {0, true, {"New Bank", "A", "B", "C", "D"}, 2},
        {1, true, {"New Bank", "A", "B", "C", "D"}, 2},
        {2, true, {"New Bank", "A", "B", "C", "D"}, 2},
        {5, true, {"A", "B", "C", "New Bank", "D"}, 5},
        {3, false, {"A", "B", "C", "D", "New Bank"}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selectedRow);
        CPresetManager* manager = loadManager("");
        ASSERT_NE(manager, nullptr);
        if (manager->getUserBanks().getCount() == 0)
            addUserBanks(manager, {"A", "B", "C", "D"});
        select(manager->getBankList(), c.selectedRow);
        ASSERT_EQ(takeFirstLine(run(manager, "bank-add", "is-insert", c.isInsert ? "true" : "false")), "");
        settle();
        Rows names = rows(manager->getBankList());
        names.erase(names.begin(), names.begin() + 2);
        EXPECT_EQ(names, c.after);
        EXPECT_EQ(manager->getBankList()->getWrapper()->mSelectedParagraph, c.newRow);
        // Every case starts again from A to D, the item's banks.
        ASSERT_EQ(takeFirstLine(run(manager, "bank-delete")), "");
        settle();
        CObject::destroyObject(ui->findChild("arr"));
    }
}

TEST_F(PresetManager, PresetsFromTheRegistryAreAddedInsertedAndReplaced)
{
    CPresetManager* manager = loadManager("");
    ASSERT_NE(manager, nullptr);
    addUserBanks(manager, {"Mine"});
    CTextView* presets = manager->getPresetList();

    // Added to an empty bank: appended (an insert needs a selected row) and named after the
    // registry's current state.
    ASSERT_EQ(takeFirstLine(run(manager, "preset-add", "is-insert", "true")), "");
    settle();
    EXPECT_EQ(rows(presets), (Rows{"Gray"}));
    // Every change comes back through the shared item, which makes the banks anew: a bank is read
    // again after each.
    const CAudioPresetBank* bank = manager->getUserBanks().getBank(0);
    EXPECT_EQ(text(bank->getPreset(0)->getName()), "uicolor:Gray");
    EXPECT_NE(bank->getPreset(0)->getEntries().find("pair"), nullptr) << "the state's stored values";

    // Renamed in the list: the id stays.
    presets->getWrapper()->assignParagraphText(0, "First");
    ASSERT_EQ(takeFirstLine(run(manager, "preset-rename", "paragraph-index", "0")), "");
    settle();
    EXPECT_EQ(text(manager->getUserBanks().getBank(0)->getPreset(0)->getName()), "uicolor:First");

    // Two requests before any answer: each answer goes where its request said.
    select(presets, 0);
    ASSERT_EQ(takeFirstLine(run(manager, "preset-add", "is-insert", "true")), "");
    ASSERT_EQ(takeFirstLine(run(manager, "preset-add", "is-insert", "false")), "");
    settle();
    EXPECT_EQ(rows(presets), (Rows{"Gray", "First", "Gray"}));

    // A replace keeps the replaced preset's display name.
    select(presets, 1);
    ASSERT_EQ(takeFirstLine(run(manager, "preset-replace")), "");
    settle();
    EXPECT_EQ(rows(presets), (Rows{"Gray", "First", "Gray"}));
    EXPECT_EQ(text(manager->getUserBanks().getBank(0)->getPreset(1)->getName()), "uicolor:First");

    // Sorted by name, then the selected one deleted.
    ASSERT_EQ(takeFirstLine(run(manager, "bank-sort")), "");
    settle();
    EXPECT_EQ(rows(presets), (Rows{"First", "Gray", "Gray"}));
    select(presets, 0);
    ASSERT_EQ(takeFirstLine(run(manager, "preset-delete")), "");
    settle();
    EXPECT_EQ(rows(presets), (Rows{"Gray", "Gray"}));
}

TEST_F(PresetManager, ManagersOfOneItemShareTheBanksAndADamagedItemChangesNothing)
{
    CPresetManager* first = loadManager("", "first");
    CPresetManager* second = loadManager("", "second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    addUserBanks(first, {"A", "B"});
    EXPECT_EQ(rows(second->getBankList()), (Rows{"Session Bank", "Factory ROM", "A", "B"}));

    // A damaged item from elsewhere: both keep their banks, and the next change of one writes
    // the whole list back, not a half-read one.
    LogRecorder log;
    CInlineBuf<std::uint8_t> damaged;
    damaged.resize(6);
    const std::uint8_t bytes[] = {2, 0, 0, 0, 9, 0};
    std::copy(std::begin(bytes), std::end(bytes), damaged.data());
    CAppDataLocal::instance().write("user-banks", damaged, nullptr, recordIdList);
    settle();
    EXPECT_NE(logText(log).find("Damaged preset banks 'user-banks'."), std::string::npos) << logText(log);
    EXPECT_EQ(rows(second->getBankList()), (Rows{"Session Bank", "Factory ROM", "A", "B"}));
    addUserBanks(second, {"C"});
    EXPECT_EQ(rows(first->getBankList()), (Rows{"Session Bank", "Factory ROM", "A", "B", "C"}));

    // Deleting every bank stores a count of 0.
    for (int bank = 0; bank < 3; ++bank) {
        select(first->getBankList(), 2);
        ASSERT_EQ(takeFirstLine(run(first, "bank-delete")), "");
        settle();
    }
    EXPECT_EQ(rows(second->getBankList()), (Rows{"Session Bank", "Factory ROM"}));
    CInlineBuf<std::uint8_t> payload;
    CAppDataLocal::instance().read("user-banks", payload, recordIdList, true);
    EXPECT_EQ(payload.size(), 4);
}

TEST_F(PresetManager, TheSelectionIsStoredAndRestored)
{
    const struct {
        const char* stored;
        int bankRow;
        int presetRow;
    } cases[] = {
        {"3 1", 3, 1},
        {"3 7", 3, 0},  // no such preset row: the list keeps its own selection
        {"x 1", 0, -1}, // no number: row 0 (whose list is empty here)
        {"3", 0, -1},   // one number: ignored, the lists start at their first rows
        {"3 1 2", 0, -1},
        {"9 0", 0, -1}, // no such bank row
    };
    {
        CPresetManager* manager = loadManager("", "setup");
        ASSERT_NE(manager, nullptr);
        addUserBanks(manager, {"A", "B"});
        for (int preset = 0; preset < 3; ++preset) {
            ASSERT_EQ(takeFirstLine(run(manager, "preset-add", "is-insert", "false")), "");
            settle();
        }
        select(manager->getBankList(), 2);
        CObject::destroyObject(ui->findChild("arr"));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        CAppDataLocal::instance().writeString("preset-manager-selection", c.stored, nullptr);
        CPresetManager* manager = loadManager("", "restored");
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->getBankList()->getWrapper()->mSelectedParagraph, c.bankRow);
        CTextView* presets = manager->getPresetList();
        EXPECT_EQ(presets->isNoItems() ? -1 : presets->getWrapper()->mSelectedParagraph, c.presetRow);
        select(manager->getBankList(), 2);
        CObject::destroyObject(ui->findChild("arr"));
        CFlexString saved;
        CAppDataLocal::instance().readString(saved, "preset-manager-selection", "");
        EXPECT_EQ(text(saved).substr(0, 2), "2 ");
    }
}

TEST_F(PresetManager, FilesLoadOnlyPresetsOfTheRegistryAndSavesKeepOldFiles)
{
    CPresetManager* manager = loadManager(R"(preset-id-compat="oldcolor")");
    ASSERT_NE(manager, nullptr);
    addUserBanks(manager, {"Mine"});
    const auto writeBank = [this](const char* fileName, std::initializer_list<const char*> names) {
        CAudioPresetBank bank;
        bank.setName(fileName);
        for (const char* presetName : names)
            bank.appendPreset()->setName(presetName);
        EXPECT_EQ(takeFirstLine(writeBankFile((mFolder / fileName).c_str(), bank)), "");
    };
    writeBank("ok.cbf", {"uicolor:A", "oldcolor:B"});
    writeBank("foreign.cbf", {"uicolor:A", "other:B"});
    std::ofstream(mFolder / "garbage.cbf") << "not a bank";
    {
        // A scheme whose palette value names a colour of negative length, as a palette once read
        // as its end: the palette parameter's stored value of one raw item holding that value.
        std::string value;
        const auto u32 = [&value](std::uint32_t word) { value.append(reinterpret_cast<const char*>(&word), 4); };
        const auto text = [&](const std::string& bytes) { u32(std::uint32_t(bytes.size())), value += bytes; };
        text("audio.defs.palette");
        for (const std::uint32_t word : {1u, 1u, 2u, 1u, 1u, 1u, 2u, 4u + 4u + 5u + 36u + 4u, 1u, 0xFFFFFFFFu})
            u32(word);
        value += "Panel" + std::string(36, '\0');
        for (const std::uint32_t word : {0u, 1u, 1u})
            u32(word);
        CAudioPresetBank bank;
        CAudioPreset* scheme = bank.appendPreset();
        scheme->setName("uicolor:A");
        CInlineBuf<std::uint8_t>& entry = scheme->getOrAddEntry("palette");
        entry.allocate(std::int32_t(value.size()));
        std::copy(value.begin(), value.end(), entry.data());
        EXPECT_EQ(takeFirstLine(writeBankFile((mFolder / "palette.cbf").c_str(), bank)), "");
    }

    // Loaded after the selected user bank; the compatible id becomes the registry's.
    ASSERT_EQ(takeFirstLine(perform(manager, "perform-bank-load", "ok.cbf")), "");
    settle();
    EXPECT_EQ(rows(manager->getBankList()), (Rows{"Session Bank", "Factory ROM", "Mine", "ok.cbf"}));
    EXPECT_EQ(text(manager->getUserBanks().getBank(1)->getPreset(1)->getName()), "uicolor:B");
    EXPECT_EQ(takeFailure(manager), "");
    for (const char* refused : {"foreign.cbf", "garbage.cbf", "missing.cbf", "palette.cbf"}) {
        SCOPED_TRACE(refused);
        ASSERT_EQ(takeFirstLine(perform(manager, "perform-bank-load", refused)), "");
        settle();
        EXPECT_EQ(takeFailure(manager), "error-bank-load");
        EXPECT_EQ(manager->getUserBanks().getCount(), 2);
    }

    // A preset file into the bank shown, after the selected preset.
    CAudioPreset preset;
    preset.setName("uicolor:Loaded");
    ASSERT_EQ(takeFirstLine(writePresetFile((mFolder / "p.cpf").c_str(), preset)), "");
    select(manager->getPresetList(), 0);
    ASSERT_EQ(takeFirstLine(perform(manager, "perform-preset-load", "p.cpf")), "");
    settle();
    EXPECT_EQ(rows(manager->getPresetList()), (Rows{"A", "Loaded", "B"}));
    EXPECT_EQ(manager->getPresetList()->getWrapper()->mSelectedParagraph, 1);

    // Saving over an existing file into a folder that is gone: the old file stays, the user is told.
    ASSERT_EQ(takeFirstLine(perform(manager, "perform-preset-save", "saved.cpf")), "");
    CAudioPreset saved;
    ASSERT_EQ(takeFirstLine(saved.loadFile((mFolder / "saved.cpf").c_str())), "");
    EXPECT_EQ(text(saved.getName()), "uicolor:Loaded");
    ASSERT_EQ(takeFirstLine(perform(manager, "perform-bank-save", "no-folder/x.cbf")), "");
    EXPECT_EQ(takeFailure(manager), "error-bank-save");

}

// Before the registry's first answer the manager knows no registry id, so a preset without one
// passes the id check; the owner refuses it, and the user is told (before, only the log was).
TEST_F(PresetManager, APresetTheOwnerRefusesRunsItsFailureCommand)
{
    CPresetManager* manager = loadManager("", "main", false);
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->isListening());
    ASSERT_EQ(text(manager->getRegistryId()), "");
    CAudioPreset nameless;
    nameless.setName(":Nameless");
    ASSERT_EQ(takeFirstLine(writePresetFile((mFolder / "nameless.cpf").c_str(), nameless)), "");
    ASSERT_EQ(takeFirstLine(perform(manager, "perform-preset-load", "nameless.cpf")), "");
    EXPECT_EQ(takeFailure(manager), "error-preset-type");
    settle();
    ASSERT_EQ(takeFirstLine(perform(manager, "perform-preset-load", "nameless.cpf")), "");
    EXPECT_EQ(takeFailure(manager), "error-preset-load"); // now the id check refuses it first
}

// The data set's colour-scheme window: its lists and buttons reach the manager, and a failure
// command shows its text. The template comes from the data set's source with its fonts mapped
// onto the fixture's, without image sets (the fixture has none) and without its renderer, made
// as a view inside the fixture's window.
TEST_F(PresetManager, TheColourSchemePanelOfTheDataSetWorks)
{
    std::ifstream in(buildpaths::sourcePath("/Gfx/UserInterface.xml"));
    std::stringstream source;
    source << in.rdbuf();
    const std::string all = source.str();
    const std::size_t start = all.find("<template name=\"ui:presets\"");
    ASSERT_NE(start, std::string::npos);
    std::string block = all.substr(start, all.find("</template>", start) + 11 - start);
    block = std::regex_replace(block, std::regex("shared::font\\.[a-z]+"), "shared::font");
    block = std::regex_replace(block, std::regex("image-set=\"shared::is\\.[a-z]+\""), "image-set=\"\"");
    // Cut by position: a regular expression over the renderer's lines recurses past the stack.
    const std::size_t renderer = block.find("<ui:window-renderer");
    const std::string rendererEnd = "</ui:window-renderer>";
    ASSERT_NE(renderer, std::string::npos);
    block.erase(renderer, block.find(rendererEnd, renderer) + rendererEnd.size() - renderer);
    CObject* holder = loadUnderArr("<root><core:object name=\"win\"/>" + block +
                                   R"(<ui:view name="main" is-root-view="true" window="ui.arr.win"/></root>)");
    ASSERT_EQ(mLoadError, "");
    CAttrMap assignments;
    for (const auto& [name, value] : {std::pair{"interface-client", "ui.client"}, {"param-registry", "plugin.c-reg"},
                                      {"store-name", "user-banks"}, {"is-global-data", "false"},
                                      {"is-root-view", "false"}, {"is-popup-window", "false"}})
        assignments.valueFor(name).setText(value);
    CObject* made = nullptr;
    ASSERT_EQ(takeFirstLine(holder->findObject(".main")->createChild(made, "ui:presets", "m", true, &assignments, nullptr)), "");
    auto* manager = dynamic_cast<CPresetManager*>(made);
    ASSERT_NE(manager, nullptr);
    settle();
    ASSERT_NE(manager->getBankList(), nullptr);
    EXPECT_EQ(rows(manager->getBankList()), (Rows{"Session Bank", "Factory ROM"}));
    auto* add = dynamic_cast<CView*>(manager->findObject(".bank-buttons.add"));
    ASSERT_NE(add, nullptr);
    ASSERT_EQ(takeFirstLine(add->runCommand("mouse-release", nullptr)), "");
    settle();
    EXPECT_EQ(rows(manager->getBankList()), (Rows{"Session Bank", "Factory ROM", "New bank"}));
    EXPECT_FALSE(isDisabled(manager, ".preset-buttons.add"));
    // Each failure opens the panel's error window, which says what failed.
    for (const char* command : {"error-bank-load", "error-bank-save", "error-preset-load", "error-preset-save", "error-preset-type"}) {
        SCOPED_TRACE(command);
        const CObject* failure = manager->findObject(CFlexString((std::string(".") + command).c_str()));
        ASSERT_NE(failure, nullptr);
        EXPECT_EQ(text(failure->getAttrString("run-event")), "popup-toggle");
        const CObject* params = failure->findObject(failure->getAttrString("run-event-params"));
        ASSERT_NE(params, nullptr);
        EXPECT_EQ(params->getAttrString("popup-tag"), manager->getAttrString("win-error-message-tag"));
        EXPECT_NE(params->findObject(".title-message"), nullptr);
    }
}

} // namespace
