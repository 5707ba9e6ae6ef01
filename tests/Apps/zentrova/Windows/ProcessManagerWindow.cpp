// The process-manager window headless, made from the user-interface data set's templates: the task
// list of a folder from the local settings, fake jobs in place of conversions, and the update
// timer's ticks by hand.
#include "Apps/zentrova/Windows/CAppMainWindow.h"
#include "Apps/zentrova/Windows/CProcessManagerWindow.h"

#include "Apps/zentrova/FakeJobs.h"
#include "Apps/zentrova/LocalSettings.h"
#include "Core/System/ProcessValues.h"
#include "UI/Controls/CCaption.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Windows/CUpdateTimer.h"

#include "support/EventTestSupport.h"
#include "support/TempFolder.h"
#include "Apps/zentrova/WindowTemplates.h"

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace {

using namespace qlx;
using apptest::CFakeJob;
using apptest::FakeJobControl;
using testsupport::hasTemporaryFile;
using testsupport::takeAllLines;
using testsupport::takeFirstLine;
using testsupport::text;

// The window with fake jobs; closing is only counted, as there is no native window.
// The main window the process manager names, without the children its own link-up looks for.
class CBareMainWindow : public CAppMainWindow {
public:
    // Calls CView's version directly, passing over that of CAppMainWindow, so the object has the
    // class the process manager asks for and can still be made with no children.
    CErrorChain* initChilds() override { return CView::initChilds(); }
};

// Jobs are replaced by fakes that a test steers through FakeJobControl, while the list, the rows
// and the progress are the real window's. The popup answers go to the real handlers unless
// isRecordingAnswers is set.
class CTestProcessManager : public CProcessManagerWindow {
public:
    static inline int closeCount = 0;
    // Answers of the popups, as "event process-id", when they are recorded instead of handled.
    static inline std::vector<std::string> answers;
    // Off by default, so a cancel really stops the jobs. The popup test turns it on, because its
    // process id belongs to no task.
    static inline bool isRecordingAnswers = false;

    CProcessorBase* createProcessor(const CProcessorParams& task) override { return new CFakeJob(task, this); }
    CErrorChain* onCloseWindow() override
    {
        // Counting in place of closing keeps the window alive, so a test can still look at it and
        // can tell one close from several.
        ++closeCount;
        return nullptr;
    }
    CErrorChain* onQuestionConfirmed(CAttrMap& parameters) override
    {
        return isRecordingAnswers ? record("question-confirmed", parameters) : CProcessManagerWindow::onQuestionConfirmed(parameters);
    }
    CErrorChain* onQuestionDenied(CAttrMap& parameters) override
    {
        return isRecordingAnswers ? record("question-denied", parameters) : CProcessManagerWindow::onQuestionDenied(parameters);
    }
    CErrorChain* onCancel() override
    {
        if (!isRecordingAnswers)
            return CProcessManagerWindow::onCancel();
        answers.push_back("cancel"); // the window's own cancel takes no parameters
        return nullptr;
    }

private:
    static CErrorChain* record(const char* event, CAttrMap& parameters)
    {
        // Joins the event and the id into one text, such as "question-confirmed 7", so one
        // comparison covers both.
        answers.push_back(std::string(event) + " " + text(parameters.valueFor("process-id").getText()));
        return nullptr;
    }
};

// The converter's own window, real jobs and all; closing is only counted.
class CCountedProcessManager : public CProcessManagerWindow {
public:
    // A counter of its own, as this class does not derive from CTestProcessManager. Since
    // createProcessor is left alone here, the tests that use this class convert real files.
    static inline int closeCount = 0;

    CErrorChain* onCloseWindow() override
    {
        ++closeCount;
        return nullptr;
    }
};

// frameCount stereo frames of a 997 Hz sine at 44100 Hz, 16 bits.
void writeSine(const std::string& path, sf_count_t frameCount)
{
    // ASSERT_NE returns from the function on failure, which is why this helper has to return void.
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // The frames are interleaved, two shorts for each, so the buffer holds twice frameCount.
    std::vector<short> frames(std::size_t(frameCount * 2));
    // Both channels get the same sample. The amplitude of 16000 stays well inside the 16-bit
    // range, so the cast cannot overflow.
    for (sf_count_t frame = 0; frame < frameCount; ++frame)
        frames[std::size_t(2 * frame)] = frames[std::size_t(2 * frame + 1)] =
            short(16000 * std::sin(2 * M_PI * 997.0 * double(frame) / 44100.0));
    EXPECT_EQ(sf_writef_short(file, frames.data(), frameCount), frameCount);
    // Closing completes the file and its header, so it has to come before a job opens the file.
    sf_close(file);
}

// Tests make a window with load() or loadWindow(), let queued messages run with pumpUntil(), and
// send the timer's ticks with tick(). Neither pumping nor ticking stands in for the other: jobs
// start through messages, while the rows and the bar are brought up to date by ticks.
class ProcessManagerWindow : public controltest::ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        eventtest::ensureEventCreators();
        eventtest::CEventProbe::trace.clear();
        objecttest::ensureCreator("test:process-manager", createObject<CTestProcessManager>,
                                  CProcessManagerWindow::registerHandlers);
        objecttest::ensureCreator("test:counted-process-manager", createObject<CCountedProcessManager>,
                                  CProcessManagerWindow::registerHandlers);
        objecttest::ensureCreator("test:bare-main-window", createObject<CBareMainWindow>, CAppMainWindow::registerHandlers);
        // Set before any window is made, since fake jobs find their control through this pointer.
        FakeJobControl::current = &control;
        CTestProcessManager::closeCount = 0;
        CTestProcessManager::answers.clear();
        CTestProcessManager::isRecordingAnswers = false;
        CCountedProcessManager::closeCount = 0;
        // Three inputs, a batch of three tasks with the ids 0 to 2 in the order of the scan, so id
        // 2 is "c.wav".
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            inputs.makeFile(name);
        settings.set("batch-input-dir", inputs.path().string());
    }
    void TearDown() override
    {
        // The base goes first: jobs that end while it runs must still find the control, so the
        // pointer is dropped only afterwards.
        ControlFixture::TearDown();
        FakeJobControl::current = nullptr;
    }

    // The window "pm" made from the template under the opener "main" (a batch run unless told otherwise).
    CTestProcessManager* load(bool isBatch = true)
    {
        // The cast gives null for a window that could not be made. This name hides the fixture's
        // own load(), which is why loadWindow() calls it with ViewFixture:: in front.
        return dynamic_cast<CTestProcessManager*>(loadWindow("test:process-manager", isBatch));
    }
    CObject* loadWindow(const std::string& tag, bool isBatch)
    {
        const std::string block = apptest::headlessWindowTemplate("ui:process-manager-window", tag);
        // The timer's templates leave the interval and the rate empty; the tests send the ticks
        // themselves.
        mUiObjects = R"(<template name="ui:update-timer-group" tag="ui:update-timer-group" interval="")"
                     R"( timer-tag="core:timer"/><template name="core:timer" tag="core:timer" fps="" interval=""/>)";
        // The root is "main", so the bare main window is found at "main.app", the path given
        // below. The templates of the rows and of the three popups have to be loaded too, as the
        // window creates them by name while it runs.
        CView* main = ViewFixture::load("", R"(width="600" height="400")",
                                        block + controltest::dataSetTemplate("ui:process-manager-item") + popups() +
                                            R"(<test:event-probe name="probe"/><test:bare-main-window name="app"/>)");
        if (!main)
            return nullptr;
        probe = main->findObject(".probe");
        CAttrMap attributes;
        // 1 runs the stored folder as a batch, 0 the single input and output file of the settings.
        attributes.valueFor("is-batch").setInt(isBatch ? 1 : 0);
        attributes.valueFor("main-window").setText("main.app");
        CObject* window = nullptr;
        EXPECT_EQ(takeFirstLine(main->createChild(window, "ui:process-manager-window", "pm", true, &attributes, nullptr)), "");
        return window;
    }
    static std::string popups()
    {
        std::string blocks;
        for (const char* name : {"ui:process-manager-question", "ui:process-manager-error", "ui:process-manager-error-no-continue"})
            blocks += apptest::headlessWindowTemplate(name, "ui:window-drag");
        return blocks;
    }
    template <class Condition>
    bool pumpUntil(Condition done)
    {
        // A limit of ten seconds, on a clock that does not jump when the system time is set, turns
        // a hang into a failed test. The condition is checked before the deadline, so one that is
        // met late still counts.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            eventtest::pumpMessages();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // A short sleep leaves the processor to the jobs instead of spinning on an empty
            // queue.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static CErrorChain* tick(CTestProcessManager* window)
    {
        // The cast is unchecked, so the window has to be one whose template holds the update timer
        // at this path.
        return static_cast<CUpdateTimer*>(window->findObject(".update-timer"))->sendTick();
    }
    static std::vector<CObject*> items(CTestProcessManager* window)
    {
        // Returns a snapshot. A tick can add and remove rows, so the tests call this again after
        // ticking instead of keeping an old list.
        const auto& children = window->findObject(".c.items.items-inner.content")->getChildren();
        return std::vector<CObject*>(children.begin(), children.end());
    }

    FakeJobControl control;
    testsupport::TempFolder inputs{"pm-inputs"};
    apptest::LocalSettings settings;
    CObject* probe = nullptr;
};

TEST_F(ProcessManagerWindow, RunsAFolderWithItemsAndTheTotalProgress)
{
    CTestProcessManager* window = load();
    ASSERT_NE(window, nullptr);
    // Building the list links up the parts once more, but not the view: it was ready before.
    probe->listenObject(window->getFullName(), "view-ready", "plain");
    // As many jobs run at once as there are processors, but no more than the three files. The
    // expectations below are written in terms of this number, so that the test holds on a machine
    // with one processor as well.
    const int running = std::min(3, processorCount());
    ASSERT_TRUE(pumpUntil([&] { return int(control.started().size()) == running; }));
    EXPECT_EQ(control.started()[0], 2) << "the last file of the scan starts first";
    EXPECT_TRUE(eventtest::CEventProbe::trace.empty()) << eventtest::CEventProbe::trace[0];

    // A started job has no row yet; this tick makes one for each running job.
    ASSERT_EQ(takeAllLines(tick(window)), "");
    std::vector<CObject*> shown = items(window);
    ASSERT_EQ(int(shown.size()), running);
    EXPECT_EQ(text(shown[0]->getAttrString("title")), (inputs.path() / "c.wav").string());
    // The tick is part of the condition, because a row takes over its job's progress only then. An
    // error from a tick keeps the condition false.
    ASSERT_TRUE(pumpUntil([&] {
        return takeAllLines(tick(window)).empty() && text(items(window)[0]->getAttrString("percent")) == "25%";
    }));
    CObject* bar = window->findObject(".c.total-progress.bar");
    EXPECT_FALSE(bar->getAttrBool("is-hidden"));
    EXPECT_EQ(text(bar->getAttrString("title")), "0 of 3 files processed");

    control.end(2, FakeJobControl::Outcome::finish);
    // The freed place goes to the next file, if one is left: with one processor two jobs have now
    // been started, with two or more all three.
    ASSERT_TRUE(pumpUntil([&] { return control.started().size() == std::size_t(std::min(3, running + 1)); }));
    // The total counts finished files: one of three is shown as 33%.
    ASSERT_TRUE(pumpUntil([&] {
        return takeAllLines(tick(window)).empty() && text(bar->getAttrString("percent")) == "33%";
    }));
    EXPECT_EQ(text(bar->getAttrString("title")), "1 of 3 files processed");
    // The row of the finished job is gone. Two files are left, but there are never more rows than
    // running jobs, hence one row with one processor.
    EXPECT_EQ(int(items(window).size()), std::min(2, running));

    // The same event pauses and resumes, and the button's title names what the next press will do.
    ASSERT_EQ(takeAllLines(window->runEvent("pause")), "");
    EXPECT_EQ(text(window->findObject(".c.buttons.pause")->getAttrString("title")), "Resume");
    ASSERT_EQ(takeAllLines(window->runEvent("pause")), "");
    EXPECT_EQ(text(window->findObject(".c.buttons.pause")->getAttrString("title")), "Pause");

    // With one processor only two of the three starts have been waited for by now, so a job's end
    // may be given ahead of its start.
    for (const std::int32_t id : {1, 0})
        control.end(id, FakeJobControl::Outcome::finish);
    // Once the last file is done the window closes by itself, and only once.
    ASSERT_TRUE(pumpUntil([&] { return CTestProcessManager::closeCount == 1; }));
}

TEST_F(ProcessManagerWindow, CancelStopsTheJobsAndCloses)
{
    CTestProcessManager* window = load();
    ASSERT_NE(window, nullptr);
    // Waits for a running job, so that the cancel has something to stop.
    ASSERT_TRUE(pumpUntil([&] { return !control.started().empty(); }));
    ASSERT_EQ(takeAllLines(window->runEvent("cancel")), "");
    // Checked before pumping: the close belongs to the cancel itself and does not wait for a later
    // message.
    EXPECT_EQ(CTestProcessManager::closeCount, 1);
    // Delivers whatever was still queued, so a start that slipped past the cancel would show in
    // the count.
    eventtest::pumpMessages();
    EXPECT_EQ(int(control.started().size()), std::min(3, processorCount())) << "no job starts after cancel";
}

// The single task converts into the chosen file through a temporary name, replacing what was there
// only when complete; a cancel leaves the file that had the name as it was.
TEST_F(ProcessManagerWindow, TheSingleFileReplacesTheChosenOutputOnlyWhenComplete)
{
    const std::string input = inputs / "in.wav";
    const std::string output = inputs / "out.wav";
    // A tenth of a second at 44100 Hz. Converted to 48000 Hz this makes 4410 * 48000 / 44100 =
    // 4800 frames, the length expected below.
    writeSine(input, 4410);
    // The old content is no audio, so opening the output as a sound file below succeeds only if it
    // was replaced.
    inputs.makeFile("out.wav", "the user's file");
    settings.set("input-file", input);
    settings.set("output-file", output);
    // Both rates are set to the same value, so the samples are resampled to the rate that the
    // header states.
    settings.set("out-sample-rate", "48000");
    settings.set("resample-freq-value", "48000");
    ASSERT_NE(loadWindow("test:counted-process-manager", false), nullptr);
    // The window closes by itself when the conversion is complete, so the output is not looked at
    // before.
    ASSERT_TRUE(pumpUntil([&] { return CCountedProcessManager::closeCount == 1; }));
    // libsndfile wants the format field to be zero when it opens a file for reading, which the
    // empty braces ensure.
    SF_INFO info{};
    SNDFILE* converted = sf_open(output.c_str(), SFM_READ, &info);
    ASSERT_NE(converted, nullptr) << sf_strerror(nullptr);
    sf_close(converted);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.frames, 4800);
    EXPECT_FALSE(hasTemporaryFile(inputs.path()));
}

TEST_F(ProcessManagerWindow, ACancelledSingleFileKeepsTheFileOfTheChosenName)
{
    const std::string input = inputs / "in.wav";
    const std::string output = inputs / "out.wav";
    // Thirty seconds of sound, so that the conversion is still under way when the cancel comes.
    writeSine(input, 44100 * 30);
    inputs.makeFile("out.wav", "the user's file");
    settings.set("input-file", input);
    settings.set("output-file", output);
    CObject* window = loadWindow("test:counted-process-manager", false);
    ASSERT_NE(window, nullptr);
    eventtest::pumpMessages(); // "create-processes" starts the job
    ASSERT_EQ(takeAllLines(window->runEvent("cancel")), "");
    EXPECT_EQ(CCountedProcessManager::closeCount, 1);
    // The job wrote under its temporary name only, so the chosen file still has its old content,
    // and the check below shows that the partial output was removed.
    EXPECT_EQ(testsupport::readWholeFile(output), "the user's file");
    EXPECT_FALSE(hasTemporaryFile(inputs.path()));
}

// The three popups of a job's question: the question and message they are given, the buttons each
// shows, and what each button sends to the window with the popup's process id.
TEST_F(ProcessManagerWindow, EachQuestionPopupShowsItsButtonsAndAnswersTheWindow)
{
    CTestProcessManager* window = load();
    ASSERT_NE(window, nullptr);
    // The id 7 used below is no task of this batch, so the answers are recorded and do not reach
    // the real handlers.
    CTestProcessManager::isRecordingAnswers = true;
    // The three entries of a row stand for the yes, no and cancel buttons in that order, matching
    // the list of paths in the loop. "Continue" is the yes button under another title, so it sends
    // "question-confirmed" too.
    const struct {
        const char* name;
        const char* titles[3]; // yes, no, cancel; null: hidden
        const char* events[3];
    } cases[] = {
        {"ui:process-manager-question", {"Yes", "No", "Cancel"}, {"question-confirmed", "question-denied", "cancel"}},
        {"ui:process-manager-error", {"Continue", nullptr, "Cancel"}, {"question-confirmed", nullptr, "cancel"}},
        {"ui:process-manager-error-no-continue", {nullptr, nullptr, "Cancel"}, {nullptr, nullptr, "cancel"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CAttrMap attributes;
        attributes.valueFor("process-id").setInt(7);
        attributes.valueFor("title").setText("/music/a.wav");
        attributes.valueFor("title-message").setText("Unable to read");
        CObject* popup = nullptr;
        // The popup is made as a child of the window, as its buttons have to find the window they
        // answer to.
        ASSERT_EQ(takeFirstLine(window->createChild(popup, test.name, "question", true, &attributes, nullptr)), "");
        EXPECT_EQ(text(popup->findObject(".title")->getAttrString("title")), "/music/a.wav");
        EXPECT_EQ(text(popup->findObject(".message")->getAttrString("title")), "Unable to read");
        const char* const buttons[] = {".buttons.yes", ".buttons.no", ".buttons.cancel"};
        for (int index = 0; index < 3; ++index) {
            CObject* button = popup->findObject(buttons[index]);
            ASSERT_NE(button, nullptr) << buttons[index];
            EXPECT_EQ(button->getAttrBool("is-hidden"), test.titles[index] == nullptr) << buttons[index];
            if (!test.titles[index])
                continue;
            EXPECT_EQ(text(button->getAttrString("title")), test.titles[index]);
            CTestProcessManager::answers.clear();
            CAttrMap mouse;
            // A click is a press followed by a release on the same button, so both events are sent
            // before the answer is checked.
            ASSERT_EQ(takeFirstLine(button->runEvent("mouse-press", mouse)), "");
            ASSERT_EQ(takeFirstLine(button->runEvent("mouse-release", mouse)), "");
            // Reached only for a shown button: the entries of hidden ones are null, and a string
            // must not be built from null.
            const std::string event = test.events[index];
            EXPECT_EQ(CTestProcessManager::answers, std::vector<std::string>{event == "cancel" ? event : event + " 7"});
        }
        CObject::destroyObject(popup);
    }
}

// Sixteen rows (a batch on a machine of sixteen processors) scroll inside the window, which keeps
// the height of ten: it never outgrows the screen.
TEST_F(ProcessManagerWindow, ManyRowsScrollInsideAWindowOfTenRows)
{
    CTestProcessManager* window = load();
    ASSERT_NE(window, nullptr);
    CObject* content = window->findObject(".c.items.items-inner.content");
    ASSERT_NE(content, nullptr);
    // The window's height with ten rows, then with sixteen.
    double heights[2] = {};
    for (int index = 0; index < 2; ++index) {
        // Counts from the rows already there, so the second round adds only the six that are
        // missing.
        for (int row = content->getChildren().count(); row < (index == 0 ? 10 : 16); ++row) {
            CObject* item = nullptr;
            ASSERT_EQ(takeFirstLine(content->createChild(item, "ui:process-manager-item", "item", true, nullptr, nullptr)), "");
        }
        // The scroller opens in the pass after the one that found the rows taller than the view.
        for (int pass = 0; pass < 2; ++pass)
            ASSERT_EQ(takeFirstLine(window->mArea->updateLayout()), "");
        heights[index] = window->mArea->getValue(varHeight);
    }
    EXPECT_EQ(heights[1], heights[0]);
    const CViewArea& inner = *dynamic_cast<CView*>(window->findObject(".c.items.items-inner"))->mArea;
    const CViewArea& rows = *dynamic_cast<CView*>(content)->mArea;
    EXPECT_EQ(inner.getValue(varHeight), 10 * 28) << "ten rows of 24 and their gaps";
    // Six more rows add about 6 * 28 units. The bound of 5 * 24 leaves room for how the gaps are
    // counted, yet cannot be met by ten rows alone.
    EXPECT_GT(rows.getValue(varHeight), inner.getValue(varHeight) + 5 * 24) << "the six more rows lie below";
    // A closed scroller has no width, so a positive one means it has opened.
    EXPECT_GT(dynamic_cast<CView*>(window->findObject(".c.items.items-inner.scroller-v"))->mArea->getValue(varWidth), 0)
        << "the scroller shows";
}

// A job's error runs to several lines (the chain's message and where it came from): each popup
// wraps it in its 500-unit width and grows to hold every line. Its title, the input's path, keeps
// its end, the file name, when it is wider than the popup.
TEST_F(ProcessManagerWindow, AQuestionPopupWrapsALongMessageAndGrows)
{
    CTestProcessManager* window = load();
    ASSERT_NE(window, nullptr);
    // The path comes to 6 + 20 * 11 + 9 = 235 characters, far wider than a popup of 500 units.
    std::string longMessage, longPath = "/music";
    for (int word = 0; word < 60; ++word)
        longMessage += "unreadable ";
    for (int folder = 0; folder < 20; ++folder)
        longPath += "/recordings";
    longPath += "/take.wav";
    for (const char* name :
         {"ui:process-manager-question", "ui:process-manager-error", "ui:process-manager-error-no-continue"}) {
        SCOPED_TRACE(name);
        // The message's height for the short text, then for the long one; the first serves as the
        // measure of a single line.
        double heights[2] = {};
        for (int index = 0; index < 2; ++index) {
            CAttrMap attributes;
            attributes.valueFor("title").setText(index == 0 ? "/music/a.wav" : longPath.c_str());
            attributes.valueFor("title-message").setText(index == 0 ? "Unable to read" : longMessage.c_str());
            CObject* made = nullptr;
            ASSERT_EQ(takeFirstLine(window->createChild(made, name, "question", true, &attributes, nullptr)), "");
            auto* popup = dynamic_cast<CView*>(made);
            ASSERT_NE(popup, nullptr);
            // Positions and sizes are valid only after a layout pass, so it comes before all the
            // measuring below.
            ASSERT_EQ(takeFirstLine(popup->mArea->updateLayout()), "");
            const CViewArea& message = *dynamic_cast<CView*>(popup->findObject(".message"))->mArea;
            EXPECT_EQ(message.getValue(varWidth), 500);
            heights[index] = message.getValue(varHeight);
            // The message's width and a margin of 12 on either side, 524 in all: the long title
            // must not push the popup wider.
            EXPECT_LE(popup->mArea->getValue(varWidth), 500 + 2 * 12);
            auto* title = dynamic_cast<CCaption*>(popup->findObject(".title"));
            ASSERT_NE(title, nullptr);
            // Preparing the drawing also builds the runs, so it has to come before getRuns() is
            // read.
            ASSERT_TRUE(title->prepareDraw()) << "the title has its font and text";
            const double right = title->mArea->getTotalRect().x + title->mArea->getTotalRect().width;
            for (const CCaption::SRun& run : title->getRuns())
                EXPECT_LT(run.x, right) << "a glyph of the title starts past the popup's edge";
            if (index == 1) {
                // Fewer runs than the path has characters means that part of it was left out to
                // make the title fit.
                EXPECT_LT(title->getRuns().count(), int(longPath.size())) << "the start gives way";
            }
            // The second round makes a popup of the same name, so the first is removed before it.
            CObject::destroyObject(made);
        }
        // 660 characters of a base-font line: more than four lines of 500 units.
        EXPECT_GE(heights[1], 4 * heights[0]);
    }
}

} // namespace
