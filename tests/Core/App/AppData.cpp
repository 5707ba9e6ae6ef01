// Application-data stores in a temporary folder: round trips through the cache and the disk,
// record ids and reloads, defaults, listeners and item numbers, the portable settings folder and
// the program-side folder, and writes that fail without losing the stored setting.
#include "Core/App/CAppData.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/CompressedRecord.h"

#include "support/DamagedRecords.h"
#include "support/FakeFileSystem.h"
#include "support/TempFolder.h"
#include "support/UnprivilegedChild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace qlx;
using testsupport::TempFolder;
namespace fs = std::filesystem;

using Bytes = CInlineBuf<std::uint8_t>;

Bytes bytesOf(const std::string& content)
{
    Bytes bytes;
    bytes.allocate(static_cast<int>(content.size()));
    std::copy(content.begin(), content.end(), bytes.begin());
    return bytes;
}

std::string textOf(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The item file as a store writes it: one "dstr" record of the string.
std::string stringRecord(const char* value)
{
    CWriteSeqBuffer payloadBuffer(2048);
    EXPECT_EQ(discardError(payloadBuffer.writeString(value)), false);
    Bytes payload;
    payloadBuffer.takeData(payload);
    CWriteSeqBuffer record(2048);
    EXPECT_EQ(discardError(record.writeCompressedData(payload, recordIdString)), false);
    Bytes bytes;
    record.takeData(bytes);
    return textOf(bytes);
}

std::string readString(CAppData& store, const char* name, const char* defaultValue = "(default)")
{
    CFlexString value;
    store.readString(value, name, defaultValue);
    return value.toUtf8();
}

// Counts the writes it hears, with the last update record.
class CCountingListener : public CAppDataListener<int> {
public:
    CCountingListener() : CAppDataListener<int>(nullptr) {}
    ~CCountingListener() override { attach(nullptr, nullptr); }
    void onUpdate(const CUpdateInfo* info) override
    {
        ++heard;
        last = *info;
    }
    int heard = 0;
    CUpdateInfo last;
};

// A program folder and a user folder inside a temporary folder, and stores of the program's
// three kinds resolved from them.
class AppData : public ::testing::Test {
protected:
    std::string programFolder() const { return temp / "program/"; }
    std::string userFolder() const { return temp / "user/"; }
    std::string userItem(const std::string& store, const std::string& file) const { return userFolder() + store + file; }

    template <class Store>
    std::unique_ptr<Store> makeStore() const
    {
        auto store = std::make_unique<Store>();
        store->setBaseFolders(programFolder().c_str(), userFolder().c_str());
        return store;
    }

    // Names left in a folder, to see that no temporary file stays behind.
    static std::vector<std::string> namesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder temp{"appdata", testsupport::EFolderUsers::anyUser};
    const std::string localFolder = "Quenlar/Corvallo/zentrova/";
};

TEST_F(AppData, StringRoundTripThroughCacheAndDisk)
{
    auto store = makeStore<CAppDataLocal>();
    store->writeString("input-file", "/music/{live}/take 1.wav", nullptr);
    EXPECT_EQ(store->getStoreFolder().toUtf8(), userFolder() + localFolder);
    EXPECT_EQ(readString(*store, "input-file"), "/music/{live}/take 1.wav");
    EXPECT_EQ(namesIn(userFolder() + localFolder), std::vector<std::string>{"AppDataLocal_input-file"});
    EXPECT_EQ(testsupport::readWholeFile(userItem(localFolder, "AppDataLocal_input-file")),
              stringRecord("/music/{live}/take 1.wav"));

    auto fresh = makeStore<CAppDataLocal>();
    EXPECT_EQ(readString(*fresh, "input-file"), "/music/{live}/take 1.wav");
    EXPECT_EQ(readString(*fresh, "output-file"), "(default)");
}

// The item file's new name is made durable: a power cut after the write brings no old setting back.
TEST_F(AppData, ItemFilesReplacedAreMadeDurableWithTheirFolder)
{
    auto store = makeStore<CAppDataLocal>();
    store->writeString("input-file", "/first.wav", nullptr);
    std::vector<std::string> calls;
    testsupport::FakeFileSystem files;
    files.hook = [&](const std::string& operation, const std::string& path, const std::string& to) {
        if (operation == "replaceFile" || operation == "syncFolder")
            calls.push_back(operation + (to.empty() ? "" : " -> " + to) + (operation == "syncFolder" ? " " + path : ""));
        return 0;
    };
    store->writeString("input-file", "/second.wav", nullptr);
    const std::string item = userItem(localFolder, "AppDataLocal_input-file");
    EXPECT_EQ(calls, (std::vector<std::string>{"replaceFile -> " + item,
                                               "syncFolder " + userFolder() + localFolder.substr(0, localFolder.size() - 1)}));
    EXPECT_EQ(readString(*makeStore<CAppDataLocal>(), "input-file"), "/second.wav");
}

TEST_F(AppData, BinaryItemsKeepTheirRecordIdAndReloadFallsBackToTheCache)
{
    auto store = makeStore<CAppDataGlobal>();
    const std::string palette(300, '\x7f');
    store->write("ui-palette", bytesOf(palette), nullptr, recordIdAppData);

    Bytes payload = bytesOf("stale");
    store->read("ui-palette", payload, recordIdAppData, false);
    EXPECT_EQ(textOf(payload), palette);
    // Another record id gives nothing, from the cache, without looking at the disk.
    fs::remove(userItem("Quenlar/", "AppDataGlobal_ui-palette"));
    store->read("ui-palette", payload, recordIdList, false);
    EXPECT_EQ(payload.size(), 0);
    // A reload reads the disk; the file is gone, so the cached bytes serve.
    store->read("ui-palette", payload, recordIdList, true);
    EXPECT_EQ(textOf(payload), palette);

    // A reload that finds a newer file takes it.
    store->write("ui-palette", bytesOf("first"), nullptr, recordIdAppData);
    auto other = makeStore<CAppDataGlobal>();
    other->write("ui-palette", bytesOf("second"), nullptr, recordIdAppData);
    store->read("ui-palette", payload, recordIdAppData, false);
    EXPECT_EQ(textOf(payload), "first");
    store->read("ui-palette", payload, recordIdAppData, true);
    EXPECT_EQ(textOf(payload), "second");
}

TEST_F(AppData, MissingEmptyAndDamagedStrings)
{
    auto store = makeStore<CAppDataLocal>();
    EXPECT_EQ(readString(*store, "bit-depth"), "(default)");
    store->writeString("bit-depth", "", nullptr);
    EXPECT_EQ(readString(*store, "bit-depth"), ""); // a stored empty string is a string
    // A payload that is no string: a byte count far beyond the bytes.
    store->write("bandwidth", bytesOf("\xff\xff\x00\x00"), nullptr, recordIdString);
    EXPECT_EQ(readString(*store, "bandwidth"), "");
    store->write("bandwidth", Bytes(), nullptr, recordIdString);
    EXPECT_EQ(readString(*store, "bandwidth"), "(default)");
}

// An item of a few kilobytes that unpacks to 64 MB of zeros, of each kind that a start reads: it
// is read as no item, before the bytes it declares are reserved, so the read costs what reading a
// good item costs (deflate packs zeros a thousandfold; the record cap alone is 256 MB). A good item
// over 1 MB that packs as tightly as the program's own still reads.
TEST_F(AppData, AnItemThatUnpacksFarBeyondItsSizeIsRefusedWithoutTheMemoryItDeclares)
{
    constexpr std::int32_t kDeclaredByteCount = 64 << 20;
    const struct {
        const char* name;
        std::int32_t recordId;
    } items[] = {{"default-preset", recordIdPreset}, {"user-banks", recordIdList}, {"ui-palette-cache", recordIdAppData}};
    for (const auto& item : items) {
        SCOPED_TRACE(item.name);
        const std::string record = testsupport::zerosRecord(item.recordId, kDeclaredByteCount);
        ASSERT_LT(record.size(), 256u << 10);
        fs::create_directories(userFolder() + localFolder);
        testsupport::writeFileBytes(userItem(localFolder, std::string("AppDataLocal_") + item.name), record);
        auto store = makeStore<CAppDataLocal>();
        Bytes payload = bytesOf("stale");
        const std::int64_t growth = testsupport::peakGrowthOf([&] { store->read(item.name, payload, item.recordId, false); });
        EXPECT_EQ(payload.size(), 0);
        EXPECT_LT(growth, 8 << 20) << "the read reserved what the item declares";
    }
    // Mostly zeros with a byte here and there: it packs as tightly as the program's own items.
    Bytes good;
    good.allocate(2 << 20);
    std::mt19937 random(57);
    for (int index = 0; index < good.size(); ++index)
        good[index] = std::uint8_t(random() % 24 == 0 ? random() : 0);
    auto store = makeStore<CAppDataLocal>();
    store->write("ui-palette-cache", good, nullptr, recordIdAppData);
    ASSERT_LT(fs::file_size(userItem(localFolder, "AppDataLocal_ui-palette-cache")), std::uintmax_t(good.size()) / 8);
    Bytes payload;
    makeStore<CAppDataLocal>()->read("ui-palette-cache", payload, recordIdAppData, false);
    EXPECT_EQ(payload.size(), good.size());
}

TEST_F(AppData, EmbeddedDefaultStandsInForAMissingFile)
{
    static const std::string record = stringRecord("Gray");
    CAppData::setEmbeddedDefaults([](const CFlexString& name, const std::uint8_t*& bytes, std::int32_t& byteCount) {
        if (name != "AppDataLocal_uicolor-name")
            return false;
        bytes = reinterpret_cast<const std::uint8_t*>(record.data());
        byteCount = static_cast<std::int32_t>(record.size());
        return true;
    });
    auto local = makeStore<CAppDataLocal>();
    auto global = makeStore<CAppDataGlobal>();
    EXPECT_EQ(readString(*local, "uicolor-name"), "Gray");
    EXPECT_EQ(readString(*global, "uicolor-name"), "(default)"); // another prefix, another resource
    local->writeString("uicolor-name", "Blue", nullptr);
    EXPECT_EQ(readString(*makeStore<CAppDataLocal>(), "uicolor-name"), "Blue");
    CAppData::setEmbeddedDefaults(nullptr);
}

TEST_F(AppData, StoreWithoutAFolderReadsNoItemFromTheCurrentFolder)
{
    // The program started in a folder that happens to hold a file of an item's name.
    temp.makeFile("started-here/AppDataLocal_input-file", stringRecord("/not/chosen.wav"));
    const fs::path previous = fs::current_path();
    fs::current_path(temp / "started-here");
    CAppDataLocal store;
    store.setBaseFolders("", "");
    const std::string value = readString(store, "input-file");
    fs::current_path(previous);
    EXPECT_EQ(value, "(default)");
}

TEST_F(AppData, ListenersOfAnItemHearEachWriteOfThatStoreOnly)
{
    auto local = makeStore<CAppDataLocal>();
    auto group = makeStore<CAppDataGroup>();
    CCountingListener first, second, otherItem, otherStore;
    first.attachToItem(local.get(), "frames-per-second");
    second.attachToItem(local.get(), "frames-per-second");
    otherItem.attachToItem(local.get(), "drag-precision");
    otherStore.attachToItem(group.get(), "frames-per-second");

    const int sender = 0;
    local->writeString("frames-per-second", "60", &sender);
    EXPECT_EQ(first.heard, 1);
    EXPECT_EQ(second.heard, 1);
    EXPECT_EQ(first.last.sender, &sender);
    EXPECT_EQ(first.last.updateId, local->getNameId("frames-per-second"));
    EXPECT_EQ(otherItem.heard, 0);
    EXPECT_EQ(otherStore.heard, 0);
}

TEST_F(AppData, NamesAreNumberedInTheOrderTheStoreMeetsThem)
{
    auto store = makeStore<CAppDataGroup>();
    Bytes payload;
    store->read("read-first", payload, recordIdString, false);
    store->writeString("written-second", "x", nullptr);
    CCountingListener listener;
    listener.attachToItem(store.get(), "listened-third");
    EXPECT_EQ(store->getNameId("read-first"), 1);
    EXPECT_EQ(store->getNameId("written-second"), 2);
    EXPECT_EQ(listener.getUpdateId(), 3);
    EXPECT_EQ(store->getNameId("read-first"), 1);
}

TEST_F(AppData, PortableSettingsFolderTakesPrecedenceAndOtherFoldersAreStillRead)
{
    fs::create_directories(temp / "program/Quenlar Settings");
    temp.makeFile("user/" + localFolder + "AppDataLocal_only-in-user", stringRecord("from the user folder"));
    temp.makeFile("program/zentrova/AppDataLocal_only-beside", stringRecord("beside the program"));
    temp.makeFile("program/zentrova/AppDataGlobal_only-beside", stringRecord("not for the global store"));
    temp.makeFile("program/Quenlar Settings/Corvallo/zentrova/AppDataLocal_everywhere", stringRecord("portable"));
    temp.makeFile("user/" + localFolder + "AppDataLocal_everywhere", stringRecord("user"));

    auto local = makeStore<CAppDataLocal>();
    local->writeString("output-file", "/out.wav", nullptr);
    EXPECT_EQ(local->getStoreFolder().toUtf8(), programFolder() + "Quenlar Settings/Corvallo/zentrova/");
    EXPECT_TRUE(fs::exists(temp / "program/Quenlar Settings/Corvallo/zentrova/AppDataLocal_output-file"));
    EXPECT_FALSE(fs::exists(userItem(localFolder, "AppDataLocal_output-file")));
    EXPECT_EQ(readString(*local, "only-in-user"), "from the user folder");
    EXPECT_EQ(readString(*local, "only-beside"), "beside the program");
    EXPECT_EQ(readString(*local, "everywhere"), "portable");

    auto global = makeStore<CAppDataGlobal>();
    EXPECT_EQ(readString(*global, "only-beside"), "(default)");
    global->writeString("uicolor-presets", "x", nullptr);
    EXPECT_TRUE(fs::exists(temp / "program/Quenlar Settings/AppDataGlobal_uicolor-presets"));
}

// An installed program is the file zentrova in <prefix>/bin/, where no folder of that name can be:
// its program side is the installation's data folder. Elsewhere it is the folder beside the program.
TEST_F(AppData, TheProgramSideFolderOfAnInstalledProgramIsItsDataFolder)
{
    const struct {
        const char* name;
        std::string programFolder;
        std::string itemFile;
    } cases[] = {
        {"installed", "usr/bin/", "usr/share/zentrova/AppDataLocal_side"},
        {"run from the build", "build/test/bin/", "build/test/share/zentrova/AppDataLocal_side"},
        {"a program folder of its own", "opt/zentrova-1/", "opt/zentrova-1/zentrova/AppDataLocal_side"},
        {"a folder that only ends in bin", "opt/cabin/", "opt/cabin/zentrova/AppDataLocal_side"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        temp.makeFile(testCase.itemFile, stringRecord(testCase.name));
        CAppDataLocal store;
        store.setBaseFolders((temp / testCase.programFolder).c_str(), userFolder().c_str());
        EXPECT_EQ(readString(store, "side"), testCase.name);
        fs::remove(temp / testCase.itemFile);
    }
}

// What a reporter of unsaved settings hears: "folder | reason" per report.
std::vector<std::string> unsavedReports;

void recordUnsaved(const CFlexString& folder, const CFlexString& reason)
{
    unsavedReports.push_back(folder.toUtf8() + " | " + reason.toUtf8());
}

// Reports to recordUnsaved while it lives, armed anew.
struct CUnsavedRecorder {
    CUnsavedRecorder()
    {
        unsavedReports.clear();
        CAppData::setUnsavedSettingsReporter(recordUnsaved);
    }
    ~CUnsavedRecorder() { CAppData::setUnsavedSettingsReporter(nullptr); }
};

// A write that cannot reach the disk still holds for the run: readers and the item's listeners (a
// window showing it) agree on the new value, the file keeps the old one, and the user is told
// once, with the folder and the system's reason.
TEST_F(AppData, FailedWriteHoldsForTheRunAndIsReportedOnce)
{
    auto store = makeStore<CAppDataLocal>();
    store->writeString("input-file", "/old.wav", nullptr);
    CUnsavedRecorder recorder;
    CCountingListener listener;
    listener.attachToItem(store.get(), "input-file");

    // A record too large for a string item is refused before anything is written or told.
    const std::string oversized(CInputStream::kMaxStringByteCount + 100, 'a');
    store->write("input-file", bytesOf(oversized), nullptr, recordIdString);
    EXPECT_EQ(listener.heard, 0);
    EXPECT_EQ(readString(*store, "input-file"), "/old.wav");
    EXPECT_TRUE(unsavedReports.empty());

    // A read-only folder: the new file cannot be made.
    const std::string folder = userFolder() + localFolder;
    testsupport::runUnprivileged(temp, [&] {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        store->writeString("input-file", "/new.wav", nullptr);
        store->writeString("output-file", "/new_ztv.wav", nullptr);
        fs::permissions(folder, fs::perms::owner_all);
        EXPECT_EQ(listener.heard, 1);
        EXPECT_EQ(readString(*store, "input-file"), "/new.wav");
        EXPECT_EQ(readString(*store, "output-file"), "/new_ztv.wav");
        EXPECT_EQ(readString(*makeStore<CAppDataLocal>(), "input-file"), "/old.wav");
        ASSERT_EQ(unsavedReports.size(), 1u);
        EXPECT_EQ(unsavedReports[0].rfind(folder + " | Unable to open file '" + folder + "AppDataLocal_input-file.temporary_", 0), 0u)
            << unsavedReports[0];
        EXPECT_NE(unsavedReports[0].find("for creating (error 13: Permission denied)."), std::string::npos) << unsavedReports[0];
    });
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"AppDataLocal_input-file"});
}

// The new item file is made, but cannot take the item's name (a folder holds it): the report says
// why in the system's words, and no work file is left.
TEST_F(AppData, AnItemFileThatCannotBeReplacedIsReportedWithTheSystemsReason)
{
    auto store = makeStore<CAppDataLocal>();
    store->writeString("input-file", "/old.wav", nullptr);
    const std::string folder = userFolder() + localFolder;
    fs::create_directories(folder + "AppDataLocal_output-file/in-the-way");
    CUnsavedRecorder recorder;
    store->writeString("output-file", "/new_ztv.wav", nullptr);
    EXPECT_EQ(readString(*store, "output-file"), "/new_ztv.wav");
    ASSERT_EQ(unsavedReports.size(), 1u);
    EXPECT_EQ(unsavedReports[0], folder + " | Unable to replace file '" + folder +
                                     "AppDataLocal_output-file' (error 21: Is a directory).")
        << unsavedReports[0];
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"AppDataLocal_input-file", "AppDataLocal_output-file"}));
}

TEST_F(AppData, StoreWithoutAFolderHoldsWritesForTheRunAndSaysWhy)
{
    const std::string plainFile = temp.makeFile("plain-file");
    const struct {
        const char* name;
        std::string programFolder;
        std::string userFolder;
        std::string report;
    } cases[] = {
        {"no folder known", "", "",
         " | There is no folder for settings: neither a settings folder beside the program nor the user's "
         "application-data folder is known."},
        {"user folder cannot be made", "", plainFile + "/",
         plainFile + "/" + localFolder + " | Unable to create folder '" + plainFile + "/" + localFolder +
             "' (error 17: File exists)."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CUnsavedRecorder recorder;
        CAppDataLocal store;
        store.setBaseFolders(testCase.programFolder.c_str(), testCase.userFolder.c_str());
        CCountingListener listener;
        listener.attachToItem(&store, "input-file");
        store.writeString("input-file", "/a.wav", nullptr);
        store.writeString("input-file", "/b.wav", nullptr);
        EXPECT_EQ(listener.heard, 2);
        EXPECT_EQ(readString(store, "input-file"), "/b.wav");
        EXPECT_EQ(unsavedReports, std::vector<std::string>{testCase.report});
    }
}

} // namespace
