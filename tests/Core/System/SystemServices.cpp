// CSystem on the real file system: file lists by masks, hidden entries, recursion and symbolic
// links, folders, moves that never replace, the program and application-data folders.
#include "Core/Errors/CErrorChain.h"
#include "Core/System/CSystem.h"

#include "support/StreamTestHelpers.h"
#include "support/TempFolder.h"
#include "support/UnprivilegedChild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qlx {
namespace {

using streamtest::takeLines;
using streamtest::takeMessage;
using testsupport::readWholeFile;
using testsupport::TempFolder;

// Builds the mask list that collectFiles takes; an empty initializer list gives an array without
// masks.
COwnedArray<CFlexString> masks(std::initializer_list<const char*> texts)
{
    COwnedArray<CFlexString> list;
    for (const char* text : texts)
        list.addNew(text);
    return list;
}

// "path" for a file, "path/" for a folder entry, relative to root, in list order.
std::vector<std::string> listed(const CFileList& list, const std::string& root)
{
    std::vector<std::string> entries;
    for (const auto& node : list) {
        // With root "/tmp/x/" the key "/tmp/x/sub/e.wav" becomes "sub/e.wav", and the part after
        // its last slash must equal the stored name. For a path without a slash rfind gives npos,
        // and adding 1 wraps to 0, so the whole path is compared.
        std::string path = node.key.toUtf8();
        EXPECT_EQ(path.rfind(root, 0), 0u) << path;
        path.erase(0, root.size());
        EXPECT_EQ(path.substr(path.rfind('/') + 1), node.value.name.toUtf8());
        entries.push_back(node.value.isFolder ? path + "/" : path);
    }
    return entries;
}

// Gives each test a fresh tree with mixed-case extensions, hidden files and folders, two nested
// levels and four symbolic links. A name added to SetUp can change the expected lists of the tests
// below.
class CollectFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a.wav", "B.WAV", "c.wav.bak", "d.aiff", "notes.txt", ".hidden.wav", "sub/e.wav",
                                 "sub/deeper/f.AIFF", ".hidden-folder/g.wav", "sub/.h.wav"})
            folder.makeFile(name);
        namespace fs = std::filesystem;
        // Links to folders, one of them a loop back to the root, are not followed; a link to a
        // file lists as the file.
        fs::create_directory_symlink(folder.path() / "sub", folder.path() / "link-to-sub");
        // If the scan followed this link, it would come back to the root from inside "sub" and go
        // round again.
        fs::create_directory_symlink(folder.path(), folder.path() / "sub/loop");
        fs::create_symlink(folder.path() / "a.wav", folder.path() / "linked.wav");
        // The target is not created, so this entry exists as a link without a file behind it. The
        // expected lists leave it out, even where no include mask is given.
        fs::create_symlink(folder.path() / "gone.wav", folder.path() / "dangling.wav");
    }

    TempFolder folder{"collect"};
};

TEST_F(CollectFilesTest, MasksHiddenEntriesRecursionAndLinks)
{
    // Masks ignore case here, so "*.wav" takes "B.WAV" and "b*" excludes it. Results come in byte
    // order of the path, which puts 'B' before 'a' and "sub/deeper/f.AIFF" before "sub/e.wav".
    // Folder entries need both flags and appear without matching an include mask: "sub/" is listed
    // under "*.wav". A mask must cover the whole name, so "*.wav" leaves out "c.wav.bak".
    const struct {
        const char* what;
        bool recursive;
        bool includeFolders;
        std::initializer_list<const char*> include;
        std::initializer_list<const char*> exclude;
        std::vector<std::string> expected;
    } cases[] = {
        {"audio masks, this folder", false, false, {"*.wav", "*.aiff"}, {}, {"B.WAV", "a.wav", "d.aiff", "linked.wav"}},
        {"folders flag without recursion", false, true, {"*.wav"}, {}, {"B.WAV", "a.wav", "linked.wav"}},
        {"recursive", true, false, {"*.wav", "*.aiff"}, {},
         {"B.WAV", "a.wav", "d.aiff", "linked.wav", "sub/deeper/f.AIFF", "sub/e.wav"}},
        {"recursive with folders", true, true, {"*.wav"}, {},
         {"B.WAV", "a.wav", "linked.wav", "sub/", "sub/deeper/", "sub/e.wav"}},
        {"no include masks", false, false, {}, {}, {"B.WAV", "a.wav", "c.wav.bak", "d.aiff", "linked.wav", "notes.txt"}},
        {"exclude wins", false, false, {"*"}, {"b*", "*.txt"}, {"a.wav", "c.wav.bak", "d.aiff", "linked.wav"}},
        {"one-character wildcard", false, false, {"?.wav"}, {}, {"B.WAV", "a.wav"}},
    };
    // The final slash belongs to the prefix, so that what is left after cutting it off is a
    // relative path without a leading slash.
    const std::string root = folder.path().string() + "/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFileList list;
        // An empty message means that collectFiles returned no error; the list is worth comparing
        // only then.
        ASSERT_EQ(takeMessage(CSystem::collectFiles(folder.path().string().c_str(), c.recursive, c.includeFolders, list,
                                                    masks(c.include), masks(c.exclude))),
                  "");
        EXPECT_EQ(listed(list, root), c.expected);
    }
}

// A link is told as a link, broken or not, to a file or a folder; nothing else is.
TEST_F(CollectFilesTest, LinksAreToldWhetherOrNotWhatTheyNameExists)
{
    // "dangling.wav" has no target, so the answer has to come from the link itself and not from
    // what it points to.
    for (const char* link : {"linked.wav", "dangling.wav", "link-to-sub"})
        EXPECT_TRUE(CSystem::isSymbolicLink((folder / link).c_str())) << link;
    // A path that does not exist answers false, just like a plain file or a folder.
    for (const char* other : {"a.wav", "sub", "missing.wav"})
        EXPECT_FALSE(CSystem::isSymbolicLink((folder / other).c_str())) << other;
}

TEST_F(CollectFilesTest, AFolderWithAFinalSlashGetsNoSecond)
{
    CFileList list;
    const std::string root = folder.path().string() + "/";
    ASSERT_EQ(takeMessage(CSystem::collectFiles(root.c_str(), false, false, list, masks({"a.wav"}), masks({}))), "");
    ASSERT_EQ(list.count(), 1);
    // A second slash would make the key differ from the one the same file gets when the folder is
    // given without a final slash.
    EXPECT_EQ(list.first()->key.toUtf8(), root + "a.wav");
}

TEST(CollectFiles, AMissingFolderFailsWithItsCode)
{
    TempFolder folder("collect-missing");
    const std::string missing = folder / "missing";
    CFileList list;
    const std::vector<std::string> lines =
        takeLines(CSystem::collectFiles(missing.c_str(), true, false, list, masks({}), masks({})));
    // One line for the message and one for the place that reported it. The failing folder is the
    // one asked for, so no outer level adds a location as in the next test.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Error 2 while collecting files list in '" + missing + "' path.");
    EXPECT_NE(lines[1].find("Core/System/CSystem( "), std::string::npos);
}

TEST(CollectFiles, AnUnreadableSubfolderEndsTheScanAndKeepsWhatWasFound)
{
    TempFolder folder("collect-locked", testsupport::EFolderUsers::anyUser);
    folder.makeFile("top.wav");
    folder.makeFile("locked/x.wav");
    // Root can read a folder whatever its permission bits say, so the scan runs without root's
    // rights; otherwise "locked" would open and no error would come.
    testsupport::runUnprivileged(folder, [&] {
        std::filesystem::permissions(folder.path() / "locked", std::filesystem::perms::none);
        CFileList list;
        const std::vector<std::string> lines =
            takeLines(CSystem::collectFiles(folder.path().string().c_str(), true, false, list, masks({}), masks({})));
        // The rights come back before the first assertion, because a failing ASSERT leaves the
        // lambda at once and would leave behind a folder whose contents cannot be listed or
        // removed.
        std::filesystem::permissions(folder.path() / "locked", std::filesystem::perms::owner_all);
        ASSERT_EQ(lines.size(), 3u); // the message, the subfolder's location, the caller's
        // The message names the subfolder that failed, with a final slash, and not the folder the
        // caller passed.
        EXPECT_EQ(lines[0], "Error 13 while collecting files list in '" + folder.path().string() + "/locked/' path.");
        // "top.wav" stays when the system listed it before the folder.
        ASSERT_LE(list.count(), 1);
        if (list.count() == 1) {
            EXPECT_EQ(list.first()->value.name.toUtf8(), "top.wav");
        }
    });
}

// The tests that drop root's rights still reach their folders when the test run's folder lies
// below one closed to others (a clone in root's home, mode 0700).
TEST(UnprivilegedChild, ReachesItsFolderWhenTheTestRunsFolderIsClosedToOthers)
{
    TempFolder closed("closed-home");
    // Leaves access to the owner alone, so another user cannot pass through this folder to
    // anything below it by path.
    std::filesystem::permissions(closed.path(), std::filesystem::perms::owner_all);
    const std::string testRun = closed.makeFile("clone/build/test-tmp/.keep");
    const char* previous = std::getenv("ZENTROVA_TEST_TMP");
    // The text is copied because setenv may invalidate the pointer that getenv returned.
    // Afterwards the pointer serves only to tell whether the variable was set.
    const std::string kept = previous ? previous : "";
    // The variable points into the closed folder just while the next TempFolder is constructed; it
    // is put back before the child runs, so later tests do not inherit it.
    setenv("ZENTROVA_TEST_TMP", std::filesystem::path(testRun).parent_path().c_str(), 1);
    TempFolder folder("reach", testsupport::EFolderUsers::anyUser);
    if (previous)
        setenv("ZENTROVA_TEST_TMP", kept.c_str(), 1);
    else
        unsetenv("ZENTROVA_TEST_TMP");
    testsupport::runUnprivileged(folder, [&] { EXPECT_TRUE(std::ofstream(folder / "made").good()); });
}

TEST(CollectFiles, TheEmptyFolderIsTheCurrentOne)
{
    // The file's full name serves as the mask, so other files in the current folder do not disturb
    // the count.
    const std::string name = "zentrova-collect-" + std::to_string(std::rand()) + ".probe";
    std::filesystem::path probe = std::filesystem::current_path() / name;
    { std::ofstream(probe) << ""; }
    CFileList list;
    // The error is kept in a variable so that the probe file is removed before an assertion can
    // end the test.
    CErrorChain* error = CSystem::collectFiles("", false, false, list, masks({name.c_str()}), masks({}));
    std::filesystem::remove(probe);
    ASSERT_EQ(takeMessage(error), "");
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.first()->key.toUtf8(), "./" + name);
}

TEST(SystemFolders, CreateTestAndMove)
{
    TempFolder folder("folders");
    // The empty path counts as an existing folder, yet asking to create it reports failure. A
    // caller that creates a folder for a bare file name has to allow for this.
    EXPECT_TRUE(CSystem::directoryExists(""));
    EXPECT_FALSE(CSystem::createDirectories(""));
    EXPECT_TRUE(CSystem::directoryExists(folder.path().string().c_str()));

    const std::string nested = folder / "one/two/three";
    EXPECT_FALSE(CSystem::directoryExists(nested.c_str()));
    // Creates three missing levels in one call and accepts a final slash. The repeated call below
    // also succeeds, so callers need not test for the folder first.
    EXPECT_TRUE(CSystem::createDirectories((nested + "/").c_str()));
    EXPECT_TRUE(CSystem::directoryExists(nested.c_str()));
    EXPECT_TRUE(CSystem::createDirectories(nested.c_str())); // all there already

    const std::string file = folder.makeFile("plain.txt", "text");
    EXPECT_FALSE(CSystem::directoryExists(file.c_str()));
    // A plain file stands where a parent folder would have to be, so nothing can be created below
    // it.
    EXPECT_FALSE(CSystem::createDirectories((file + "/below").c_str()));

    EXPECT_TRUE(CSystem::deleteFile(file.c_str()));
    EXPECT_FALSE(CSystem::deleteFile(file.c_str()));
}

TEST(SystemFolders, MoveNeverReplacesAnExistingFile)
{
    TempFolder folder("move");
    const std::string from = folder.makeFile("from.tmp", "new");
    const std::string taken = folder.makeFile("taken.wav", "old");
    // The result alone would not show a half-done move, so both contents are read back: the source
    // must still be there and the target unchanged.
    EXPECT_FALSE(CSystem::moveFile(from.c_str(), taken.c_str()));
    EXPECT_EQ(readWholeFile(from), "new");
    EXPECT_EQ(readWholeFile(taken), "old");

    const std::string free = folder / "free.wav";
    EXPECT_TRUE(CSystem::moveFile(from.c_str(), free.c_str()));
    EXPECT_FALSE(std::filesystem::exists(from));
    EXPECT_EQ(readWholeFile(free), "new");
    EXPECT_FALSE(CSystem::moveFile(from.c_str(), (folder / "other.wav").c_str())); // source gone
}

TEST(SystemFolders, LowerExtension)
{
    // The extension is what follows the last dot, in lower case: "take.two.WAV" gives "wav". A dot
    // at the end or no dot gives an empty text, while ".aiff" counts as an extension although
    // nothing stands before the dot.
    const struct {
        const char* name;
        const char* extension;
    } cases[] = {
        {"take.two.WAV", "wav"}, {"noext", ""}, {"ends.", ""}, {".aiff", "aiff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getLowerExtension(c.name).toUtf8(), c.extension) << c.name;
}

TEST(SystemFolders, AppDataFolderFollowsXdgConfigHomeAndIsCreated)
{
    TempFolder folder("appdata");
    // Neither "config" nor "home" exists yet, so the call has to create both levels.
    const std::string config = folder / "config/home";
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    CFlexString appData;
    // The result is stored first and checked after the environment is restored, so a failed check
    // cannot leak the changed variable into other tests.
    CSystem::getAppDataFolder(appData);
    if (saved)
        ::setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(appData.toUtf8(), config + "/");
    EXPECT_TRUE(std::filesystem::is_directory(config));
}

TEST(SystemFolders, ProgramFolderFollowsTheLastPathGiven)
{
    // The second round shows that a new path replaces the one from the first. The folder keeps its
    // final slash: "/opt/first/zentrova" gives "/opt/first/".
    for (const char* path : {"/opt/first/zentrova", "/usr/second/zentrova"}) {
        CSystem::setProgramPath(CFlexString::fromUtf8(path, -1));
        CSystem::initProgramPath();
        const std::string expected(path);
        EXPECT_EQ(CSystem::getProgramFolder().toUtf8(), expected.substr(0, expected.rfind('/') + 1));
    }
    // The path is shared by the whole process; clearing it keeps the made-up folder from reaching
    // later tests.
    CSystem::setProgramPath(CFlexString());
}

TEST(SystemFolders, ProgramPathFromTheSystemWhenTheCommandLineGaveNone)
{
    // Earlier start-ups of this process gave a path of their own.
    CSystem::setProgramPath(CFlexString());
    CSystem::initProgramPath();
    // On Linux this entry is a link to the running executable, and canonical resolves it to the
    // real path, which is the form initProgramPath must deliver.
    const std::string expected = std::filesystem::canonical("/proc/self/exe").string();
    EXPECT_EQ(CSystem::getProgramPath().toUtf8(), expected);
    EXPECT_EQ(CSystem::getProgramFolder().toUtf8(), expected.substr(0, expected.rfind('/') + 1));
}

} // namespace
} // namespace qlx
