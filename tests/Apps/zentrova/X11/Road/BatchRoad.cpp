// Folders converted as a user converts them: the batch window opened from the main window, Start,
// and the process manager's Pause, Cancel and error popups clicked; the files judged by libsndfile
// and sox, the inputs by their bytes before and after.
#include "BuildPaths.h"
#include "RoadFixture.h"

#include <sndfile.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

using namespace zentrova_test;

namespace {

constexpr int kShortFrames = 2 * kInputRate;
constexpr int kMinuteFrames = 60 * kInputRate;

const ViewName kErrorContinue{"ui:process-manager-error", ".buttons.yes"};
const ViewName kErrorCancel{"ui:process-manager-error", ".buttons.cancel"};
const ViewName kAloneCancel{"ui:process-manager-error-no-continue", ".buttons.cancel"};

const std::vector<ViewName> kBatchViews{{"", ""},
                                        kRateList,
                                        kBatchButton,
                                        {"ui:batch-window", ""},
                                        kBatchStart,
                                        {"ui:process-manager-window", ""},
                                        kPause,
                                        kCancel,
                                        {"ui:process-manager-error", ""},
                                        kErrorContinue,
                                        kErrorCancel,
                                        {"ui:process-manager-error-no-continue", ""},
                                        kAloneCancel};

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// FNV-1a over the file's bytes.
std::uint64_t fileHash(const std::string& path)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char byte : readBytes(path))
        hash = (hash ^ std::uint8_t(byte)) * 1099511628211ull;
    return hash;
}

std::map<std::string, std::uint64_t> hashes(const std::vector<std::string>& paths)
{
    std::map<std::string, std::uint64_t> result;
    for (const std::string& path : paths)
        result[path] = fileHash(path);
    return result;
}

// The work files under folder, with their sizes.
std::map<std::string, std::uintmax_t> temporaries(const std::filesystem::path& folder)
{
    std::map<std::string, std::uintmax_t> found;
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(folder, error);
         entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        if (error)
            break;
        if (entry->path().filename().string().find(".temporary_") != std::string::npos)
            found[entry->path().string()] = entry->file_size(error);
    }
    return found;
}

// Every file under folder, relative to it.
std::vector<std::string> filesUnder(const std::filesystem::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            found.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(found.begin(), found.end());
    return found;
}

// The most work files seen at once while it watches, looked at every 10 ms.
class CTemporaryWatch {
public:
    explicit CTemporaryWatch(std::filesystem::path folder)
        : mThread([this, folder] {
              while (!mStop) {
                  mMost = std::max(mMost.load(), temporaries(folder).size());
                  std::this_thread::sleep_for(std::chrono::milliseconds(10));
              }
          })
    {
    }
    ~CTemporaryWatch()
    {
        mStop = true;
        mThread.join();
    }
    std::size_t most() const { return mMost; }

private:
    std::atomic<bool> mStop{false};
    std::atomic<std::size_t> mMost{0};
    std::thread mThread;
};

// A finished output: 48000 Hz stereo 16-bit with the frames of inputFrames at 44100 Hz, read by
// libsndfile and soxi.
void expectConverted(const std::string& path, int inputFrames)
{
    SCOPED_TRACE(path);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_close(file);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    EXPECT_EQ(info.frames, std::llround(48000.0 * inputFrames / kInputRate));
    const ChildResult soxi = runProgram({"/usr/bin/soxi", "-r", path}, std::chrono::seconds(10));
    EXPECT_EQ(soxi.output, "48000\n") << soxi.errors;
}

// Pause clicked until the work files under folder stop growing; their sizes then, none when the
// jobs were not held. Paused jobs finish their current blocks first. A job that ends between the
// press and the release shrinks the window and moves the button from under the pointer, so a click
// whose files still grow seconds later did not land and is made again.
std::map<std::string, std::uintmax_t> pauseUntilHeld(const std::filesystem::path& folder,
                                                     const std::function<void()>& clickPause)
{
    std::map<std::string, std::uintmax_t> held;
    for (int click = 0; click < 3; ++click) {
        clickPause();
        if (waitFor(
                [&] {
                    const auto sizes = temporaries(folder);
                    const bool isSame = sizes == held;
                    held = sizes;
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
                    return isSame && !sizes.empty();
                },
                std::chrono::seconds(4)))
            return held;
    }
    return {};
}

} // namespace

TEST_F(ConversionRoad, AFolderWithSubfoldersRunsAtMostFourJobsWhichPauseHoldsAndResumeFinishes)
{
    mBoxes = layOutViews(mServer.displayName(), kBatchViews);
    ASSERT_EQ(mBoxes.size(), kBatchViews.size());
    const int jobs = jobCount();
    const std::vector<std::string> names{"a.wav", "b.wav", "sub/c.wav", "sub/deep/d.wav", "sub/e.wav"};
    std::vector<std::string> inputs;
    for (const std::string& name : std::vector<std::string>(names.begin(), names.begin() + jobs + 1)) {
        inputs.push_back(mHome / ("music/" + name));
        writeInput(inputs.back(), kLongFrames);
    }
    const auto before = hashes(inputs);
    openBatchWindow(inputs.front());
    saveScreenshot(mDisplay, mBatchWindow, roadShot("batch", "batch-window"));
    std::optional<CTemporaryWatch> watch(std::in_place, mHome.path() / "music");
    ASSERT_NE(startBatch(), 0u);
    ASSERT_TRUE(waitFor([&] { return int(temporaries(mHome.path() / "music").size()) == jobs; }));
    waitForSteadyGeometry(batchManager());
    saveScreenshot(mDisplay, batchManager(), roadShot("batch", "running"));

    const std::map<std::string, std::uintmax_t> held = pauseUntilHeld(mHome.path() / "music", [&] {
        ASSERT_NE(batchManager(), 0u) << "the batch ended before Pause held it";
        clickView(batchManager(), kPause);
    });
    ASSERT_FALSE(held.empty()) << "Pause did not hold the jobs";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(temporaries(mHome.path() / "music"), held) << "the work files grew while paused";
    // A job may have ended before the click; the one started then is held from its start.
    EXPECT_LE(int(held.size()), jobs);
    saveScreenshot(mDisplay, batchManager(), roadShot("batch", "paused"));

    // Jobs that ended before Pause held them shrink the window to its rows, centred anew.
    waitForSteadyGeometry(batchManager(), 2);
    clickView(batchManager(), kPause);
    EXPECT_TRUE(waitForBatchEnd(std::chrono::seconds(240)));
    EXPECT_EQ(watch->most(), std::size_t(jobs)) << "jobs at once";
    watch.reset();
    saveScreenshot(mDisplay, mMainWindow, roadShot("batch", "finished"));
    closeProgram();

    EXPECT_EQ(hashes(inputs), before);
    EXPECT_TRUE(temporaries(mHome.path() / "music").empty());
    for (const std::string& input : inputs)
        expectConverted(input.substr(0, input.size() - 4) + "_ztv.wav", kLongFrames);
}

TEST_F(ConversionRoad, CancelInABatchKeepsTheFinishedOutputsAndLeavesNoWorkFile)
{
    mBoxes = layOutViews(mServer.displayName(), kBatchViews);
    ASSERT_EQ(mBoxes.size(), kBatchViews.size());
    // The last file of the scan starts first and ends long before the others.
    std::vector<std::string> inputs;
    for (int index = 0; index < jobCount() + 1; ++index) {
        inputs.push_back(mHome / ("music/long" + std::to_string(index) + ".wav"));
        writeInput(inputs.back(), kLongFrames);
    }
    const std::string shortInput = mHome / "music/z.wav";
    writeInput(shortInput, kShortFrames);
    inputs.push_back(shortInput);
    const auto before = hashes(inputs);
    openBatchWindow(shortInput);
    ASSERT_NE(startBatch(), 0u);
    // The window grows and shrinks with the number of jobs: Cancel is clicked once the job that
    // follows the short one runs and the window has its items.
    const std::string shortOutput = mHome / "music/z_ztv.wav";
    ASSERT_TRUE(waitFor([&] {
        return std::filesystem::exists(shortOutput) && int(temporaries(mHome.path() / "music").size()) == jobCount();
    }));
    waitForSteadyGeometry(batchManager());
    saveScreenshot(mDisplay, batchManager(), roadShot("batch", "before-cancel"));
    const std::vector<std::string> finishedBefore = filesUnder(mHome.path() / "music");
    clickView(batchManager(), kCancel);
    EXPECT_TRUE(waitForBatchEnd(std::chrono::seconds(20)));
    closeProgram();

    EXPECT_EQ(hashes(inputs), before);
    EXPECT_TRUE(temporaries(mHome.path() / "music").empty());
    // What was done stays whole; a job that ends while Cancel stops the others is kept as well.
    const std::vector<std::string> after = filesUnder(mHome.path() / "music");
    for (const std::string& name : finishedBefore) {
        if (name.find(".temporary_") == std::string::npos) {
            EXPECT_NE(std::find(after.begin(), after.end(), name), after.end()) << name;
        }
    }
    int longOutputs = 0;
    for (const std::string& name : after)
        if (name.rfind("long", 0) == 0 && name.find("_ztv") != std::string::npos) {
            expectConverted(mHome / ("music/" + name), kLongFrames);
            ++longOutputs;
        }
    EXPECT_LT(longOutputs, jobCount() + 1) << "Cancel stopped nothing";
    expectConverted(shortOutput, kShortFrames);
}

TEST_F(ConversionRoad, ADamagedFileOffersContinueInABatchAndOnlyCancelAlone)
{
    mBoxes = layOutViews(mServer.displayName(), kBatchViews);
    ASSERT_EQ(mBoxes.size(), kBatchViews.size());
    const std::string good1 = mHome / "music/good1.wav", good2 = mHome / "music/good2.wav";
    const std::string damaged = mHome / "music/bad.wav";
    writeInput(good1, kShortFrames);
    writeInput(good2, kShortFrames);
    writeDamagedInput(damaged, kShortFrames);
    const std::uint64_t damagedHash = fileHash(damaged);
    openBatchWindow(good1);

    // A popup's buttons, pixel for pixel, with the pointer away from them.
    ASSERT_NE(startBatch(), 0u);
    Window question = waitForWindowNamed(damaged, std::chrono::seconds(30));
    ASSERT_NE(question, 0u);
    // A popup whose message wraps grows to its lines and is centred anew in its first passes.
    waitForSteadyGeometry(question, 2);
    xdotool({"mousemove", "0", "0"});
    saveScreenshot(mDisplay, question, roadShot("batch", "damaged-in-batch"));
    const std::vector<uint32_t> continueButton = viewPixels(question, kErrorContinue);
    const std::vector<uint32_t> cancelButton = viewPixels(question, kErrorCancel);
    EXPECT_NE(continueButton, cancelButton);
    clickView(question, kErrorContinue);
    EXPECT_TRUE(waitFor([&] { return windowsNamed(mDisplay, damaged).empty(); }, std::chrono::seconds(10)))
        << "Continue did not close the question";
    EXPECT_TRUE(waitForBatchEnd(std::chrono::seconds(60)));
    expectConverted(mHome / "music/good1_ztv.wav", kShortFrames);
    expectConverted(mHome / "music/good2_ztv.wav", kShortFrames);
    EXPECT_EQ(filesUnder(mHome.path() / "music"),
              (std::vector<std::string>{"bad.wav", "good1.wav", "good1_ztv.wav", "good2.wav", "good2_ztv.wav"}));

    // Alone in the folder: a batch of one task, whose error can only be cancelled.
    for (const char* name : {"good1.wav", "good1_ztv.wav", "good2.wav", "good2_ztv.wav"})
        std::filesystem::remove(mHome.path() / "music" / name);
    ASSERT_NE(startBatch(), 0u);
    question = waitForWindowNamed(damaged, std::chrono::seconds(30));
    ASSERT_NE(question, 0u);
    waitForSteadyGeometry(question, 2);
    xdotool({"mousemove", "0", "0"});
    saveScreenshot(mDisplay, question, roadShot("batch", "damaged-alone"));
    EXPECT_EQ(viewPixels(question, kAloneCancel), cancelButton) << "the first button is not Cancel";
    const std::vector<uint32_t> secondPlace = viewPixels(question, kErrorCancel);
    EXPECT_EQ(std::count(secondPlace.begin(), secondPlace.end(), secondPlace.front()), std::ptrdiff_t(secondPlace.size()))
        << "a second button is shown";
    clickView(question, kAloneCancel);
    EXPECT_TRUE(waitForBatchEnd(std::chrono::seconds(10)));
    closeProgram();
    EXPECT_EQ(filesUnder(mHome.path() / "music"), std::vector<std::string>{"bad.wav"});
    EXPECT_EQ(fileHash(damaged), damagedHash);
}

// The first of the scan's order (x.aif before x.wav) gets the common output name before any job
// runs: no job races for it, no error, and the message names the file left out.
TEST_F(ConversionRoad, AWaveAndAnAiffOfOneNameGiveTheNameToTheFirstOfTheScan)
{
    mBoxes = layOutViews(mServer.displayName(), kBatchViews);
    ASSERT_EQ(mBoxes.size(), kBatchViews.size());
    // The wave is the shorter: in a race it would take the name first.
    const std::string wave = mHome / "music/x.wav", aiff = mHome / "music/x.aif";
    writeInput(wave, kShortFrames);
    writeInput(aiff, 3 * kShortFrames, SF_FORMAT_AIFF);
    const auto before = hashes({wave, aiff});
    openBatchWindow(wave);
    clickView(mBatchWindow, kBatchStart);
    const Window message = waitForWindowNamed("Files left out", std::chrono::seconds(60));
    ASSERT_NE(message, 0u);
    waitForSteadyGeometry(message);
    saveScreenshot(mDisplay, message, roadShot("batch", "same-output-name"));
    EXPECT_TRUE(windowsNamed(mDisplay, wave).empty() && windowsNamed(mDisplay, aiff).empty()) << "an error popup";
    closeProgram();

    EXPECT_EQ(hashes({wave, aiff}), before);
    EXPECT_EQ(filesUnder(mHome.path() / "music"), (std::vector<std::string>{"x.aif", "x.wav", "x_ztv.wav"}));
    expectConverted(mHome / "music/x_ztv.wav", 3 * kShortFrames);
}

// A rerun over a converted folder finds every output there: one message, no question, nothing
// converted again.
TEST_F(ConversionRoad, ARerunOverAConvertedFolderShowsOneMessageAndConvertsNothing)
{
    mBoxes = layOutViews(mServer.displayName(), kBatchViews);
    ASSERT_EQ(mBoxes.size(), kBatchViews.size());
    std::vector<std::string> inputs;
    for (int index = 0; index < 16; ++index) {
        inputs.push_back(mHome / ("music/take" + std::to_string(10 + index) + ".wav"));
        writeInput(inputs.back(), kInputRate / 2);
    }
    openBatchWindow(inputs.front());
    // Short jobs: the process manager may be gone before it could be seen.
    clickView(mBatchWindow, kBatchStart);
    ASSERT_TRUE(waitFor(
        [&] {
            return filesUnder(mHome.path() / "music").size() == 32u && temporaries(mHome.path() / "music").empty() &&
                batchManager() == 0;
        },
        std::chrono::seconds(120)));
    const std::vector<std::string> converted = filesUnder(mHome.path() / "music");
    std::vector<std::string> all = inputs;
    for (const std::string& input : inputs)
        all.push_back(input.substr(0, input.size() - 4) + "_ztv.wav");
    const auto before = hashes(all);

    clickView(mBatchWindow, kBatchStart);
    const Window message = waitForWindowNamed("Files left out", std::chrono::seconds(60));
    ASSERT_NE(message, 0u);
    waitForSteadyGeometry(message, 2);
    saveScreenshot(mDisplay, message, roadShot("batch", "rerun"));
    // Whatever else might still come: a question per file came at once before.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(windowsNamed(mDisplay, "Files left out").size(), 1u);
    for (const std::string& input : inputs)
        EXPECT_TRUE(windowsNamed(mDisplay, input).empty()) << "a question about " << input;
    EXPECT_EQ(batchManager(), 0u);
    closeProgram();
    EXPECT_EQ(filesUnder(mHome.path() / "music"), converted);
    EXPECT_EQ(hashes(all), before);
}

// A second batch over the folder leaves the first one's results alone (here one whose original the
// first batch deleted) and says how many files it left out, and why, once it is done.
TEST_F(ConversionRoad, ASecondBatchLeavesTheFirstOnesResultsAndSaysSo)
{
    mBoxes = layOutViews(mServer.displayName(), kBatchViews);
    ASSERT_EQ(mBoxes.size(), kBatchViews.size());
    const std::string input = mHome / "music/c.wav", result = mHome / "music/b_ztv.wav";
    writeInput(input, kShortFrames);
    writeInput(result, kShortFrames);
    const auto before = hashes({input, result});
    openBatchWindow(input);
    // One short job: the process manager may be gone before it could be seen.
    clickView(mBatchWindow, kBatchStart);
    const Window message = waitForWindowNamed("Files left out", std::chrono::seconds(60));
    ASSERT_NE(message, 0u);
    waitForSteadyGeometry(message);
    saveScreenshot(mDisplay, message, roadShot("batch", "files-left-out"));
    EXPECT_EQ(batchManager(), 0u);
    closeProgram();
    EXPECT_EQ(filesUnder(mHome.path() / "music"), (std::vector<std::string>{"b_ztv.wav", "c.wav", "c_ztv.wav"}));
    expectConverted(mHome / "music/c_ztv.wav", kShortFrames);
    EXPECT_EQ(hashes({input, result}), before);
}

namespace {

// The program ended from outside while its batch runs; what it leaves is judged by the caller.
struct CEndedBatch {
    std::size_t workFilesBefore = 0; // seen while the jobs ran
    ChildResult ended;
};

} // namespace

// A signal to end, or the display gone, ends the program as closing its main window does: the
// running jobs are cancelled and their work files removed; the inputs stay as they were.
TEST_F(ConversionRoad, ASignalOrALostDisplayEndsABatchAndLeavesNoWorkFile)
{
    mBoxes = layOutViews(mServer.displayName(), kBatchViews);
    ASSERT_EQ(mBoxes.size(), kBatchViews.size());
    std::vector<std::string> inputs;
    for (int index = 0; index < jobCount(); ++index) {
        inputs.push_back(mHome / ("music/take" + std::to_string(index) + ".wav"));
        writeInput(inputs.back(), kLongFrames);
    }
    const auto before = hashes(inputs);
    const std::filesystem::path music = mHome.path() / "music";
    const auto endDuringBatch = [&](const std::function<void()>& end) {
        CEndedBatch result;
        // A job that ended before the end came keeps its output, which the next batch leaves out.
        for (const std::string& input : inputs)
            std::filesystem::remove(input.substr(0, input.size() - 4) + "_ztv.wav");
        openBatchWindow(inputs.front());
        clickView(mBatchWindow, kBatchStart);
        waitFor([&] { return int(temporaries(music).size()) == jobCount(); }, std::chrono::seconds(30));
        result.workFilesBefore = temporaries(music).size();
        end();
        result.ended = collectChild(mProgram.pid, mProgram.outputPipe, mProgram.errorPipe, std::chrono::seconds(20));
        mProgram = {};
        return result;
    };
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signalNumber));
        const CEndedBatch batch = endDuringBatch([&] { kill(mProgram.pid, signalNumber); });
        EXPECT_GT(batch.workFilesBefore, 0u) << "the jobs ended before the signal";
        EXPECT_FALSE(batch.ended.timedOut);
        EXPECT_EQ(batch.ended.signalNumber, 0) << "ended by the signal itself";
        EXPECT_EQ(batch.ended.exitCode, 0) << batch.ended.errors;
        EXPECT_EQ(temporaries(music), (std::map<std::string, std::uintmax_t>{}));
        EXPECT_EQ(hashes(inputs), before);
    }

    SCOPED_TRACE("the display lost");
    const CEndedBatch batch = endDuringBatch([&] {
        stopDisplay();
    });
    EXPECT_GT(batch.workFilesBefore, 0u) << "the jobs ended before the display went";
    EXPECT_FALSE(batch.ended.timedOut);
    EXPECT_EQ(batch.ended.signalNumber, 0) << "ended by a signal";
    EXPECT_EQ(temporaries(music), (std::map<std::string, std::uintmax_t>{}));
    EXPECT_EQ(hashes(inputs), before);
}

// Work files that a killed program leaves are named by the next batch over the folder, and kept:
// another program might still be writing them.
TEST_F(ConversionRoad, WorkFilesOfAKilledProgramAreNamedByTheNextBatchAndKept)
{
    mBoxes = layOutViews(mServer.displayName(), kBatchViews);
    ASSERT_EQ(mBoxes.size(), kBatchViews.size());
    const std::string input = mHome / "music/take.wav";
    writeInput(input, kLongFrames);
    const std::filesystem::path music = mHome.path() / "music";
    openBatchWindow(input);
    clickView(mBatchWindow, kBatchStart);
    ASSERT_TRUE(waitFor([&] { return temporaries(music).size() == 1u; }, std::chrono::seconds(30)));
    kill(mProgram.pid, SIGKILL);
    collectChild(mProgram.pid, mProgram.outputPipe, mProgram.errorPipe, std::chrono::seconds(10));
    mProgram = {};
    const auto left = temporaries(music);
    ASSERT_EQ(left.size(), 1u);

    openBatchWindow(input);
    ASSERT_NE(startBatch(), 0u);
    const Window message = waitForWindowNamed("Files left out", std::chrono::seconds(120));
    ASSERT_NE(message, 0u);
    waitForSteadyGeometry(message);
    saveScreenshot(mDisplay, message, roadShot("batch", "work-files"));
    closeProgram();
    EXPECT_EQ(temporaries(music), left) << "the work file was touched";
    expectConverted(mHome / "music/take_ztv.wav", kLongFrames);
}
