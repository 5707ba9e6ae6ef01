// The registry of open windows: the rule that ends the program with the main window, the window
// names, the clock, and modal blocking as windows come and go.
#include "SharedDataFixture.h"

namespace shareddatatest {
namespace {

// Windows whose registration the tests do by hand.
std::string plainWindow(const std::string& path, const std::string& attributes = "", const std::string& body = "")
{
    return windowXml(path, attributes, body, "ui:window-renderer");
}

class WindowRegistry : public SharedDataFixture {
protected:
    // The tests register by hand: the windows' own registrations (and the blocking they caused)
    // are taken back once the tree is built.
    void build(const std::string& content)
    {
        // The base build has to run first, as it makes the tree and with it the registrations
        // undone below. An ASSERT here leaves only this method, not the test that called it.
        SharedDataFixture::build(content);
        for (CWindowRenderer* renderer : renderers()) {
            ASSERT_EQ(takeFirstLine(sharedData()->unregisterWindow(renderer)), "");
            // Blocking is reset by hand on each root view, so that the tests start from 0 whatever
            // the order of the automatic registrations left behind.
            ASSERT_EQ(takeFirstLine(renderer->mRootView->setAttrInt("is-blocked", 0, true)), "");
        }
        ASSERT_TRUE(sharedData()->getOpenWindows().isEmpty());
    }
    // Copies the names in list order, one entry per registration, so a window registered twice
    // shows up twice.
    std::vector<std::string> openWindows() const
    {
        std::vector<std::string> names;
        for (const CFlexString* name : sharedData()->getOpenWindows())
            names.push_back(text(*name));
        return names;
    }
    // Registers in the order given, which matters to the modal tests: the modal window registered
    // last decides who is blocked. A name may be repeated to register its window again.
    void registerAll(std::initializer_list<const char*> rootNames)
    {
        for (const char* name : rootNames)
            ASSERT_EQ(takeFirstLine(sharedData()->registerWindow(window(name))), "") << name;
    }
    int blocked(const char* rootName) const { return view(rootName)->getAttrInt("is-blocked"); }
};

TEST_F(WindowRegistry, TheMainWindowEndsTheProgramUnlessEmbedded)
{
    const struct {
        const char* what;
        bool isMain, isEmbedded, isQuit;
    } cases[] = {
        {"main window", true, false, true},
        {"embedded main window", true, true, false},
        {"other window", false, false, false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // Each row gets a fixture of its own, because closing the main window changes the shared
        // data and may post a quit that the next row would otherwise inherit.
        TearDown();
        SetUp();
        build(plainWindow("main") + plainWindow("other"));
        registerAll({"main", "other"});
        // The main window is set after both registrations, and the embedded flag before the
        // unregistration that is under test.
        sharedData()->setMainWindow(window("main"));
        window("main")->mIsEmbedded = testCase.isEmbedded;
        CWindowRenderer* closing = window(testCase.isMain ? "main" : "other");
        ASSERT_EQ(takeFirstLine(sharedData()->unregisterWindow(closing)), "");
        // Starts at -1 so that the 0 expected below can only have been written by takeQuit.
        int exitCode = -1;
        EXPECT_EQ(takeQuit(exitCode), testCase.isQuit);
        if (testCase.isQuit) {
            EXPECT_EQ(exitCode, 0);
        }
        // The main window is forgotten whenever it leaves, embedded or not; being embedded only
        // holds back the quit. Closing the other window leaves it set.
        EXPECT_EQ(sharedData()->getMainWindow() == nullptr, testCase.isMain);
        EXPECT_EQ(openWindows(), std::vector<std::string>{testCase.isMain ? "ui.other.window" : "ui.main.window"});
    }
}

TEST_F(WindowRegistry, QuitIsPostedAlsoWhenModalBlockingFails)
{
    // A listed window that is gone makes modal blocking fail as the main window leaves; the
    // program must end all the same. The stale window is listed twice: its teardown takes one
    // entry off.
    build(plainWindow("main") + plainWindow("stale"));
    registerAll({"main", "stale", "stale"});
    sharedData()->setMainWindow(window("main"));
    // Destroying the root view takes the window with it, but one of its two list entries stays and
    // now names nothing.
    CObject::destroyObject(view("stale"));
    // The error comes from the blocking pass over the remaining names. The checks below show that
    // the quit was posted and the main window cleared in spite of it.
    EXPECT_EQ(takeFirstLine(sharedData()->unregisterWindow(window("main"))),
              "Unable to find object 'ui.stale.window' ('ui.stale.window')");
    int exitCode = -1;
    EXPECT_TRUE(takeQuit(exitCode));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(sharedData()->getMainWindow(), nullptr);
}

TEST_F(WindowRegistry, NamesAreListedPerRegistrationAndLookedUpAfresh)
{
    build(plainWindow("main") + plainWindow("popup"));
    // Registering \"main\" twice and unregistering it once must leave one entry: the list is
    // counted per registration, not treated as a set.
    registerAll({"main", "main", "popup"});
    ASSERT_EQ(takeFirstLine(sharedData()->unregisterWindow(window("main"))), "");
    EXPECT_EQ(openWindows(), (std::vector<std::string>{"ui.main.window", "ui.popup.window"}));

    // The popup is recorded with the view that opened it, here \"ui.main\", whose name can be read
    // back on its own.
    sharedData()->setPopupWindow(view("main"), window("popup"));
    sharedData()->setLastPressWindow(window("popup"));
    EXPECT_EQ(sharedData()->getPopupWindow(), window("popup"));
    EXPECT_EQ(sharedData()->getPopupRootView(), view("popup"));
    EXPECT_EQ(text(sharedData()->getPopupOpenerViewName()), "ui.main");
    // Once the view is gone the getters must give null instead of a stale pointer, for the popup
    // and for the last pressed window alike.
    CObject::destroyObject(view("popup"));
    EXPECT_EQ(sharedData()->getPopupWindow(), nullptr);
    EXPECT_EQ(sharedData()->getPopupRootView(), nullptr);
    EXPECT_EQ(sharedData()->getLastPressWindow(), nullptr);
    // Null for both arguments clears the record, and the opener's name becomes empty.
    sharedData()->setPopupWindow(nullptr, nullptr);
    EXPECT_EQ(text(sharedData()->getPopupOpenerViewName()), "");
}

TEST_F(WindowRegistry, TheClockMovesOncePerUpdate)
{
    build("");
    const double first = sharedData()->updateTime();
    // The test clock moves by 250 ms, but the shared time stays at its old value until the next
    // updateTime, which then reports 0.25 seconds more. Code that runs between two updates thus
    // sees one and the same time.
    mClock.advanceMs(250);
    EXPECT_EQ(sharedData()->getCurrentTime(), first) << "only updateTime moves the clock";
    EXPECT_NEAR(sharedData()->updateTime() - first, 0.25, 1e-9);
}

TEST_F(WindowRegistry, TheNewestModalWindowBlocksEveryWindowOutsideIt)
{
    // dialog2 is modal and not inside dialog; dialogue is a sibling whose name only starts with
    // "dialog"; the popup lies inside dialog although it registers first.
    build(plainWindow("main") + plainWindow("dialog", "is-modal-window=\"true\"", "<test:probe-view name=\"panel\">" +
                                        plainWindow("dialog.panel.popup") + "</test:probe-view>") +
          plainWindow("dialogue") + plainWindow("dialog2", "is-modal-window=\"true\""));
    // Registering the popup before the dialog that contains it shows that containment is judged by
    // the tree and not by the order of registration.
    registerAll({"main", "dialog.panel.popup", "dialogue"});
    for (const char* name : {"main", "dialog.panel.popup", "dialogue"})
        EXPECT_EQ(blocked(name), 0) << name << ": no modal window yet";

    // With the dialog listed, \"main\" and \"dialogue\" are blocked, while the dialog and the
    // popup inside it stay usable. A plain prefix comparison of names would wrongly spare
    // \"dialogue\".
    registerAll({"dialog"});
    const struct {
        const char* name;
        int isBlocked;
    } withDialog[] = {{"main", 1}, {"dialog.panel.popup", 0}, {"dialogue", 1}, {"dialog", 0}};
    for (const auto& expected : withDialog)
        EXPECT_EQ(blocked(expected.name), expected.isBlocked) << expected.name << " with the dialog";

    // The newer modal window takes over: the first dialog is blocked although it is modal itself,
    // and so is the popup inside it.
    registerAll({"dialog2"});
    for (const char* name : {"main", "dialog.panel.popup", "dialogue", "dialog"})
        EXPECT_EQ(blocked(name), 1) << name << " with the second dialog";
    EXPECT_EQ(blocked("dialog2"), 0);

    // Closing the newest modal window hands the blocking back to the one before, so the same table
    // as earlier must hold again.
    ASSERT_EQ(takeFirstLine(sharedData()->unregisterWindow(window("dialog2"))), "");
    for (const auto& expected : withDialog)
        EXPECT_EQ(blocked(expected.name), expected.isBlocked) << expected.name << " after the second dialog";

    ASSERT_EQ(takeFirstLine(sharedData()->unregisterWindow(window("dialog"))), "");
    for (const char* name : {"main", "dialog.panel.popup", "dialogue"})
        EXPECT_EQ(blocked(name), 0) << name << " after both dialogs";
}

TEST_F(WindowRegistry, BlockingByAModalWindowEndsTheMouseOver)
{
    build(plainWindow("main", "", "<test:probe-view name=\"button\"/>") + plainWindow("dialog", "is-modal-window=\"true\""));
    registerAll({"main"});
    ASSERT_EQ(takeFirstLine(sharedData()->setMouseOverView(view("main.button"))), "");
    ASSERT_EQ(takeFirstLine(sharedData()->setHoverView(view("main.button"), nullptr)), "");
    // Drops the events of the setup above, so that the trace holds only what the registrations
    // below cause.
    CProbeView::trace.clear();
    // Registering \"main\" again runs the registration once more with no modal window listed,
    // which must send no mouse events.
    registerAll({"main"});
    EXPECT_TRUE(CProbeView::trace.empty()) << "without a modal window the pointer state stays";
    registerAll({"dialog"});
    // The exits run from the inner view outwards, the button before \"main\", and the topmost
    // hovered view gets its own event last. Afterwards the chain of views under the pointer is
    // empty.
    EXPECT_EQ(CProbeView::trace, (std::vector<std::string>{"button:mouse-exit", "main:mouse-exit", "button:mouse-exit-top"}));
    EXPECT_TRUE(sharedData()->getMouseOverChain().isEmpty());
}

} // namespace
} // namespace shareddatatest
