// The small helpers: the mouse-move notifier passing every mouse event to its parent and its
// target, the other-products list stepping through its entries, the last-check date against the
// calendar (a fixed date, and the real one judged by `date`), and the screenshot saver's text and
// notification without a native window (its image is judged under Xvfb).
#include "Audio/ParamTestSupport.h"
#include "ControlTestSupport.h"
#include "support/DebugLogRecorder.h"
#include "support/EventTestSupport.h"

#include "Core/App/CAppData.h"
#include "Platform/Clipboard.h"
#include "Platform/UrlOpener.h"
#include "Platform/WallClock.h"
#include "UI/Controls/CLastCheckDate.h"
#include "UI/Controls/CMouseMoveNotifier.h"
#include "UI/Controls/CPluginInfoList.h"
#include "UI/Controls/CScreenshotSaver.h"
#include "UI/Windows/CWindowRenderer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>

namespace controltest {
namespace {

// The fifteen mouse events; those that carry parameters are the last eight.
constexpr const char* kMouseEvents[] = {"mouse-cancel", "mouse-cancel-r", "mouse-enter", "mouse-enter-top",
                                        "mouse-exit", "mouse-exit-top", "mouse-top-exit", "mouse-move",
                                        "mouse-press", "mouse-press-r", "mouse-release", "mouse-release-r",
                                        "mouse-wheel", "mouse-xbutton-press", "mouse-xbutton-release"};
// Index of "mouse-move" in kMouseEvents. Names 0 to 6 reach handlers without arguments, names 7 to
// 14 reach handlers that take a CAttrMap. The expected traces depend on this split, so a name
// added before "mouse-move" has to move this number too.
constexpr int kFirstWithParameters = 7;

// A view that records the mouse events it gets, "name" or "name(text=...)" with the parameter
// "text"; the event named by "failing-event" fails.
class CMouseView : public CView {
public:
    // Factory handed to objecttest::ensureCreator in the fixture's SetUp, so that the markup tag
    // "test:mouse-view" can produce this class.
    static CObject* create() { return new CMouseView; }
    // The number each handler passes is the position of its event in kMouseEvents. Table and
    // handlers must keep the same order, or a view would record one event under the name of
    // another.
    CErrorChain* onMouseCancel() override { return heard(0, nullptr); }
    CErrorChain* onMouseCancelR() override { return heard(1, nullptr); }
    CErrorChain* onMouseEnter() override { return heard(2, nullptr); }
    CErrorChain* onMouseEnterTop() override { return heard(3, nullptr); }
    CErrorChain* onMouseExit() override { return heard(4, nullptr); }
    CErrorChain* onMouseExitTop() override { return heard(5, nullptr); }
    CErrorChain* onMouseTopExit() override { return heard(6, nullptr); }
    // From here on the handlers get the parameters and pass their address, so that heard can add
    // the "text" value to the recorded name.
    CErrorChain* onMouseMove(CAttrMap& parameters) override { return heard(7, &parameters); }
    CErrorChain* onMousePress(CAttrMap& parameters) override { return heard(8, &parameters); }
    CErrorChain* onMousePressR(CAttrMap& parameters) override { return heard(9, &parameters); }
    CErrorChain* onMouseRelease(CAttrMap& parameters) override { return heard(10, &parameters); }
    CErrorChain* onMouseReleaseR(CAttrMap& parameters) override { return heard(11, &parameters); }
    CErrorChain* onMouseWheel(CAttrMap& parameters) override { return heard(12, &parameters); }
    CErrorChain* onMouseXbuttonPress(CAttrMap& parameters) override { return heard(13, &parameters); }
    CErrorChain* onMouseXbuttonRelease(CAttrMap& parameters) override { return heard(14, &parameters); }
    // Hands out the trace and leaves an empty one behind, so a second call shows only what arrived
    // since the first.
    Trace take() { return std::exchange(mHeard, {}); }

private:
    // Common end of the fifteen handlers. A null parameters pointer means that the event carries
    // none, and the name is then recorded alone.
    CErrorChain* heard(int event, CAttrMap* parameters)
    {
        // This test comes before the recording, so an event that fails leaves no entry in the
        // trace.
        if (getAttrString("failing-event") == kMouseEvents[event])
            return QLX_ERROR_OBJ(getFullName(), "@qlxstr_Test_failing Failing %1.", kMouseEvents[event]);
        // The text is optional even for events with parameters: a map without "text" gives a null
        // pointer and a bare name, while "hi" in a wheel event gives "mouse-wheel(text=hi)".
        const CAttrValue* text = parameters ? parameters->findValue("text") : nullptr;
        mHeard.push_back(std::string(kMouseEvents[event]) + (text ? "(text=" + text->getText().toUtf8() + ")" : ""));
        return nullptr;
    }
    Trace mHeard;
};

// Fixture for the notifier: loadNotifier builds the tree, runAll drives the notifier directly, and
// heard reads and empties the trace of one view.
class MouseMoveNotifier : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        // Makes the test tag known before a test body runs, since loadNotifier uses it in its
        // markup.
        objecttest::ensureCreator("test:mouse-view", CMouseView::create, CView::registerHandlers);
    }
    // "main.p" holding the notifier "n", and the target "main.t"; both record what they get.
    CMouseMoveNotifier* loadNotifier(const std::string& attributes, const char* failing = "")
    {
        // Only the parent "p" gets the failing-event attribute, so an error raised by a view's own
        // recorder can come only from the parent and not from the target.
        mRoot = load("", R"(width="200" height="100")",
                     std::string(R"(<test:mouse-view name="t" width="50" height="50"/>)") +
                         R"(<test:mouse-view name="p" width="100" height="100" failing-event=")" + failing + "\">" +
                         R"(<ui:mouse-move-notifier name="n" )" + attributes + R"( width="100%" height="100%"/></test:mouse-view>)");
        return mRoot ? find<CMouseMoveNotifier>(mRoot, "main.p.n") : nullptr;
    }
    // Every event once, each with the parameter "text" "hi"; the first error line.
    static std::string runAll(CMouseMoveNotifier& notifier)
    {
        // Stops at the first error, so an empty result means that all fifteen events went through.
        for (const char* event : kMouseEvents) {
            // A new map for each event keeps changes made by one handler from reaching the next
            // event.
            CAttrMap parameters;
            // The text is set for the first seven events as well, but their handlers take no map,
            // so their trace entries stay bare names.
            parameters.valueFor("text").setText("hi");
            const std::string error = objecttest::takeFirstLine(notifier.runEvent(event, parameters));
            if (!error.empty())
                return error;
        }
        return "";
    }
    // Looks in the tree loaded last, because loadNotifier replaces mRoot. Reading also empties the
    // trace of that view.
    Trace heard(const char* view) { return find<CMouseView>(mRoot, view)->take(); }
    CView* mRoot = nullptr;
};

TEST_F(MouseMoveNotifier, ParentGetsEveryEventUnderItsNameTargetUnderTheChosenOne)
{
    // Builds one attribute per event, such as mouse-wheel-event="mouse-wheel". Only mouse-press is
    // mapped to another name, mouse-release, which shows that the target's event is chosen by the
    // attribute and not by the incoming name.
    std::string targetNames;
    for (const char* event : kMouseEvents)
        targetNames += std::string(event) + "-event=\"" +
                       (std::string(event) == "mouse-press" ? "mouse-release" : event) + "\" ";
    CMouseMoveNotifier* notifier = loadNotifier(R"(is-send-to-parent="true" target-view="main.t" )" + targetNames);
    ASSERT_NE(notifier, nullptr);
    ASSERT_EQ(runAll(*notifier), "");
    Trace parent, target;
    // At index 8 the parent is expected to have "mouse-press(text=hi)" and the target
    // "mouse-release(text=hi)". The target therefore sees mouse-release twice, at index 8 and at
    // index 10, and the comparison of whole traces checks the order too.
    for (int index = 0; index < int(std::size(kMouseEvents)); ++index) {
        const std::string withText = index >= kFirstWithParameters ? "(text=hi)" : "";
        parent.push_back(kMouseEvents[index] + withText);
        target.push_back((std::string(kMouseEvents[index]) == "mouse-press" ? "mouse-release" : kMouseEvents[index]) +
                         withText);
    }
    EXPECT_EQ(heard("main.p"), parent);
    EXPECT_EQ(heard("main.t"), target);
    // The notifier keeps nothing for itself.
    EXPECT_FALSE(notifier->isStateActive("hover"));
}

TEST_F(MouseMoveNotifier, NothingConfiguredSwallowsAndAFailingParentStopsTheTarget)
{
    CMouseMoveNotifier* notifier = loadNotifier("");
    ASSERT_NE(notifier, nullptr);
    // An event with nowhere to go is not an error: the notifier reports success and neither view
    // hears it.
    ASSERT_EQ(runAll(*notifier), "");
    EXPECT_TRUE(heard("main.p").empty());
    EXPECT_TRUE(heard("main.t").empty());

    // Only a target, with one name: only that event reaches it.
    notifier = loadNotifier(R"(target-view="main.t" mouse-wheel-event="mouse-wheel")");
    ASSERT_NE(notifier, nullptr);
    ASSERT_EQ(runAll(*notifier), "");
    EXPECT_TRUE(heard("main.p").empty());
    // The other fourteen events have no "-event" attribute, so they are dropped without an error
    // although a target is set.
    EXPECT_EQ(heard("main.t"), Trace{"mouse-wheel(text=hi)"});

    // Both receivers are configured for mouse-press and the parent is the one that fails. The
    // empty trace of the target then shows that the parent is served first and that its error ends
    // the delivery.
    notifier = loadNotifier(R"(is-send-to-parent="true" target-view="main.t" mouse-press-event="mouse-press")",
                            "mouse-press");
    ASSERT_NE(notifier, nullptr);
    CAttrMap parameters;
    EXPECT_NE(objecttest::takeFirstLine(notifier->runEvent("mouse-press", parameters)), "");
    EXPECT_TRUE(heard("main.t").empty());
    // A target without the event named is the caller's error.
    notifier = loadNotifier(R"(target-view="main.t" mouse-press-event="no-such-event")");
    ASSERT_NE(notifier, nullptr);
    // The parent is not involved here, so the error comes from the target's side, and its first
    // line has to name the event that was not found.
    EXPECT_NE(objecttest::takeFirstLine(notifier->runEvent("mouse-press", parameters)).find("no-such-event"),
              std::string::npos);
}

// Fixture for the entry list: loadList builds it from markup, step sends one event, and shown
// reads what the list has published as its current entry.
class PluginInfoList : public ControlFixture {
protected:
    // The list is looked up through lastTree() and not through mRoot. The result is null when
    // "main.list" is missing or has another type, so callers assert on it first.
    CPluginInfoList* loadList(const std::string& entries, std::string* error = nullptr)
    {
        mRoot = load("", R"(width="200" height="100")",
                     R"(<ui:plugin-infolist name="list">)" + entries + "</ui:plugin-infolist>", error);
        return dynamic_cast<CPluginInfoList*>(lastTree()->findObject("main.list"));
    }
    // Joins the three published attributes with bars, so one comparison covers them all. An entry
    // without an address ends in a bare bar, as in "B|About B|".
    static std::string shown(CPluginInfoList& list)
    {
        return list.getAttrString("current-title").toUtf8() + "|" + list.getAttrString("current-text").toUtf8() + "|" +
               list.getAttrString("current-url").toUtf8();
    }
    static std::string step(CPluginInfoList& list, const char* event)
    {
        return objecttest::takeFirstLine(list.runEvent(event));
    }
    CView* mRoot = nullptr;
};

// Leaves the url attribute out altogether when url is an empty string, instead of writing an empty
// one. The pointer itself must not be null, since its first character is read.
std::string entry(const char* title, const char* url)
{
    return std::string(R"(<core:object name="plugin-infolist-item" title=")") + title + R"(" text="About )" + title +
           "\"" + (url[0] ? std::string(" url=\"") + url + "\"" : "") + "/>";
}

TEST_F(PluginInfoList, StepsThroughTheEntriesWrappingAround)
{
    CPluginInfoList* list = loadList("<core:object name=\"plugins\">" + entry("A", "https://a.example/") +
                                     entry("B", "") + entry("C", "https://c.example/") + "</core:object>");
    ASSERT_NE(list, nullptr);
    // The first entry is already published by loading, before any step.
    EXPECT_EQ(shown(*list), "A|About A|https://a.example/");
    // The steps build on each other, so their order matters. From A at index 0, sel-prev wraps to
    // C at index 2, sel-next wraps back to A, and the next one reaches B. B has no address, so
    // that row also shows that A's address does not linger.
    const struct {
        const char* event;
        const char* expected;
    } steps[] = {
        {"sel-prev", "C|About C|https://c.example/"},
        {"sel-next", "A|About A|https://a.example/"},
        {"sel-next", "B|About B|"},
    };
    for (const auto& s : steps) {
        ASSERT_EQ(step(*list, s.event), "");
        EXPECT_EQ(shown(*list), s.expected) << s.event;
    }
    // A single entry stays, and is published again at every step.
    list = loadList("<core:object name=\"plugins\">" + entry("Only", "https://o.example/") + "</core:object>");
    ASSERT_NE(list, nullptr);
    for (const char* event : {"sel-next", "sel-prev"}) {
        // Blanking the title first makes the check below meaningful: "Only" can be there again
        // only if the step published the entry anew, even though the index stays 0.
        ASSERT_EQ(objecttest::takeFirstLine(list->setAttrText("current-title", "", true)), "");
        ASSERT_EQ(step(*list, event), "");
        EXPECT_EQ(shown(*list), "Only|About Only|https://o.example/") << event;
        EXPECT_EQ(list->getCurrentIndex(), 0);
    }
}

TEST_F(PluginInfoList, AnEmptyOrMissingListFailsAndStepsDoNothing)
{
    // An empty "plugins" object and an absent one are separate failures with their own messages,
    // but both must leave the list in the same state.
    const struct {
        const char* children;
        const char* error;
    } cases[] = {
        {R"(<core:object name="plugins"/>)", "No plugins on the plugin info list."},
        {"", "Unable to find object '.plugins'"},
    };
    for (const auto& c : cases) {
        // Made by hand, so that the list stays after its failed initChilds.
        mRoot = load("", R"(width="200" height="100")", R"(<template name="list" tag="ui:plugin-infolist">)" +
                                                         std::string(c.children) + "</template>");
        ASSERT_NE(mRoot, nullptr);
        CPluginInfoList* list = nullptr;
        // createChild reports the error and still fills in list, which lets the test go on with an
        // object whose set-up failed.
        const std::string error = objecttest::takeFirstLine(mRoot->createChild(list, "list", "list", true, nullptr, nullptr));
        ASSERT_NE(list, nullptr);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The index -1 marks that there is no current entry. The steps below must accept it
        // without an error and leave it harmless, with the three attributes still empty, shown as
        // "||".
        EXPECT_EQ(list->getCurrentIndex(), -1);
        // Nothing to read: no entry is touched.
        EXPECT_EQ(step(*list, "sel-next"), "");
        EXPECT_EQ(step(*list, "sel-prev"), "");
        EXPECT_EQ(shown(*list), "||");
    }
}

// The opener service as a test sees it: the addresses handed on.
class CRecordingUrlOpener final : public IUrlOpener {
public:
    // Only notes the address and returns 0, so no browser is started by the test.
    int openUrl(const std::string& address) override
    {
        mAddresses.push_back(address);
        return 0;
    }
    std::vector<std::string> mAddresses;
};

// A calendar standing at a fixed moment.
class CFixedWallClock final : public IWallClock {
public:
    explicit CFixedWallClock(std::int64_t seconds) : mSeconds(seconds) {}
    std::int64_t readUnixSeconds() override { return mSeconds; }
    // Public and changeable, so a test can move the calendar while the clock stays installed as
    // the service.
    std::int64_t mSeconds;
};

// Seconds of a local date and time.
std::int64_t localSeconds(int year, int month, int day, int hour)
{
    // The braces zero all fields, so minutes and seconds are 0 and the moment is the full hour.
    std::tm local{};
    // std::tm counts years from 1900 and months from 0: January 2027 becomes 127 and 0, December
    // 2026 becomes 126 and 11.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    // A negative value lets mktime work out whether summer time applies on that date.
    local.tm_isdst = -1;
    // mktime reads the fields in the machine's time zone, so the expected dates hold wherever the
    // tests run.
    return std::int64_t(std::mktime(&local));
}

// Fixture for the date view. The opener service is replaced by a recorder for the whole test,
// while the clock is replaced only by the test that needs a fixed date.
class LastCheckDate : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
        mUiObjects = R"(<template name="ui:url-opener" tag="ui:url-opener"/>)";
    }
    // Builds the view with the given title template. With hasOpener false the "url-opener" child
    // is left out, which is how a test gets a check that has a date to store but no page to open.
    CLastCheckDate* loadDate(const char* title, bool hasOpener = true)
    {
        mRoot = load("", R"(width="300" height="30")",
                     std::string(R"(<ui:last-check-date name="date" width="300" height="20" font-name="shared::font" title=")") +
                         title + "\">" +
                         (hasOpener ? R"(<ui:url-opener name="url-opener" url="https://updates.example/check?v=0.1"/>)" : "") +
                         "</ui:last-check-date>");
        return mRoot ? find<CLastCheckDate>(mRoot, "main.date") : nullptr;
    }
    static std::string title(CLastCheckDate& view) { return view.getAttrString("title").toUtf8(); }

    CView* mRoot = nullptr;
    paramtest::TempAppData mAppData;
    CRecordingUrlOpener mOpener;
    // Declared after mOpener on purpose: members are built in order and destroyed in reverse, so
    // the recorder exists for as long as it is registered.
    CScopedService<IUrlOpener> mScopedOpener{mOpener};
};

TEST_F(LastCheckDate, CheckStoresAndShowsTodaysDate)
{
    CFixedWallClock clock(localSeconds(2027, 1, 2, 9));
    // Installed before the view is loaded and kept until the test ends, so the check reads this
    // clock and not the real one.
    CScopedService<IWallClock> scoped(clock);
    CLastCheckDate* view = loadDate("(last checked on %date%)");
    ASSERT_NE(view, nullptr);
    // No date yet: not even the template's words.
    EXPECT_EQ(title(*view), "");
    ASSERT_EQ(objecttest::takeFirstLine(view->runEvent("check")), "");
    EXPECT_EQ(title(*view), "(last checked on Jan 2, 2027)");
    // The page opens once the posted event is delivered.
    EXPECT_TRUE(mOpener.mAddresses.empty());
    eventtest::pumpMessages();
    EXPECT_EQ(mOpener.mAddresses, std::vector<std::string>{"https://updates.example/check?v=0.1"});

    // The date stays for the next start, and each template shows it its own way.
    const struct {
        const char* title;
        const char* shown;
    } templates[] = {
        {"(last checked on %date%)", "(last checked on Jan 2, 2027)"},
        {"%date% and %date%", "Jan 2, 2027 and Jan 2, 2027"},
        {"never replaced", "never replaced"},
        {"%date%%date", "Jan 2, 2027%date"},
    };
    for (const auto& t : templates) {
        view = loadDate(t.title);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(title(*view), t.shown) << t.title;
    }
    // Later dates: no padded day, December.
    clock.mSeconds = localSeconds(2026, 12, 14, 23);
    ASSERT_EQ(objecttest::takeFirstLine(view->runEvent("check")), "");
    // Reads the bare date, because the view still has the last template, whose title would end in
    // an extra "%date".
    EXPECT_EQ(view->getDateText().toUtf8(), "Dec 14, 2026");
}

TEST_F(LastCheckDate, WithoutAnOpenerTheDateIsStillStoredAndTheFailureLogged)
{
    // No fixed clock is installed in this test, so the check uses the real date.
    CLastCheckDate* view = loadDate("%date%", false);
    ASSERT_NE(view, nullptr);
    // Starts recording after the load, so the lines taken below belong to the check.
    testsupport::DebugLogRecorder log;
    // The check itself succeeds: the missing opener shows up only in the log, and the date is kept
    // all the same.
    ASSERT_EQ(objecttest::takeFirstLine(view->runEvent("check")), "");
    bool isLogged = false;
    // rfind with position 0 can match only at the start of the line, so the message counts only as
    // a prefix.
    for (const std::string& line : log.take())
        isLogged |= line.rfind("NULL pointer usage detected!", 0) == 0;
    EXPECT_TRUE(isLogged);
    // The real calendar, judged by the C library's own formatting in the same time zone.
    std::string expected(64, '\0');
    // LC_ALL=C gives English month names whatever the user's locale, and %-d drops the padding, so
    // the second day of a month prints as "2".
    FILE* date = popen("LC_ALL=C date '+%b %-d, %Y'", "r");
    ASSERT_NE(date, nullptr);
    // fread adds no terminator, so the string is cut to the number of bytes read. The newline
    // printed by date is removed below.
    expected.resize(std::fread(expected.data(), 1, expected.size(), date));
    pclose(date);
    while (!expected.empty() && expected.back() == '\n')
        expected.pop_back();
    // The template is just "%date%", so the title must equal the date with nothing around it.
    EXPECT_EQ(title(*view), expected);
    CFlexString stored;
    // What is stored under "last-check-date" is the displayed text itself, in the form "Jan 2,
    // 2027", and not a number of seconds.
    CAppDataLocal::instance().readString(stored, "last-check-date", "none");
    EXPECT_EQ(stored.toUtf8(), expected);
}

// Fixture for the saver: loadSaver builds the tree with a renderer as its window, take triggers
// one screenshot, and the memory clipboard shows what was copied.
class ScreenshotSaver : public ControlFixture {
protected:
    void SetUp() override
    {
        ControlFixture::SetUp();
    }
    // A view with the saver in a root view whose window object is a renderer without a native window.
    CScreenshotSaver* loadSaver(const std::string& attributes)
    {
        // Sets up what a notification needs: the "note" template with its timer, and "holder" as a
        // place to put it. The default notification-tag is added only if the attributes do not
        // name one, so that the element never has the attribute twice.
        mRoot = load("", R"(width="200" height="100")",
                     std::string(R"(<template name="note" tag="core:object"><core:object name="timer"/></template>)")
                     + R"(<core:object name="holder"/><ui:view name="v" width="50" height="50">)"
                     R"(<ui:screenshot-saver name="screenshot-saver" )" +
                         (attributes.find("notification-tag") == std::string::npos ? R"(notification-tag="note" )" : "") + attributes +
                         "/></ui:view>");
        if (!mRoot)
            return nullptr;
        // The renderer is added to the finished tree and then named in the root view's "window"
        // attribute. Clearing that attribute later is how a test takes the window away.
        auto* renderer = add(lastTree(), "renderer", "ui:window-renderer");
        EXPECT_EQ(objecttest::takeFirstLine(mRoot->setAttrText("window", renderer->getFullName(), true)), "");
        return find<CScreenshotSaver>(mRoot, "main.v.screenshot-saver");
    }
    static std::string take(CScreenshotSaver& saver) { return objecttest::takeFirstLine(saver.runEvent("take-screenshot")); }

    CView* mRoot = nullptr;
    paramtest::TempAppData mAppData;
    CMemoryClipboard mClipboard;
    // Declared after mClipboard, so the clipboard is built before it is registered and destroyed
    // only after the registration has ended.
    CScopedService<IClipboard> mScopedClipboard{mClipboard};
};

TEST_F(ScreenshotSaver, TextNamesTheSchemeAndOneNotificationLivesUntilItsTick)
{
    CScreenshotSaver* saver = loadSaver(R"(title="zentrova 0.1" notification-parent="main.holder")");
    ASSERT_NE(saver, nullptr);
    ASSERT_EQ(take(*saver), "");
    // The text is the title, then " Screenshot ", then the scheme name. Nothing has been written
    // to "uicolor-name" in this test yet, and the name is then "Gray".
    EXPECT_EQ(mClipboard.getText(0), u"zentrova 0.1 Screenshot Gray");
    CObject* first = saver->getNotification();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getParent(), mRoot->findObject("main.holder"));

    // A second screenshot within the notification's time: the first goes, one stays.
    CAppDataLocal::instance().writeString("uicolor-name", "Night", nullptr);
    ASSERT_EQ(take(*saver), "");
    EXPECT_EQ(mClipboard.getText(0), u"zentrova 0.1 Screenshot Night");
    eventtest::pumpMessages();
    // Counted after the messages have been delivered. Two screenshots were taken, so a count of 1
    // shows that the first notification is gone and did not pile up.
    ASSERT_EQ(mRoot->findObject("main.holder")->getChildren().count(), 1);
    CObject* second = saver->getNotification();
    ASSERT_NE(second, nullptr);

    // The first tick of its timer removes it.
    CObject* timer = mRoot->findObject(CFlexString::fromUtf8((second->getFullName().toUtf8() + ".timer").c_str(), -1));
    ASSERT_NE(timer, nullptr);
    // The tick is sent by hand, so the test does not have to wait for real time to pass.
    ASSERT_EQ(objecttest::takeFirstLine(timer->sendEvent("tick")), "");
    eventtest::pumpMessages();
    // The saver must not hold on to the removed object: it reports null, and the holder is empty
    // again.
    EXPECT_EQ(saver->getNotification(), nullptr);
    EXPECT_EQ(mRoot->findObject("main.holder")->getChildren().count(), 0);
}

TEST_F(ScreenshotSaver, FailuresAfterTheClipboardAndWithoutAWindow)
{
    // No title: the text starts with the blank; an empty parent fails once the clipboard holds it.
    CScreenshotSaver* saver = loadSaver("");
    ASSERT_NE(saver, nullptr);
    EXPECT_NE(take(*saver).find("Object name attribute 'notification-parent' cannot be empty."), std::string::npos);
    // The text is there although the call failed, which fixes the order: the clipboard is filled
    // first and the notification is made afterwards.
    EXPECT_EQ(mClipboard.getText(0), u" Screenshot Gray");
    EXPECT_EQ(saver->getNotification(), nullptr);

    // A parent that is named but does not exist gives another error than an empty name. The next
    // case has a valid parent and fails one stage later, at the template.
    saver = loadSaver(R"(notification-parent="main.nowhere")");
    ASSERT_NE(saver, nullptr);
    EXPECT_NE(take(*saver).find("refers to a non-existent object"), std::string::npos);
    saver = loadSaver(R"(notification-parent="main.holder" notification-tag="no-template")");
    ASSERT_NE(saver, nullptr);
    EXPECT_NE(take(*saver).find("Run-time template 'no-template' does not exist."), std::string::npos);

    // Without a window nothing is copied and nothing fails.
    mClipboard.setText(u"before");
    ASSERT_NE(saver, nullptr);
    ASSERT_EQ(objecttest::takeFirstLine(mRoot->setAttrText("window", "", true)), "");
    // Tag and parent are set to valid values, so the missing window is the only thing left that
    // can keep the screenshot from being copied.
    ASSERT_EQ(objecttest::takeFirstLine(saver->setAttrText("notification-tag", "note", true)), "");
    ASSERT_EQ(objecttest::takeFirstLine(saver->setAttrText("notification-parent", "main.holder", true)), "");
    EXPECT_EQ(take(*saver), "");
    EXPECT_EQ(mClipboard.getText(0), u"before");
}

} // namespace
} // namespace controltest
