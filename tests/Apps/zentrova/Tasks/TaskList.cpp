// The task list of the process-manager window from the settings: the single task and the tasks of
// a scanned folder, in scan order, with their names and settings.
#include "Apps/zentrova/Tasks/CTaskListBuilder.h"

#include "Apps/zentrova/LocalSettings.h"

#include "support/ErrorText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

using namespace qlx;
using apptest::LocalSettings;
using testsupport::takeAllLines;
using testsupport::takeFirstLine;
using testsupport::TempFolder;
using testsupport::text;

bool isTemporaryNameOf(const CFlexString& writeFile, const CFlexString& outputFile)
{
    const std::string name = text(writeFile);
    const std::string base = text(outputFile) + ".temporary_";
    return name.size() == base.size() + 8 && name.compare(0, base.size(), base) == 0 &&
        std::regex_match(name.substr(base.size()), std::regex("[0-9a-f]{8}"));
}

class TaskList : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"A.WAV", "b.wav", "sub/c.bwf", "x.aif", ".hidden.wav", "x.aifc", "notes.txt",
                                 ".hid/d.wav"})
            folder.makeFile(name, "not audio: the list does not open files");
        std::filesystem::create_directory_symlink(".", folder.path() / "loop");
        settings.set("batch-input-dir", folder.path().string());
        settings.set("out-sample-rate", "48000");
        settings.set("bit-depth", "24");
        settings.set("bandwidth", "98,5");
    }

    std::string path(const std::string& name) const { return (folder.path() / name).string(); }

    TempFolder folder{"tasks"};
    LocalSettings settings;
    COwnedArray<CProcessorParams> tasks;
    std::int32_t leftOutCount = -1;
};

TEST_F(TaskList, AFolderGivesItsAudioFilesInScanOrder)
{
    settings.set("batch-prefix", "hq_");
    settings.set("batch-delete-orig", "true");
    ASSERT_EQ(takeAllLines(CTaskListBuilder::addBatchTasks(tasks, 48000.5, leftOutCount)), "");
    const struct {
        const char* input;
        const char* output;
    } expected[] = {
        {"A.WAV", "hq_A_ztv.wav"}, {"b.wav", "hq_b_ztv.wav"}, {"sub/c.bwf", "sub/hq_c_ztv.wav"}, {"x.aif", "hq_x_ztv.wav"}};
    ASSERT_EQ(tasks.count(), 4);
    for (int index = 0; index < 4; ++index) {
        const CProcessorParams& task = *tasks[index];
        EXPECT_EQ(text(task.inputFile), path(expected[index].input));
        EXPECT_EQ(text(task.outputFile), path(expected[index].output));
        EXPECT_TRUE(isTemporaryNameOf(task.writeFile, task.outputFile)) << text(task.writeFile);
        EXPECT_EQ(task.processId, index);
        EXPECT_TRUE(task.isDeleteOriginal);
        EXPECT_FALSE(task.canReplaceOutput) << "a batch output never replaces a file";
        EXPECT_EQ(task.outSampleRate, 48000);
        EXPECT_EQ(task.bitDepth, 24);
        EXPECT_DOUBLE_EQ(task.bandwidth, 98.5);
        EXPECT_DOUBLE_EQ(task.resampleFreq, 48000.5);
    }
    EXPECT_NE(tasks[0]->writeFile.substring(tasks[0]->writeFile.length() - 8),
              tasks[1]->writeFile.substring(tasks[1]->writeFile.length() - 8));
}

TEST_F(TaskList, SubfoldersOnlyWithTheExactTextTrue)
{
    for (const char* value : {"True", "1", "yes"}) {
        settings.set("batch-scan-subdirs", value);
        tasks.clear();
        ASSERT_EQ(takeAllLines(CTaskListBuilder::addBatchTasks(tasks, 44100, leftOutCount)), "");
        ASSERT_EQ(tasks.count(), 3) << value;
        EXPECT_EQ(text(tasks[2]->inputFile), path("x.aif"));
        EXPECT_FALSE(tasks[0]->isDeleteOriginal) << "the default is \"false\"";
    }
}

TEST_F(TaskList, AFolderThatCannotBeListedAddsNoTask)
{
    const std::string missing = path("missing");
    settings.set("batch-input-dir", missing);
    EXPECT_EQ(takeFirstLine(CTaskListBuilder::addBatchTasks(tasks, 44100, leftOutCount)),
              "Error 2 while collecting files list in '" + missing +
                  "' path.");
    EXPECT_TRUE(tasks.isEmpty());
    settings.set("batch-input-dir", path("sub/c.bwf")); // a file, not a folder
    EXPECT_NE(takeFirstLine(CTaskListBuilder::addBatchTasks(tasks, 44100, leftOutCount)), "");
    EXPECT_TRUE(tasks.isEmpty());
}

TEST_F(TaskList, TheSingleTaskWritesATemporaryNameAndMayReplaceTheChosenOne)
{
    settings.set("input-file", path("b.wav"));
    settings.set("output-file", path("out.wav"));
    CTaskListBuilder::addSingleTask(tasks, 96000);
    ASSERT_EQ(tasks.count(), 1);
    const CProcessorParams& task = *tasks[0];
    EXPECT_EQ(task.processId, 0);
    EXPECT_EQ(text(task.inputFile), path("b.wav"));
    EXPECT_EQ(text(task.outputFile), path("out.wav"));
    // Written under the chosen name itself, a cancel would delete the file the user had there.
    EXPECT_TRUE(isTemporaryNameOf(task.writeFile, task.outputFile)) << text(task.writeFile);
    EXPECT_TRUE(task.canReplaceOutput);
    EXPECT_FALSE(task.isDeleteOriginal);
    EXPECT_EQ(task.outSampleRate, 48000);
    EXPECT_DOUBLE_EQ(task.resampleFreq, 96000);
}

// A second batch over the folder (a rerun, or another program) leaves the first one's results
// alone: the output names of other files of the scan, and names of the batch's own form.
TEST_F(TaskList, ResultsOfAnEarlierBatchAreLeftOutAndCounted)
{
    settings.set("batch-scan-subdirs", "false");
    const struct {
        const char* what;
        const char* prefix;
        const char* suffix;
        std::vector<std::string> made;
        std::vector<std::string> converted;
        int leftOut;
    } cases[] = {
        {"the default suffix", "", "_ztv", {"b_ztv.wav", "gone_ztv.wav", "x_ztv.aif"},
         {"A.WAV", "b.wav", "x.aif", "x_ztv.aif"}, 2},
        {"prefix and suffix", "hq_", "_ztv", {"hq_b_ztv.wav", "hq_c.wav", "c_ztv.wav"},
         {"A.WAV", "b.wav", "c_ztv.wav", "hq_c.wav", "x.aif"}, 1},
        {"no prefix, no suffix", "", "", {"x.wav"}, {"A.WAV", "b.wav", "x.aif"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings.set("batch-prefix", c.prefix);
        settings.set("batch-suffix", c.suffix);
        for (const std::string& name : c.made)
            folder.makeFile(name, "made by an earlier batch");
        tasks.clear();
        ASSERT_EQ(takeAllLines(CTaskListBuilder::addBatchTasks(tasks, 44100, leftOutCount)), "");
        std::vector<std::string> converted;
        for (const CProcessorParams* task : tasks)
            converted.push_back(std::filesystem::path(text(task->inputFile)).filename().string());
        EXPECT_EQ(converted, c.converted);
        EXPECT_EQ(leftOutCount, c.leftOut);
        for (int index = 0; index < tasks.count(); ++index)
            EXPECT_EQ(tasks[index]->processId, index);
        for (const std::string& name : c.made)
            std::filesystem::remove(folder.path() / name);
    }
}

} // namespace
