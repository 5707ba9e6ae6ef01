// Where a window opened from a view goes, without a display: every alignment's offsets from the
// opener's bottom-left corner, the centring on the opener's window, the flip of a drop-down above
// its opener (no room below, or an opener in the lower half of its window) near each edge of a
// two-monitor desk, and the system cursor put on the nearest whole pixel for a program move.
#include "Platform/MessageLoop.h"
#include "Platform/NativeWindow.h"
#include "UI/Layout/CViewArea.h"

#include "SharedDataFixture.h"
#include "support/FakeMonitors.h"
#include "support/FakeNativeWindows.h"
#include "support/UnusedWindowProc.h"

namespace shareddatatest {
namespace {

// The primary monitor and one to its right with a lower work area; the desk is 3200 pixels wide.
const CMonitorInfo kDeskPrimary = {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true};
const CMonitorInfo kDeskRight = {{1920, 0, 1280, 1024}, {1920, 0, 1280, 984}, false};

constexpr const char* kPlacementClass = "window placement test";

// The main window (400 x 300) holds two openers of 40 x 20: "high" at (60, 100), in the upper half,
// and "low" at (60, 200), in the lower half. Each has a 100 x 60 popup.
class WindowPlacement : public SharedDataFixture {
protected:
    void SetUp() override
    {
        SharedDataFixture::SetUp();
        const int code = registerWindowClass({kPlacementClass, testsupport::unusedProc, CS_OWNDC, ECursorShape::arrow});
        ASSERT_TRUE(code == 0 || code == kErrorClassExists);
        std::string openers;
        for (const char* name : {"high", "low"}) {
            const std::string top = name == std::string("high") ? "100" : "200";
            openers += "<test:probe-view name=\"" + std::string(name) +
                       "\" placement=\"overlay\" width=\"40\" height=\"20\" outer-border=\"L60 T" + top + "\">" +
                       windowXml("main." + std::string(name) + ".popup",
                                 "is-popup-window=\"true\" width=\"100\" height=\"60\"", "", "test:headless-renderer") +
                       "</test:probe-view>";
        }
        build(windowXml("main", "width=\"400\" height=\"300\"", openers, "test:headless-renderer"));
        for (const char* path : {"main", "main.high.popup", "main.low.popup"}) {
            CView* root = view(path);
            ASSERT_NE(root, nullptr);
            for (int pass = 0; pass < 4; ++pass)
                ASSERT_EQ(takeFirstLine(root->mArea->updateLayout()), "");
        }
        for (const char* name : {"high", "low"}) {
            const CAreaRect& box = view(std::string("main.") + name)->mArea->getTotalRect();
            ASSERT_EQ(box.x, 60);
            ASSERT_EQ(box.y, name == std::string("high") ? 100 : 200);
            ASSERT_EQ(box.width, 40);
            ASSERT_EQ(box.height, 20);
        }
        // The main window's native window in memory: the flip reads its rectangle.
        CNativeWindowParams params;
        params.className = kPlacementClass;
        params.width = 400, params.height = 300;
        ASSERT_FALSE(createNativeWindow(params, mMainHandle).isFailure());
        window("main")->mWindowHandle = uintptr_t(mMainHandle);
    }
    void TearDown() override
    {
        if (CWindowRenderer* main = window("main"))
            main->mWindowHandle = 0;
        if (mMainHandle != WindowHandle::none)
            destroyNativeWindow(mMainHandle);
        SharedDataFixture::TearDown();
    }

    // The main window's top-left corner on the screen.
    void placeMain(int x, int y)
    {
        moveWindow(mMainHandle, {x, y, 400, 300});
        window("main")->mWindowOriginX = x;
        window("main")->mWindowOriginY = y;
    }
    // The opener's popup, anchored at the opener's bottom-left corner as the popup toggle puts it,
    // with its root view's attributes set.
    CWindowRenderer& popupOf(const std::string& opener, const std::string& alignment, bool isManualCoords = false)
    {
        CWindowRenderer& popup = *window("main." + opener + ".popup");
        CView& root = *popup.mRootView;
        const CWindowRenderer& main = *window("main");
        EXPECT_EQ(takeFirstLine(root.setAttrText("window-alignment", alignment.c_str(), true)), "");
        EXPECT_EQ(takeFirstLine(root.setAttrText("opener", ("ui.main." + opener).c_str(), true)), "");
        EXPECT_EQ(takeFirstLine(root.setAttrInt("is-manual-coords", isManualCoords, true)), "");
        const CAreaRect& box = view("main." + opener)->mArea->getTotalRect();
        popup.mInitialX = main.mWindowOriginX + box.x;
        popup.mInitialY = main.mWindowOriginY + box.y + box.height;
        popup.mPosX = popup.mInitialX;
        popup.mPosY = popup.mInitialY;
        return popup;
    }

    CFakeMonitors mMonitors{{kDeskPrimary, kDeskRight}};
    CScopedService<IMonitors> mMonitorScope{mMonitors};
    CFakeNativeWindows mWindows;
    CScopedService<INativeWindows> mWindowScope{mWindows};
    WindowHandle mMainHandle = WindowHandle::none;
};

TEST_F(WindowPlacement, EachAlignmentTakesItsOffsetsFromTheOpener)
{
    // The main window at (100, 200): the high opener's bottom-left corner, the anchor, is at
    // (160, 320) and the window's centre at (300, 350).
    placeMain(100, 200);
    const struct {
        const char* alignment;
        double visualScale; // the popup's; the opener's window is at 1
        double x, y;
        const char* where;
    } cases[] = {
        {"bottom", 1, 160, 320, "at the anchor"},
        {"bottom-center", 1, 250, 320, "below the opener, centred on its window"},
        {"bottom-center", 2, 390, 320, "the opener window's offsets doubled at twice its scale"},
        {"bottom-local-center", 1, 130, 320, "below the opener, centred on it"},
        {"center", 1, 250, 320, "centred on the opener's window"},
        {"center-overlay", 1, 130, 300, "centred on the opener across, half its height below the anchor"},
        {"left", 1, 0, 200, "outside the window's left edge, tops level"},
        {"right", 1, 500, 200, "outside the window's right edge, tops level"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.alignment) + ": " + test.where);
        CWindowRenderer& popup = popupOf("high", test.alignment);
        double* record = popup.mRootView->mArea->getScaleRecord();
        record[2] = test.visualScale, record[3] = 1 / test.visualScale;
        ASSERT_EQ(takeFirstLine(popup.alignWindow()), "");
        EXPECT_DOUBLE_EQ(popup.mPosX, test.x);
        EXPECT_DOUBLE_EQ(popup.mPosY, test.y);
        record[2] = record[3] = 1;
    }

    // At the cursor, a little below and right of it.
    sharedData()->getHIDInfo().setProgramPosition(700, 50);
    CWindowRenderer& popup = popupOf("high", "cursor");
    ASSERT_EQ(takeFirstLine(popup.alignWindow()), "");
    EXPECT_DOUBLE_EQ(popup.mPosX, 705);
    EXPECT_DOUBLE_EQ(popup.mPosY, 53);

    EXPECT_NE(takeFirstLine(popupOf("high", "Bottom").alignWindow()).find("Invalid window alignment 'Bottom'"),
              std::string::npos);

    // The main window, whatever its alignment, centred on the primary monitor's work area.
    CWindowRenderer& main = *window("main");
    main.mIsMainWindow = true;
    ASSERT_EQ(takeFirstLine(main.mRootView->setAttrText("window-alignment", "right", true)), "");
    ASSERT_EQ(takeFirstLine(main.alignWindow()), "");
    EXPECT_DOUBLE_EQ(main.mPosX, 760) << "(1920 - 400) / 2";
    EXPECT_DOUBLE_EQ(main.mPosY, 370) << "(1040 - 300) / 2";
    main.mIsMainWindow = false;
}

TEST_F(WindowPlacement, AWindowCentredAtItsParentSitsOnTheParentsCentre)
{
    placeMain(100, 200);
    CWindowRenderer& popup = popupOf("high", "bottom");
    ASSERT_EQ(takeFirstLine(popup.mRootView->setAttrInt("is-window-centered-at-parent", 1, true)), "");
    // The parent's origin is read from its native window, not from the stale fields.
    window("main")->mWindowOriginX = window("main")->mWindowOriginY = 0;
    ASSERT_EQ(takeFirstLine(popup.updateWindowPlacement()), "");
    EXPECT_DOUBLE_EQ(popup.mPosX, 250) << "100 + (400 - 100) / 2";
    EXPECT_DOUBLE_EQ(popup.mPosY, 320) << "200 + (300 - 60) / 2";
}

TEST_F(WindowPlacement, ADropDownFlipsAboveItsOpenerWhenThereIsNoRoomBelowOrItsOpenerSitsLow)
{
    const struct {
        const char* where;
        int mainX, mainY;
        const char* opener;
        const char* alignment;
        bool isManualCoords;
        double y; // the popup's top afterwards
    } cases[] = {
        {"mid-screen, high opener: room below", 700, 300, "high", "bottom", false, 420},
        {"mid-screen, low opener: flipped though there is room", 700, 300, "low", "bottom", false, 440},
        {"centred on the opener, low opener: flipped", 700, 300, "low", "bottom-local-center", false, 440},
        {"centred on the window, low opener: never flipped", 700, 300, "low", "bottom-center", false, 520},
        {"near the bottom edge: flipped", 700, 870, "high", "bottom", false, 910},
        {"near the bottom edge, not flipped for other alignments", 700, 870, "high", "center-overlay", false, 990},
        {"near the top edge, low opener: no room above, stays below", 700, -100, "low", "bottom", false, 120},
        {"near the left edge: as mid-screen", 0, 300, "high", "bottom", false, 420},
        {"near the right edge of the right monitor, whose work area ends at 984: flipped", 2790, 760, "high",
         "bottom", false, 800},
        {"the same height on the primary monitor: room below", 1400, 760, "high", "bottom", false, 880},
        {"manual coordinates near the bottom edge: above the anchor", 700, 870, "high", "bottom", true, 930},
        {"manual coordinates mid-screen: stays", 700, 300, "low", "bottom", true, 520},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.where);
        placeMain(test.mainX, test.mainY);
        CWindowRenderer& popup = popupOf(test.opener, test.alignment, test.isManualCoords);
        const double x = popup.mPosX;
        ASSERT_EQ(takeFirstLine(popup.fitWindowToMonitor()), "");
        EXPECT_DOUBLE_EQ(popup.mPosY, test.y);
        EXPECT_DOUBLE_EQ(popup.mPosX, x) << "the flip moves a popup up or down only";
    }
}

TEST_F(WindowPlacement, AProgramMoveOfTheCursorLandsOnTheNearestPixelHalvesAwayFromZero)
{
    const struct {
        double x, y;
        int32_t cursorX, cursorY;
    } cases[] = {{-0.5, 2.5, -1, 3}, {-2.5, 0.5, -3, 1}, {10.4, -10.4, 10, -10}, {-0.49, 1.5, 0, 2}};
    CWindowRenderer& main = *window("main");
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.x) + ", " + std::to_string(test.y));
        CAttrMap target;
        target.valueFor("x").setDouble(test.x);
        target.valueFor("y").setDouble(test.y);
        ASSERT_EQ(takeFirstLine(main.runEvent("move-mouse-cursor", target)), "");
        int32_t x = 0, y = 0;
        ASSERT_TRUE(mWindows.getCursorPos(x, y));
        EXPECT_EQ(x, test.cursorX);
        EXPECT_EQ(y, test.cursorY);
        EXPECT_DOUBLE_EQ(sharedData()->getHIDInfo().mCursorX, test.x) << "the shared pointer keeps the exact point";
    }
}

} // namespace
} // namespace shareddatatest
