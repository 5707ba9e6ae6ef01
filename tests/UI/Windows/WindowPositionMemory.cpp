// Window positions stored in the local settings and brought back, without a display: a main
// window's screen point ("-1200 35" on a monitor left of the primary one), a popup's offset from
// its parent in the parent's logical pixels ("200 27" at a visual scale of 1.5), and a stored
// point on a monitor that has gone.
#include "Core/App/CAppData.h"
#include "UI/Layout/CViewArea.h"
#include "UI/Windows/CSectorMap.h"

#include "SharedDataFixture.h"
#include "support/FakeMonitors.h"
#include "support/TempFolder.h"

namespace shareddatatest {
namespace {

const CMonitorInfo kPrimary = {{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true};
const CMonitorInfo kLeft = {{-1920, 0, 1920, 1080}, {-1920, 0, 1920, 1040}, false};

class WindowPositionMemory : public SharedDataFixture {
protected:
    void SetUp() override
    {
        SharedDataFixture::SetUp();
        CAppDataLocal::instance().setBaseFolders("", (folder.path() / "user/").c_str());
        const std::string stored = "is-window-position-stored=\"true\" is-window-position-storing-enabled=\"true\" "
                                   "window-alignment=\"center\" ";
        const std::string popup = windowXml("main.opener.popup",
                                            stored + "window-position-id=\"list\" is-popup-window=\"true\" "
                                                     "width=\"100\" height=\"60\"",
                                            "", "test:headless-renderer");
        build(windowXml("main", stored + "window-position-id=\"main\" width=\"300\" height=\"200\"",
                        "<test:probe-view name=\"opener\" width=\"40\" height=\"20\">" + popup + "</test:probe-view>",
                        "test:headless-renderer"));
        for (const char* path : {"main", "main.opener.popup"}) {
            CView* root = view(path);
            ASSERT_NE(root, nullptr);
            for (int pass = 0; pass < 4; ++pass)
                ASSERT_EQ(takeFirstLine(root->mArea->updateLayout()), "");
            find<CWindowRenderer>("ui." + std::string(path) + ".window")->mHasMouseMoved = true;
        }
    }
    void TearDown() override
    {
        SharedDataFixture::TearDown();
        CAppDataLocal::instance().setBaseFolders("", "");
    }
    static std::string stored(const char* name)
    {
        CFlexString value;
        CAppDataLocal::instance().readString(value, name, CFlexString());
        return text(value);
    }
    // Where a restore puts the window: its "x" and "y"; (-1, -1) set before, kept when nothing is restored.
    static std::pair<double, double> restored(CWindowRenderer& window)
    {
        EXPECT_EQ(takeFirstLine(window.setAttrDouble("x", -1, false)), "");
        EXPECT_EQ(takeFirstLine(window.setAttrDouble("y", -1, false)), "");
        EXPECT_EQ(takeFirstLine(window.restoreWindowPosition()), "");
        return {window.getAttrDouble("x"), window.getAttrDouble("y")};
    }
    static void placeAt(CWindowRenderer& window, double x, double y)
    {
        window.mWindowOriginX = x;
        window.mWindowOriginY = y;
    }

    testsupport::TempFolder folder{"window-position-memory"};
};

TEST_F(WindowPositionMemory, AMainWindowComesBackOnItsMonitorOnly)
{
    CFakeMonitors monitors({kPrimary, kLeft});
    CScopedService<IMonitors> scope(monitors);
    CWindowRenderer& main = *window("main");
    placeAt(main, -1200, 35);
    main.saveWindowPosition();
    EXPECT_EQ(stored("winpos-main"), "-1200 35");
    EXPECT_EQ(restored(main), std::make_pair(-1200.0, 35.0));

    // Beyond the work area's right and bottom edges: kept inside it.
    CAppDataLocal::instance().writeString("winpos-main", "-100 1000", nullptr);
    EXPECT_EQ(restored(main), std::make_pair(-300.0, 840.0));

    // The left monitor has gone: the point lies on none and is ignored.
    CAppDataLocal::instance().writeString("winpos-main", "-1200 35", nullptr);
    CFakeMonitors primaryOnly({kPrimary});
    CScopedService<IMonitors> primaryScope(primaryOnly);
    EXPECT_EQ(restored(main), std::make_pair(-1.0, -1.0));
}

TEST_F(WindowPositionMemory, APopupStoresItsOffsetInItsParentsLogicalPixels)
{
    CFakeMonitors monitors({kPrimary});
    CScopedService<IMonitors> scope(monitors);
    CWindowRenderer& main = *window("main");
    CWindowRenderer& popup = *window("main.opener.popup");
    // The parent at a visual scale of 1.5: its scale record J, 1 / J, s, 1 / s.
    double* record = main.mRootView->mArea->getScaleRecord();
    record[0] = 1, record[1] = 1, record[2] = 1.5, record[3] = 1 / 1.5;
    placeAt(main, 100, 50);
    placeAt(popup, 400, 90);
    popup.saveWindowPosition();
    EXPECT_EQ(stored("winpos-main-list"), "200 27") << "300 / 1.5 and 40 / 1.5, rounded";
    EXPECT_EQ(restored(popup), std::make_pair(400.0, 90.5)) << "27 x 1.5 below the parent's corner";

    // Nothing saved before the mouse moved over the window.
    popup.mHasMouseMoved = false;
    placeAt(popup, 700, 300);
    popup.saveWindowPosition();
    EXPECT_EQ(stored("winpos-main-list"), "200 27");
}

} // namespace
} // namespace shareddatatest
