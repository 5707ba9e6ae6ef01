// The process-manager window headless: a data set with its parts, the task list of a folder from
// the local settings, fake jobs in place of conversions, and the update timer's ticks by hand.
#include "Apps/zentrova/Windows/CProcessManagerWindow.h"

#include "Apps/zentrova/FakeJobs.h"
#include "Apps/zentrova/LocalSettings.h"
#include "Core/System/ProcessValues.h"
#include "UI/Windows/CUpdateTimer.h"

#include "support/EventTestSupport.h"
#include "support/TempFolder.h"
#include "UI/Views/ViewTestSupport.h"

#include <chrono>
#include <thread>

namespace {

using namespace qlx;
using apptest::CFakeJob;
using apptest::FakeJobControl;
using testsupport::takeAllLines;
using testsupport::takeFirstLine;
using testsupport::text;

// The window with fake jobs; closing is only counted, as there is no native window.
class CTestProcessManager : public CProcessManagerWindow {
public:
    static inline int closeCount = 0;

    CProcessorBase* createProcessor(const CProcessorParams& task) override { return new CFakeJob(task, this); }
    CErrorChain* onCloseWindow() override
    {
        ++closeCount;
        return nullptr;
    }
};

class ProcessManagerWindow : public viewtest::ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        eventtest::ensureEventCreators();
        eventtest::CEventProbe::trace.clear();
        objecttest::ensureCreator("test:process-manager", createObject<CTestProcessManager>,
                                  CProcessManagerWindow::registerHandlers);
        FakeJobControl::current = &control;
        CTestProcessManager::closeCount = 0;
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            inputs.makeFile(name);
        settings.set("batch-input-dir", inputs.path().string());
    }
    void TearDown() override
    {
        ViewFixture::TearDown();
        FakeJobControl::current = nullptr;
    }

    // The opener "main" holding the window "pm" (a batch run unless attributes say otherwise).
    CTestProcessManager* load(const std::string& attributes = R"(is-batch="true" main-window="^")")
    {
        const std::string xml =
            R"(<root><template name="ui:update-timer-group" tag="ui:update-timer-group" interval="" timer-tag="core:timer"/>)"
            R"(<template name="core:timer" tag="core:timer" fps="" interval=""/>)"
            R"(<template name="ui:process-manager-item" tag="ui:view" percent="0%" title="Untitled"/>)"
            R"(<core:object name="ui"><ui:window-shared-data name="window-shared-data"/>)"
            R"(<ui:dynamic-palette name="palette"/></core:object><core:object name="win"/>)"
            R"(<ui:view name="main" is-root-view="true" window="win"><test:event-probe name="probe"/>)"
            R"(<test:process-manager name="pm" update-timer=".update-timer" path-cancel-button=".c.buttons.cancel")"
            R"( path-items=".c.items.items-inner.content" path-pause-button=".c.buttons.pause")"
            R"( path-total-progress=".c.total-progress.bar" process-manager-item-tag="ui:process-manager-item" )" +
            attributes + R"(><ui:update-timer name="update-timer" fps="10"/><ui:view name="c">)"
            R"(<ui:view name="buttons"><ui:view name="pause" title="Pause"/><ui:view name="cancel" title="Cancel"/></ui:view>)"
            R"(<ui:view name="items"><ui:view name="items-inner"><ui:view name="content"/></ui:view></ui:view>)"
            R"(<ui:view name="total-progress"><ui:view name="bar" is-hidden="true" percent="0%")"
            R"( title="%1 of %2 files processed"/></ui:view></ui:view></test:process-manager></ui:view></root>)";
        if (!loadXml(xml))
            return nullptr;
        CView* main = dynamic_cast<CView*>(lastTree()->findObject("main"));
        EXPECT_NE(main, nullptr);
        if (!main)
            return nullptr;
        probe = main->findObject(".probe");
        return dynamic_cast<CTestProcessManager*>(main->findObject(".pm"));
    }
    template <class Condition>
    bool pumpUntil(Condition done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            eventtest::pumpMessages();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static CErrorChain* tick(CTestProcessManager* window)
    {
        return static_cast<CUpdateTimer*>(window->findObject(".update-timer"))->sendTick();
    }
    static std::vector<CObject*> items(CTestProcessManager* window)
    {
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
    const int running = std::min(3, processorCount());
    ASSERT_TRUE(pumpUntil([&] { return int(control.started().size()) == running; }));
    EXPECT_EQ(control.started()[0], 2) << "the last file of the scan starts first";
    EXPECT_TRUE(eventtest::CEventProbe::trace.empty()) << eventtest::CEventProbe::trace[0];

    ASSERT_EQ(takeAllLines(tick(window)), "");
    std::vector<CObject*> shown = items(window);
    ASSERT_EQ(int(shown.size()), running);
    EXPECT_EQ(text(shown[0]->getAttrString("title")), (inputs.path() / "c.wav").string());
    ASSERT_TRUE(pumpUntil([&] {
        return takeAllLines(tick(window)).empty() && text(items(window)[0]->getAttrString("percent")) == "25%";
    }));
    CObject* bar = window->findObject(".c.total-progress.bar");
    EXPECT_FALSE(bar->getAttrBool("is-hidden"));
    EXPECT_EQ(text(bar->getAttrString("title")), "0 of 3 files processed");

    control.end(2, FakeJobControl::Outcome::finish);
    ASSERT_TRUE(pumpUntil([&] { return control.started().size() == std::size_t(std::min(3, running + 1)); }));
    ASSERT_TRUE(pumpUntil([&] {
        return takeAllLines(tick(window)).empty() && text(bar->getAttrString("percent")) == "33%";
    }));
    EXPECT_EQ(text(bar->getAttrString("title")), "1 of 3 files processed");
    EXPECT_EQ(int(items(window).size()), std::min(2, running));

    ASSERT_EQ(takeAllLines(window->runEvent("pause")), "");
    EXPECT_EQ(text(window->findObject(".c.buttons.pause")->getAttrString("title")), "Resume");
    ASSERT_EQ(takeAllLines(window->runEvent("pause")), "");
    EXPECT_EQ(text(window->findObject(".c.buttons.pause")->getAttrString("title")), "Pause");

    for (const std::int32_t id : {1, 0})
        control.end(id, FakeJobControl::Outcome::finish);
    ASSERT_TRUE(pumpUntil([&] { return CTestProcessManager::closeCount == 1; }));
}

TEST_F(ProcessManagerWindow, CancelStopsTheJobsAndCloses)
{
    CTestProcessManager* window = load();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !control.started().empty(); }));
    ASSERT_EQ(takeAllLines(window->runEvent("cancel")), "");
    EXPECT_EQ(CTestProcessManager::closeCount, 1);
    eventtest::pumpMessages();
    EXPECT_EQ(int(control.started().size()), std::min(3, processorCount())) << "no job starts after cancel";
}

} // namespace
