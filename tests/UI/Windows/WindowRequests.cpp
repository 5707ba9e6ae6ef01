// Opening and closing whole windows: the close queues of the window closer, the requests of the
// window opener (waiting for a window, timing out, failing), and the popup events of views with the
// error popup.
#include "SharedDataFixture.h"

#include "UI/Layout/CViewArea.h"
#include "UI/Windows/CWindowCloser.h"
#include "UI/Windows/CWindowOpener.h"

namespace shareddatatest {
namespace {

using Trace = std::vector<std::string>;

// Popup templates: root views with their renderer, made as children of their owner view.
const std::string kTemplates =
    "<template name=\"test:popup\" tag=\"test:probe-view\" is-root-view=\"true\" is-popup-window=\"true\">" +
    rendererXml(true) + "</template>"
    "<template name=\"test:dialog\" tag=\"test:probe-view\" is-root-view=\"true\" is-modal-window=\"true\">" +
    rendererXml() + "</template>"
    "<template name=\"ui:win-error-message\" tag=\"test:probe-view\" is-root-view=\"true\">" + rendererXml() +
    "</template>";

class WindowRequests : public SharedDataFixture {
protected:
    // Builds the templates and a main window whose views \"a\" and \"b\" serve as owners for
    // popups. Further windows passed in become siblings of \"main\".
    void buildMain(const std::string& more = "")
    {
        build(kTemplates + windowXml("main", "win-error-message-tag=\"ui:win-error-message\"",
                                     "<test:probe-view name=\"a\"/><test:probe-view name=\"b\"/>") +
              more);
    }
    CWindowOpener* opener() const { return find<CWindowOpener>("ui.window-shared-data.window-opener"); }
    // An empty waitFor opens the window at once. With a name, the request is queued until no
    // object of that name is left, and a failure then surfaces from the opener's timer instead of
    // from this call.
    CErrorChain* open(const char* owner, const char* tag, const char* name, const char* waitFor = "", bool showError = false)
    {
        CAttrMap attributes;
        return opener()->openWindow(CFlexString(owner), CFlexString(tag), CFlexString(name), attributes,
                                    CFlexString(waitFor), showError);
    }
    // Sends the event a view gets when its popup is to be switched: it opens one if none is open
    // and closes the open one otherwise.
    CErrorChain* toggle(CView* from, const std::string& tag, bool isAlwaysCreate = false)
    {
        CAttrMap parameters;
        parameters.valueFor("popup-tag").setText(CFlexString(tag.c_str()));
        if (isAlwaysCreate)
            parameters.valueFor("is-popup-toggle-always-create").setInt(1);
        return from->runEvent("popup-toggle", parameters);
    }
};

TEST_F(WindowRequests, ACloseQueueAsksModalWindowsFirstThenTheOthersNewestFirst)
{
    // The windows are opened as popup-1, dialog, popup-2 under two different owners, so neither
    // the opening order nor the owner alone could give the expected sequence.
    buildMain();
    ASSERT_EQ(takeFirstLine(open("ui.main.a", "test:popup", "popup-1")), "");
    ASSERT_EQ(takeFirstLine(open("ui.main.a", "test:dialog", "dialog")), "");
    ASSERT_EQ(takeFirstLine(open("ui.main.b", "test:popup", "popup-2")), "");
    CProbeView::trace.clear();
    ASSERT_EQ(takeFirstLine(window("main")->runEvent("close-window")), "");
    // The modal dialog is asked first, then popup-2 before popup-1, and the main window last. Only
    // after its answer does the close itself run.
    EXPECT_EQ(CProbeView::trace, (Trace{"main:close-window", "dialog:pre-close-window", "popup-2:pre-close-window",
                                        "popup-1:pre-close-window", "main:pre-close-window", "main:perform-close-window"}));
}

TEST_F(WindowRequests, ADenialStopsTheClose)
{
    buildMain();
    ASSERT_EQ(takeFirstLine(open("ui.main.a", "test:popup", "popup-1")), "");
    // Only the popup refuses. Since it is asked before \"main\", the main window must see neither
    // its pre-close question nor the close.
    view("main.a.popup-1")->isDenying = true;
    CProbeView::trace.clear();
    ASSERT_EQ(takeFirstLine(window("main")->runEvent("close-window")), "");
    EXPECT_EQ(CProbeView::trace, (Trace{"main:close-window", "popup-1:pre-close-window"})) << "the denial ends the queue";
    CWindowCloser* closer = find<CWindowCloser>("ui.window-shared-data.window-closer");
    EXPECT_FALSE(closer->hasQueue(1));
    // An answer that names a queue already gone must be ignored without an error, as a view may
    // reply after another one has ended the queue.
    CAttrMap lateAnswer;
    lateAnswer.valueFor("queue-id").setInt(1);
    lateAnswer.valueFor("window").setText("ui.main");
    EXPECT_EQ(takeFirstLine(closer->runEvent("confirm-close-window", lateAnswer)), "") << "ignored";
}

TEST_F(WindowRequests, ALateAnswerCompletesTheQueue)
{
    buildMain();
    view("main")->action = [](CProbeView&, const char*) -> CErrorChain* { return nullptr; };
    CWindowCloser* closer = find<CWindowCloser>("ui.window-shared-data.window-closer");
    // A queue is made in three steps: create it for the window to close, add the views to ask in
    // their order, then start it. The closing window is given by its renderer's name, the asked
    // ones by the names of their root views.
    const int32_t queueId = closer->createQueue("ui.main.window");
    closer->addQueueWindow(queueId, "ui.main.a");
    closer->addQueueWindow(queueId, "ui.main");
    view("main.a")->isDenying = false;
    // "a" answers nothing now: a view of another class that answers from a timer.
    view("main.a")->action = [](CProbeView&, const char*) -> CErrorChain* { return nullptr; };
    CProbeView::trace.clear();
    ASSERT_EQ(takeFirstLine(closer->startQueue(queueId)), "");
    EXPECT_FALSE(closer->hasQueue(queueId)) << "both plain views confirm at once";
    EXPECT_EQ(CProbeView::trace.back(), "main:perform-close-window");
}

TEST_F(WindowRequests, AFailingRequestIsDroppedAndTheOthersGoOn)
{
    buildMain(windowXml("other"));
    ASSERT_EQ(takeFirstLine(open("ui.main.a", "test:popup", "blocker")), "");
    // The template does not exist, yet the call succeeds: the request waits for the blocker, and
    // the template is looked up only when its turn comes.
    ASSERT_EQ(takeFirstLine(open("ui.main.a", "test:missing", "broken", "ui.main.a.blocker")), "");
    ASSERT_EQ(takeFirstLine(open("ui.other", "test:popup", "fine", "ui.main.a.blocker")), "");
    // Frees both waiting requests for the same tick, with the failing one queued first.
    CObject::destroyObject(view("main.a.blocker"));
    // One tick handles both requests: it returns the first one's error and still opens \"fine\".
    // The failed request leaves the queue too, so the next tick has nothing to report.
    EXPECT_EQ(takeFirstLine(opener()->onUpdateTimer()), "Run-time template 'test:missing' does not exist.");
    EXPECT_NE(view("other.fine"), nullptr);
    EXPECT_EQ(opener()->getPendingCount(), 0);
    EXPECT_EQ(takeFirstLine(opener()->onUpdateTimer()), "") << "reported once";
}

TEST_F(WindowRequests, PopupToggleOpensClosesAndOpensANewOne)
{
    buildMain();
    CView* a = view("main.a");
    ASSERT_EQ(takeFirstLine(toggle(a, "test:popup")), "");
    ASSERT_NE(view("main.a.popup-1"), nullptr);
    EXPECT_TRUE(a->mIsPopupOpen) << "a popup window counts as local";
    CProbeView::trace.clear();
    ASSERT_EQ(takeFirstLine(toggle(a, "test:popup")), "");
    // The second toggle asks the open popup to close instead of making another.
    EXPECT_EQ(CProbeView::trace.front(), "popup-1:close-window");
    // The popup is not gone when the toggle returns; its removal waits for the message loop, and
    // so does the reset of mIsPopupOpen.
    pumpMessages();
    EXPECT_EQ(view("main.a.popup-1"), nullptr);
    EXPECT_FALSE(a->mIsPopupOpen);
    ASSERT_EQ(takeFirstLine(toggle(a, "test:popup")), "");
    // The number goes on to 2 although popup-1 is gone.
    EXPECT_NE(view("main.a.popup-2"), nullptr);
}

TEST_F(WindowRequests, PopupPlacementFromScaleAndShifts)
{
    buildMain();
    CView* a = view("main.a");
    double* scaleRecord = view("main")->mArea->getScaleRecord();
    // The record holds two scales, each followed by its reciprocal: 2 with 0.5, and 1.5 with 1 /
    // 1.5. A change to one has to keep its partner in step.
    scaleRecord[0] = 2, scaleRecord[1] = 0.5, scaleRecord[2] = 1.5, scaleRecord[3] = 1 / 1.5;
    ASSERT_EQ(takeFirstLine(window("main")->setAttrDouble("actual-x", 500, true)), "");
    CAttrMap parameters;
    parameters.valueFor("popup-tag").setText("test:popup");
    parameters.valueFor("is-manual-coords").setInt(1);
    parameters.valueFor("shift-x").setDouble(100);
    parameters.valueFor("is-same-width").setInt(1);
    parameters.valueFor("width-modif").setDouble(10);
    ASSERT_EQ(takeFirstLine(a->runEvent("popup-toggle", parameters)), "");
    CView* popup = view("main.a.popup-1");
    ASSERT_NE(popup, nullptr);
    // The shift is multiplied by the second scale and divided by the first, 100 * 1.5 / 2 = 75,
    // and added to the window's own position, which gives 575.
    EXPECT_DOUBLE_EQ(popup->getAttrDouble("window-x"), 500 + 100 * 1.5 / 2);
    EXPECT_EQ(popup->getAttrInt("is-manual-coords"), 1);
    const double width = a->mArea->getTotalRect().width;
    // The owner's laid-out width and the modifier are brought to the same scale before they are
    // added, and the sum is then divided by 1.5 for the popup's attribute.
    EXPECT_DOUBLE_EQ(popup->getAttrDouble("popup-width"), (width + 10 * 1.5) / 1.5);
    EXPECT_EQ(text(popup->getAttrString("opener")), "ui.main.a");
    // The opener uses up the shift while computing window-x; left on the popup as well, it could
    // be taken for one of the popup's own attributes.
    EXPECT_EQ(popup->findAttr("shift-x"), nullptr) << "placement parameters are not passed on";
}

// The same width follows the visual scale of the record the window keeps (setScale alone leaves
// the record to the window): width 300 at 1.5 with "width-modif" 10 gives (300 + 15) / 1.5.
TEST_F(WindowRequests, PopupOfTheSameWidthAtScale)
{
    buildMain();
    CView* a = view("main.a");
    CViewArea& root = *view("main")->mArea;
    double* scaleRecord = root.getScaleRecord();
    scaleRecord[0] = 1, scaleRecord[1] = 1, scaleRecord[2] = 1.5, scaleRecord[3] = 1 / 1.5;
    // The record and the layout must both be told about 1.5: the popup code reads the record, and
    // the layout turns the width of 200 into 300.
    root.setScale(1.5, 1);
    ASSERT_EQ(takeFirstLine(a->setAttrDouble("width", 200, true)), "");
    // The new width reaches getTotalRect only through a layout pass, so this has to come before
    // the popup is opened.
    ASSERT_EQ(takeFirstLine(root.updateLayout()), "");
    ASSERT_DOUBLE_EQ(a->mArea->getTotalRect().width, 300);
    CAttrMap parameters;
    parameters.valueFor("popup-tag").setText("test:popup");
    parameters.valueFor("is-same-width").setInt(1);
    parameters.valueFor("width-modif").setDouble(10);
    ASSERT_EQ(takeFirstLine(a->runEvent("popup-toggle", parameters)), "");
    CView* popup = view("main.a.popup-1");
    ASSERT_NE(popup, nullptr);
    EXPECT_DOUBLE_EQ(popup->getAttrDouble("popup-width"), 210);
}

TEST_F(WindowRequests, PopupResultLoopsEndWithALogLine)
{
    build(windowXml("main", "", "<test:probe-view name=\"a\" popup-result-target=\"ui.main.b\"/>"
                                "<test:probe-view name=\"b\" popup-result-target=\"ui.main.a\"/>"));
    // Discards the lines logged while the tree was built, so that the count below sees only those
    // of the event.
    mLog.take();
    CAttrMap parameters;
    // The result goes from a to b and back to a, where the repeat is noticed. The event still
    // returns no error; the loop is only logged, with the name of the view reached twice.
    ASSERT_EQ(takeFirstLine(view("main.a")->runEvent("popup-result", parameters)), "");
    const std::vector<std::string> lines = mLog.take();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Infinite loop caused by popup-result-target // ui.main.a"), 1);
    // The window is told to close its popup once per view that handled the result.
    EXPECT_EQ(std::count(CProbeView::trace.begin(), CProbeView::trace.end(), "main:popup-close"), 2);
}

TEST_F(WindowRequests, TheErrorPopupShowsTitleAndMessageAsTheyAre)
{
    buildMain();
    CView* a = view("main");
    // No error means no popup, and the false return tells the caller so.
    EXPECT_FALSE(a->showErrorMessage(nullptr, CFlexString(), true));
    EXPECT_EQ(view("main.popup-1"), nullptr);
    // The braces in the path and in the title must come through as plain text. The leading @ key
    // is not part of the shown message, and %1 is replaced by the path.
    CErrorChain* error = QLX_ERROR("@qlxstr_Test_open_Failed Unable to open '%1'.", "/music/{live}/take1.wav");
    EXPECT_TRUE(a->showErrorMessage(error, CFlexString("  {x} take1.wav \n"), true));
    CView* popup = view("main.popup-1");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(text(popup->getAttrString("title-message")), "Unable to open '/music/{live}/take1.wav'.");
    // Only the blanks and the line break around the title are cut off; the space inside stays.
    EXPECT_EQ(text(popup->getAttrString("title")), "{x} take1.wav");
    EXPECT_EQ(popup->getAttrInt("is-copy-to-clipboard-hidden"), 0);
}

// The opener's timer, destroyed inside its own tick once the queue is empty, comes back for the
// next waiting request; one still waiting when the tree goes is destroyed with it.
TEST_F(WindowRequests, AWaitingRequestOpensOnTheTickAndTheTimerComesBackForTheNext)
{
    buildMain(windowXml("other"));
    ASSERT_EQ(takeFirstLine(open("ui.main.a", "test:popup", "blocker")), "");
    ASSERT_EQ(takeFirstLine(open("ui.other", "test:popup", "fine", "ui.main.a.blocker")), "");
    // The timer exists because a request is waiting. This pointer must not be used after the tick
    // below, which destroys the timer, so the later check looks it up by name again.
    CObject* timer = find<CObject>("ui.window-shared-data.window-opener.update-timer");
    ASSERT_NE(timer, nullptr);
    CObject::destroyObject(view("main.a.blocker"));
    EXPECT_EQ(takeFirstLine(timer->sendEvent("tick")), "");
    EXPECT_NE(view("other.fine"), nullptr);
    EXPECT_EQ(opener()->getPendingCount(), 0);
    ASSERT_EQ(takeFirstLine(open("ui.main.a", "test:popup", "blocker2")), "");
    ASSERT_EQ(takeFirstLine(open("ui.other", "test:popup", "fine2", "ui.main.a.blocker2")), "");
    // The second request is left waiting on purpose, so that the fixture's teardown runs with an
    // entry still in the queue.
    EXPECT_EQ(opener()->getPendingCount(), 1);
    EXPECT_NE(find<CObject>("ui.window-shared-data.window-opener.update-timer"), nullptr);
}

} // namespace
} // namespace shareddatatest
