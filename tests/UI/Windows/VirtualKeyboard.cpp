// The on-screen keyboard of a text view or read-out box that edits: opened at the layout update
// after the focus came, only while the view allows it and the global setting is on; one per
// window; closed with the view's blur; the window keeps the key focus for 0.2 s while the native
// focus moves to it, unless the edit ends first.
#include "SharedDataFixture.h"

#include "UI/Binding/CGlobalSettings.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Text/CTextView.h"
#include "UI/Text/EKeyCode.h"

#include <algorithm>

namespace shareddatatest {
namespace {

// Each kind of box that edits: the text view and the read-out box.
class VirtualKeyboard : public SharedDataFixture, public ::testing::WithParamInterface<const char*> {
protected:
    // The window "main" with the boxes "a" and "b" that may show the keyboard "test:keyboard".
    void buildBoxes(bool isSettingOn)
    {
        const std::string tag = GetParam();
        const std::string box = "is-focusable=\"true\" is-virtual-keyboard-allowed=\"true\" "
                                "virtual-keyboard-tag=\"test:keyboard\" title=\"x\" width=\"50\" height=\"20\"";
        build("<template name=\"test:keyboard\" tag=\"test:probe-view\" is-root-view=\"true\" is-popup-window=\"true\">" +
              rendererXml(true) + "</template>"
              "<ui:global-settings name=\"global-settings\"/>" +
              windowXml("main", "", "<" + tag + " name=\"a\" " + box + "/><" + tag + " name=\"b\" " + box + "/>"));
        auto* settings = find<CGlobalSettings>("ui.global-settings");
        ASSERT_NE(settings, nullptr);
        ASSERT_EQ(takeFirstLine(settings->setAttrText("show-virtual-keyboard", isSettingOn ? "true" : "false", true)), "");
    }
    CView* box(const char* name) const { return find<CView>(std::string("ui.main.") + name); }
    // The focus to the box, then the layout pass that follows it.
    void focusOn(const char* name)
    {
        CView* target = box(name);
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(takeFirstLine(sharedData()->setKeyFocusView(target, false)), "");
        ASSERT_EQ(takeFirstLine(target->mArea->updateLayout()), "");
    }
    static long closes(const char* popup)
    {
        const std::string line = std::string(popup) + ":close-window";
        return std::count(CProbeView::trace.begin(), CProbeView::trace.end(), line);
    }
};

TEST_P(VirtualKeyboard, OneKeyboardPerWindowWhileTheSettingIsOn)
{
    buildBoxes(true);
    CWindowRenderer& main = *window("main");
    focusOn("a");
    ASSERT_NE(find<CView>("ui.main.a.popup-1"), nullptr);
    EXPECT_EQ(text(main.getAttrString("last-virtual-keyboard")), "ui.main.a.popup-1.window");
    EXPECT_DOUBLE_EQ(main.mFocusLostGuardTime, sharedData()->getCurrentTime() + 0.2);

    // The second box: the first keyboard closes with its box's blur, the new one is the window's.
    CProbeView::trace.clear();
    focusOn("b");
    EXPECT_GE(closes("popup-1"), 1);
    ASSERT_NE(find<CView>("ui.main.b.popup-2"), nullptr);
    EXPECT_EQ(text(main.getAttrString("last-virtual-keyboard")), "ui.main.b.popup-2.window");
    CProbeView::trace.clear();
    ASSERT_EQ(takeFirstLine(sharedData()->setKeyFocusView(nullptr, false)), "");
    EXPECT_EQ(closes("popup-2"), 1);
}

TEST_P(VirtualKeyboard, NoneWithTheSettingOff)
{
    buildBoxes(false);
    CProbeView::trace.clear();
    focusOn("a");
    focusOn("b");
    EXPECT_EQ(find<CView>("ui.main.a.popup-1"), nullptr);
    EXPECT_EQ(find<CView>("ui.main.b.popup-1"), nullptr);
    EXPECT_EQ(text(window("main")->getAttrString("last-virtual-keyboard")), "");
    EXPECT_EQ(window("main")->mFocusLostGuardTime, 0.0);
}

// Ending the edit (a text view's wheel, a read-out box's Escape) drops the guard at once, so the
// window's "focus-lost" takes the focus.
TEST_P(VirtualKeyboard, EndingTheEditClearsTheGuard)
{
    buildBoxes(true);
    focusOn("a");
    ASSERT_GT(window("main")->mFocusLostGuardTime, 0.0);
    const bool isTextView = std::string(GetParam()) == "ui:textview";
    CAttrMap parameters;
    parameters.valueFor(isTextView ? "delta" : "keycode").setInt(isTextView ? -1 : keyEscape);
    ASSERT_EQ(takeFirstLine(box("a")->runEvent(isTextView ? "mouse-wheel" : "key-press", parameters)), "");
    EXPECT_EQ(window("main")->mFocusLostGuardTime, 0.0);
    EXPECT_EQ(sharedData()->getKeyFocusView(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Boxes, VirtualKeyboard, ::testing::Values("ui:textview", "ui:readout-alt"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "ui:textview" ? "TextView" : "ReadOutAlt";
                         });

} // namespace
} // namespace shareddatatest
