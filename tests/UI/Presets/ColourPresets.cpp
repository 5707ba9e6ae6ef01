// The colour schemes the program ships: the embedded default "AppDataGlobal_uicolor-presets",
// written at build time through the colour registry, offered by a quick preset selector while the
// user has no file of it; a damaged or foreign file of the user's is logged, offers nothing, stays
// byte for byte, and a list stored later replaces it.
#include "../Binding/ParamViewFixture.h"

#include "Core/App/CAppData.h"
#include "Core/Streams/CompressedRecord.h"
#include "Core/Streams/ResourceMap.h"
#include "UI/Controls/CQuickPresetSelector.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace paramviewtest;
namespace fs = std::filesystem;

using Names = std::vector<std::string>;

class ColourPresets : public ParamViewFixture {
protected:
    void SetUp() override
    {
        ParamViewFixture::SetUp();
        registerResources();
        CAppData::setEmbeddedDefaults(findResource);
    }
    void TearDown() override
    {
        ParamViewFixture::TearDown();
        CAppData::setEmbeddedDefaults(nullptr);
    }
    CQuickPresetSelector* loadSelector()
    {
        CObject* holder = loadUnderArr(
            R"(<root><core:object name="win"/><ui:view name="main" is-root-view="true" window="ui.arr.win">)"
            R"(<ui:quick-preset-selector name="q" interface-client="ui.client" param-registry="plugin.c-reg" )"
            R"(store-name="uicolor-presets" is-global-data="true"/></ui:view></root>)");
        EXPECT_EQ(mLoadError, "");
        poll(client);
        return dynamic_cast<CQuickPresetSelector*>(holder->findObject(".main.q"));
    }
    static Names names(const CQuickPresetSelector* selector)
    {
        Names all;
        for (const CFlexString* name : selector->getMainNames())
            all.push_back(text(*name));
        return all;
    }
    static std::string readWholeFile(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The user's file of the item, in the global store's folder (found without reading the item:
    // the store would keep what it read and give that for a file it cannot read).
    fs::path userFile() const
    {
        const fs::path folder = appData.folder.path() / "user/Quenlar";
        fs::create_directories(folder);
        return folder / "AppDataGlobal_uicolor-presets";
    }
};

TEST_F(ColourPresets, TheShippedSchemesAreOfferedUntilTheUserStoresOthers)
{
    CQuickPresetSelector* selector = loadSelector();
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(names(selector), (Names{"Gray", "Slate", "Moss", "Rust", "Plum"}));

    // Each scheme is a preset of the colour registry holding the palette's value; the schemes differ.
    CPresetBankList shipped;
    ASSERT_EQ(takeFirstLine(shipped.load(CAppDataGlobal::instance(), "uicolor-presets", true)), "");
    ASSERT_EQ(shipped.getCount(), 1);
    const CAudioPresetBank* bank = shipped.getBank(0);
    std::vector<std::int32_t> sizes;
    for (const CAudioPreset* preset : bank->getPresets()) {
        SCOPED_TRACE(text(preset->getName()));
        EXPECT_EQ(text(preset->getName()).rfind("uicolor:", 0), 0u);
        const auto* palette = preset->getEntries().find("palette");
        ASSERT_NE(palette, nullptr);
        sizes.push_back(palette->value.size());
    }
    const auto bytesOf = [bank](int index) {
        const CInlineBuf<std::uint8_t>& value = bank->getPreset(index)->getEntries().find("palette")->value;
        return std::string(reinterpret_cast<const char*>(value.data()), std::size_t(value.size()));
    };
    EXPECT_NE(bytesOf(0), bytesOf(1));
    EXPECT_GT(sizes.front(), 100);

    // Stored by a preset manager (here the list itself): offered after the update.
    CPresetBankList mine;
    mine.insertBank(0)->appendPreset()->setName("uicolor:Mine");
    mine.store(CAppDataGlobal::instance(), "uicolor-presets", nullptr);
    eventtest::pumpMessages();
    EXPECT_EQ(names(selector), (Names{"Mine"}));
}

TEST_F(ColourPresets, ADamagedOrForeignFileIsLoggedKeptAndOffersNothing)
{
    const fs::path file = userFile();
    CWriteSeqBuffer foreign(64);
    CInlineBuf<std::uint8_t> bytes;
    bytes.resize(8);
    ASSERT_EQ(takeFirstLine(foreign.writeCompressedData(bytes, recordIdAppData)), "");
    CInlineBuf<std::uint8_t> foreignRecord;
    foreign.takeData(foreignRecord);
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"garbage", "not a record at all"},
        {"a record of another kind", std::string(reinterpret_cast<const char*>(foreignRecord.data()), foreignRecord.size())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
        LogRecorder log;
        CQuickPresetSelector* selector = loadSelector();
        ASSERT_NE(selector, nullptr);
        EXPECT_EQ(names(selector), Names{});
        EXPECT_NE(logText(log).find("Unreadable application data '"), std::string::npos) << logText(log);
        CObject::destroyObject(ui->findChild("arr"));
        eventtest::pumpMessages();
        EXPECT_EQ(readWholeFile(file), c.content);
    }
}

} // namespace
