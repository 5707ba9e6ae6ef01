// The "Files left out" message of a batch, as the batch window opens it, at the sizes users meet:
// one name, a folder's worth and a rerun over thousands. It lies on the screen whole with its
// title and Close at every scale, a click on Close closes it, and the thousands cost no more
// memory than a few names do.
#include "ShippedPixels.h"

#include "Apps/zentrova/Tasks/CLeftOutFiles.h"
#include "UI/Layout/CViewArea.h"

#include "support/ErrorText.h"
#include "support/MemoryWindows.h"

#include <gtest/gtest.h>

#include <malloc.h>

namespace {

using namespace qlx;
using namespace shippedpixels;
using testsupport::takeFirstLine;

CFlexString leftOutMessage(int names)
{
    CLeftOutFiles leftOut;
    leftOut.reset("/home/someone/music/sessions", "", "_ztv");
    for (int index = 0; index < names; ++index) {
        const std::string name = "/home/someone/music/sessions/day-" + std::to_string(index % 7) + "/take-"
            + std::to_string(index) + "-of-a-long-recording-day_ztv.wav";
        leftOut.add(index % 2 ? CLeftOutFiles::EReason::earlierResult : CLeftOutFiles::EReason::outputExists,
                    name.c_str());
    }
    return leftOut.makeMessage();
}

std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

bool isInside(const CAreaRect& box, const CAreaRect& within)
{
    return box.x >= within.x && box.y >= within.y && box.x + box.width <= within.x + within.width
        && box.y + box.height <= within.y + within.height;
}

// The message with its text, laid out and drawn at each scale: the window inside the screen, its
// title and Close inside it.
void expectOnScreen(CWindow& window, const CFlexString& message)
{
    CView& root = window.root();
    ASSERT_EQ(takeFirstLine(root.setAttrLiteral("title-message", message, true)), "");
    auto* title = dynamic_cast<CView*>(root.findObject(".title"));
    auto* close = dynamic_cast<CView*>(root.findObject(".buttons.close"));
    ASSERT_TRUE(title && close);
    for (const double scale : {0.8, 1.0, 1.75}) {
        SCOPED_TRACE(scale);
        ASSERT_EQ(takeFirstLine(window.rescale(scale)), "");
        ASSERT_EQ(takeFirstLine(root.mArea->updateLayout()), "");
        const Shown shown = window.draw();
        EXPECT_TRUE(shown.x >= 0 && shown.y >= 0 && shown.x + shown.width <= kScreenWidth
                    && shown.y + shown.height <= kScreenHeight)
            << "the message is " << shown.width << " x " << shown.height << " at " << shown.x << ", " << shown.y;
        const CAreaRect& whole = root.mArea->getTotalRect();
        EXPECT_TRUE(isInside(title->mArea->getTotalRect(), whole)) << "the title lies outside";
        EXPECT_TRUE(isInside(close->mArea->getTotalRect(), whole)) << "Close lies outside";
    }
}

void addLeftOutCheck(int names)
{
    addWindowCheck("the left-out message fits the screen", "ui:win-message", [names](CWindow& window) {
        SCOPED_TRACE(std::to_string(names) + " names");
        CView& root = window.root();
        // As the batch window passes them.
        ASSERT_EQ(takeFirstLine(root.setAttrText("title", "Files left out", true)), "");
        ASSERT_EQ(takeFirstLine(root.setAttrText("is-text-wrapped", "true", true)), "");
        expectOnScreen(window, leftOutMessage(16));
        if (names != 16) {
            const std::size_t before = heapInUse();
            expectOnScreen(window, leftOutMessage(names));
            EXPECT_LT(double(heapInUse()) - double(before), 4e6) << "the message's memory grows with its names";
        }
        const CFlexString name = root.getFullName();
        CObject* tree = &root;
        while (tree->getParent())
            tree = tree->getParent();
        auto* close = dynamic_cast<CView*>(root.findObject(".buttons.close"));
        ASSERT_NE(close, nullptr);
        const CAreaRect box = close->mArea->getTotalRect();
        window.movePointer(box.x + box.width / 2, box.y + box.height / 2);
        window.click(box.x + box.width / 2, box.y + box.height / 2);
        testsupport::dispatchWaitingMessages();
        EXPECT_EQ(tree->findObject(name), nullptr) << "a click on Close left the message open";
    });
}

const bool kLeftOutChecks = [] {
    for (const int names : {1, 16, 2000})
        addLeftOutCheck(names);
    return true;
}();

} // namespace
