// The message window from the user-interface data set's template, headless: opened with its text
// unwrapped, as every message of the program opens it, it is as wide as its longest line and as
// high as its lines, and never narrower than its usual 640 units.
#include "Apps/zentrova/WindowTemplates.h"
#include "UI/Layout/CViewArea.h"

#include <string>

namespace {

using namespace qlx;
using objecttest::takeFirstLine;

class MessageWindow : public controltest::ControlFixture {
protected:
    // The width and height of the window and of its message, laid out for the message given.
    struct Sizes {
        double width = 0, height = 0, messageWidth = 0, messageHeight = 0;
    };
    Sizes layOut(const std::string& message)
    {
        Sizes sizes;
        CView* root = load("", R"(width="1600" height="900")",
                           apptest::headlessWindowTemplate("ui:win-message", "ui:window-drag"));
        if (!root)
            return sizes;
        CAttrMap attributes;
        attributes.valueFor("title").setText("Error opening input file");
        attributes.valueFor("title-message").setLiteral(CFlexString::fromUtf8(message.data(), int(message.size())));
        attributes.valueFor("is-text-wrapped").setText("false");
        CObject* made = nullptr;
        EXPECT_EQ(takeFirstLine(root->createChild(made, "ui:win-message", "message", true, &attributes, nullptr)), "");
        auto* window = dynamic_cast<CView*>(made);
        if (!window)
            return sizes;
        EXPECT_EQ(takeFirstLine(window->mArea->updateLayout()), "");
        const CViewArea& text = *dynamic_cast<CView*>(window->findObject(".message"))->mArea;
        sizes = {window->mArea->getValue(varWidth), window->mArea->getValue(varHeight), text.getValue(varWidth),
                 text.getValue(varHeight)};
        CObject::destroyObject(made);
        return sizes;
    }
};

TEST_F(MessageWindow, GrowsToItsTextAndKeepsItsWidthForShortOnes)
{
    const Sizes one = layOut("Unable to open the file.");
    EXPECT_EQ(one.width, 640);
    std::string wide = "Unable to open '";
    for (int folder = 0; folder < 12; ++folder)
        wide += "/a-rather-long-folder";
    wide += "/take.wav'.";
    const Sizes long_ = layOut(wide);
    EXPECT_GT(long_.width, 640);
    EXPECT_GE(long_.width, long_.messageWidth + 2 * 12) << "the whole line inside the window";
    const Sizes lines = layOut("Unable to open the file.[BR]Its header is damaged.[BR]Nothing was written.");
    EXPECT_EQ(lines.width, 640);
    EXPECT_GE(lines.messageHeight, 3 * one.messageHeight - 1);
    EXPECT_GE(lines.height - one.height, lines.messageHeight - one.messageHeight);
}

} // namespace
