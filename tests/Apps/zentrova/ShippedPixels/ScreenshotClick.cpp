// A double click anywhere on the main window's panels and labels copies the window's picture, and
// the notice that says so leaves the input file's caption readable. Controls that take double
// clicks themselves (buttons, edit boxes, the rows of choices) are left to their own use.
#include "ShippedPixels.h"

#include "UI/Controls/CButton.h"
#include "UI/Controls/CControlArray.h"
#include "UI/Controls/CReadOutAlt.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Text/CTextView.h"
#include "UI/Windows/CWindowSharedData.h"

#include "support/ErrorText.h"
#include "support/MemoryWindows.h"

#include <gtest/gtest.h>

namespace {

using namespace qlx;
using namespace shippedpixels;
using testsupport::takeFirstLine;
using testsupport::text;

// Climbs from the view through its parents, so a label inside a button counts as the button. A
// null view yields false, the same answer as a plain panel, so the caller has to test for null
// itself.
bool isControl(const CView* view)
{
    for (; view; view = view->mParentCView)
        if (dynamic_cast<const CButton*>(view) || dynamic_cast<const CControlArray*>(view) ||
            dynamic_cast<const CReadOutAlt*>(view) || dynamic_cast<const CTextView*>(view))
            return true;
    return false;
}

// The constant exists so that its initialiser registers the check; the lambda runs later, from
// runWindowChecks. A failed ASSERT inside it leaves the lambda only, and the tree is still
// destroyed afterwards.
const bool kScreenshotClicks = addWindowCheck("a double click takes the screenshot", "", [](CWindow& window) {
    CView& main = window.root();
    auto* shared = dynamic_cast<CWindowSharedData*>(main.findObject("ui.window-shared-data"));
    auto* panel = dynamic_cast<CView*>(main.findObject(".c"));
    auto* holder = main.findObject(".c.offline-holder");
    auto* inputLabel = dynamic_cast<CView*>(main.findObject(".c.view1.frame.input-caption.label"));
    ASSERT_TRUE(shared && panel && holder && inputLabel);
    ASSERT_EQ(text(inputLabel->getAttrString("title")), "Input WAV file:");
    ASSERT_EQ(takeFirstLine(main.mArea->updateLayout()), "");
    window.draw();
    // A copy, so the grid below keeps its bounds while notices come and go and the layout is
    // updated inside the loop.
    const CAreaRect area = panel->mArea->getTotalRect();
    int clicked = 0;
    std::string missed;
    // The grid starts 2 pixels inside the panel. A panel 100 wide at x = 0 is tried at 2, 11, 20
    // and so on up to 92, eleven columns.
    for (double y = area.y + 2; y < area.y + area.height; y += 7)
        for (double x = area.x + 2; x < area.x + area.width; x += 9) {
            // The pointer has to move first: the search below takes no position and goes by where
            // the cursor is.
            window.movePointer(x, y);
            const CView* under = shared->findViewAtCursor(&window.renderer(), false, false);
            if (!under || isControl(under))
                continue;
            window.click(x, y, true);
            ++clicked;
            auto* notice = dynamic_cast<CView*>(holder->findObject(".screenshot-saver-notification"));
            // A miss is collected rather than asserted, so one run names all the views that
            // ignored the double click.
            if (!notice) {
                missed += text(under->getFullName()) + " ";
                continue;
            }
            // The notice has just been made; its box is read only after a layout has placed it.
            ASSERT_EQ(takeFirstLine(main.mArea->updateLayout()), "");
            const CAreaRect& shown = notice->mArea->getTotalRect();
            const CAreaRect& label = inputLabel->mArea->getTotalRect();
            // Two boxes overlap when each starts before the other ends on both axes. The
            // comparisons are strict: a notice from x = 100 to 200 beside a label starting at 200
            // only touches it and passes.
            const bool covers = shown.x < label.x + label.width && label.x < shown.x + shown.width &&
                                shown.y < label.y + label.height && label.y < shown.y + shown.height;
            EXPECT_FALSE(covers) << "the notice covers \"Input WAV file:\"";
            // The timeout is raised by hand instead of waiting for it, and the waiting messages
            // are then dispatched. A notice left over from this point would be found after the
            // next click and hide a miss there.
            ASSERT_EQ(takeFirstLine(main.findObject(".c.screenshot-saver")->runEvent("notification-timeout")), "");
            testsupport::dispatchWaitingMessages();
        }
    // Without this floor the check would pass when no point qualified, since the list of misses
    // would be empty too.
    EXPECT_GT(clicked, 100);
    EXPECT_EQ(missed, "") << "double clicks there took no screenshot";
});

// The notice says what was done, in the base font's bold (DejaVu Sans Bold, 14.4 pixels an em at
// scale 1), inside the main window and clear of "Input WAV file:", until its two seconds are up.
const bool kScreenshotNotice = addWindowCheck("the screenshot notice is readable", "", [](CWindow& window) {
    CView& main = window.root();
    auto* holder = main.findObject(".c.offline-holder");
    auto* inputLabel = dynamic_cast<CView*>(main.findObject(".c.view1.frame.input-caption.label"));
    ASSERT_TRUE(holder && inputLabel);
    for (const double scale : {0.8, 1.0, 1.75}) {
        SCOPED_TRACE(scale);
        ASSERT_EQ(takeFirstLine(window.rescale(scale)), "");
        // Read after the rescale, which lays the window out anew; a box from the previous scale
        // would put the click in the wrong place.
        const CAreaRect label = inputLabel->mArea->getTotalRect();
        window.movePointer(label.x + label.width / 2, label.y + label.height / 2);
        window.click(label.x + label.width / 2, label.y + label.height / 2, true);
        auto* notice = dynamic_cast<CView*>(holder->findObject(".screenshot-saver-notification"));
        ASSERT_NE(notice, nullptr) << "no notice";
        auto* message = dynamic_cast<CView*>(notice->findObject(".text"));
        const CObject* timer = notice->findObject(".timer");
        ASSERT_TRUE(message && timer);
        EXPECT_EQ(timer->getAttrDouble("interval"), 2.0);
        ASSERT_EQ(takeFirstLine(main.mArea->updateLayout()), "");
        const Shown shown = window.draw();
        const CAreaRect& box = notice->mArea->getTotalRect();
        EXPECT_FALSE(box.x < label.x + label.width && label.x < box.x + box.width && box.y < label.y + label.height &&
                     label.y < box.y + box.height)
            << "the notice covers \"Input WAV file:\"";
        expectTextDrawn(shown, *message, "DejaVuSans-Bold.ttf", 14.4, "Screenshot was copied to the clipboard.", scale);
        ASSERT_EQ(takeFirstLine(main.findObject(".c.screenshot-saver")->runEvent("notification-timeout")), "");
        testsupport::dispatchWaitingMessages();
        // The lookup at the next scale relies on this as well: a notice that stayed would be taken
        // for the new one.
        EXPECT_EQ(holder->findObject(".screenshot-saver-notification"), nullptr) << "the notice outlived its time";
    }
});

} // namespace
