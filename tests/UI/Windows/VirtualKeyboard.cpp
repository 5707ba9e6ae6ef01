// The on-screen keyboard of a text view that edits: opened at the layout update after the focus
// came, only while the view allows it and the global setting is on; one per window; closed with
// the view's blur; the window keeps the key focus for 0.2 s while the native focus moves to it.
#include "SharedDataFixture.h"

#include "UI/Binding/CGlobalSettings.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Text/CTextView.h"

#include <algorithm>

namespace shareddatatest {
namespace {

class VirtualKeyboard : public SharedDataFixture {
protected:
    // The window "main" with the boxes "a" and "b" that may show the keyboard "test:keyboard".
    void buildBoxes(bool isSettingOn)
    {
        const std::string box = "is-focusable=\"true\" is-virtual-keyboard-allowed=\"true\" "
                                "virtual-keyboard-tag=\"test:keyboard\" title=\"x\" width=\"50\" height=\"20\"";
        build("<template name=\"test:keyboard\" tag=\"test:probe-view\" is-root-view=\"true\" is-popup-window=\"true\">" +
              rendererXml(true) + "</template>"
              "<ui:global-settings name=\"global-settings\"/>" +
              windowXml("main", "", "<ui:textview name=\"a\" " + box + "/><ui:textview name=\"b\" " + box + "/>"));
        auto* settings = find<CGlobalSettings>("ui.global-settings");
        ASSERT_NE(settings, nullptr);
        ASSERT_EQ(takeFirstLine(settings->setAttrText("show-virtual-keyboard", isSettingOn ? "true" : "false", true)), "");
    }
    CTextView* box(const char* name) const { return find<CTextView>(std::string("ui.main.") + name); }
    // The focus to the box, then the layout pass that follows it.
    void focusOn(const char* name)
    {
        CTextView* target = box(name);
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

TEST_F(VirtualKeyboard, OneKeyboardPerWindowWhileTheSettingIsOn)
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

TEST_F(VirtualKeyboard, NoneWithTheSettingOff)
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

} // namespace
} // namespace shareddatatest
