// A message that holds a word longer than a line (a path) is shown whole in the error window, the
// message popup and the process manager's popups: the word breaks inside where it does not fit,
// and no line reaches past the window's text, at every interface scale.
#include "ShippedPixels.h"

#include "UI/Layout/CViewArea.h"
#include "UI/Text/CTextLine.h"
#include "UI/Text/CTextParagraph.h"
#include "UI/Text/CTextView.h"
#include "UI/Text/CTextWrapper.h"

#include "support/ErrorText.h"

#include <gtest/gtest.h>

namespace {

using namespace qlx;
using namespace shippedpixels;
using testsupport::takeFirstLine;
using testsupport::text;

const std::string kPath = "/home/someone/.local/share/zentrova/settings-of-a-rather-long-user-name/"
                          "interface/AppDataLocal_input_of_the_program_with_a_long_name_part_two.tmp";
const std::string kMessage = "Settings cannot be saved: Unable to replace file '" + kPath + "' (No space left on device)";

// Every glyph of the message on a line of the message view, each line within the view's text
// width and the view within the window's inner borders; the window's pixels right of the view's
// text hold no ink of it.
void expectWholeMessage(CWindow& window)
{
    CView& root = window.root();
    auto* message = dynamic_cast<CTextView*>(root.findObject(".message"));
    ASSERT_NE(message, nullptr);
    for (const double scale : kScales) {
        SCOPED_TRACE(scale);
        ASSERT_EQ(takeFirstLine(window.rescale(scale)), "");
        ASSERT_EQ(takeFirstLine(root.mArea->updateLayout()), "");
        const Shown shown = window.draw();
        const CAreaRect& box = message->mArea->getTotalRect();
        const CAreaRect& rootBox = root.mArea->getTotalRect();
        const double textRight = box.width - message->mArea->getValue(varInnerRight);
        EXPECT_LE(box.x + box.width, rootBox.width - root.mArea->getValue(varInnerRight) + 0.5);
        CTextWrapper& wrapper = *message->getWrapper();
        std::string laidOut(kMessage.size(), ' ');
        for (int32_t index = 0; index < wrapper.getParagraphCount(); ++index)
            for (const CTextLine* line : wrapper.getParagraph(index).mLines) {
                EXPECT_LE(line->mX + line->mWidth, textRight + 0.5) << "a line is cut at the view's edge";
                for (const CTextLineItem& item : line->mItems)
                    if (item.isGlyph && item.charIndex >= 0 && item.charIndex < int32_t(kMessage.size()))
                        laidOut[item.charIndex] = kMessage[item.charIndex];
            }
        EXPECT_EQ(laidOut, kMessage) << "glyphs of the message left out";
        EXPECT_LE(shown.width, kScreenWidth) << "the window is wider than the screen";
        // The strip between the text and the window's frame: the panel's ground alone.
        const int x0 = int(box.x + box.width) + 1, x1 = int(rootBox.width - root.mArea->getValue(varInnerRight) / 2);
        const int y0 = int(box.y), y1 = int(box.y + box.height);
        if (x1 > x0) {
            EXPECT_TRUE(testsupport::findInk(shown.pixels, shown.width, x0, y0, x1, y1, shown.at(x1 - 1, y0)).isEmpty())
                << "the message runs past its view";
        }
    }
}

// The message's wrapping as the window's opener asks for it when it makes the window: for the
// message popup, as the main window's commands pass it.
void addMessageCheck(const char* templateName)
{
    addWindowCheck("a long word is shown whole", templateName, [](CWindow& window) {
        CView& root = window.root();
        CObject* message = root.findObject(".message");
        ASSERT_NE(message, nullptr);
        if (root.findAttr("is-text-wrapped")) { // the message popup
            const CObject* passed = root.findObject("ui.main-window.view-command-error-opening-input-file."
                                                    "run-event-params.is-text-wrapped");
            ASSERT_NE(passed, nullptr);
            ASSERT_EQ(takeFirstLine(message->setAttrText("is-text-wrapped", passed->getAttrString("value"), true)), "");
        }
        ASSERT_EQ(takeFirstLine(root.setAttrLiteral("title-message", CFlexString(kMessage.c_str()), true)), "");
        expectWholeMessage(window);
    });
}

const bool kMessages = [] {
    for (const char* templateName : {"ui:win-error-message", "ui:win-message", "ui:process-manager-question",
                                     "ui:process-manager-error", "ui:process-manager-error-no-continue"})
        addMessageCheck(templateName);
    return true;
}();

} // namespace
