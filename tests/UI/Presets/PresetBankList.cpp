// The shared user banks, the id check of loaded presets and preset and bank files, without views:
// damaged items keep the banks held, and files appear only when complete.
#include "Audio/ParamTestSupport.h"

#include "Core/App/CAppData.h"
#include "Core/Streams/CWriteSeqBuffer.h"
#include "Core/Streams/CompressedRecord.h"
#include "UI/Presets/CPresetBankList.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace paramtest;
namespace fs = std::filesystem;

// Bank names and their presets' names, as "Bank[a,b] Other[]".
std::string describe(const CPresetBankList& list)
{
    std::string line;
    for (int index = 0; index < list.getCount(); ++index) {
        const CAudioPresetBank* bank = list.getBank(index);
        line += (line.empty() ? "" : " ") + text(bank->getName()) + "[";
        for (int preset = 0; preset < bank->getPresetCount(); ++preset)
            line += (preset ? "," : "") + text(bank->getPreset(preset)->getName());
        line += "]";
    }
    return line;
}

void addBank(CPresetBankList& list, const char* name, std::initializer_list<const char*> presets)
{
    CAudioPresetBank* bank = list.insertBank(list.getCount());
    bank->setName(name);
    for (const char* presetName : presets) {
        CAudioPreset* preset = bank->appendPreset();
        preset->setName(presetName);
        preset->getOrAddEntry("palette").resize(3);
    }
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The payload as the store keeps an "alst" item.
void writeItem(const char* name, const std::string& payload)
{
    CInlineBuf<std::uint8_t> bytes;
    bytes.resize(std::int32_t(payload.size()));
    std::copy(payload.begin(), payload.end(), bytes.data());
    CAppDataLocal::instance().write(name, bytes, nullptr, recordIdList);
}

std::string payloadOf(const CPresetBankList& list)
{
    CWriteSeqBuffer buffer(256);
    EXPECT_EQ(takeFirstLine(list.write(buffer)), "");
    CInlineBuf<std::uint8_t> bytes;
    buffer.takeData(bytes);
    return std::string(reinterpret_cast<const char*>(bytes.data()), std::size_t(bytes.size()));
}

class PresetBankList : public ::testing::Test {
protected:
    TempAppData appData;
};

TEST_F(PresetBankList, BanksGoThroughTheSharedItemAndStayWhenItIsMissingOrDamaged)
{
    CPresetBankList written;
    addBank(written, "Mine", {"uicolor:Dark", "uicolor:Light"});
    addBank(written, "Empty", {});
    written.store(CAppDataLocal::instance(), "banks", nullptr);
    CPresetBankList read;
    ASSERT_EQ(takeFirstLine(read.load(CAppDataLocal::instance(), "banks", true)), "");
    EXPECT_EQ(describe(read), "Mine[uicolor:Dark,uicolor:Light] Empty[]");

    // A missing item and one of no bytes leave the banks held; so does every damaged form, which
    // is reported: before, the banks read so far (the failing one half read) replaced them, and
    // the next store wrote that back over the good item.
    ASSERT_EQ(takeFirstLine(read.load(CAppDataLocal::instance(), "no-such-item", true)), "");
    writeItem("empty", "");
    ASSERT_EQ(takeFirstLine(read.load(CAppDataLocal::instance(), "empty", true)), "");
    const std::string whole = payloadOf(written);
    std::string claimsMore = whole;
    claimsMore[0] = char(200); // 200 banks announced, two there
    const struct {
        const char* name;
        std::string payload;
    } damaged[] = {
        {"cut in the second preset", whole.substr(0, whole.size() - 20)},
        {"count beyond the bytes", claimsMore},
        {"count of 2^32-1", std::string("\xff\xff\xff\xff", 4) + whole.substr(4)},
        {"three bytes", whole.substr(0, 3)},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        writeItem("bad", c.payload);
        EXPECT_NE(takeFirstLine(read.load(CAppDataLocal::instance(), "bad", true)), "");
        EXPECT_EQ(describe(read), "Mine[uicolor:Dark,uicolor:Light] Empty[]");
    }

    // A stored count of 0 empties the list.
    CPresetBankList none;
    none.store(CAppDataLocal::instance(), "banks", nullptr);
    ASSERT_EQ(takeFirstLine(read.load(CAppDataLocal::instance(), "banks", true)), "");
    EXPECT_EQ(read.getCount(), 0);
}

TEST_F(PresetBankList, TheIdCheckAcceptsTheRegistryAndTheCompatibleIdOnly)
{
    const struct {
        const char* name;
        const char* registryId;
        const char* compatibleId;
        bool isAccepted;
        const char* after;
    } cases[] = {
        {"uicolor:Dark", "uicolor", "", true, "uicolor:Dark"},
        {"old:Dark", "uicolor", "old", true, "uicolor:Dark"},
        {"uicolor:Dark", "uicolor", "old", true, "uicolor:Dark"},
        {"other:Dark", "uicolor", "old", false, "other:Dark"},
        {"Uicolor:Dark", "uicolor", "", false, "Uicolor:Dark"},
        {"Dark", "uicolor", "", false, "Dark"},
        {"Dark", "", "", true, "Dark"}, // no registry id yet: only presets without an id pass
        {":Dark", "", "", true, ":Dark"},
        {"uicolor:Dark", "", "", false, "uicolor:Dark"},
        {"a:b:c", "a", "", true, "a:b:c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAudioPreset preset;
        preset.setName(c.name);
        EXPECT_EQ(CPresetBankList::acceptPreset(preset, c.registryId, c.compatibleId), c.isAccepted);
        EXPECT_EQ(text(preset.getName()), c.after);
    }
    EXPECT_EQ(text(CPresetBankList::getDisplayName("a:b:c")), "b:c");
    EXPECT_EQ(text(CPresetBankList::getDisplayName("plain")), "plain");
}

// A big preset written in a child whose files may grow to 4 KiB: the system refuses the bytes
// beyond, as on a full disk. The child's exit code: 0 when the write failed, 1 when it succeeded.
int writeWithFileLimit(const std::string& path, const CAudioPreset& preset)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        ::_exit(discardError(writePresetFile(path.c_str(), preset)) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

TEST_F(PresetBankList, PresetAndBankFilesAppearWholeOrKeepTheOldFile)
{
    testsupport::TempFolder folder("preset-files");
    CAudioPreset preset;
    preset.setName("uicolor:Dark");
    preset.getOrAddEntry("palette").resize(100);
    const std::string presetPath = folder / "Dark.cpf";
    ASSERT_EQ(takeFirstLine(writePresetFile(presetPath.c_str(), preset)), "");
    CAudioPreset readBack;
    ASSERT_EQ(takeFirstLine(readBack.loadFile(presetPath.c_str())), "");
    EXPECT_EQ(text(readBack.getName()), "uicolor:Dark");
    EXPECT_EQ(readBack.getEntries().find("palette")->value.size(), 100);

    CPresetBankList list;
    addBank(list, "Mine", {"uicolor:A", "uicolor:B"});
    const std::string bankPath = folder / "Mine.cbf";
    ASSERT_EQ(takeFirstLine(writeBankFile(bankPath.c_str(), *list.getBank(0))), "");
    CAudioPresetBank bank;
    ASSERT_EQ(takeFirstLine(bank.loadFile(bankPath.c_str())), "");
    EXPECT_EQ(bank.getPresetCount(), 2);

    // Rewritten in place, the old file was emptied first and then cut at the limit.
    const std::string oldBytes = readWholeFile(presetPath);
    CAudioPreset big;
    big.setName("uicolor:Big");
    CInlineBuf<std::uint8_t>& entry = big.getOrAddEntry("palette");
    entry.resize(200000);
    for (std::int32_t index = 0; index < entry.size(); ++index)
        entry.data()[index] = std::uint8_t(index * 2654435761u >> 24); // does not compress below the limit
    EXPECT_EQ(writeWithFileLimit(presetPath, big), 0);
    EXPECT_TRUE(readWholeFile(presetPath) == oldBytes) << "the old file changed";
    // Into a folder that does not exist: an error, no file.
    EXPECT_NE(takeFirstLine(writePresetFile((folder / "none/x.cpf").c_str(), preset)), "");
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder.path()))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Dark.cpf", "Mine.cbf"})); // no temporary file left
}

} // namespace
