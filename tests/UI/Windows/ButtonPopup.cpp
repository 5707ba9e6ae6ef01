// A button whose press opens a popup with the command's parameters: the popup ends the push at once,
// and the button stays active until its popup has closed.
#include "SharedDataFixture.h"

#include "UI/Controls/CButton.h"

namespace shareddatatest {
namespace {

TEST_F(SharedDataFixture, ButtonIsActiveWhileItsPopupIsOpen)
{
    build("<template name=\"test:popup\" tag=\"test:probe-view\" is-root-view=\"true\" is-popup-window=\"true\">" +
          rendererXml(true) + "</template>" +
          windowXml("main", "",
                    "<ui:button-base name=\"b\" width=\"60\" height=\"20\" has-view-states=\"true\">"
                    "<ui:view-state name=\"s\" state-name=\"pushed\" state-attrs=\"color-state\" color-state=\"Pushed\"/>"
                    "<core:object name=\"params\" popup-tag=\"test:popup\">"
                    "<ui:param-data name=\"t\" attr=\"title\" value=\"false\"/></core:object>"
                    "<ui:view-command name=\"open\" on-event=\"mouse-press\" run-event=\"popup-toggle\" "
                    "run-event-target=\"ui.main.b\" run-event-params=\"^.params\"/></ui:button-base>"));
    auto* button = find<CButton>("ui.main.b");
    ASSERT_NE(button, nullptr);
    CAttrMap parameters;
    ASSERT_EQ(takeFirstLine(button->runEvent("mouse-press", parameters)), "");
    CView* popup = find<CView>("ui.main.b.popup-1");
    ASSERT_NE(popup, nullptr);
    // The command's parameter reaches the popup as the data set wrote it, not as empty text.
    EXPECT_EQ(text(popup->getAttrString("title")), "false");
    EXPECT_FALSE(button->isPushed());
    EXPECT_FALSE(button->isStateActive("pushed"));
    EXPECT_EQ(button->getAttrInt("is-active"), 1);
    EXPECT_TRUE(button->isActive());

    // What the popup's window tells its opener when it has closed.
    ASSERT_EQ(takeFirstLine(button->runEvent("popup-closed")), "");
    EXPECT_EQ(button->getAttrInt("is-active"), 0);
    EXPECT_FALSE(button->isActive());
}

} // namespace
} // namespace shareddatatest
