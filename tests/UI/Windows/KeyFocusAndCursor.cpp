// The key focus of the application (blur and focus, the keyboard hook following the focus
// window, disabled and closed windows), keys routed to the focus view, and the cursor-hide count.
#include "SharedDataFixture.h"

#include "UI/Text/EKeyCode.h"
#include "UI/Windows/CKeyboardHook.h"

namespace shareddatatest {
namespace {

using Trace = std::vector<std::string>;

class KeyFocusAndCursor : public SharedDataFixture {
protected:
    // Two windows with native handles 101 and 102: "main" with the focusable views "edit" and
    // "other", the plain view "label" and a disabled panel holding a focusable view; "second" with
    // a focusable view.
    void buildWindows()
    {
        build(windowXml("main", "",
                        "<test:probe-view name=\"edit\" is-focusable=\"true\"/>"
                        "<test:probe-view name=\"other\" is-focusable=\"true\"/>"
                        "<test:probe-view name=\"label\"/>"
                        "<test:probe-view name=\"panel\" is-disabled=\"true\">"
                        "<test:probe-view name=\"inner\" is-focusable=\"true\"/></test:probe-view>") +
              windowXml("second", "", "<test:probe-view name=\"edit\" is-focusable=\"true\"/>"));
        window("main")->mWindowHandle = 101;
        window("second")->mWindowHandle = 102;
    }
    void TearDown() override
    {
        CKeyboardHook::instance().setTargetWindow(WindowHandle::none);
        SharedDataFixture::TearDown();
    }
    Trace focusOn(const char* path, bool isTab = false)
    {
        CProbeView::trace.clear();
        EXPECT_EQ(takeFirstLine(sharedData()->setKeyFocusView(path ? view(path) : nullptr, isTab)), "");
        return std::exchange(CProbeView::trace, {});
    }
    static uintptr_t hookTarget() { return uintptr_t(CKeyboardHook::instance().getTargetWindow()); }
    std::string focusName() const
    {
        CView* focus = sharedData()->getKeyFocusView();
        return focus ? text(focus->getFullName()) : "";
    }
};

TEST_F(KeyFocusAndCursor, FocusMovesWithBlurFocusAndTheHook)
{
    buildWindows();
    const struct {
        const char* view;
        bool isTab;
        Trace events;
        std::string focus;
        uintptr_t hook;
    } steps[] = {
        {"main.edit", false, {"edit:focus"}, "ui.main.edit", 101},
        {"main.edit", false, {}, "ui.main.edit", 101}, // the same view again sends nothing
        {"main.other", true, {"edit:blur", "other:focus-tab"}, "ui.main.other", 101},
        {"second.edit", false, {"other:blur", "edit:focus"}, "ui.second.edit", 102},
        // A view that cannot take the focus takes it away.
        {"main.label", false, {"edit:blur"}, "", 0},
        {"main.edit", false, {"edit:focus"}, "ui.main.edit", 101},
        // Nor does a focusable view inside a disabled panel get it.
        {"main.panel.inner", false, {"edit:blur"}, "", 0},
        {"main.edit", false, {"edit:focus"}, "ui.main.edit", 101},
        {nullptr, false, {"edit:blur"}, "", 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.view ? step.view : "none");
        EXPECT_EQ(focusOn(step.view, step.isTab), step.events);
        EXPECT_EQ(focusName(), step.focus);
        EXPECT_EQ(hookTarget(), step.hook);
    }
}

TEST_F(KeyFocusAndCursor, ADisabledOrClosedFocusViewLosesTheFocusWithoutBlur)
{
    buildWindows();
    focusOn("main.edit");
    ASSERT_EQ(takeFirstLine(view("main.edit")->setAttrText("is-disabled", "true", true)), "");
    EXPECT_EQ(focusOn("main.other"), Trace{"other:focus"});
    EXPECT_EQ(hookTarget(), 101u);

    // The focus window leaves the registry: no blur, and the hook is left alone.
    focusOn("second.edit");
    ASSERT_EQ(takeFirstLine(sharedData()->unregisterWindow(window("second"))), "");
    EXPECT_EQ(focusOn("main.other"), Trace{"other:focus"});
    EXPECT_EQ(text(sharedData()->getKeyFocusWindowName()), "ui.main.window");
}

TEST_F(KeyFocusAndCursor, KeysGoTranslatedToTheFocusViewUnlessBlockedOrDisabled)
{
    buildWindows();
    CAttrMap key;
    key.valueFor("keycode").setInt('a');
    key.valueFor("is-ctrl").setInt(1);
    auto press = [&](CWindowRenderer* target) {
        CProbeView::trace.clear();
        EXPECT_EQ(takeFirstLine(target->runEvent("key-press", key)), "");
        return std::exchange(CProbeView::trace, {});
    };
    EXPECT_EQ(press(window("main")), Trace{}) << "no focus view";
    focusOn("main.edit");
    // Keys reach the focus view whichever window the hook or the window procedure gave them to.
    EXPECT_EQ(press(window("second")), Trace{"edit:key-press:" + std::to_string(keySelectAll) + "+ctrl"});
    EXPECT_TRUE(sharedData()->getHIDInfo().mIsCtrl);
    ASSERT_EQ(takeFirstLine(window("main")->setAttrText("is-blocked", "true", true)), "");
    EXPECT_EQ(press(window("main")), Trace{}) << "a blocked window drops its keys";
    ASSERT_EQ(takeFirstLine(window("main")->setAttrText("is-blocked", "false", true)), "");

    // Losing the native focus clears the key focus of the application.
    CProbeView::trace.clear();
    EXPECT_EQ(takeFirstLine(window("second")->runEvent("focus-lost")), "");
    EXPECT_EQ(CProbeView::trace, Trace{"edit:blur"});
    EXPECT_EQ(focusName(), "");

    // "change-key-focus" names the view by path.
    CAttrMap change;
    change.valueFor("key-focus-view").setText("ui.main.other");
    change.valueFor("is-tab").setInt(1);
    CProbeView::trace.clear();
    EXPECT_EQ(takeFirstLine(window("main")->runEvent("change-key-focus", change)), "");
    EXPECT_EQ(CProbeView::trace, Trace{"other:focus-tab"});
}

TEST_F(KeyFocusAndCursor, TheCursorHidesWhileHidesOutnumberShows)
{
    buildWindows();
    CWindowSharedData& shared = *sharedData();
    const CHIDInfo& pointer = shared.getHIDInfo();
    const struct {
        const char* step;
        int32_t count;
        bool isHidden;
    } steps[] = {
        {"hide", 1, true}, {"hide", 2, true}, {"show", 1, true}, {"show", 0, false},
        // Unbalanced: logged, not corrected; the next hide only evens it out.
        {"show", -1, false}, {"hide", 0, false}, {"hide", 1, true}, {"forced", 0, false}, {"forced", 0, false},
    };
    mLog.take();
    for (const auto& step : steps) {
        const std::string name = step.step;
        if (name == "forced")
            shared.showCursorForced();
        else
            shared.showCursor(name == "show");
        EXPECT_EQ(pointer.mCursorHideCount, step.count) << name;
        EXPECT_EQ(pointer.mIsCursorHidden, step.isHidden) << name;
    }
    EXPECT_EQ(mLog.take(), (std::vector<std::string>{
                               "ERROR: Number of cursor hide/show calls mismatch // ui.window-shared-data",
                               "Cursor is hidden in showCursorForced() // ui.window-shared-data"}));
}

} // namespace
} // namespace shareddatatest
