// The task list of the process-manager window from the settings: the single task and the tasks of
// a scanned folder, in scan order, with their names and settings.
#include "Apps/zentrova/Tasks/CLeftOutFiles.h"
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
    CLeftOutFiles leftOut;
};

TEST_F(TaskList, AFolderGivesItsAudioFilesInScanOrder)
{
    settings.set("batch-prefix", "hq_");
    settings.set("batch-delete-orig", "true");
    ASSERT_EQ(takeAllLines(CTaskListBuilder::addBatchTasks(tasks, 48000.5, leftOut)), "");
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
        ASSERT_EQ(takeAllLines(CTaskListBuilder::addBatchTasks(tasks, 44100, leftOut)), "");
        ASSERT_EQ(tasks.count(), 3) << value;
        EXPECT_EQ(text(tasks[2]->inputFile), path("x.aif"));
        EXPECT_FALSE(tasks[0]->isDeleteOriginal) << "the default is \"false\"";
    }
}

TEST_F(TaskList, AFolderThatCannotBeListedAddsNoTask)
{
    const std::string missing = path("missing");
    settings.set("batch-input-dir", missing);
    EXPECT_EQ(takeFirstLine(CTaskListBuilder::addBatchTasks(tasks, 44100, leftOut)),
              "Error 2 while collecting files list in '" + missing +
                  "' path.");
    EXPECT_TRUE(tasks.isEmpty());
    settings.set("batch-input-dir", path("sub/c.bwf")); // a file, not a folder
    EXPECT_NE(takeFirstLine(CTaskListBuilder::addBatchTasks(tasks, 44100, leftOut)), "");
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
// alone: the output names of other files of the scan, and names of the batch's own form; and a file
// whose output exists is left out too, not asked about by its job.
TEST_F(TaskList, ResultsOfAnEarlierBatchAreLeftOutAndCounted)
{
    settings.set("batch-scan-subdirs", "false");
    const struct {
        const char* what;
        const char* prefix;
        const char* suffix;
        std::vector<std::string> made;
        std::vector<std::string> converted;
        int earlierResults;
        int outputsExisting;
    } cases[] = {
        {"the default suffix", "", "_ztv", {"b_ztv.wav", "gone_ztv.wav", "x_ztv.aif"},
         {"A.WAV", "x.aif", "x_ztv.aif"}, 2, 1},
        {"prefix and suffix", "hq_", "_ztv", {"hq_b_ztv.wav", "hq_c.wav", "c_ztv.wav"},
         {"A.WAV", "c_ztv.wav", "hq_c.wav", "x.aif"}, 1, 1},
        // Each file is its own output name, and none is deleted: only A.WAV has a free one (A.wav).
        {"no prefix, no suffix", "", "", {"x.wav"}, {"A.WAV"}, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings.set("batch-prefix", c.prefix);
        settings.set("batch-suffix", c.suffix);
        for (const std::string& name : c.made)
            folder.makeFile(name, "made by an earlier batch");
        tasks.clear();
        ASSERT_EQ(takeAllLines(CTaskListBuilder::addBatchTasks(tasks, 44100, leftOut)), "");
        std::vector<std::string> converted;
        for (const CProcessorParams* task : tasks)
            converted.push_back(std::filesystem::path(text(task->inputFile)).filename().string());
        EXPECT_EQ(converted, c.converted);
        EXPECT_EQ(leftOut.count(CLeftOutFiles::EReason::earlierResult), c.earlierResults);
        EXPECT_EQ(leftOut.count(CLeftOutFiles::EReason::outputExists), c.outputsExisting);
        EXPECT_EQ(leftOut.countFiles(), c.earlierResults + c.outputsExisting);
        for (int index = 0; index < tasks.count(); ++index)
            EXPECT_EQ(tasks[index]->processId, index);
        for (const std::string& name : c.made)
            std::filesystem::remove(folder.path() / name);
    }
}

// Decided before any job runs: a rerun over a converted folder converts nothing, two inputs of one
// output name give it to the first of the scan, an input that is deleted may take its own name, and
// work files of a run that did not end are named, never touched. One message names them all.
TEST_F(TaskList, TheListDecidesWhichFileGetsAnOutputNameAndNamesTheOthers)
{
    settings.set("batch-scan-subdirs", "false");
    const std::string workFile = folder.makeFile("b_ztv.wav.temporary_0123abcd", "a killed job's output");
    folder.makeFile("b_ztv.wav.temporary_0123abc", "not of our form");
    folder.makeFile("x.wav", "scanned after x.aif, which takes x_ztv.wav");
    ASSERT_EQ(takeAllLines(CTaskListBuilder::addBatchTasks(tasks, 44100, leftOut)), "");
    std::vector<std::string> converted;
    for (const CProcessorParams* task : tasks)
        converted.push_back(std::filesystem::path(text(task->inputFile)).filename().string());
    EXPECT_EQ(converted, (std::vector<std::string>{"A.WAV", "b.wav", "x.aif"}));
    EXPECT_EQ(leftOut.count(CLeftOutFiles::EReason::sameOutput), 1);
    EXPECT_EQ(leftOut.count(CLeftOutFiles::EReason::workFile), 1);
    EXPECT_EQ(leftOut.countFiles(), 1);
    EXPECT_EQ(text(leftOut.makeMessage()),
              "In the folder '" + folder.path().string() + "', 1 file was left out and not converted.\n"
              "Its output name is that of a file before it in the folder's order, which is converted (1): x.wav "
              "(x.aif is converted to x_ztv.wav)\n"
              "A work file of a conversion that did not end, or that another program is still writing, was found and "
              "not deleted (1): b_ztv.wav.temporary_0123abcd");
    EXPECT_EQ(testsupport::readWholeFile(workFile), "a killed job's output");

    // The rerun once every output is there: nothing to convert, every file named.
    for (const char* output : {"A_ztv.wav", "b_ztv.wav", "x_ztv.wav"})
        folder.makeFile(output, "converted by the first run");
    tasks.clear();
    ASSERT_EQ(takeAllLines(CTaskListBuilder::addBatchTasks(tasks, 44100, leftOut)), "");
    EXPECT_TRUE(tasks.isEmpty());
    EXPECT_EQ(leftOut.count(CLeftOutFiles::EReason::outputExists), 4) << "x.wav's output exists too";
    EXPECT_EQ(leftOut.count(CLeftOutFiles::EReason::earlierResult), 3);
    const std::string message = text(leftOut.makeMessage());
    EXPECT_NE(message.find("', 7 files were left out and not converted.\nTheir output files exist already, and a batch "
                           "never replaces a file (4): A.WAV, b.wav, x.aif, x.wav\nNamed as this batch names its "
                           "results (prefix '', suffix '_ztv'), taken for results of earlier conversions (3): "
                           "A_ztv.wav, b_ztv.wav, x_ztv.wav\n"),
              std::string::npos)
        << message;

    // An input to be deleted takes its own name in one move.
    settings.set("batch-suffix", "");
    settings.set("batch-delete-orig", "true");
    tasks.clear();
    ASSERT_EQ(takeAllLines(CTaskListBuilder::addBatchTasks(tasks, 44100, leftOut)), "");
    converted.clear();
    for (const CProcessorParams* task : tasks)
        converted.push_back(std::filesystem::path(text(task->inputFile)).filename().string());
    EXPECT_EQ(converted, (std::vector<std::string>{"A.WAV", "A_ztv.wav", "b.wav", "b_ztv.wav", "x_ztv.wav"}));
    EXPECT_EQ(leftOut.count(CLeftOutFiles::EReason::outputExists), 1) << "x.aif: x.wav is another file";
}

// Only names of the form the jobs write are work files: a user's own "mine.wav.temporary_abcdefgh"
// is neither named nor touched. A symbolic link at an output name, broken or not, is left out
// with its reason before any job runs (the final move would fail on it once converted).
TEST_F(TaskList, WorkFilesAreOnlyTheJobsOwnNamesAndALinkAtAnOutputNameIsLeftOut)
{
    settings.set("batch-scan-subdirs", "false");
    const std::string workFile = folder.makeFile("b_ztv.wav.temporary_0123abcd", "a killed job's output");
    const std::string mine = folder.makeFile("mine.wav.temporary_abcdefgh", "the user's own");
    folder.makeFile("mine.wav.temporary_0123ABCD", "the user's own, in capitals");
    std::filesystem::create_symlink(folder.path() / "gone.wav", folder.path() / "A_ztv.wav");
    // A link to a file is scanned as that file: by its name, an earlier result.
    std::filesystem::create_symlink(folder.path() / "notes.txt", folder.path() / "x_ztv.wav");
    ASSERT_EQ(takeAllLines(CTaskListBuilder::addBatchTasks(tasks, 44100, leftOut)), "");
    ASSERT_EQ(tasks.count(), 1);
    EXPECT_EQ(std::filesystem::path(text(tasks[0]->inputFile)).filename(), "b.wav");
    EXPECT_EQ(leftOut.count(CLeftOutFiles::EReason::outputIsLink), 2);
    EXPECT_EQ(leftOut.count(CLeftOutFiles::EReason::outputExists), 0);
    EXPECT_EQ(leftOut.count(CLeftOutFiles::EReason::workFile), 1);
    EXPECT_EQ(text(leftOut.makeMessage()),
              "In the folder '" + folder.path().string() + "', 3 files were left out and not converted.\n"
              "Their output names are symbolic links, which a batch never replaces (2): A.WAV, x.aif\n"
              "Named as this batch names its results (prefix '', suffix '_ztv'), taken for the result of an earlier "
              "conversion (1): x_ztv.wav\n"
              "A work file of a conversion that did not end, or that another program is still writing, was found and "
              "not deleted (1): b_ztv.wav.temporary_0123abcd");
    EXPECT_EQ(testsupport::readWholeFile(workFile), "a killed job's output");
    EXPECT_EQ(testsupport::readWholeFile(mine), "the user's own");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "A_ztv.wav"));
    EXPECT_EQ(testsupport::readWholeFile(path("notes.txt")), "not audio: the list does not open files");
}

// A folder that leaves thousands of files out gets a message of a few lines: the first names of
// each reason, the end of a long one after a "…", and the count of the others.
TEST(LeftOutFiles, TheMessageNamesTheFirstFilesAndCountsTheRest)
{
    const std::string deep(300, 'd');
    CLeftOutFiles leftOut;
    leftOut.reset("/music", "", "_ztv");
    for (int index = 0; index < 2000; ++index) {
        const std::string name = "/music/take" + std::to_string(index) + ".wav";
        leftOut.add(CLeftOutFiles::EReason::outputExists, name.c_str());
        leftOut.add(CLeftOutFiles::EReason::sameOutput, ("/music/" + deep + "/x" + std::to_string(index) + ".wav").c_str(),
                    "/music/x_ztv.wav", "/music/x.aif");
    }
    leftOut.add(CLeftOutFiles::EReason::earlierResult, "/music/a_ztv.wav");
    const std::string message = text(leftOut.makeMessage());
    EXPECT_EQ(message,
              "In the folder '/music', 4001 files were left out and not converted.\n"
              "Their output files exist already, and a batch never replaces a file (2000): take0.wav, take1.wav, "
              "take2.wav, take3.wav, take4.wav, and 1995 more\n"
              "Named as this batch names its results (prefix '', suffix '_ztv'), taken for the result of an earlier "
              "conversion (1): a_ztv.wav\n"
              "Their output name is that of a file before them in the folder's order, which is converted (2000): "
              "…" + deep.substr(0, 73) + "/x0.wav (x.aif is converted to x_ztv.wav), …" + deep.substr(0, 73) +
              "/x1.wav (x.aif is converted to x_ztv.wav), …" + deep.substr(0, 73) +
              "/x2.wav (x.aif is converted to x_ztv.wav), …" + deep.substr(0, 73) +
              "/x3.wav (x.aif is converted to x_ztv.wav), …" + deep.substr(0, 73) +
              "/x4.wav (x.aif is converted to x_ztv.wav), and 1995 more");
}

} // namespace
