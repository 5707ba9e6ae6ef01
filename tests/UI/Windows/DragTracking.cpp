// Drags: range mode and one-sided limits, fine factors, follower drags, the cursor hidden and put
// back around a drag, program moves of the pointer (centring, wrapping) that count as no movement.
#include "SharedDataFixture.h"

#include "UI/Windows/CDragInfo.h"
#include "UI/Windows/CHIDInfoUpdateHandler.h"

#include "support/FakeMonitors.h"

namespace shareddatatest {
namespace {

// Feeds synthetic mouse moves to the window's pointer data and checks what CDragInfo makes of
// them: the step, value and total of its first item, and the position and hide count of the
// cursor. SetUp builds a window with two probe views and puts the pointer at (200, 100), the
// anchor most expectations count from. A drag notices a move only when update is called, so dragBy
// moves the pointer and then updates, while mouseTo alone leaves the drag behind. The tests share
// the pointer through mPointer, so each step starts where the previous one left it.
class DragTracking : public SharedDataFixture {
protected:
    void SetUp() override
    {
        SharedDataFixture::SetUp();
        // The settings are part of the document built here, so a derived fixture has to fill
        // mSettings before it calls this SetUp.
        build(windowXml("main", "", "<test:probe-view name=\"knob\"/><test:probe-view name=\"fader\"/>") +
              mSettings);
        mPointer = &sharedData()->getHIDInfo();
        mouseTo(200, 100);
    }
    // A mouse-move event of the window at screen point (x, y).
    void mouseTo(double x, double y)
    {
        CAttrMap parameters;
        parameters.valueFor("x").setDouble(x);
        parameters.valueFor("y").setDouble(y);
        mPointer->updateFromMouseEvent(parameters, false);
    }
    void dragBy(CDragInfo& drag, double dx, double dy = 0, bool isFine = false)
    {
        // The move counts from where the pointer is now, not from the anchor, so after a jump made
        // by the program dx is still the plain movement of the mouse.
        mouseTo(mPointer->mCursorX + dx, mPointer->mCursorY + dy);
        drag.update(isFine, false);
    }

    CHIDInfo* mPointer = nullptr;
    std::string mSettings; // more of the test's objects: the global settings
};

// With the user's settings "ui.global-settings" (no tablet mode to begin with).
class DragTrackingSettings : public DragTracking {
protected:
    void SetUp() override
    {
        mSettings = "<ui:global-settings name=\"global-settings\" shift-key-precision=\"1\" tablet-mode=\"false\"/>";
        DragTracking::SetUp();
    }
    void setTabletMode(bool isOn)
    {
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(takeFirstLine(find<CObject>("ui.global-settings")->setAttrText("tablet-mode", isOn ? "true" : "false",
                                                                               true)),
                  "");
    }
};

TEST_F(DragTracking, RangeModeShortensTheStepAndWaitsAtTheLimit)
{
    CDragInfo drag;
    ASSERT_EQ(takeFirstLine(drag.begin(view("main.knob"), nullptr, false, false, false)), "");
    drag.setRange(-10, 50);
    // With the range -10 to 50, the second move of 30 is cut to 20 because the value was 30. The
    // total keeps the raw movement: 60, then 90. Going back by 20 gives 70, still past 50, so the
    // step is 0. The last move brings the total to 40, inside the range, and counts in full: 50 -
    // 30 = 20. The value is therefore not just the total clamped to the range.
    const struct {
        double move, step, value, total;
    } moves[] = {{30, 30, 30, 30}, {30, 20, 50, 60}, {30, 0, 50, 90}, {-20, 0, 50, 70}, {-30, -30, 20, 40}};
    for (const auto& move : moves) {
        dragBy(drag, move.move, 7);
        const CDragItem& item = drag.getFirstItem();
        EXPECT_DOUBLE_EQ(item.mStepX, move.step) << move.total;
        EXPECT_DOUBLE_EQ(item.mValueX, move.value) << move.total;
        EXPECT_DOUBLE_EQ(item.mTotalX, move.total);
        EXPECT_DOUBLE_EQ(item.mStepY, 7) << "the other axis is not limited";
    }
}

TEST_F(DragTracking, LimitToCurrentHoldsTheValueOnOneSide)
{
    CDragInfo drag;
    ASSERT_EQ(takeFirstLine(drag.begin(view("main.knob"), nullptr, false, false, false)), "");
    drag.getFirstItem().mFactorX = 0.01;
    // 70 pixels at a factor of 0.01 make the value 0.7, which limitToCurrent then turns into the
    // upper limit.
    dragBy(drag, 70);
    drag.limitToCurrent();
    dragBy(drag, 10);
    EXPECT_NEAR(drag.getFirstItem().mValueX, 0.7, 1e-12);
    EXPECT_NEAR(drag.getFirstItem().mStepX, 0.1, 1e-12) << "the step still reports the movement";
    // The overshoot of 0.1 is forgotten: 0.7 - 0.2 = 0.5, where a remembered overshoot would give
    // 0.6.
    dragBy(drag, -20);
    EXPECT_NEAR(drag.getFirstItem().mValueX, 0.5, 1e-12);

    // A new begin starts at value 0 without the earlier maximum. Here limitToCurrent sets a
    // minimum instead, so moving left keeps the value at 0.
    ASSERT_EQ(takeFirstLine(drag.begin(view("main.knob"), nullptr, false, false, false)), "");
    drag.limitToCurrent();
    EXPECT_TRUE(drag.mHasMinX);
    EXPECT_FALSE(drag.mHasMaxX);
    dragBy(drag, -5);
    EXPECT_EQ(drag.getFirstItem().mValueX, 0);
}

TEST_F(DragTracking, FineDragFactors)
{
    // The factor runs from 2/3 at precision 0 to 1/10 at precision 1. Halfway it is the geometric
    // mean, the square root of 2/3 * 1/10, about 0.2582, and not the average 0.3833.
    const struct {
        double precision, stepOf100;
    } cases[] = {{0, 66.6667}, {0.5, 25.8199}, {1, 10}};
    for (const auto& test : cases)
        EXPECT_NEAR(100 * CDragInfo::getFineFactor(test.precision), test.stepOf100, 1e-4) << test.precision;
    CDragInfo drag;
    ASSERT_EQ(takeFirstLine(drag.begin(view("main.knob"), nullptr, true, false, false)), "");
    dragBy(drag, 0, 100, true);
    EXPECT_NEAR(drag.getFirstItem().mStepY, 25.8199, 1e-4) << "without global settings a precision of 0.5";
}

TEST_F(DragTrackingSettings, FineDragsTakeTheUsersPrecision)
{
    CDragInfo drag;
    ASSERT_EQ(takeFirstLine(drag.begin(view("main.knob"), nullptr, true, false, false)), "");
    dragBy(drag, 0, 100, true);
    // Precision 1 gives the factor 0.1, so 100 pixels make a step of 10.
    EXPECT_NEAR(drag.getFirstItem().mStepY, 10, 1e-9);
    ASSERT_EQ(takeFirstLine(find<CObject>("ui.global-settings")->setAttrText("shift-key-precision", "0", true)), "");
    dragBy(drag, 0, 100, true);
    EXPECT_NEAR(drag.getFirstItem().mStepY, 66.6667, 1e-4) << "read at every move";
}

// In tablet mode the drag still measures, but never hides, moves, centres or wraps the cursor.
TEST_F(DragTrackingSettings, InTabletModeTheCursorStaysWhereTheUserPutsIt)
{
    CFakeMonitors monitors({{{0, 0, 1000, 800}, {0, 0, 1000, 760}, true}});
    CScopedService<IMonitors> monitorScope(monitors);
    for (const bool isTablet : {false, true}) {
        SCOPED_TRACE(isTablet ? "tablet mode" : "mouse");
        setTabletMode(isTablet);
        // The mouse round leaves the pointer at 60, so the tablet round has to be put back to the
        // common start.
        mouseTo(200, 100);
        CDragInfo drag;
        ASSERT_EQ(takeFirstLine(drag.begin(view("main.knob"), nullptr, false, true, true)), "");
        dragBy(drag, 30);
        EXPECT_EQ(drag.getFirstItem().mStepX, 30);
        EXPECT_EQ(mPointer->mIsCursorHidden, !isTablet);
        drag.restoreCursor();
        EXPECT_EQ(mPointer->mCursorX, isTablet ? 230 : 200);
        // The rectangle is given as x, y, width and height: its centre is 10 + 100 / 2 = 60
        // across.
        drag.centerCursor(10, 20, 100, 40);
        EXPECT_EQ(mPointer->mCursorX, isTablet ? 230 : 60);
        mouseTo(990, 300);
        drag.update(false, false);
        drag.wrapCursor();
        EXPECT_EQ(mPointer->mCursorX, isTablet ? 990 : 130);
        drag.end();
        // centerCursor also moved the anchor, which is why the mouse round ends at 60 and not at
        // the starting 200.
        EXPECT_EQ(mPointer->mCursorX, isTablet ? 990 : 60) << "the pointer goes back to the anchor";
        EXPECT_FALSE(mPointer->mIsCursorHidden);
        EXPECT_EQ(mPointer->mCursorHideCount, 0);
    }
}

TEST_F(DragTracking, AFollowerCopiesTheFirstStepAndAppliesItsOwnLimits)
{
    CDragInfo leader, follower;
    ASSERT_EQ(takeFirstLine(leader.begin(view("main.knob"), nullptr, false, false, false)), "");
    ASSERT_EQ(takeFirstLine(follower.begin(view("main.fader"), &leader, false, false, false)), "");
    // The factor must not scale the copied step. If it did, the first step would be 60 and reach
    // the limit at once, leaving 0 for the second instead of the expected 5.
    follower.getFirstItem().mFactorX = 3;
    follower.setRange(-100, 25);
    EXPECT_EQ(follower.mAnchorX, leader.mAnchorX);
    for (const double move : {20.0, 20.0}) {
        // The leader has to be updated first, since the follower takes its step from the leader
        // and not from the pointer.
        dragBy(leader, move);
        follower.update(false, false);
    }
    EXPECT_EQ(follower.getFirstItem().mStepX, 5) << "the leader's step 20, limited at 25";
    EXPECT_EQ(follower.getFirstItem().mValueX, 25);
    EXPECT_EQ(follower.mLastX, leader.mLastX);
}

TEST_F(DragTracking, TheCursorHidesAtTheFirstMovementAndComesBackAtTheEnd)
{
    CDragInfo drag;
    CView* knob = view("main.knob");
    // A click without movement: the pointer goes back (where it is) while hidden, then shows.
    ASSERT_EQ(takeFirstLine(drag.begin(knob, nullptr, false, true, true)), "");
    // begin only prepares the hiding; the cursor stays visible until an update sees movement.
    EXPECT_FALSE(mPointer->mIsCursorHidden);
    drag.end();
    EXPECT_EQ(mPointer->mCursorHideCount, 0);
    EXPECT_FALSE(mPointer->mIsCursorHidden);
    EXPECT_TRUE(sharedData()->mSkipNextMouseMove) << "the pointer was moved back to the anchor";

    // Begun twice, registered once; one end unregisters.
    ASSERT_EQ(takeFirstLine(drag.begin(knob, nullptr, false, true, true)), "");
    ASSERT_EQ(takeFirstLine(drag.begin(knob, nullptr, false, true, true)), "");
    EXPECT_EQ(mPointer->mUpdateHandlers.count(), 1);
    dragBy(drag, 40, 30);
    EXPECT_TRUE(mPointer->mIsCursorHidden);
    EXPECT_EQ(mPointer->mCursorHideCount, 1);
    dragBy(drag, 5);
    EXPECT_EQ(mPointer->mCursorHideCount, 1) << "one hide request per drag";
    drag.end();
    EXPECT_EQ(mPointer->mUpdateHandlers.count(), 0);
    EXPECT_EQ(mPointer->mCursorHideCount, 0);
    EXPECT_FALSE(mPointer->mIsCursorHidden);
    // The pointer had reached (245, 130); end puts it back at the anchor.
    EXPECT_EQ(mPointer->mCursorX, 200);
    EXPECT_EQ(mPointer->mCursorY, 100);

    // A drag destroyed while active ends first.
    {
        CDragInfo cut;
        ASSERT_EQ(takeFirstLine(cut.begin(knob, nullptr, false, true, false)), "");
        dragBy(cut, 3);
        EXPECT_TRUE(mPointer->mIsCursorHidden);
    }
    EXPECT_FALSE(mPointer->mIsCursorHidden);
    EXPECT_EQ(mPointer->mUpdateHandlers.count(), 0);

    // A drag whose release never came, begun again (on another view too): the hide it held is
    // given back, and the new drag takes one of its own.
    for (const char* next : {"main.knob", "main.fader"}) {
        SCOPED_TRACE(next);
        ASSERT_EQ(takeFirstLine(drag.begin(knob, nullptr, false, true, false)), "");
        dragBy(drag, 4);
        ASSERT_EQ(mPointer->mCursorHideCount, 1);
        ASSERT_EQ(takeFirstLine(drag.begin(view(next), nullptr, false, true, false)), "");
        EXPECT_EQ(mPointer->mCursorHideCount, 0);
        EXPECT_FALSE(mPointer->mIsCursorHidden);
        // Had begin kept the old hide, the count would now be 2 and the single end would leave the
        // cursor hidden.
        dragBy(drag, 4);
        EXPECT_EQ(mPointer->mCursorHideCount, 1);
        drag.end();
        EXPECT_EQ(mPointer->mCursorHideCount, 0);
        EXPECT_FALSE(mPointer->mIsCursorHidden);
    }
}

TEST_F(DragTracking, ProgramMovesOfThePointerAreNoMovement)
{
    CFakeMonitors monitors({{{0, 0, 1000, 800}, {0, 0, 1000, 760}, true}});
    CScopedService<IMonitors> monitorScope(monitors);
    CDragInfo drag;
    ASSERT_EQ(takeFirstLine(drag.begin(view("main.knob"), nullptr, false, false, false)), "");
    dragBy(drag, 30);
    // Restoring, centring and wrapping jump the pointer; only the movement after them counts.
    drag.restoreCursor();
    EXPECT_EQ(mPointer->mCursorX, 200);
    // The step is measured from the restored position, 200 to 204. Counted from the old position
    // 230 it would be -26.
    dragBy(drag, 4);
    EXPECT_EQ(drag.getFirstItem().mStepX, 4);
    drag.centerCursor(10, 20, 100, 40);
    EXPECT_EQ(mPointer->mCursorX, 60);
    EXPECT_EQ(mPointer->mCursorY, 40);
    EXPECT_EQ(drag.mAnchorX, 60);
    dragBy(drag, -6);
    EXPECT_EQ(drag.getFirstItem().mStepX, -6);

    // The jumps equal the size of the monitor's second rectangle less 140: 1000 - 140 = 860 across
    // and 760 - 140 = 620 down. So 990 becomes 130 and 40 becomes 660. The last row lies well
    // inside and stays.
    const struct {
        double x, y, wrappedX, wrappedY;
    } wraps[] = {
        {990, 300, 130, 300}, {50, 300, 910, 300}, {500, 700, 500, 80}, {500, 40, 500, 660}, {500, 300, 500, 300},
    };
    for (const auto& wrap : wraps) {
        mouseTo(wrap.x, wrap.y);
        // The update takes in the way to the edge before the wrap. The next move then starts from
        // the wrapped point: from 130 to 132 is a step of 2, not the -858 it would be from 990.
        drag.update(false, false);
        drag.wrapCursor();
        EXPECT_EQ(mPointer->mCursorX, wrap.wrappedX) << wrap.x << " " << wrap.y;
        EXPECT_EQ(mPointer->mCursorY, wrap.wrappedY) << wrap.x << " " << wrap.y;
        dragBy(drag, 2);
        EXPECT_EQ(drag.getFirstItem().mStepX, 2) << wrap.x << " " << wrap.y;
    }
    // Read before end resets the item; the check that it was not 0 shows that the reset is the
    // work of end.
    const double valueBefore = drag.getFirstItem().mValueX;
    drag.end();
    EXPECT_EQ(drag.getFirstItem().mValueX, 0) << "end leaves one fresh item";
    EXPECT_NE(valueBefore, 0);
}

} // namespace
} // namespace shareddatatest
