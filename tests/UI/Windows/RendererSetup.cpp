// The window renderer's set-up from the program's template and its teardown, and the opening steps
// that need no display: what init binds and refuses, the timers it requires, when "content-ready"
// opens nothing, and the errors of window creation.
#include "SharedDataFixture.h"

#include "UI/Windows/CIntervalTimer.h"
#include "UI/Windows/CKeyboardHook.h"
#include "UI/Windows/CUpdateTimer.h"

namespace shareddatatest {
namespace {

// Loads small data sets written as XML and checks what a window renderer makes of them, up to the
// point where a native window is needed. A test goes through build, which asserts that the load
// gives no error, or through load, whose first error line is compared with the expected text.
// Objects are then looked up by path, the root view at "ui.main" and its renderer at
// "ui.main.window", and their members read directly. Tests that run several cases in one body call
// TearDown and SetUp themselves, because load replaces the tree pointer without destroying the old
// tree.
class RendererSetup : public SharedDataFixture {};

// A root view holding a renderer of the given attributes and children.
std::string rootWith(const std::string& rootAttributes, const std::string& renderer)
{
    // The attributes go on the root view, not on the renderer; those of the renderer have to be in
    // its own XML already.
    return "<test:probe-view name=\"main\" is-root-view=\"true\" " + rootAttributes + ">" + renderer + "</test:probe-view>";
}

TEST_F(RendererSetup, InitBindsTheWindowAndReadsItsKind)
{
    // The position, helper and stored flags stand on the root view, while is-main-window stands on
    // the renderer, so both sources are read. The tag replaces rendererXml's default probe
    // renderer with the plain class.
    build(rootWith("window-x=\"120\" window-y=\"-35\" is-helper-window=\"true\" is-window-position-stored=\"true\"",
                   rendererXml(false, "ui:window-renderer", "is-main-window=\"true\"")));
    CWindowRenderer* renderer = window("main");
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(text(view("main")->getAttrString("window")), "ui.main.window");
    EXPECT_EQ(renderer->mRootView, view("main"));
    EXPECT_EQ(sharedData()->getMainWindow(), renderer);
    // An assertion that stops the test, since the next line reads element 0.
    ASSERT_EQ(sharedData()->getOpenWindows().count(), 1);
    EXPECT_EQ(text(*sharedData()->getOpenWindows()[0]), "ui.main.window");
    // The root view's window-x and window-y end up in two places, the initial position members and
    // the renderer's own "x" and "y"; -35 shows that a negative position is kept as it is.
    EXPECT_EQ(renderer->mInitialX, 120);
    EXPECT_EQ(renderer->mInitialY, -35);
    EXPECT_EQ(renderer->getAttrInt("x"), 120);
    EXPECT_EQ(renderer->getAttrInt("y"), -35);
    EXPECT_TRUE(renderer->mIsMainWindow);
    EXPECT_TRUE(renderer->mIsHelperWindow);
    EXPECT_FALSE(renderer->mIsPopupWindow);
    EXPECT_TRUE(renderer->mIsPositionStored);
    EXPECT_FALSE(renderer->mIsPositionStoredGlobally);
    // auto-click-timeout absent: the template's auto-click timer is not taken; not a popup: no
    // deactivate timer is needed.
    EXPECT_EQ(renderer->mAutoClickTimer, nullptr);
    EXPECT_EQ(renderer->mDeactivateTimer, nullptr);
    EXPECT_EQ(renderer->mRenderTimer, find<CUpdateTimer>("ui.main.window.render-timer"));
    EXPECT_EQ(renderer->mUpdateActualPosTimer, find<CIntervalTimer>("ui.main.window.update-actual-pos-timer"));
    EXPECT_FALSE(renderer->mIsWindowOpen) << "a root view without a size opens no window";

    bool isLogged = false;
    // rfind with position 0 matches the line's start alone. The text between the two fixed parts
    // is not compared.
    for (const std::string& line : mLog.take())
        isLogged |= line.rfind("Open window on: ", 0) == 0 && line.find(" s // ui.main.window") != std::string::npos;
    EXPECT_TRUE(isLogged);
}

TEST_F(RendererSetup, TimersFollowTheAutoClickTimeoutAndThePopupFlag)
{
    // windowXml takes just the last part of "main.holder.popup" as the name, so the nesting in
    // "main" and "holder" has to supply the rest of the path. It also sees the popup flag in the
    // attributes and adds the deactivate timer.
    build(rootWith("auto-click-timeout=\"0.5\"",
                   rendererXml() + "<test:probe-view name=\"holder\">" +
                       windowXml("main.holder.popup", "is-popup-window=\"true\" opener=\"ui.main.holder\"") +
                       "</test:probe-view>"));
    EXPECT_EQ(window("main")->mAutoClickTimer, find<CUpdateTimer>("ui.main.window.auto-click-timer"));
    CWindowRenderer* popup = window("main.holder.popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->mIsPopupWindow);
    EXPECT_EQ(popup->mDeactivateTimer, find<CUpdateTimer>("ui.main.holder.popup.window.deactivate-timer"));
    EXPECT_EQ(sharedData()->getPopupWindow(), popup);
    EXPECT_EQ(text(sharedData()->getPopupOpenerViewName()), "ui.main.holder");
}

TEST_F(RendererSetup, InitRefusesWhatIsNoWindow)
{
    const std::string timers = rendererTimers();
    // content is placed inside the bridge "ui" and outside next to it, which is how one row gets a
    // root view with no bridge above it. The popup row calls rendererXml without its popup
    // argument, so the root is flagged as a popup but the deactivate timer is left out.
    const struct {
        const char* what;
        std::string content;
        std::string outside;
        std::string error;
    } cases[] = {
        {"parent is no view", "<core:object name=\"main\">" + rendererXml() + "</core:object>", "",
         "Unable to find root view."},
        {"root view without sector map",
         "<test:probe-view name=\"main\" is-root-view=\"true\"><test:probe-view name=\"inner\">" + rendererXml() +
             "</test:probe-view></test:probe-view>",
         "", "Unable to find sector map."},
        {"no event bridge", "", rootWith("", rendererXml()), "Unable to locate a suitable event bridge."},
        {"no render timer", rootWith("", "<ui:window-renderer name=\"window\"/>"), "",
         "Unable to find object '.render-timer' ('ui.main.window.render-timer')"},
        {"position timer of the wrong class",
         rootWith("", "<ui:window-renderer name=\"window\"><ui:update-timer name=\"render-timer\"/>"
                      "<ui:update-timer name=\"update-actual-pos-timer\"/></ui:window-renderer>"),
         "", "Incompatible type of object '.update-actual-pos-timer' ('ui.main.window.update-actual-pos-timer')"},
        {"popup without deactivate timer", rootWith("is-popup-window=\"true\"", rendererXml()), "",
         "Unable to find object '.deactivate-timer' ('ui.main.window.deactivate-timer')"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        // Ends the state of the previous row, or on the first row the one the framework set up;
        // the last row's is left to the framework's own TearDown.
        TearDown();
        SetUp();
        // The load destroys what failed, the renderer's teardown included.
        EXPECT_EQ(load(testCase.content, testCase.outside), testCase.error);
    }
}

TEST_F(RendererSetup, ContentReadyOpensNothingBeforeTheRootHasASize)
{
    // No width or height is given. The default probe renderer adds no "content-ready" handler of
    // its own, unlike the headless one, so the event reaches the handler under test.
    build(windowXml("main", "window-alignment=\"center\""));
    // An empty first line means no error: the missing size makes the event do nothing rather than
    // fail.
    ASSERT_EQ(takeFirstLine(window("main")->runEvent("content-ready")), "");
    EXPECT_FALSE(window("main")->mIsWindowOpen);
    EXPECT_EQ(window("main")->mWindowHandle, 0u);
}

TEST_F(RendererSetup, WindowCreationErrors)
{
    // Both roots are 200 x 100, so the load itself gets as far as creating the window and returns
    // the error, without an event sent by the test. The renderer marked as main window gets past
    // the search for a parent and fails at the native call instead.
    const struct {
        const char* what;
        std::string content;
        std::string error;
    } cases[] = {
        // Its root view is the tree's top: there is no window to own it.
        {"window not opened from a view", windowXml("main", "width=\"200\" height=\"100\" window-alignment=\"center\""),
         "Unable to locate parent window."},
        // These tests have no display: the layer reports ENXIO.
        {"no display",
         rootWith("width=\"200\" height=\"100\" window-alignment=\"center\"",
                  rendererXml(false, "ui:window-renderer", "is-main-window=\"true\"")),
         "Unable to create window (error 6)."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        TearDown();
        SetUp();
        EXPECT_EQ(load(testCase.content), testCase.error);
    }
}

// An open window taken down also shows the cursor that an unfinished drag hid.
TEST_F(RendererSetup, TeardownReleasesTheKeyboardHookUnlessAHelperWindowCloses)
{
    for (const bool isHelper : {false, true}) {
        SCOPED_TRACE(isHelper ? "helper window" : "plain window");
        TearDown();
        SetUp();
        // Without a size the load opens no window, so the open state can be set by hand below.
        build(windowXml("main", isHelper ? "is-helper-window=\"true\"" : ""));
        CWindowRenderer* renderer = window("main");
        // An open window without a display: a message-only handle stands for the native one.
        WindowHandle handle;
        ASSERT_EQ(createMessageWindow([](WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; }, handle), 0);
        renderer->mWindowHandle = uintptr_t(handle);
        renderer->mIsWindowOpen = true;
        renderer->mIsPainted = true;
        CKeyboardHook::instance().setTargetWindow(handle);
        // Hidden twice, so that teardown has to bring the count from 2 back to 0 and not merely
        // undo one hide.
        sharedData()->showCursor(false);
        sharedData()->showCursor(false);
        // Drops the lines logged so far, since the check below compares the whole log.
        mLog.take();
        // Destroying the root view takes its child renderer with it, and the pointer held above
        // must not be used afterwards.
        CObject::destroyObject(view("main"));
        // A closing helper window leaves the hook's target as it was; a plain window clears it.
        EXPECT_EQ(CKeyboardHook::instance().getTargetWindow(), isHelper ? handle : WindowHandle::none);
        EXPECT_TRUE(sharedData()->getOpenWindows().isEmpty());
        EXPECT_EQ(sharedData()->getHIDInfo().mCursorHideCount, 0);
        EXPECT_FALSE(sharedData()->getHIDInfo().mIsCursorHidden);
        // One line is expected although the cursor was hidden twice.
        EXPECT_EQ(mLog.take(), std::vector<std::string>{"Cursor is hidden in showCursorForced() // ui.window-shared-data"});
        // The hook is a single instance that outlives this round, and after the helper case it
        // still holds the handle, which would carry over into later tests.
        CKeyboardHook::instance().releaseTargetWindow(handle);
        EXPECT_EQ(getWindowUserData(handle), nullptr) << "the handle is destroyed";
    }
}

} // namespace
} // namespace shareddatatest
